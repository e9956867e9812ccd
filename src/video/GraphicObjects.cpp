/*
 * Draws the measuring shapes laid over a picture, finds what lies under the mouse and turns the
 * shapes into table rows. Compound shapes hold their points by value, and lengths and angles are
 * computed afresh from those points. GetRegion carries the interactive side: Contains tests it,
 * HitTest picks a member or the whole by it, and the selection frame is cut from it. For the
 * table, pixels pass through tAxis::ToAxis and then tAxis::Scale, so a row is current until a
 * shape, the axis or the ruler moves.
 */
#include "video/GraphicObjects.h"

#include "services/FormatDateTime.h"
#include "services/FormatFloat.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <vector>

namespace {

const QColor kFrameColor(0xFF, 0x00, 0x00);
const QString kNumberPattern = QStringLiteral("0.0###");

// Shapes are described by corner pairs whose right and bottom edges lie outside, as the
// Windows-era drawing calls took them.
QRect CornerRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A stroked rectangle covers one pixel more to the right and below than its area.
QRect OutlineRect(int left, int top, int right, int bottom)
{
    return CornerRect(left, top, right, bottom).adjusted(0, 0, -1, -1);
}

// Regions are built here row by row from the span of each pixel row: a pixel belongs to a shape
// when its centre does. Qt's own polygon and ellipse regions take time growing with the square
// of a thin shape's height and fail on very tall ones (an empty region, or a crash for an
// ellipse). A shape taller than any picture keeps only its rows within this many of row 0.
constexpr long long kRowLimit = 32768;
constexpr long long kColumnLimit = 1LL << 30;

template <class tSpan>
QRegion RowRegion(double top, double bottom, tSpan span)
{
    long long first = static_cast<long long>(std::floor(top));
    long long last = static_cast<long long>(std::ceil(bottom));
    if (last - first > 2 * kRowLimit) {
        first = std::max(first, -kRowLimit);
        last = std::min(last, kRowLimit);
    }
    std::vector<QRect> rows;
    for (long long y = first; y < last; ++y) {
        double left = 0.0;
        double right = 0.0;
        if (!span(y + 0.5, left, right))
            continue;
        // A pixel x counts when left <= x + 0.5 < right, which both rounded edges express: a span
        // from 1.2 to 3.6 gives x0 = 1 and x1 = 4, so pixels 1, 2 and 3. The clamp is done in 64
        // bits, before the cast to int.
        const long long x0 = std::clamp(static_cast<long long>(std::ceil(left - 0.5)), -kColumnLimit, kColumnLimit);
        const long long x1 = std::clamp(static_cast<long long>(std::ceil(right - 0.5)), -kColumnLimit, kColumnLimit);
        if (x1 > x0)
            rows.emplace_back(static_cast<int>(x0), static_cast<int>(y), static_cast<int>(x1 - x0), 1);
    }
    QRegion region;
    // setRects takes the list without sorting or merging it, so the rectangles must come ordered
    // by y and free of overlap; one rectangle a row with y rising gives that.
    region.setRects(rows.data(), static_cast<int>(rows.size()));
    return region;
}

// A convex polygon, such as the band along a segment.
QRegion PolygonRegion(const std::vector<QPointF>& corners)
{
    // The first corner seeds both bounds, so the list must not be empty.
    double top = corners.front().y();
    double bottom = top;
    for (const QPointF& c : corners) {
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    return RowRegion(top, bottom, [&](double y, double& left, double& right) {
        int crossings = 0;
        for (size_t i = 0; i < corners.size(); ++i) {
            const QPointF& a = corners[i];
            const QPointF& b = corners[(i + 1) % corners.size()];
            // Each edge holds its upper end but not its lower one, so a row passing exactly
            // through a corner is not counted twice on one side. A horizontal edge matches neither
            // test, which keeps the division below from a zero divisor.
            if ((a.y() <= y && y < b.y()) || (b.y() <= y && y < a.y())) {
                const double x = a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
                left = crossings ? std::min(left, x) : x;
                right = crossings ? std::max(right, x) : x;
                ++crossings;
            }
        }
        return crossings >= 2;
    });
}

QRegion EllipseRegion(int left, int top, int right, int bottom)
{
    // tCircle asks for an inner ellipse with crossed bounds when its radius is below 2, and for
    // one of no size at 2. Returning empty here also keeps b above zero for the division below.
    if (right <= left || bottom <= top)
        return QRegion();
    const double cx = (static_cast<double>(left) + right) / 2;
    const double cy = (static_cast<double>(top) + bottom) / 2;
    const double a = (static_cast<double>(right) - left) / 2;
    const double b = (static_cast<double>(bottom) - top) / 2;
    return RowRegion(top, bottom, [&](double y, double& x0, double& x1) {
        const double d = (y - cy) / b;
        if (std::fabs(d) >= 1.0)
            return false;
        const double half = a * std::sqrt(1.0 - d * d);
        x0 = cx - half;
        x1 = cx + half;
        return true;
    });
}

int Sign(long long v)
{
    return (v > 0) - (v < 0);
}

int ToInt(double v)
{
    // Casting a NaN or an out-of-range double to int is undefined, so NaN becomes 0 and values
    // beyond the range stop at its ends.
    if (std::isnan(v))
        return 0;
    if (v >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double Distance(const tPoint& a, const tPoint& b)
{
    // Doubles: pictures may be large, and squared differences overflow an int long before that.
    return std::hypot(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y);
}

// Direction of (dx, dy) in picture coordinates (y down), in degrees.
double Direction(double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return 0.0;
    // asin gives the steepness, 0 to 90 degrees, and the signs choose the quadrant. With y down,
    // positive is clockwise on screen: (1, 1) gives 45, (-1, 1) gives 135, (1, -1) gives -45.
    // Straight left takes the last branch and gives -180, not 180.
    const double a = std::asin(std::fabs(dy) / std::hypot(dx, dy));
    double r;
    if (dy > 0)
        r = dx >= 0 ? a : std::numbers::pi - a;
    else
        r = dx >= 0 ? -a : a - std::numbers::pi;
    return r * 180.0 / std::numbers::pi;
}

double Direction(const tPoint& from, const tPoint& to)
{
    return Direction(static_cast<double>(to.X) - from.X, static_cast<double>(to.Y) - from.Y);
}

QString Cell(double value)
{
    return FormatFloat(kNumberPattern, value);
}

// A length or coordinate cell: in the axis's units, raw pixels without an axis, empty when the
// ruler gives no scale (a transfer then finds no number rather than an infinity).
QString ScaledCell(const tAxis* axis, double value)
{
    if (!axis)
        return Cell(value);
    double scaled = 0.0;
    return axis->Scale(value, scaled) ? Cell(scaled) : QString();
}

QPointF AxisPoint(const tAxis* axis, const tPoint& p)
{
    return axis ? axis->ToAxis(p.X, p.Y) : QPointF(p.X, p.Y);
}

// The first member under (x, y), else the whole shape when it is under it, else null.
tGraphicObject* HitMember(tGraphicObject* whole, int x, int y, std::initializer_list<tGraphicObject*> members)
{
    // The whole shape is tested first, so its region has to cover each member offered here. The
    // order of the list settles overlaps: where the end discs of a short line overlap, the first
    // one listed wins.
    if (!whole->Contains(x, y))
        return nullptr;
    for (tGraphicObject* m : members)
        if (m->Contains(x, y))
            return m;
    return whole;
}

tPoint* FirstFree(std::initializer_list<tPoint*> points)
{
    for (tPoint* p : points)
        if (!p->FPinned)
            return p;
    return nullptr;
}

void SetPen(QPainter& painter, QColor color)
{
    painter.setPen(QPen(color, 1));
}

} // namespace

// ---- tGraphicObject

void tGraphicObject::Draw(QPainter& painter, QColor)
{
    if (!FSelected)
        return;
    for (const QRect& r : GetSelectionFrame())
        painter.fillRect(r, kFrameColor);
}

QRegion tGraphicObject::GetSelectionFrame() const
{
    const QRegion r = GetRegion();
    // A pixel is inner when the pixels two to the left and right and one above and below are in
    // the region too. A 10 by 10 square keeps an inner 6 by 8, and a part up to four pixels wide
    // is all frame.
    const QRegion inner = r & r.translated(2, 0) & r.translated(-2, 0) & r.translated(0, 1) & r.translated(0, -1);
    return r - inner;
}

bool tGraphicObject::IsPinned() const
{
    return FPinned;
}

QRegion tGraphicObject::GetRegion() const
{
    return QRegion();
}

void tGraphicObject::Move(int, int) {}

bool tGraphicObject::Contains(int x, int y) const
{
    return GetRegion().contains(QPoint(x, y));
}

void tGraphicObject::FillListItem(tMarkupRow& row, int index, const tAxis*) const
{
    // Assigning subItems drops the old cells, so overrides call this first and then append theirs.
    // The caption counts from 1.
    row.caption = QString::number(index + 1);
    row.subItems = QStringList{QString::number(FFrame), FormatDateTime(QStringLiteral("ss.zzz"), FTime)};
}

tGraphicObject* tGraphicObject::HitTest(int x, int y)
{
    return HitMember(this, x, y, {});
}

tPoint* tGraphicObject::GetFreePoint()
{
    return nullptr;
}

// ---- tPoint

tPoint::tPoint(int x, int y, bool pinned) : X(x), Y(y)
{
    FPinned = pinned;
}

void tPoint::Draw(QPainter& painter, QColor color)
{
    painter.save();
    SetPen(painter, color);
    painter.drawEllipse(OutlineRect(X - 2, Y - 2, X + 3, Y + 3));
    painter.restore();
    tGraphicObject::Draw(painter, color);
}

QRegion tPoint::GetRegion() const
{
    // Nine pixels across against the five that are drawn, which makes the point easier to grab;
    // both are centred on the pixel (X, Y).
    return EllipseRegion(X - 4, Y - 4, X + 5, Y + 5);
}

void tPoint::Move(int dx, int dy)
{
    X += dx;
    Y += dy;
}

void tPoint::FillListItem(tMarkupRow& row, int index, const tAxis* axis) const
{
    tGraphicObject::FillListItem(row, index, axis);
    const QPointF p = AxisPoint(axis, *this);
    // The polar angle of the whole-pixel pair, counter-clockwise from the axis, in [0, 360).
    const double angle = Direction(-std::trunc(p.x()), -std::trunc(p.y())) + 180.0;
    // For the angle the opposite vector is measured and 180 added, which moves the range from -180
    // up to 0 up: (5, 0) gives -180 + 180 = 0 and (0, 5) gives -90 + 180 = 90.
    row.subItems << ScaledCell(axis, p.x()) << ScaledCell(axis, p.y()) << ScaledCell(axis, std::hypot(p.x(), p.y()))
                 << Cell(angle);
}

void tPoint::Rotate(double angle, tPoint centre)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double u = static_cast<double>(X) - centre.X;
    const double v = static_cast<double>(Y) - centre.Y;
    X = ToInt(std::trunc(centre.X + c * u + s * v + 0.5));
    Y = ToInt(std::trunc(centre.Y + s * u + c * v - 0.5));
}

void tPoint::AlignToAxis(const tAxis& axis)
{
    Rotate(axis.FAxisX.GetAngle() * std::numbers::pi / 180.0, axis.FOrigin);
}

// ---- tLine

tLine::tLine(int x1, int y1, int x2, int y2) : FP1(x1, y1, true), FP2(x2, y2, false) {}

void tLine::Draw(QPainter& painter, QColor color)
{
    FP1.Draw(painter, color);
    FP2.Draw(painter, color);
    painter.save();
    SetPen(painter, color);
    painter.drawLine(FP1.X, FP1.Y, FP2.X, FP2.Y);
    painter.restore();
    tGraphicObject::Draw(painter, color);
}

bool tLine::IsPinned() const
{
    return FP1.IsPinned() && FP2.IsPinned();
}

QRegion tLine::GetRegion() const
{
    // A band two pixels to either side of the segment; it vanishes when the ends coincide.
    const int sx = Sign(static_cast<long long>(FP1.X) - FP2.X);
    const int sy = Sign(static_cast<long long>(FP1.Y) - FP2.Y);
    // The signs shift the corners across the line: from (0, 0) to (10, 0) sx is -1 and sy 0,
    // giving (0, -2), (0, 2), (10, 2) and (10, -2). This order runs round the outline, as
    // PolygonRegion needs.
    const std::vector<QPointF> band = {QPointF(FP1.X - 2 * sy, FP1.Y + 2 * sx), QPointF(FP1.X + 2 * sy, FP1.Y - 2 * sx),
                                       QPointF(FP2.X + 2 * sy, FP2.Y - 2 * sx), QPointF(FP2.X - 2 * sy, FP2.Y + 2 * sx)};
    // The end discs stay when the band vanishes, so a line of no length can still be hit.
    return FP1.GetRegion() | FP2.GetRegion() | PolygonRegion(band);
}

void tLine::Move(int dx, int dy)
{
    FP1.Move(dx, dy);
    FP2.Move(dx, dy);
}

void tLine::FillListItem(tMarkupRow& row, int index, const tAxis* axis) const
{
    tGraphicObject::FillListItem(row, index, axis);
    const QPointF p1 = AxisPoint(axis, FP1);
    const QPointF p2 = AxisPoint(axis, FP2);
    // GetAngle is clockwise and the cell counter-clockwise, hence the negation below: a segment at
    // -45 under an axis at -10 has d = -35 and reads 35, one at 30 without an axis reads 330.
    double d = GetAngle();
    if (axis)
        d -= axis->FAxisX.GetAngle();
    // Counter-clockwise from the axis; a segment along the axis reads 360.
    const double angle = d < 0 ? -d : 360.0 - d;
    row.subItems << ScaledCell(axis, p1.x()) << ScaledCell(axis, p1.y()) << ScaledCell(axis, p2.x())
                 << ScaledCell(axis, p2.y()) << ScaledCell(axis, GetLength()) << Cell(angle);
}

tGraphicObject* tLine::HitTest(int x, int y)
{
    return HitMember(this, x, y, {&FP1, &FP2});
}

tPoint* tLine::GetFreePoint()
{
    return FirstFree({&FP2});
}

int tLine::GetLength() const
{
    // Truncated, not rounded: (0, 0) to (1, 1) is 1. tAxis::Scale divides by this length of the
    // ruler and has to expect zero.
    return ToInt(std::trunc(Distance(FP1, FP2)));
}

double tLine::GetAngle() const
{
    return Direction(FP1, FP2);
}

// ---- tAngle

tAngle::tAngle(int vx, int vy, int x1, int y1, int x2, int y2)
    : FVertex(vx, vy, true), FArm1(x1, y1, false), FArm2(x2, y2, false)
{
}

void tAngle::Draw(QPainter& painter, QColor color)
{
    tLine(FVertex.X, FVertex.Y, FArm1.X, FArm1.Y).Draw(painter, color);
    tLine(FVertex.X, FVertex.Y, FArm2.X, FArm2.Y).Draw(painter, color);
    if (FVertex.IsPinned() && FArm1.IsPinned()) {
        // Qt's arcs run counter-clockwise on screen from a start given with y up, as the value.
        painter.save();
        SetPen(painter, color);
        painter.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree. With the first arm up and the second to the
        // left, Direction gives -90 and start is 1440; GetValue gives 90, so the span is 1440 as
        // well.
        const int start = static_cast<int>(std::lround(-Direction(FVertex, FArm1) * 16));
        const int span = static_cast<int>(std::lround(GetValue() * 16));
        painter.drawArc(OutlineRect(FVertex.X - 10, FVertex.Y - 10, FVertex.X + 11, FVertex.Y + 11), start, span);
        painter.restore();
    }
    tGraphicObject::Draw(painter, color);
}

bool tAngle::IsPinned() const
{
    return FVertex.IsPinned() && FArm1.IsPinned() && FArm2.IsPinned();
}

QRegion tAngle::GetRegion() const
{
    return tLine(FVertex.X, FVertex.Y, FArm1.X, FArm1.Y).GetRegion() |
           tLine(FVertex.X, FVertex.Y, FArm2.X, FArm2.Y).GetRegion();
}

void tAngle::Move(int dx, int dy)
{
    FVertex.Move(dx, dy);
    FArm1.Move(dx, dy);
    FArm2.Move(dx, dy);
}

void tAngle::FillListItem(tMarkupRow& row, int index, const tAxis* axis) const
{
    tGraphicObject::FillListItem(row, index, axis);
    row.subItems << Cell(GetValue());
}

tGraphicObject* tAngle::HitTest(int x, int y)
{
    // The vertex is not offered alone: it moves with the whole angle.
    return HitMember(this, x, y, {&FArm1, &FArm2});
}

tPoint* tAngle::GetFreePoint()
{
    return FirstFree({&FArm1, &FArm2});
}

double tAngle::GetValue() const
{
    // Both directions are brought into [0, 360) before subtracting. First arm right, second arm
    // up: 0 - 270 = -270, and adding 360 gives 90; with the arms swapped the value is 270.
    double a1 = Direction(FVertex, FArm1);
    double a2 = Direction(FVertex, FArm2);
    if (a1 < 0)
        a1 += 360.0;
    if (a2 < 0)
        a2 += 360.0;
    const double d = a1 - a2;
    return d >= 0 ? d : d + 360.0;
}

// ---- tCircle

tCircle::tCircle(int cx, int cy, int rx, int ry) : FCentre(cx, cy, true), FRim(rx, ry, false) {}

void tCircle::Draw(QPainter& painter, QColor color)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    FCentre.Draw(painter, color);
    FRim.Draw(painter, color);
    SetPen(painter, color);
    painter.drawLine(FCentre.X, FCentre.Y, FRim.X, FRim.Y);
    const int r = GetRadius();
    // At radius 0 OutlineRect would have a negative size.
    if (r > 0)
        painter.drawEllipse(OutlineRect(FCentre.X - r, FCentre.Y - r, FCentre.X + r, FCentre.Y + r));
    painter.restore();
    tGraphicObject::Draw(painter, color);
}

bool tCircle::IsPinned() const
{
    return FCentre.IsPinned() && FRim.IsPinned();
}

QRegion tCircle::GetRegion() const
{
    const int r = GetRadius();
    const int cx = FCentre.X;
    const int cy = FCentre.Y;
    // The ring is four pixels wide and the space inside it is not part of the region, so a press
    // there misses the circle unless it meets the radius line. At r = 1 the inner bounds cross,
    // the inner ellipse is empty and the ring is a full disc.
    const QRegion ring = EllipseRegion(cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2) -
                         EllipseRegion(cx - r + 2, cy - r + 2, cx + r - 2, cy + r - 2);
    return tLine(cx, cy, FRim.X, FRim.Y).GetRegion() | ring;
}

void tCircle::Move(int dx, int dy)
{
    FCentre.Move(dx, dy);
    FRim.Move(dx, dy);
}

void tCircle::FillListItem(tMarkupRow& row, int index, const tAxis* axis) const
{
    tGraphicObject::FillListItem(row, index, axis);
    const QPointF c = AxisPoint(axis, FCentre);
    row.subItems << ScaledCell(axis, c.x()) << ScaledCell(axis, c.y()) << ScaledCell(axis, GetRadius());
}

tGraphicObject* tCircle::HitTest(int x, int y)
{
    return HitMember(this, x, y, {&FCentre, &FRim});
}

tPoint* tCircle::GetFreePoint()
{
    return FirstFree({&FRim});
}

int tCircle::GetRadius() const
{
    return ToInt(std::trunc(Distance(FCentre, FRim)));
}

// ---- tAxis

tAxis::tAxis(int x, int y)
    : FOrigin(x, y, true), FAxisX(x - 50, y, x + 50, y), FAxisY(x, y - 50, x, y + 50), FRuler(x + 10, y + 30, x + 30, y + 30)
{
}

void tAxis::Draw(QPainter& painter, QColor color)
{
    FOrigin.Draw(painter, color);
    FAxisX.Draw(painter, color);
    FAxisY.Draw(painter, color);
    FRuler.Draw(painter, color);
    painter.save();
    SetPen(painter, color);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    // "X" beyond the positive end of the X axis, "Y" beyond the upper end of the Y axis; the
    // positions are the texts' top-left corners.
    const int ascent = painter.fontMetrics().ascent();
    const tPoint& p = FAxisX.FP2;
    const int sx = Sign(static_cast<long long>(FAxisX.FP2.X) - FAxisX.FP1.X);
    const int sy = Sign(static_cast<long long>(FAxisX.FP2.Y) - FAxisX.FP1.Y);
    painter.drawText(p.X + 10 * sx, p.Y - 5 * sy + ascent, QStringLiteral("X"));
    const tPoint& q = FAxisY.FP1;
    const int tx = Sign(static_cast<long long>(FAxisY.FP2.X) - FAxisY.FP1.X);
    const int ty = Sign(static_cast<long long>(FAxisY.FP2.Y) - FAxisY.FP1.Y);
    painter.drawText(q.X - 10 * tx, q.Y - 10 * ty + ascent, QStringLiteral("Y"));
    painter.restore();
    tGraphicObject::Draw(painter, color);
}

bool tAxis::IsPinned() const
{
    // The origin is pinned by the constructor, so the axis counts as complete at once, although
    // the second ends of its lines start unpinned.
    return FOrigin.IsPinned();
}

QRegion tAxis::GetRegion() const
{
    return FAxisX.GetRegion() | FAxisY.GetRegion() | FRuler.GetRegion();
}

void tAxis::Move(int dx, int dy)
{
    FOrigin.Move(dx, dy);
    FAxisX.Move(dx, dy);
    FAxisY.Move(dx, dy);
}

tGraphicObject* tAxis::HitTest(int x, int y)
{
    // The ruler's ends come before the ruler, whose region covers them as well. Pressing an axis
    // line away from these members returns the whole axis; the ruler is offered alone because
    // tAxis::Move leaves it behind.
    return HitMember(this, x, y,
                     {&FAxisX.FP1, &FAxisX.FP2, &FAxisY.FP1, &FAxisY.FP2, &FRuler.FP1, &FRuler.FP2, &FRuler});
}

void tAxis::RotateAxis(int dx, int dy)
{
    tPoint& end = FAxisX.FP1;
    end.Move(dx, dy);
    const double d = std::trunc(Distance(end, FOrigin));
    if (d == 0)
        return; // no direction to turn to
    const double a = std::asin(std::clamp((static_cast<double>(end.Y) - FOrigin.Y) / d, -1.0, 1.0));
    FAxisX.FP1.Rotate(a, FOrigin);
    FAxisX.FP2.Rotate(a, FOrigin);
}

QPointF tAxis::ToAxis(double x, double y) const
{
    const double px = x - FOrigin.X;
    const double py = FOrigin.Y - y;
    // The turn comes from FAxisX alone; FAxisY is drawn but does not enter the result. With the X
    // axis pointing straight up t is -90 degrees, and a point 10 pixels above the origin (px = 0,
    // py = 10) becomes (10, 0).
    const double t = FAxisX.GetAngle() * std::numbers::pi / 180.0;
    return QPointF(px * std::cos(t) - py * std::sin(t), px * std::sin(t) + py * std::cos(t));
}

bool tAxis::Scale(double value, double& scaled) const
{
    // A 20-pixel ruler standing for 1.0 turns 50 pixels into 2.5. On false scaled is left
    // untouched, so callers must check the result.
    const int n = FRuler.GetLength();
    if (n == 0)
        return false;
    scaled = FRulerLength * value / n;
    return true;
}

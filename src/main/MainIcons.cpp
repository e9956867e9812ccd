/*
 * Draws the program's icons in code, so no picture files are loaded. A table maps an action's name
 * to a small drawing routine. An icon request looks the name up, runs the routine on a transparent
 * canvas once in the normal and once in the active colour, and derives the disabled picture from
 * the normal one. The application logo takes a separate path, drawn in its own coordinate system
 * and scaled to each size. The only state kept between calls is the table, which is built on first
 * use and then only read.
 */
#include "main/MainIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace {
// Side of the square canvas in pixels. The glyph coordinates below are literals written for a 24
// by 24 area, so a larger value here would only add empty space to the right and below, while the
// letters would move to the new centre.
constexpr int kSize = 24;

using tGlyph = std::function<void(QPainter&, const QColor&)>;

// Round caps matter beyond looks: a single point drawn with this pen comes out as a round dot,
// which the list glyph relies on for its bullets.
QPen Pen(const QColor& c, qreal w = 2.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The title strip is filled after the frame so that it covers the top outline. The body is filled
// white, so a window drawn later hides what lies under it; the cascade picture depends on that.
void Window(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Pen(c, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 3), c);
}

void Grid(QPainter& p, const QColor& c)
{
    p.setPen(Pen(c, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 4, 15, 15));
    // The 15-unit square splits into three cells of 5 each way: the inner lines fall at y = 9 and
    // 14 and at x = 8 and 13.
    for (int i = 1; i < 3; ++i) {
        p.drawLine(QPointF(3, 4 + i * 5), QPointF(18, 4 + i * 5));
        p.drawLine(QPointF(3 + i * 5, 4), QPointF(3 + i * 5, 19));
    }
}

// The hands are fractions of the radius, so one routine serves both the full-size clock and the
// small one laid over the table. With radius 9 the upright hand is 5.85 long and the horizontal
// one 4.5, showing three o'clock.
void Clock(QPainter& p, const QColor& c, const QPointF& centre, qreal radius)
{
    p.setPen(Pen(c, 1.8));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre, centre + QPointF(0, -radius * 0.65));
    p.drawLine(centre, centre + QPointF(radius * 0.5, 0));
}

void Letter(QPainter& p, const QColor& c, const QString& text, bool circle)
{
    if (circle) {
        p.setPen(Pen(c, 1.8));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    }
    // The font is copied from the painter and sized in pixels, not points, so the letter keeps its
    // proportion to the canvas whatever the screen's resolution. Inside the circle it is smaller,
    // 15 against 19, to clear the outline.
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(circle ? 15 : 19);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

void Arrow(QPainter& p, const QColor& c, QPointF from, QPointF to)
{
    p.setPen(Pen(c, 2.2));
    p.drawLine(from, to);
    // The line is taken backwards, from the tip to the tail, so that shortening it to 5 and
    // turning it 35 degrees either way gives the two barbs, both starting at the tip. The two end
    // points must differ, since a line of no length has no direction to turn from.
    const QLineF line(to, from);
    QLineF a = line;
    a.setLength(5);
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(5);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

// The keys must match the names passed to MainActionIcon exactly, case included; a name without an
// entry simply gets an empty icon. The table is returned by reference, so iterators from separate
// calls belong to the same hash and can be compared.
const QHash<QString, tGlyph>& Glyphs()
{
    static const QHash<QString, tGlyph> glyphs = {
        {QStringLiteral("acMeasureConnect"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 2.2));
             p.drawLine(QPointF(8, 3), QPointF(8, 8));
             p.drawLine(QPointF(16, 3), QPointF(16, 8));
             p.setBrush(c);
             p.drawRoundedRect(QRectF(5, 8, 14, 7), 2, 2);
             p.drawLine(QPointF(12, 15), QPointF(12, 21));
         }},
        {QStringLiteral("acMeasureInfo"), [](QPainter& p, const QColor& c) { Letter(p, c, QStringLiteral("i"), true); }},
        {QStringLiteral("acMeasureReset"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 2.2));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
             // o'clock. The arc starts at 100 degrees and spans 290, ending at 30, which leaves a
             // gap at the upper right. The arrowhead below sits on the start of the arc and points
             // into that gap.
             p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 290 * 16);
             p.setBrush(c);
             p.drawPolygon(QPolygonF({QPointF(9, 1), QPointF(14, 4.5), QPointF(9, 8)}));
         }},
        {QStringLiteral("acMeasureTest"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 2));
             p.drawPolyline(QPolygonF({QPointF(2, 13), QPointF(7, 13), QPointF(9, 5), QPointF(13, 20),
                                       QPointF(16, 10), QPointF(18, 13), QPointF(22, 13)}));
         }},
        {QStringLiteral("acMeasureList"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 2.2));
             for (int i = 0; i < 4; ++i) {
                 p.drawPoint(QPointF(4, 5 + i * 5));
                 p.drawLine(QPointF(8, 5 + i * 5), QPointF(20, 5 + i * 5));
             }
         }},
        {QStringLiteral("acMeasureStart"), [](QPainter& p, const QColor&) {
             p.setPen(Pen(QColor(0, 110, 0), 1.5));
             p.setBrush(QColor(40, 170, 40));
             p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(20, 12), QPointF(6, 21)}));
         }},
        {QStringLiteral("acMeasureStop"), [](QPainter& p, const QColor&) {
             p.setPen(Pen(QColor(140, 0, 0), 1.5));
             p.setBrush(QColor(210, 40, 40));
             p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
         }},
        {QStringLiteral("acMeasureSavePoint"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 2));
             p.setBrush(c);
             p.drawEllipse(QPointF(9, 14), 4, 4);
             p.drawLine(QPointF(18, 3), QPointF(18, 11));
             p.drawLine(QPointF(14, 7), QPointF(22, 7));
         }},
        {QStringLiteral("acMeasureDropPoint"), [](QPainter& p, const QColor& c) {
             // The same dot as in the save-point glyph with a minus in place of the plus; keep the
             // two in step so they read as a pair.
             p.setPen(Pen(c, 2));
             p.setBrush(c);
             p.drawEllipse(QPointF(9, 14), 4, 4);
             p.drawLine(QPointF(14, 7), QPointF(22, 7));
         }},
        {QStringLiteral("acServiceContinue"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 2));
             p.drawPolyline(QPolygonF({QPointF(2, 18), QPointF(7, 12), QPointF(11, 15), QPointF(15, 9)}));
             // The arrow begins at the last point of the trace, (15, 9), so the curve seems to run
             // on.
             Arrow(p, c, QPointF(15, 9), QPointF(22, 4));
         }},
        {QStringLiteral("acMeasureTable"), [](QPainter& p, const QColor& c) { Grid(p, c); }},
        {QStringLiteral("acMeasureTableExport"), [](QPainter& p, const QColor& c) {
             Grid(p, c);
             Arrow(p, QColor(0, 120, 0), QPointF(12, 14), QPointF(22, 22));
         }},
        {QStringLiteral("acServiceRunExt"), [](QPainter& p, const QColor& c) {
             Window(p, QRectF(2, 5, 15, 14), c);
             Arrow(p, QColor(0, 120, 0), QPointF(11, 14), QPointF(22, 3));
         }},
        {QStringLiteral("acMeasureOnceTimeout"), [](QPainter& p, const QColor& c) { Clock(p, c, QPointF(12, 12), 9); }},
        {QStringLiteral("acMeasureOnce"), [](QPainter& p, const QColor& c) {
             Grid(p, c);
             // Drawn after the grid, because the clock's white face has to cover the table's
             // corner.
             Clock(p, c, QPointF(17, 17), 5.5);
         }},
        {QStringLiteral("acMeasureCamera"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 1.5));
             p.setBrush(c);
             p.drawRoundedRect(QRectF(2, 7, 20, 13), 2, 2);
             p.drawRect(QRectF(8, 4, 8, 3));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(12, 13.5), 4.5, 4.5);
         }},
        {QStringLiteral("acMeasureChooseExperiment"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 1.6));
             p.setBrush(Qt::white);
             QPainterPath flask;
             flask.moveTo(9, 2);
             flask.lineTo(9, 9);
             flask.lineTo(3, 20);
             flask.lineTo(21, 20);
             flask.lineTo(15, 9);
             flask.lineTo(15, 2);
             // The path is left open at the top, so the neck has no line across its mouth; filling
             // still closes it implicitly.
             p.drawPath(flask);
             p.setBrush(QColor(60, 140, 220));
             // The liquid's upper corners lie on the flask's walls: halfway down from y = 9 to 20,
             // at 14.5, the left wall is at x = 6 and the right one at 18.
             p.drawPolygon(QPolygonF({QPointF(6, 14.5), QPointF(18, 14.5), QPointF(21, 20), QPointF(3, 20)}));
         }},
        {QStringLiteral("acDataProcess"), [](QPainter& p, const QColor& c) { Letter(p, c, QString(QChar(0x03A3)), false); }},
        {QStringLiteral("acDataPreProcess"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 1.5));
             p.drawLine(QPointF(3, 2), QPointF(3, 21));
             p.drawLine(QPointF(3, 21), QPointF(22, 21));
             p.setPen(Pen(QColor(200, 30, 30), 2));
             p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(10, 11), QPointF(14, 14), QPointF(21, 4)}));
         }},
        {QStringLiteral("acDataReport"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 1.5));
             p.setBrush(Qt::white);
             p.drawPolygon(QPolygonF({QPointF(5, 2), QPointF(15, 2), QPointF(19, 6), QPointF(19, 22), QPointF(5, 22)}));
             for (int i = 0; i < 4; ++i)
                 p.drawLine(QPointF(8, 8 + i * 3.5), QPointF(16, 8 + i * 3.5));
         }},
        {QStringLiteral("acFileExit"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 1.8));
             p.setBrush(Qt::NoBrush);
             // The frame's right side is left open between y = 6 and 18, and the arrow at y = 12
             // leaves through it.
             p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(13, 3), QPointF(3, 3), QPointF(3, 21), QPointF(13, 21), QPointF(13, 18)}));
             Arrow(p, QColor(180, 30, 30), QPointF(8, 12), QPointF(22, 12));
         }},
        {QStringLiteral("acHelpContent"), [](QPainter& p, const QColor& c) { Letter(p, c, QStringLiteral("?"), true); }},
        {QStringLiteral("acHelpAbout"), [](QPainter& p, const QColor& c) { Letter(p, c, QStringLiteral("!"), true); }},
        {QStringLiteral("acWindowCascade"), [](QPainter& p, const QColor& c) {
             Window(p, QRectF(2, 2, 12, 10), c);
             Window(p, QRectF(6, 7, 12, 10), c);
             Window(p, QRectF(10, 12, 12, 10), c);
         }},
        {QStringLiteral("acWindowTileHorizontal"), [](QPainter& p, const QColor& c) {
             Window(p, QRectF(2, 2, 20, 9), c);
             Window(p, QRectF(2, 13, 20, 9), c);
         }},
        {QStringLiteral("acWindowTileVertical"), [](QPainter& p, const QColor& c) {
             Window(p, QRectF(2, 2, 9, 20), c);
             Window(p, QRectF(13, 2, 9, 20), c);
         }},
        {QStringLiteral("acWindowCloseAll"), [](QPainter& p, const QColor& c) {
             Window(p, QRectF(2, 4, 18, 16), c);
             p.setPen(Pen(QColor(190, 30, 30), 2.4));
             p.drawLine(QPointF(7, 10), QPointF(15, 18));
             p.drawLine(QPointF(15, 10), QPointF(7, 18));
         }},
        {QStringLiteral("acServiceEditExperiments"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 2.5));
             p.drawLine(QPointF(5, 19), QPointF(18, 6));
             p.setPen(Pen(QColor(200, 150, 30), 2.5));
             p.drawLine(QPointF(18, 6), QPointF(20, 4));
         }},
        {QStringLiteral("acServiceSetup"), [](QPainter& p, const QColor& c) {
             p.setPen(Pen(c, 3));
             for (int i = 0; i < 4; ++i) {
                 QLineF spoke(QPointF(12, 12), QPointF(12, 2));
                 spoke.setAngle(90 + i * 45);
                 // The spoke's end is mirrored through the centre (12, 12), so four lines give
                 // eight teeth. For i = 0 the end (12, 2) is joined to (12, 22).
                 QLineF full(spoke.p2(), QPointF(24 - spoke.p2().x(), 24 - spoke.p2().y()));
                 p.drawLine(full);
             }
             p.setPen(Pen(c, 1.5));
             p.setBrush(Qt::white);
             // The white hub goes on last to cover the crossing of the spokes.
             p.drawEllipse(QPointF(12, 12), 5, 5);
         }},
    };
    return glyphs;
}

// Each picture gets a new painter, so a pen, brush or font left set by one glyph does not reach
// the next. The canvas is cleared first because a new pixmap's content is undefined.
QPixmap Paint(const tGlyph& glyph, const QColor& colour)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    glyph(painter, colour);
    return pixmap;
}

// The disabled look: the normal picture in grey, faded.
QPixmap Greyed(const QPixmap& source)
{
    // This format keeps colour and alpha independent and uses 32 bits a pixel, so a line can be
    // read as QRgb values and the colour replaced without rescaling it by alpha.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Squeezes the brightness into 110 to 195, so dark outlines turn mid-grey and white
            // areas stay lighter. The normal blue (30, 60, 130) has a grey value of 60 and becomes
            // 130. Halving alpha turns 255 into 127 and leaves transparent pixels transparent.
            const int grey = 110 + qGray(line[x]) / 3;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    return QPixmap::fromImage(image);
}
} // namespace

QIcon MainActionIcon(const QString& actionName)
{
    const auto it = Glyphs().constFind(actionName);
    if (it == Glyphs().constEnd())
        return {};
    const QPixmap normal = Paint(*it, QColor(30, 60, 130));
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    // Qt shows the active picture while the pointer is over the button. Parts of a glyph with
    // fixed colours look the same in both.
    icon.addPixmap(Paint(*it, QColor(20, 110, 230)), QIcon::Active);
    icon.addPixmap(Greyed(normal), QIcon::Disabled);
    return icon;
}

// The size must be positive, since a painter cannot draw on an empty pixmap.
QPixmap LogoPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 64-unit square, pen widths included: the wave's width of 4
    // becomes 1 pixel at size 16. The divisor is a floating-point number because whole-number
    // division would give 0 for sizes under 64.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // A sensor's trace over a grid: what the program is for.
    p.setPen(QPen(QColor(90, 110, 200), 1));
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(8, 8 + i * 12), QPointF(56, 8 + i * 12));
        p.drawLine(QPointF(8 + i * 12, 8), QPointF(8 + i * 12, 56));
    }
    QPainterPath wave;
    wave.moveTo(8, 32);
    for (int x = 8; x <= 56; ++x)
        wave.lineTo(x, 32 - 16 * std::sin((x - 8) / 48.0 * 2 * M_PI));
    p.setPen(QPen(QColor(255, 210, 40), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The plate's dark blue brush is still set; without this the path would be filled and hide
    // parts of the grid.
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return pixmap;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // Each size is drawn afresh instead of being shrunk from one bitmap, which keeps the small
    // ones sharper.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(LogoPixmap(size));
    return icon;
}

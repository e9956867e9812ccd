/*
 * Checks what the markup shapes report in their list rows, where they can be hit, how they are
 * drawn and what a copy keeps, with coordinates small enough to work out by hand. The row tests
 * pass a shape and an axis to Row, which returns the caption and cells as one list; the axis gives
 * the origin, the direction of X and, through its ruler, the scale. Picture coordinates grow
 * downwards while scaled heights grow upwards, so signs and angles differ between the two. The hit
 * tests compare addresses, and the drawing tests read pixels back from a small white image.
 */
#include "video/GraphicObjects.h"

#include "support/SeparatorScope.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Times are kept as a fraction of a day, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;

QStringList Row(const tGraphicObject& shape, int index, const tAxis* axis)
{
    tMarkupRow row;
    // Nine cells, one more than the longest expected row has after its caption: a cell that
    // FillListItem failed to replace or drop would show up as "stale".
    row.subItems = QStringList{"stale", "stale", "stale", "stale", "stale", "stale", "stale", "stale", "stale"};
    shape.FillListItem(row, index, axis);
    return QStringList{row.caption} + row.subItems;
}

// Puts a copy of the shape on the heap under its own type T, so nothing is sliced off, and gives
// it the frame and time of a finished shape. The default of 75.5 seconds runs past a minute, and
// the time cell then shows 15.500, the seconds within the minute.
template <class T>
std::unique_ptr<tGraphicObject> Completed(T shape, int frame = 7, double seconds = 75.5)
{
    auto p = std::make_unique<T>(shape);
    p->FFrame = frame;
    p->FTime = seconds * kSecond;
    return p;
}

tAngle AngleOf(int vx, int vy, int x1, int y1, int x2, int y2)
{
    return tAngle(vx, vy, x1, y1, x2, y2);
}

class GraphicObjects : public ::testing::Test {
protected:
    // The expected cells are written with a point as the decimal separator, whatever the machine's
    // locale.
    tSeparatorScope FSeparator{u'.'};
    tAxis FAxis{100, 200}; // horizontal X axis, ruler of 20 px for 1.0
};

TEST_F(GraphicObjects, RowsWithTheDefaultAxis)
{
    const struct {
        std::function<std::unique_ptr<tGraphicObject>()> make;
        QStringList expected;
    } cases[] = {
        // 40 px right of and 20 px above the origin.
        {[] { return Completed(tPoint(140, 180, true)); }, {"5", "7", "15.500", "2.0", "1.0", "2.2361", "26.5651"}},
        {[] { return Completed(tPoint(100, 200, true)); }, {"5", "7", "15.500", "0.0", "0.0", "0.0", "180.0"}},
        {[] { return Completed(tPoint(60, 240, true)); }, {"5", "7", "15.500", "-2.0", "-2.0", "2.8284", "225.0"}},
        // Segments: left to right, right to left, straight up.
        {[] { return Completed(tLine(100, 300, 150, 300)); },
         {"5", "7", "15.500", "0.0", "-5.0", "2.5", "-5.0", "2.5", "360.0"}},
        {[] { return Completed(tLine(150, 300, 100, 300)); },
         {"5", "7", "15.500", "2.5", "-5.0", "0.0", "-5.0", "2.5", "180.0"}},
        {[] { return Completed(tLine(100, 200, 100, 160)); },
         {"5", "7", "15.500", "0.0", "0.0", "0.0", "2.0", "2.0", "90.0"}},
        {[] { return Completed(tLine(120, 200, 120, 200)); },
         {"5", "7", "15.500", "1.0", "0.0", "1.0", "0.0", "0.0", "360.0"}},
        // Angles: second arm 90° clockwise on screen, 90° counter-clockwise, on the same ray.
        {[] { return Completed(AngleOf(300, 300, 350, 300, 300, 350)); }, {"5", "7", "15.500", "270.0"}},
        {[] { return Completed(AngleOf(300, 300, 350, 300, 300, 250)); }, {"5", "7", "15.500", "90.0"}},
        {[] { return Completed(AngleOf(300, 300, 350, 300, 380, 300)); }, {"5", "7", "15.500", "0.0"}},
        {[] { return Completed(tCircle(140, 180, 140, 150)); }, {"5", "7", "15.500", "2.0", "1.0", "1.5"}},
        {[] { return Completed(tAxis(10, 10)); }, {"5", "7", "15.500"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Row(*c.make(), 4, &FAxis), c.expected);
}

// Without an axis the cells hold plain picture coordinates, and a point is measured from (0, 0)
// with y growing downwards: (3, 4) gives 5.0 and 53.1301. A line's direction is still counted
// counter-clockwise on screen, so 30 right and 40 down gives 360 - 53.1301 = 306.8699. These
// shapes were given no frame or time, hence 0 and 00.000.
TEST_F(GraphicObjects, RowsWithoutAnAxisShowRawPixels)
{
    EXPECT_EQ(Row(tPoint(3, 4, true), 0, nullptr), QStringList({"1", "0", "00.000", "3.0", "4.0", "5.0", "53.1301"}));
    EXPECT_EQ(Row(tLine(0, 0, 30, 40), 0, nullptr),
              QStringList({"1", "0", "00.000", "0.0", "0.0", "30.0", "40.0", "50.0", "306.8699"}));
    // Large and negative coordinates come through unrounded; the rim is 3 and 4 px away from the
    // centre, so the radius is 5.0.
    EXPECT_EQ(Row(tCircle(1000000, -5, 1000003, -1), 1, nullptr),
              QStringList({"2", "0", "00.000", "1000000.0", "-5.0", "5.0"}));
}

TEST_F(GraphicObjects, RowsFollowTheAxisButNotItsRuler)
{
    const tPoint point(140, 180, true);
    const tPoint right(140, 200, true);
    const tLine segment(100, 150, 100, 110);
    FAxis.Move(20, 0);
    EXPECT_EQ(FAxis.FRuler.FP1.X, 110); // the ruler stays on the picture
    // mid(3) skips the caption, frame and time. The origin is now (120, 200), so the point is 20
    // px right and 20 px up: 1.0 and 1.0, sqrt(2) away, at 45 degrees.
    EXPECT_EQ(Row(point, 0, &FAxis).mid(3), QStringList({"1.0", "1.0", "1.4142", "45.0"}));

    // The X axis turned to point straight up: read-outs are along it, angles relative to it.
    FAxis.FAxisX.FP1 = tPoint(120, 250, true);
    FAxis.FAxisX.FP2 = tPoint(120, 150, true);
    // With X pointing up, positive Y points left. A point 20 px to the right of the origin is
    // therefore 0.0 along X and -1.0 along Y, which is 270 degrees from X.
    EXPECT_EQ(Row(right, 0, &FAxis).mid(3), QStringList({"0.0", "-1.0", "1.0", "270.0"}));
    // The segment runs straight up too, parallel to the turned axis, and that zero direction is
    // shown as 360.0.
    EXPECT_EQ(Row(segment, 0, &FAxis).back(), "360.0");
}

// A ruler of no length gives no scale to divide by. Coordinates, lengths and radii become empty
// strings, which keeps the remaining cells in their columns, while angles need no scale and are
// still shown.
TEST_F(GraphicObjects, ARulerShorterThanAPixelLeavesTheScaledCellsEmpty)
{
    FAxis.FRuler.FP2 = FAxis.FRuler.FP1;
    EXPECT_EQ(Row(*Completed(tPoint(140, 180, true)), 0, &FAxis), QStringList({"1", "7", "15.500", "", "", "", "26.5651"}));
    EXPECT_EQ(Row(*Completed(tLine(100, 300, 150, 300)), 0, &FAxis),
              QStringList({"1", "7", "15.500", "", "", "", "", "", "360.0"}));
    EXPECT_EQ(Row(*Completed(tCircle(140, 180, 140, 150)), 0, &FAxis), QStringList({"1", "7", "15.500", "", "", ""}));
    EXPECT_EQ(Row(*Completed(AngleOf(0, 0, 10, 0, 0, 10)), 0, &FAxis), QStringList({"1", "7", "15.500", "270.0"}));
}

// Move carries the origin and both axis lines along but leaves the ruler where the constructor put
// it: 30 px below the given point and from 10 to 30 px to its right. An axis made at its final
// place would have its ruler elsewhere.
TEST_F(GraphicObjects, AnAxisMadeAtZeroAndMovedIntoThePicture)
{
    const int h = 480;
    tAxis axis(0, 0);
    axis.Move(50, h - 50);
    EXPECT_EQ(QPoint(axis.FOrigin.X, axis.FOrigin.Y), QPoint(50, h - 50));
    EXPECT_EQ(QLine(axis.FAxisX.FP1.X, axis.FAxisX.FP1.Y, axis.FAxisX.FP2.X, axis.FAxisX.FP2.Y), QLine(0, h - 50, 100, h - 50));
    EXPECT_EQ(QLine(axis.FAxisY.FP1.X, axis.FAxisY.FP1.Y, axis.FAxisY.FP2.X, axis.FAxisY.FP2.Y), QLine(50, h - 100, 50, h));
    EXPECT_EQ(QLine(axis.FRuler.FP1.X, axis.FRuler.FP1.Y, axis.FRuler.FP2.X, axis.FRuler.FP2.Y), QLine(10, 30, 30, 30));
    EXPECT_TRUE(axis.IsPinned());
    EXPECT_EQ(axis.FRulerLength, 1.0);
    EXPECT_EQ(axis.FUnits, QString::fromUtf8("м"));
}

// HitTest tries the member points first and falls back to the whole shape, so an end can be
// grabbed apart from its line. It returns a pointer into the shape itself, valid only as long as
// the shape lives.
TEST(GraphicObjectHits, MembersBeforeTheWholeShapeAndNothingOffIt)
{
    tGraphicObject base;
    EXPECT_FALSE(base.Contains(0, 0));
    EXPECT_EQ(base.HitTest(0, 0), nullptr);

    tPoint point(50, 50, true);
    EXPECT_EQ(point.HitTest(52, 51), &point);
    EXPECT_EQ(point.HitTest(60, 60), nullptr);

    tLine line(10, 10, 100, 10);
    EXPECT_EQ(line.HitTest(10, 10), &line.FP1);
    EXPECT_EQ(line.HitTest(100, 11), &line.FP2);
    EXPECT_EQ(line.HitTest(50, 10), &line);
    EXPECT_EQ(line.HitTest(50, 20), nullptr);
    tLine diagonal(0, 0, 100, 100);
    EXPECT_TRUE(diagonal.Contains(50, 50));
    EXPECT_FALSE(diagonal.Contains(50, 60));

    tCircle circle(100, 100, 130, 100);
    EXPECT_EQ(circle.HitTest(100, 100), &circle.FCentre);
    EXPECT_EQ(circle.HitTest(130, 100), &circle.FRim);
    EXPECT_EQ(circle.HitTest(100, 70), &circle);  // on the ring
    EXPECT_EQ(circle.HitTest(115, 100), &circle); // on the radius
    EXPECT_EQ(circle.HitTest(100, 115), nullptr); // inside, off both

    tAngle angle(200, 200, 250, 200, 200, 150);
    EXPECT_EQ(angle.HitTest(250, 200), &angle.FArm1);
    EXPECT_EQ(angle.HitTest(200, 150), &angle.FArm2);
    EXPECT_EQ(angle.HitTest(200, 200), &angle); // the vertex moves the whole angle
    EXPECT_EQ(angle.HitTest(225, 200), &angle);
    EXPECT_EQ(angle.HitTest(240, 160), nullptr);

    // The axis lines reach 50 px each way from (100, 100) and the ruler runs from (110, 130) to
    // (130, 130). The ruler is a line with ends of its own, so its middle returns the ruler and
    // not the axis. The origin and the middles of the axis lines return the whole axis.
    tAxis axis(100, 100);
    const struct {
        QPoint at;
        tGraphicObject* expected;
    } axisHits[] = {{{50, 100}, &axis.FAxisX.FP1}, {{150, 100}, &axis.FAxisX.FP2}, {{100, 50}, &axis.FAxisY.FP1},
                    {{100, 150}, &axis.FAxisY.FP2}, {{110, 130}, &axis.FRuler.FP1}, {{130, 130}, &axis.FRuler.FP2},
                    {{120, 130}, &axis.FRuler},     {{75, 100}, &axis},             {{100, 100}, &axis},
                    {{80, 80}, nullptr}};
    for (const auto& h : axisHits)
        EXPECT_EQ(axis.HitTest(h.at.x(), h.at.y()), h.expected) << h.at.x() << "," << h.at.y();
}

TEST(GraphicObjectHits, CoincidingPointsAndFarCoordinates)
{
    tLine dot(30, 30, 30, 30);
    EXPECT_EQ(dot.GetAngle(), 0.0);
    EXPECT_EQ(dot.GetLength(), 0);
    // Both ends cover this place; the first one wins.
    EXPECT_EQ(dot.HitTest(30, 30), &dot.FP1);
    EXPECT_FALSE(dot.Contains(36, 30));

    tCircle zero(40, 40, 40, 40);
    EXPECT_EQ(zero.GetRadius(), 0);
    EXPECT_EQ(zero.HitTest(40, 40), &zero.FCentre);

    tLine far(-1000000, -1000000, 1000000, 1000000);
    // Each side spans 2000000 px, so the sum of squares is 8e12 and does not fit in 32 bits. The
    // root, 2828427.12, is cut to a whole number.
    EXPECT_EQ(far.GetLength(), 2828427);
    // GetAngle counts with y growing downwards, so down and to the right is 45; the cells of a row
    // count the other way round.
    EXPECT_DOUBLE_EQ(far.GetAngle(), 45.0);
    EXPECT_EQ(far.HitTest(0, 0), &far);
    EXPECT_EQ(far.HitTest(1000000, 1000000), &far.FP2);
    tCircle huge(0, 0, 1000000, 0);
    EXPECT_EQ(huge.GetRadius(), 1000000);
    EXPECT_EQ(huge.HitTest(0, 0), &huge.FCentre);
    EXPECT_EQ(huge.HitTest(0, 30000), nullptr);
    EXPECT_EQ(huge.HitTest(500000, 0), &huge);
    EXPECT_EQ(huge.HitTest(1000000, 0), &huge.FRim);
    tPoint corner(-3, -3, true);
    EXPECT_TRUE(corner.Contains(-1, -3));
}

// GetFreePoint returns the point that has yet to be placed, or null when there is none. An angle
// hands out FArm1 and then FArm2, and is pinned only after both. A lone point or an axis has no
// free point to give, even when the point itself is not pinned.
TEST(GraphicObjectHits, FreePointsWhileDrawing)
{
    tLine line(1, 1, 1, 1);
    EXPECT_FALSE(line.IsPinned());
    EXPECT_EQ(line.GetFreePoint(), &line.FP2);
    line.FP2.Pin();
    EXPECT_TRUE(line.IsPinned());
    EXPECT_EQ(line.GetFreePoint(), nullptr);

    tCircle circle(1, 1, 1, 1);
    EXPECT_EQ(circle.GetFreePoint(), &circle.FRim);
    // Assigning a whole point brings its pinned flag along, so the circle is finished without a
    // call to Pin.
    circle.FRim = tPoint(5, 5, true);
    EXPECT_TRUE(circle.IsPinned());
    EXPECT_EQ(circle.GetFreePoint(), nullptr);

    tAngle angle(1, 1, 1, 1, 1, 1);
    EXPECT_EQ(angle.GetFreePoint(), &angle.FArm1);
    angle.FArm1.Pin();
    EXPECT_FALSE(angle.IsPinned());
    EXPECT_EQ(angle.GetFreePoint(), &angle.FArm2);
    angle.FArm2.Pin();
    EXPECT_TRUE(angle.IsPinned());
    EXPECT_EQ(angle.GetFreePoint(), nullptr);

    tPoint point(1, 1);
    EXPECT_FALSE(point.IsPinned());
    EXPECT_EQ(point.GetFreePoint(), nullptr);
    EXPECT_EQ(tAxis(5, 5).GetFreePoint(), nullptr);
}

TEST(GraphicObjectHits, ACopyCopiesEveryMember)
{
    tAngle original(10, 10, 20, 10, 10, 0);
    original.FArm1.Pin();
    original.FSelected = true;
    original.FFrame = 12;
    original.FTime = 3 * kSecond;
    original.FColor = Qt::green;
    // The original is moved and pinned further after this copy; a member shared between the two
    // would show the later values.
    const tAngle copy = original;
    original.Move(5, 5);
    original.FArm2.Pin();
    EXPECT_EQ(copy.FVertex.X, 10);
    EXPECT_TRUE(copy.FArm1.FPinned);
    EXPECT_FALSE(copy.FArm2.FPinned);
    EXPECT_TRUE(copy.FSelected);
    EXPECT_EQ(copy.FFrame, 12);
    EXPECT_EQ(copy.FTime, 3 * kSecond);
    EXPECT_EQ(copy.FColor, QColor(Qt::green));
}

TEST(GraphicObjectHits, StoredRotations)
{
    tPoint p(10, 0, true);
    p.Rotate(0.0, tPoint(0, 0));
    EXPECT_EQ(QPoint(p.X, p.Y), QPoint(10, 0)); // trunc(0 - 0.5) is 0

    // Turning the X axis end onto the origin leaves no direction: nothing turns, nothing breaks.
    tAxis axis(100, 100);
    // The arguments are a shift, not a position: 50 px to the right takes FAxisX.FP1 from (50,
    // 100) onto the origin. The other end then has no direction to line up with and keeps its
    // place.
    axis.RotateAxis(50, 0);
    EXPECT_EQ(QPoint(axis.FAxisX.FP1.X, axis.FAxisX.FP1.Y), QPoint(100, 100));
    EXPECT_EQ(QPoint(axis.FAxisX.FP2.X, axis.FAxisX.FP2.Y), QPoint(150, 100));
}

// ---- drawing

QImage Blank()
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Counts exact matches only; a pixel blended with its surroundings is not counted.
int CountColour(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// The rectangles of a QRegion do not overlap, so their areas add up to its number of pixels.
int Area(const QRegion& region)
{
    int n = 0;
    for (const QRect& r : region)
        n += r.width() * r.height();
    return n;
}

TEST(GraphicObjectDrawing, APointInItsColourAndASelectedOneFramedInRed)
{
    tPoint point(20, 20, true);
    QImage plain = Blank();
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&plain);
        point.Draw(painter, Qt::blue);
    }
    EXPECT_EQ(plain.pixelColor(18, 20), QColor(Qt::blue));
    EXPECT_EQ(plain.pixelColor(22, 20), QColor(Qt::blue));
    EXPECT_EQ(plain.pixelColor(26, 20), QColor(Qt::white));
    EXPECT_EQ(CountColour(plain, Qt::red), 0);

    point.FSelected = true;
    const QRegion frame = point.GetSelectionFrame();
    EXPECT_TRUE(frame.contains(QPoint(16, 20)));
    EXPECT_TRUE(frame.contains(QPoint(17, 20))); // two pixels wide at the sides
    EXPECT_TRUE(frame.contains(QPoint(20, 16)));
    EXPECT_FALSE(frame.contains(QPoint(20, 17))); // one pixel high at the top
    EXPECT_FALSE(frame.contains(QPoint(20, 20)));
    // No part of the frame may stick out of the region the point reports as its own.
    EXPECT_TRUE((frame - point.GetRegion()).isEmpty());

    QImage selected = Blank();
    {
        QPainter painter(&selected);
        point.Draw(painter, Qt::blue);
    }
    EXPECT_EQ(selected.pixelColor(16, 20), QColor(Qt::red));
    EXPECT_EQ(selected.pixelColor(18, 20), QColor(Qt::blue)); // inside the frame, the point stays
    // Equal counts mean that the frame is painted in full and that nothing outside it is red.
    EXPECT_EQ(CountColour(selected, Qt::red), Area(frame));
}

// The arc appears only once the first arm is pinned, so the same angle is drawn before and after.
// At radius 10 the middle of a quarter arc is 10 * cos 45° = 7 px from the vertex both ways, which
// is (37, 23) for the vertex (30, 30).
TEST(GraphicObjectDrawing, TheAngleArcRunsCounterClockwiseFromTheFirstArm)
{
    // First arm to the right, second arm up: a quarter arc in the upper right.
    tAngle angle(30, 30, 50, 30, 30, 10);
    QImage withoutArc = Blank();
    {
        QPainter painter(&withoutArc);
        angle.Draw(painter, Qt::blue);
    }
    EXPECT_EQ(withoutArc.pixelColor(37, 23), QColor(Qt::white)); // the first arm is not fixed yet

    angle.FArm1.Pin();
    QImage image = Blank();
    {
        QPainter painter(&image);
        angle.Draw(painter, Qt::blue);
    }
    // Looks at a square of 3 x 3 pixels, so an arc or arm that rounding shifts by one pixel is
    // still found.
    auto anyBlueNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixelColor(x + dx, y + dy) == QColor(Qt::blue))
                    return true;
        return false;
    };
    EXPECT_TRUE(anyBlueNear(37, 23));   // 45° up and right, radius 10
    EXPECT_FALSE(anyBlueNear(23, 37));  // the opposite quadrant
    EXPECT_FALSE(anyBlueNear(23, 23));
    EXPECT_TRUE(anyBlueNear(40, 30));   // the first arm
}

// Only the presence of both colours is checked, not where they are. The axis at (25, 25) reaches
// from -25 to 75 and so is also drawn partly outside the 60 x 60 image.
TEST(GraphicObjectDrawing, EveryShapeDrawsInItsColourAndFramesItselfWhenSelected)
{
    std::vector<std::unique_ptr<tGraphicObject>> shapes;
    shapes.push_back(std::make_unique<tLine>(10, 10, 50, 40));
    shapes.push_back(std::make_unique<tCircle>(30, 30, 40, 30));
    shapes.push_back(std::make_unique<tAngle>(30, 30, 50, 30, 10, 50));
    shapes.push_back(std::make_unique<tAxis>(25, 25));
    for (auto& shape : shapes) {
        shape->FSelected = true;
        QImage image = Blank();
        {
            QPainter painter(&image);
            shape->Draw(painter, Qt::blue);
        }
        EXPECT_GT(CountColour(image, Qt::red), 0);
        EXPECT_GT(CountColour(image, Qt::blue), 0);
    }
}

} // namespace

/*
 * Checks the graph's calculations without a window or OpenGL, by setting the model's public fields
 * and reading the results. The usual path is SetData, which takes the arrays and the index window,
 * then GetMinMax, which works out the display ranges and the cut, and then ForEachCell, GLVertex
 * and Ticks, which depend on those ranges. Some tests skip the first two steps and write the
 * ranges directly. The grid's arrays must outlive the model's use of them, so each grid is
 * declared before its model. The key table, window placement and index clamping are plain
 * functions tested by value.
 */
#include "scenarios/Graph3DModel.h"
#include "scenarios/Graph3DGrid.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Ticks without a label are left out, so the result can be shorter than axis.Ticks; the tick at 0
// is one of these.
QStringList Labels(const tAxisTicks& axis)
{
    QStringList labels;
    for (const tTick& t : axis.Ticks) {
        if (!t.Label.isEmpty())
            labels << t.Label;
    }
    return labels;
}

int CellCount(const tGraph3DModel& m)
{
    int n = 0;
    // The corners are ignored; one call of the function stands for one cell that would be drawn.
    m.ForEachCell([&](const std::array<QVector3D, 4>&) { ++n; });
    return n;
}
} // namespace

TEST(Graph3DModel, DefaultsAreThoseOfANewControl)
{
    tGraph3DModel m;
    EXPECT_EQ(m.TickCorner, GCorner110);
    EXPECT_EQ(m.DataColor1, 0xFF00FFu);
    // In the 0x00BBGGRR order 255 is red, 65280 (0x00FF00) is green and 0xFF0000 is blue, so X, Y
    // and Z are red, green and blue.
    EXPECT_EQ(m.XAxisColor, 255u);
    EXPECT_EQ(m.YAxisColor, 65280u);
    EXPECT_EQ(m.ZAxisColor, 0xFF0000u);
    EXPECT_EQ(m.ColorAxis, GZAxis);
    EXPECT_FLOAT_EQ(m.CubeSize(), 2.6f);
    // 0x00BBGGRR: red in the lowest byte.
    EXPECT_EQ(ToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(FromQColor(QColor(0, 0, 255)), 0xFF0000u);
}

TEST(Graph3DModel, SetDataRejectsMissingArraysAndNormalisesTheWindow)
{
    tTestGrid grid(10, 10, [](float x, float y) { return x + y; });
    tGraph3DModel m;
    ASSERT_TRUE(m.SetData(grid.Z.data(), grid.X.data(), 10, grid.Y.data(), 10));
    EXPECT_EQ(m.FXTo, 9);

    const float* nullRow = nullptr;
    EXPECT_FALSE(m.SetData(nullptr, grid.X.data(), 5, grid.Y.data(), 5));
    // An array that exists but whose first row is null. It holds a single pointer while the size
    // says 5, so SetData has to refuse at the first row and not read on.
    EXPECT_FALSE(m.SetData(&nullRow, grid.X.data(), 5, grid.Y.data(), 5));
    EXPECT_FALSE(m.SetData(grid.Z.data(), nullptr, 5, grid.Y.data(), 5));
    EXPECT_FALSE(m.SetData(grid.Z.data(), grid.X.data(), 5, nullptr, 5));
    EXPECT_EQ(m.FNX, 10) << "the old data stays";
    EXPECT_EQ(m.FXTo, 9);

    // The last index is nx - 1, so ten columns pull an end of 20 back to 9, and the size of -5,
    // taken as 0, leaves both ends at -1. A step below 1 becomes 1.
    struct {
        int nx, xFrom, xTo, xStep;
        int wantNX, wantFrom, wantTo, wantStep;
    } cases[] = {
        {10, 2, 20, 0, 10, 2, 9, 1},    // an end beyond the grid, a zero step
        {10, -4, -1, -3, 10, 0, 0, 1},  // negative ends and step
        {-5, 0, 3, 2, 0, -1, -1, 2},    // a negative size is an empty grid
        {10, 7, 3, 1, 10, 7, 3, 1},     // from beyond to is kept: nothing is drawn
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m.SetData(grid.Z.data(), grid.X.data(), c.nx, grid.Y.data(), 10, c.xFrom, c.xTo, c.xStep, 0, 9, 1));
        EXPECT_EQ(m.FNX, c.wantNX);
        EXPECT_EQ(m.FXFrom, c.wantFrom);
        EXPECT_EQ(m.FXTo, c.wantTo);
        EXPECT_EQ(m.FXStep, c.wantStep);
        m.GetMinMax();
        // Cells in x times the 9 cells in y: from 2 to 9 at step 1 that is 7 * 9 = 63. Equal or
        // reversed ends give 0.
        EXPECT_EQ(CellCount(m), c.wantTo > c.wantFrom ? (c.wantTo - c.wantFrom) / c.wantStep * 9 : 0);
    }
}

TEST(Graph3DModel, FlatGridIsWidenedAndFixedLimitsWin)
{
    tTestGrid grid(4, 3, [](float, float) { return 5.0f; });
    tGraph3DModel m;
    m.SetData(grid.Z.data(), grid.X.data(), 4, grid.Y.data(), 3);
    m.GetMinMax();
    EXPECT_FLOAT_EQ(m.FZMin, 5.0f);
    // A range of no width could not be scaled, so the maximum is moved up a little while the
    // minimum stays at 5. Here 5e-5 is 1e-5 of the value, and 1e-7 is added on top.
    EXPECT_FLOAT_EQ(m.FZMax, 5.0f + 5e-5f + 1e-7f);
    EXPECT_FLOAT_EQ(m.FXMax, 3.0f);
    EXPECT_FLOAT_EQ(m.FLimitZMin, 5.0f) << "an unfixed limit follows the data";
    EXPECT_FALSE(m.FCut);

    // A flat mesh lies at the cube's floor, every vertex in DataColor1.
    const auto v = m.GLVertex(1, 1, 5, 2.6f);
    ASSERT_TRUE(v);
    EXPECT_FLOAT_EQ(v->Pos.y(), 0.0f);
    // Colour bytes are divided by 256, not 255, so a full byte stays just below 1. DataColor1 is
    // 0xFF00FF, hence full red and no green.
    EXPECT_FLOAT_EQ(v->Color.R, 255.0f / 256);
    EXPECT_FLOAT_EQ(v->Color.G, 0.0f);

    m.FFixZMin = true;
    m.FLimitZMin = -1;
    m.FFixXMax = true;
    m.FLimitXMax = 10;
    m.InvertX = true;
    m.GetMinMax();
    EXPECT_FLOAT_EQ(m.FZMin, -1.0f);
    // With the floor fixed at -1 the range is no longer flat, so the maximum is the plain 5 again,
    // without the widening.
    EXPECT_FLOAT_EQ(m.FZMax, 5.0f);
    // The x range is 0 from the data and 10 from the fixed limit; InvertX swaps the two.
    EXPECT_FLOAT_EQ(m.FXMin, 10.0f) << "inverted: the display range runs backwards";
    EXPECT_FLOAT_EQ(m.FXMax, 0.0f);
    EXPECT_FALSE(m.FCut) << "no cut without CutPeriphery";
    m.CutPeriphery = true;
    // GetMinMax has to run again after a setting changes, since it is the step that works out
    // FCut.
    m.GetMinMax();
    EXPECT_TRUE(m.FCut);
}

TEST(Graph3DModel, CutLeavesOutCellsEntirelyOutsideTheLimits)
{
    tTestGrid grid(5, 2, [](float x, float) { return x; });
    tGraph3DModel m;
    m.SetData(grid.Z.data(), grid.X.data(), 5, grid.Y.data(), 2);
    m.CutPeriphery = true;
    m.FFixXMax = true;
    m.FLimitXMax = 1;
    m.GetMinMax();
    // Cells 0-1 and 1-2 touch the limits (1 is within them); 2-3 and 3-4 lie beyond.
    EXPECT_EQ(CellCount(m), 2);
    // The x range is 0 to 1 here: 0.005 beyond the limit still counts as inside, 0.05 does not.
    EXPECT_TRUE(m.InsideCube(1.005f, 0.5f, 0.5f)) << "a little slack beyond the limits";
    EXPECT_FALSE(m.InsideCube(1.05f, 0.5f, 0.5f));
}

TEST(Graph3DModel, TicksAndLabels)
{
    struct {
        float max;
        double step;
        QStringList labels;
    } cases[] = {
        {1, 0.2, {"0.2", "0.4", "0.6", "0.8"}},
        {1000, 200, {"200", "400", "600", "800"}},
    };
    for (const auto& c : cases) {
        tGraph3DModel m;
        m.FXMin = 0;
        m.FXMax = c.max;
        const auto ticks = m.Ticks(2.6f);
        EXPECT_DOUBLE_EQ(ticks[0].Step, c.step);
        EXPECT_DOUBLE_EQ(ticks[0].Ticks.front().Value, 0.0) << "ticks start at 0; its label is left out";
        // The far end gets no label either: for 0 to 1 at step 0.2 the labels stop at 0.8.
        EXPECT_EQ(Labels(ticks[0]), c.labels);
    }
    tGraph3DModel m;
    m.FZMin = 1; // inverted Z: the step runs downwards
    m.FZMax = 0;
    EXPECT_DOUBLE_EQ(m.Ticks(2.6f)[2].Step, -0.2);
    // Labels follow the direction of the axis, from 0.8 down to 0.2. Index 2 is Z, after X and Y.
    EXPECT_EQ(Labels(m.Ticks(2.6f)[2]), (QStringList{"0.8", "0.6", "0.4", "0.2"}));
    m.TickCorner = GCornerNone;
    for (const tAxisTicks& axis : m.Ticks(2.6f))
        EXPECT_TRUE(axis.Ticks.empty());
}

TEST(Graph3DModel, NonFiniteOrEmptyRangesDrawNoTicksAndNoMesh)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        // Only the middle point is bad. The x range stays 0 to 2, so the X axis keeps its ticks
        // while Z loses them.
        tTestGrid grid(3, 3, [&](float x, float y) { return x == 1 && y == 1 ? bad : x; });
        tGraph3DModel m;
        m.SetData(grid.Z.data(), grid.X.data(), 3, grid.Y.data(), 3);
        m.GetMinMax();
        const auto ticks = m.Ticks(2.6f); // ends, however bad the range
        EXPECT_FALSE(ticks[0].Ticks.empty());
        EXPECT_TRUE(ticks[2].Ticks.empty()) << bad;
        EXPECT_FALSE(m.CanPlaceVertices());
        // Even a vertex with good coordinates is refused, because one bad range leaves nothing to
        // scale against.
        EXPECT_FALSE(m.GLVertex(0, 0, 0, 2.6f));
    }
    // A fixed limit the user typed as infinity, and a range of no width at all.
    tGraph3DModel m;
    m.FYMin = 0;
    m.FYMax = inf;
    // Equal ends written directly skip the widening that GetMinMax would apply, so Ticks has to
    // cope with a zero width itself.
    m.FZMin = m.FZMax = 3;
    const auto ticks = m.Ticks(2.6f);
    EXPECT_TRUE(ticks[1].Ticks.empty());
    EXPECT_TRUE(ticks[2].Ticks.empty());
    EXPECT_FALSE(tGraph3DModel::TickStep(0, 0));
}

TEST(Graph3DModel, OneByOneGridHasNoCell)
{
    tTestGrid grid(1, 1, [](float, float) { return 2.0f; });
    tGraph3DModel m;
    ASSERT_TRUE(m.SetData(grid.Z.data(), grid.X.data(), 1, grid.Y.data(), 1));
    m.GetMinMax();
    // A cell needs two neighbouring points on both axes, so a single point is valid data that
    // draws nothing.
    EXPECT_EQ(CellCount(m), 0);
}

TEST(Graph3DModel, GPrintF)
{
    // The step decides what counts as zero: 2e-9 is lost beside a step of 0.2 and prints as 0,
    // while 0.000012345 at a step of 0.00001 keeps its digits in exponent form.
    struct {
        double value;
        float step;
        const char* text;
    } cases[] = {
        {0.5, 0.1f, "0.5"},
        {123.4, 10, "123.4"},
        {0.001, 0.001f, "0.001"},
        {0.000012345, 0.00001f, "1.23e-05"},
        {2e-9, 0.2f, "0"},
        {-20, 5, "-20"},
        {12345.678, 1000, "12345.68"},
        {250000, 50000, "2.50e+05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tGraph3DModel::GPrintF(c.value, c.step), QString::fromLatin1(c.text)) << c.value;
    // Only zeros after a decimal point at the end may go. The zeros of 100 carry its size, and in
    // 1.00e+05 the text ends in an exponent.
    EXPECT_EQ(tGraph3DModel::RemoveTrailingZeroes("100"), "100");
    EXPECT_EQ(tGraph3DModel::RemoveTrailingZeroes("1.00e+05"), "1.00e+05");
}

TEST(Graph3DModel, ColourBlendsAlongTheColourAxis)
{
    tGraph3DModel m;
    m.DataColor1 = 0x000000;
    m.DataColor2 = 0x0000FF; // red
    struct {
        int repeats;
        float r;
        float red;
    } cases[] = {
        {1, 0, 0}, {1, 0.5f, 127.5f}, {1, 1, 255},
        {2, 0, 0}, {2, 0.5f, 255},    {2, 1, 0},
    };
    for (const auto& c : cases) {
        m.ColorRepeats = c.repeats;
        // Multiplying by 256 brings the colour back to byte units. One repeat rises evenly, so 0.5
        // gives 127.5; with two the blend reaches the full colour at 0.5 and is back at the first
        // colour at 1.
        EXPECT_FLOAT_EQ(m.VertexColor(c.r).R * 256, c.red) << c.repeats << " at " << c.r;
    }
    // The colour axis picks which normalised coordinate drives the blend.
    m.ColorRepeats = 1;
    m.FXMin = 0, m.FXMax = 10, m.FYMin = 0, m.FYMax = 10, m.FZMin = 0, m.FZMax = 10;
    m.ColorAxis = GXAxis;
    // On a range of 0 to 10, x = 10 is the far end, so X as colour axis gives full red. The same
    // vertex has z = 0 and turns black once Z drives the blend.
    EXPECT_FLOAT_EQ(m.GLVertex(10, 0, 0, 2.6f)->Color.R * 256, 255);
    m.ColorAxis = GZAxis;
    EXPECT_FLOAT_EQ(m.GLVertex(10, 0, 0, 2.6f)->Color.R * 256, 0);
    const QVector3D pos = m.GLVertex(10, 5, 0, 2.6f)->Pos;
    EXPECT_EQ(pos, QVector3D(1.3f, 0, 2.6f)) << "data Y along GL x, Z up, X along GL z";
}

TEST(Graph3DModel, TickPlacementPerCorner)
{
    // GCorner000: every tick on the edges through the origin corner, pointing outward.
    for (GGraphAxis axis : {GXAxis, GYAxis, GZAxis}) {
        const tTickPlacement t = tGraph3DModel::TickPlacement(axis, GCorner000, 2.6f, 3, 1, 0.5f);
        EXPECT_EQ(t.Corner, QVector3D(0, 0, 0));
        const QVector3D d = t.TickTo - t.TickFrom;
        // A tick is 0.2 long. Adding the three components gives its signed length whichever axis
        // it runs along, and the minus sign means away from the cube.
        EXPECT_FLOAT_EQ(d.x() + d.y() + d.z(), -0.2f) << axis;
    }
    const tTickPlacement x = tGraph3DModel::TickPlacement(GXAxis, GCorner011, 2.6f, 3, 1, 0.5f);
    EXPECT_EQ(x.Corner, QVector3D(2.6f, 2.6f, 0));
    // The label starts 1.2 before the edge: the tick's 0.2 plus the 1 passed in for the label.
    EXPECT_EQ(x.LabelAt, QVector3D(-1.2f, 0, 3)) << "3 is neither 2, 6 nor 7: label before the tick";
    const tTickPlacement y = tGraph3DModel::TickPlacement(GYAxis, GCorner110, 2.6f, 3, 1, 0.5f);
    EXPECT_EQ(y.Corner, QVector3D(0, 0, 2.6f));
    EXPECT_EQ(y.TickTo, QVector3D(3, 0, 0.2f));
    EXPECT_EQ(y.LabelAt, QVector3D(3, 0, 1.2f));
    EXPECT_TRUE(y.TurnLabel);
    const tTickPlacement z = tGraph3DModel::TickPlacement(GZAxis, GCorner010, 2.6f, 3, 1, 0.5f);
    EXPECT_EQ(z.Corner, QVector3D(2.6f, 0, 0));
    // Here the label is centred on the tick's height: 3 less half of 0.5 is 2.75.
    EXPECT_EQ(z.LabelAt, QVector3D(0.2f, 2.75f, 0));
}

TEST(Graph3DModel, KeyTable)
{
    using C = tGraphKeyCommand;
    const auto kp = Qt::KeypadModifier;
    // Plain keypad digits turn by 10, and Ctrl makes it a shift of 0.2; Alt divides either by ten,
    // giving 1 and 0.02. Without keypadOnly the navigation keys count as their digits, so Home
    // acts as 7 and Page Up as 9.
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        bool keypadOnly;
        C command;
        double amount, ax, ay, az;
    } cases[] = {
        {Qt::Key_7, kp, false, C::Rotate, 10, 1, 0, 0},
        {Qt::Key_Home, {}, false, C::Rotate, 10, 1, 0, 0},
        {Qt::Key_PageUp, kp, false, C::Rotate, -10, 1, 0, 0},   // keypad 9 without Num Lock
        {Qt::Key_4, kp | Qt::ControlModifier, false, C::Shift, -0.2, 0, 1, 0},
        {Qt::Key_3, kp | Qt::ControlModifier | Qt::AltModifier, true, C::Shift, 0.02, 0, 0, 1},
        {Qt::Key_6, kp | Qt::AltModifier, true, C::Rotate, -1, 0, 1, 0},
        {Qt::Key_Plus, kp | Qt::AltModifier, false, C::ZoomBy, 0.01, 0, 0, 0},
        {Qt::Key_Minus, kp, true, C::ZoomBy, -0.1, 0, 0, 0},
        {Qt::Key_Plus, {}, false, C::None, 0, 0, 0, 0},          // the main keyboard's '+'
        {Qt::Key_Up, {}, false, C::ToggleInvertX, 0, 0, 0, 0},
        {Qt::Key_Clear, kp, false, C::ToggleInvertY, 0, 0, 0, 0},
        {Qt::Key_2, kp, true, C::ToggleInvertZ, 0, 0, 0, 0},
        {Qt::Key_Comma, kp, true, C::NextTickCorner, 0, 0, 0, 0},
        {Qt::Key_Delete, {}, false, C::NextTickCorner, 0, 0, 0, 0},
        {Qt::Key_Asterisk, kp, false, C::ZoomReset, 0, 0, 0, 0},
        {Qt::Key_Slash, kp, true, C::ToggleFill, 0, 0, 0, 0},
        {Qt::Key_Return, {}, false, C::ShowControlPage, 0, 0, 0, 0},
        // The properties window takes the keypad's digits only.
        {Qt::Key_Home, kp, true, C::None, 0, 0, 0, 0},
        {Qt::Key_Left, {}, true, C::None, 0, 0, 0, 0},
        {Qt::Key_Delete, {}, true, C::None, 0, 0, 0, 0},
        {Qt::Key_Enter, kp, true, C::None, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const tGraphKey k = GraphKey(c.key, c.mods, c.keypadOnly);
        // Names the failing key in hexadecimal, the way Qt lists its key codes.
        SCOPED_TRACE(QString::number(c.key, 16).toStdString());
        EXPECT_EQ(k.Command, c.command);
        EXPECT_NEAR(k.Amount, c.amount, 1e-12);
        EXPECT_EQ(QVector3D(k.AX, k.AY, k.AZ), QVector3D(c.ax, c.ay, c.az));
    }
}

TEST(Graph3DModel, ControlPagePlacement)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize window(189, 436);
    // Right of the owner when it fits.
    EXPECT_EQ(ControlPagePlace(QRect(100, 100, 400, 300), 20, 200, window, screen), QPoint(500, 100 + 20 + 100 - 218));
    // No room on the right: left of the owner.
    EXPECT_EQ(ControlPagePlace(QRect(800, 300, 400, 300), 0, 300, window, screen).x(), 800 - 189);
    // No room on either side: against the screen's right edge; never above the screen.
    EXPECT_EQ(ControlPagePlace(QRect(50, 0, 1200, 100), 0, 100, window, screen), QPoint(1280 - 189, 0));
}

TEST(Graph3DModel, ClampIndex)
{
    EXPECT_EQ(ClampIndex(20, 0, 9), 9);
    EXPECT_EQ(ClampIndex(-3, 0, 9), 0);
    EXPECT_EQ(ClampIndex(4, 0, 9), 4);
    // With an empty range, the upper bound below the lower, the lower bound wins.
    EXPECT_EQ(ClampIndex(4, 0, -1), 0);
}

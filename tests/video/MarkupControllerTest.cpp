#include "video/MarkupController.h"

#include "platform/Exception.h"
#include "support/SeparatorScope.h"

#include <QPoint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

QPoint At(const tPoint& p) { return {p.X, p.Y}; }

// A controller with the axis at (50, 50), recording what it asks of its window.
struct tMarkupBench {
    explicit tMarkupBench(tMarkupPolicy policy) : C(std::move(policy))
    {
        auto axis = std::make_unique<tAxis>(0, 0);
        axis->Move(50, 50);
        C.SetAxis(std::move(axis));
        C.OnShapeAdded = [this](tMarkupKind kind, tGraphicObject* shape) { Added.push_back({kind, shape}); };
        C.OnRefreshRows = [this] { ++Refreshes; };
        C.OnDragStep = [this] { ++DragSteps; };
        C.OnToolChanged = [this](tMarkupTool tool) { Tools.push_back(tool); };
    }

    tAxis& Axis() { return *C.Axis(); }
    // A completed point at (x, y), the selection tool chosen again.
    tGraphicObject* AddPoint(int x, int y)
    {
        C.ToolChanged(tMarkupTool::Point);
        C.Click(x, y);
        return C.Objects().back().get();
    }

    tMarkupController C;
    std::vector<std::pair<tMarkupKind, tGraphicObject*>> Added;
    int Refreshes = 0;
    int DragSteps = 0;
    std::vector<tMarkupTool> Tools;
};

// The camera's controller, stamping shapes with the frame shown.
struct tCameraBench : tMarkupBench {
    tCameraBench() : tMarkupBench(tMarkupPolicy::Camera([this](tGraphicObject& shape) { shape.FFrame = Frame; })) {}
    int Frame = 40;
};

// The picture window's controller.
class MarkupController : public ::testing::Test, public tMarkupBench {
protected:
    MarkupController() : tMarkupBench(tMarkupPolicy::Picture()) {}
    tSeparatorScope FSeparator{u'.'};
};

} // namespace

TEST_F(MarkupController, EachShapeTakesItsClicksThenTheSelectionToolComesBack)
{
    const struct {
        tMarkupTool tool;
        int clicks;
        tMarkupKind kind;
    } cases[] = {
        {tMarkupTool::Point, 1, tMarkupKind::Points},
        {tMarkupTool::Line, 2, tMarkupKind::Lines},
        {tMarkupTool::Angle, 3, tMarkupKind::Angles},
        {tMarkupTool::Circle, 2, tMarkupKind::Circles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        Added.clear();
        Tools.clear();
        const size_t before = C.Objects().size();
        C.ToolChanged(c.tool);
        for (int i = 1; i < c.clicks; ++i) {
            C.Click(200 + 10 * i, 300);
            EXPECT_NE(C.Current(), nullptr);
            EXPECT_TRUE(Added.empty());
        }
        C.Click(400, 400);
        ASSERT_EQ(Added.size(), 1u);
        EXPECT_EQ(Added[0].first, c.kind);
        EXPECT_EQ(Added[0].second, C.Objects().back().get());
        EXPECT_TRUE(Added[0].second->IsPinned());
        EXPECT_EQ(C.Objects().size(), before + 1);
        EXPECT_EQ(C.Current(), nullptr);
        EXPECT_EQ(C.Tool(), tMarkupTool::Move);
        EXPECT_EQ(Tools, (std::vector{c.tool, tMarkupTool::Move}));
    }
    // The angle's clicks: vertex, then the first arm's end, then the second's.
    const auto& angle = static_cast<const tAngle&>(*C.Objects()[3]);
    EXPECT_EQ(At(angle.FVertex), QPoint(210, 300));
    EXPECT_EQ(At(angle.FArm1), QPoint(220, 300));
    EXPECT_EQ(At(angle.FArm2), QPoint(400, 400));
}

TEST_F(MarkupController, TheAxisToolReplacesTheAxisInOneClickAndRefreshesEveryRow)
{
    Axis().FRulerLength = 2.5;
    AddPoint(10, 10);
    C.ToolChanged(tMarkupTool::Axis);
    C.Click(120, 130);
    ASSERT_EQ(C.Objects().size(), 2u);
    EXPECT_EQ(At(Axis().FOrigin), QPoint(120, 130));
    EXPECT_EQ(Axis().FRulerLength, 1.0);
    EXPECT_EQ(Refreshes, 1);
    EXPECT_EQ(Added.size(), 1u); // the point only
    EXPECT_EQ(C.Tool(), tMarkupTool::Move);

    // The camera's axis refreshes no row.
    tCameraBench camera;
    camera.C.ToolChanged(tMarkupTool::Axis);
    camera.C.Click(120, 130);
    EXPECT_EQ(camera.Refreshes, 0);
    EXPECT_EQ(camera.C.Axis()->FFrame, 40);
}

TEST_F(MarkupController, WithThePinTheDrawingToolStays)
{
    C.SetPinned(true);
    C.ToolChanged(tMarkupTool::Line);
    C.Click(10, 10);
    C.Click(20, 20);
    C.Click(30, 30);
    EXPECT_EQ(C.Tool(), tMarkupTool::Line);
    EXPECT_EQ(Added.size(), 1u);
    EXPECT_NE(C.Current(), nullptr); // the next segment is begun
}

TEST_F(MarkupController, AnUnfinishedShapeFollowsTheMouseAndAToolChangeDiscardsIt)
{
    C.ToolChanged(tMarkupTool::Line);
    C.Click(10, 10);
    C.Move(30, 40);
    const auto* line = static_cast<const tLine*>(C.Current());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(At(line->FP2), QPoint(30, 40));
    EXPECT_FALSE(line->FP2.FPinned);

    C.ToolChanged(tMarkupTool::Circle);
    EXPECT_EQ(C.Current(), nullptr);
    EXPECT_EQ(C.Objects().size(), 1u);
    C.Click(200, 200); // a circle's centre, not the segment's end
    EXPECT_NE(dynamic_cast<const tCircle*>(C.Current()), nullptr);
    EXPECT_TRUE(Added.empty());
}

TEST_F(MarkupController, DraggingAnAxisEndTurnsTheCrossAboutItsMiddle)
{
    // Each end dragged 10 pixels up; expected X-, X+, Y+, Y- afterwards.
    const struct {
        const char* end;
        QPoint press;
        QPoint xMinus, xPlus, yPlus, yMinus;
    } cases[] = {
        {"X-", {0, 50}, {0, 40}, {100, 60}, {60, 0}, {40, 100}},
        {"X+", {100, 50}, {0, 60}, {100, 40}, {40, 0}, {60, 100}},
        {"Y+", {50, 0}, {-10, 50}, {110, 50}, {50, -10}, {50, 110}},
        {"Y-", {50, 100}, {10, 50}, {90, 50}, {50, 10}, {50, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        auto axis = std::make_unique<tAxis>(50, 50);
        const QPoint ruler1 = At(axis->FRuler.FP1);
        C.SetAxis(std::move(axis));
        C.Press(c.press.x(), c.press.y());
        EXPECT_EQ(C.Current(), C.Axis());
        C.Move(c.press.x(), c.press.y() - 10);
        EXPECT_EQ(At(Axis().FAxisX.FP1), c.xMinus);
        EXPECT_EQ(At(Axis().FAxisX.FP2), c.xPlus);
        EXPECT_EQ(At(Axis().FAxisY.FP1), c.yPlus);
        EXPECT_EQ(At(Axis().FAxisY.FP2), c.yMinus);
        EXPECT_EQ(At(Axis().FOrigin), QPoint(50, 50));
        EXPECT_EQ(At(Axis().FRuler.FP1), ruler1);
        C.Click(c.press.x(), c.press.y() - 10); // a click that ends a drag adds nothing
        C.Release();
        EXPECT_FALSE(C.Dragging());
        EXPECT_EQ(C.Current(), nullptr);
        EXPECT_EQ(C.Objects().size(), 1u);
    }
    EXPECT_EQ(DragSteps, 4);
    EXPECT_TRUE(Added.empty());
}

TEST_F(MarkupController, TheAxisBodyAndTheRulerMoveAlone)
{
    // The ruler stayed where the axis was made, at (0, 0), when the axis moved to (50, 50).
    ASSERT_EQ(At(Axis().FRuler.FP1), QPoint(10, 30));
    // The body: origin and both axis lines, not the ruler.
    C.Press(75, 50);
    C.Move(80, 55);
    C.Release();
    EXPECT_EQ(At(Axis().FOrigin), QPoint(55, 55));
    EXPECT_EQ(At(Axis().FAxisY.FP1), QPoint(55, 5));
    EXPECT_EQ(At(Axis().FRuler.FP1), QPoint(10, 30));
    // The ruler line: the whole ruler, nothing else.
    C.Press(20, 30);
    C.Move(20, 40);
    C.Release();
    EXPECT_EQ(At(Axis().FRuler.FP1), QPoint(10, 40));
    EXPECT_EQ(At(Axis().FRuler.FP2), QPoint(30, 40));
    EXPECT_EQ(At(Axis().FOrigin), QPoint(55, 55));
    // A ruler end: that end only.
    C.Press(30, 40);
    C.Move(40, 40);
    C.Release();
    EXPECT_EQ(At(Axis().FRuler.FP1), QPoint(10, 40));
    EXPECT_EQ(At(Axis().FRuler.FP2), QPoint(40, 40));
    EXPECT_EQ(DragSteps, 3);
}

TEST_F(MarkupController, APressOnEmptyCanvasStartsNoDragAfterAHover)
{
    tGraphicObject* point = AddPoint(200, 200);
    C.Move(200, 200);
    EXPECT_EQ(C.Dragged(), point);
    EXPECT_TRUE(point->FSelected);
    C.Press(300, 300);
    EXPECT_EQ(C.Dragged(), nullptr);
    EXPECT_FALSE(C.Dragging());
    EXPECT_FALSE(point->FSelected);
    C.Move(310, 310);
    EXPECT_EQ(At(static_cast<tPoint&>(*point)), QPoint(200, 200));
}

TEST_F(MarkupController, FreeingAShapeEndsTheDragThatHeldIt)
{
    tGraphicObject* point = AddPoint(200, 200);
    C.Press(200, 200);
    ASSERT_TRUE(C.Dragging());
    ASSERT_TRUE(C.Remove(point));
    EXPECT_EQ(C.Dragged(), nullptr);
    EXPECT_FALSE(C.Dragging());
    C.Move(220, 220); // would move the freed point
    C.Release();
    EXPECT_EQ(C.Objects().size(), 1u);

    // Cleared while the axis is dragged: nothing holds the freed axis.
    C.Press(75, 50);
    C.Clear();
    EXPECT_EQ(C.Current(), nullptr);
    EXPECT_EQ(C.Dragged(), nullptr);
    C.Move(90, 60);
    EXPECT_TRUE(C.Objects().empty());
    EXPECT_FALSE(C.Remove(nullptr));
}

TEST_F(MarkupController, AGrabbedAxisIsNeverAddedASecondTime)
{
    // The pointer leaves while the axis is held, comes back, and clicks on empty canvas.
    C.Press(75, 50);
    C.Leave();
    C.Release();
    C.Press(300, 300);
    C.Click(300, 300);
    C.Release();
    EXPECT_EQ(C.Objects().size(), 1u);
    EXPECT_TRUE(Added.empty());
}

TEST_F(MarkupController, ClearKeepsTheAxisOnlyWhenAsked)
{
    Axis().FRulerLength = 3.0;
    AddPoint(200, 200);
    C.ToolChanged(tMarkupTool::Line);
    C.Click(10, 10);
    C.Clear(true);
    ASSERT_EQ(C.Objects().size(), 1u);
    EXPECT_EQ(Axis().FRulerLength, 3.0);
    EXPECT_EQ(C.Current(), nullptr);
    C.Clear();
    EXPECT_EQ(C.Axis(), nullptr);
}

TEST_F(MarkupController, DrawListColoursByWindow)
{
    const QColor yellow(0xFF, 0xFF, 0x00), lime(0x00, 0xFF, 0x00), blue(Qt::blue);
    C.SetShapeColor(blue);
    AddPoint(200, 200);
    C.Press(75, 50); // the axis grabbed: drawn once more, like a shape
    auto items = C.DrawList();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Shape, C.Axis());
    EXPECT_EQ(items[0].Color, yellow);
    EXPECT_EQ(items[1].Color, blue);
    EXPECT_EQ(items[2].Shape, C.Axis());
    EXPECT_EQ(items[2].Color, blue);

    tCameraBench camera;
    camera.C.SetShapeColor(blue);
    camera.AddPoint(200, 200);
    camera.Frame = 41;
    camera.AddPoint(300, 300);
    camera.C.Press(75, 50);
    items = camera.C.DrawList(41);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Color, lime);
    EXPECT_EQ(items[3].Color, lime); // the grabbed axis
    camera.C.SetFrameFilter(true);
    items = camera.C.DrawList(41);
    ASSERT_EQ(items.size(), 3u); // the axis, the point of frame 41, the grabbed axis
    EXPECT_EQ(items[1].Shape, camera.C.Objects()[2].get());
    // The picture window has no filter.
    C.SetFrameFilter(true);
    EXPECT_EQ(C.DrawList(5).size(), 3u);
}

TEST_F(MarkupController, RulerLengthByPolicy)
{
    EXPECT_EQ(C.RulerText(), "1.0");
    for (const char* text : {"abc", "", "1.2.3"}) {
        EXPECT_FALSE(C.SetRulerText(QString::fromUtf8(text))) << text;
        EXPECT_EQ(Axis().FRulerLength, 1.0);
    }
    EXPECT_EQ(Refreshes, 0);
    EXPECT_TRUE(C.SetRulerText("2,5"));
    EXPECT_EQ(Axis().FRulerLength, 2.5);
    EXPECT_EQ(Refreshes, 1);
    EXPECT_EQ(C.RulerText(), "2.5");

    // The camera reads the locale's separator only and says so.
    tCameraBench camera;
    EXPECT_THROW(camera.C.SetRulerText("2,5"), EConvertError);
    EXPECT_EQ(camera.C.Axis()->FRulerLength, 1.0);
    EXPECT_TRUE(camera.C.SetRulerText("0.25"));
    EXPECT_EQ(camera.C.Axis()->FRulerLength, 0.25);
}

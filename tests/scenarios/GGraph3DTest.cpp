#include "scenarios/G3DControl.h"
#include "scenarios/GGraph3D.h"
#include "scenarios/Graph3DGrid.h"
#include "support/UiFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {
// A window that lists the keys it gets (modifier keys left out: a simulated click presses them
// too), to see that the graph passes them on.
class tKeyCountingWindow : public QWidget {
public:
    QList<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key != Qt::Key_Alt && key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Meta)
            Keys.append(key);
        QWidget::keyPressEvent(event);
    }
};

class GGraph3DTest : public tUiFixture {
protected:
    tKeyCountingWindow Window;
};
} // namespace

TEST_F(GGraph3DTest, OwnerWindowsKeysDriveTheGraphAndReachTheOwner)
{
    TGGraph3D graph(&Window);
    ASSERT_EQ(graph.OwnerForm(), &Window);
    QTest::keyClick(&Window, Qt::Key_Up);
    QTest::keyClick(&Window, Qt::Key_Plus, Qt::KeypadModifier | Qt::AltModifier);
    QTest::keyClick(&Window, Qt::Key_Comma, Qt::KeypadModifier);
    EXPECT_TRUE(graph.Model().InvertX);
    EXPECT_DOUBLE_EQ(graph.Model().Zoom, 1.01);
    EXPECT_EQ(graph.Model().TickCorner, GCorner111);
    EXPECT_EQ(Window.Keys, QList<int>({Qt::Key_Up, Qt::Key_Plus, Qt::Key_Comma})) << "the owner has every key too";

    graph.Model().ListenKeyb = false;
    QTest::keyClick(&Window, Qt::Key_Up);
    EXPECT_TRUE(graph.Model().InvertX);
    EXPECT_EQ(Window.Keys.size(), 4);
}

TEST_F(GGraph3DTest, NonWindowOwnerGetsNoHooks)
{
    QWidget panel(&Window);
    TGGraph3D graph(&panel);
    EXPECT_EQ(graph.OwnerForm(), nullptr);
    QTest::keyClick(&Window, Qt::Key_Up);
    QTest::keyClick(&panel, Qt::Key_Up);
    EXPECT_FALSE(graph.Model().InvertX);
}

TEST_F(GGraph3DTest, EnterOpensThePropertiesWindowWhichFollowsTheOwner)
{
    tTestGrid grid(10, 10, [](float x, float y) { return x - y; });
    TGGraph3D graph(&Window);
    graph.SetCaption(QStringLiteral("GGraph3D1"));
    ASSERT_TRUE(graph.SetData(grid.Z.data(), grid.X.data(), 10, grid.Y.data(), 10));
    QTest::keyClick(&Window, Qt::Key_Return);
    TGG3DControl* page = graph.ControlPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->windowTitle(), "GGraph3D1 properties");
    EXPECT_EQ(page->findChild<QLineEdit*>("XT")->text(), "9") << "shown with the graph's settings";

    // A key on the owner that changes a setting shows in the open window.
    QTest::keyClick(&Window, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(page->findChild<QSpinBox*>("SizeEdit1")->value(), 110);

    QHideEvent hide;
    QCoreApplication::sendEvent(&Window, &hide);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(graph.ControlPage(), page) << "hidden, kept";
}

TEST_F(GGraph3DTest, GraphDestroyedWithItsPropertiesWindowOpen)
{
    auto graph = std::make_unique<TGGraph3D>(&Window);
    ASSERT_TRUE(graph->ShowControlPage());
    QPointer<TGG3DControl> page = graph->ControlPage();
    ASSERT_TRUE(page && page->isVisible());
    graph.reset();
    EXPECT_TRUE(page.isNull());
    QTest::keyClick(&Window, Qt::Key_Up); // the owner's keys no longer go anywhere
    EXPECT_EQ(Window.Keys, QList<int>({Qt::Key_Up}));
}

TEST_F(GGraph3DTest, ViewOperationsWaitForOpenGL)
{
    // Nothing shown: no context yet, so turns and moves change nothing (the set-up starts from the
    // base view anyway).
    TGGraph3D graph(&Window);
    graph.Rotate(30, 1, 0, 0);
    graph.Shift(1, 0, 0);
    EXPECT_EQ(graph.Model().FView, tGraph3DModel::BaseView());
}

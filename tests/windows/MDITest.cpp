/*
 * Follows a measuring window through its life: start-up, layout, and its end inside an MDI area. A
 * subclass of the probe window records which hooks run and in what order. The closing tests
 * deliver posted messages first and deferred deletions after that, because the counters on the
 * form must be read while it still exists.
 */
#include "support/WindowProbe.h"
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

// Counts the layout hook and records the start-up order.
class tLayoutWindow : public tProbeWindow {
public:
    using tProbeWindow::tProbeWindow;
    int Resizes = 0;
    QStringList Steps;

protected:
    void FormResize() override { ++Resizes; }
    void AfterConstruction() override { Steps << "after:" + Caption(); }
    void Init() override
    {
        // Caption and Tag are recorded before the base Init runs, which shows that they were set
        // by then. AfterConstruction still sees an empty caption, hence the bare "after:".
        Steps << "init:" + Caption() + ":" + QString::number(Tag());
        TfmMeasureMDI::Init();
    }
};

class MDITest : public tWindowTest {};

TEST_F(MDITest, StartRunsAfterConstructionThenInitWithRowSet)
{
    auto* w = Open<tLayoutWindow>(2, "Q717");
    EXPECT_EQ(w->Steps, QStringList({"after:", "init:2 : Q717:2"}));
}

TEST_F(MDITest, ShowResizeAndControlBarHeightLayTheWindowOutAgain)
{
    auto* w = Make<tLayoutWindow>();
    w->resize(400, 300);
    w->show();
    // Showing may lay the window out more than once, so later checks compare with this count and
    // not with a fixed number.
    const int afterShow = w->Resizes;
    EXPECT_GE(afterShow, 1);
    w->resize(500, 320);
    EXPECT_GT(w->Resizes, afterShow);
    const int beforeBar = w->Resizes;
    w->cbMDI->setFixedHeight(w->cbMDI->height() + 20);
    // The bar's new height reaches the window through the event loop, so the layout is counted
    // only after this call.
    QCoreApplication::processEvents();
    EXPECT_GT(w->Resizes, beforeBar);
    EXPECT_EQ(w->tbMDI->parentWidget(), w->cbMDI);
}

TEST_F(MDITest, ClosingTheSubWindowEndsFormAndFrame)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* w = Open<tProbeWindow>(4, "Q717");
    // Guarded pointers turn null when their object is destroyed, which is how the end of the frame
    // and the form is seen.
    QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
    sub->setGeometry(30, 40, 320, 240);
    sub->show();
    QPointer<tProbeWindow> form(w);
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("4 : Q717"));

    sub->close();
    EXPECT_EQ(w->Saves, 1);
    EXPECT_EQ(w->Cleanups, 1);
    FlushPostedEvents();
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_WINDOW_CLOSED}));
    // The message carries the frame's place in the area as set above, not the form's own
    // rectangle.
    EXPECT_EQ(SensorWindowClosedOf(Bus.Messages()[0]).Geometry, QRect(30, 40, 320, 240));
    FlushDeferredDeletes();
    EXPECT_FALSE(form);
    EXPECT_FALSE(sub);
}

TEST_F(MDITest, TeardownWithoutCloseEndsTheSubWindowToo)
{
    QMdiArea area;
    auto* w = Open<tProbeWindow>(1, "Q717");
    QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
    w->Teardown();
    EXPECT_EQ(w->Saves, 1);
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Ids().isEmpty()); // only closing tells the main window
    FlushDeferredDeletes();
    EXPECT_FALSE(sub);
}

} // namespace

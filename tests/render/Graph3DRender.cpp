// Draws the surface graph on a real display (xvfb-run and Mesa's software renderer) and reads the
// pixels back. Its own program: the shared test main runs everything offscreen, where OpenGL is
// not to be had.
#include "scenarios/G3DControl.h"
#include "scenarios/GGraph3D.h"
#include "scenarios/Graph3DGrid.h"
#include "services/Application.h"
#include "support/FakePrompts.h"

#include <QImage>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {
bool Near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int CountNear(const QImage& image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += Near(image.pixel(x, y), color);
    }
    return n;
}

// A test window hosting a graph, as a program would.
class Graph3DRender : public ::testing::Test {
protected:
    Graph3DRender() : Grid(21, 21, [](float x, float y) { return std::sin(x / 3) * std::cos(y / 4); })
    {
        Window.setWindowTitle(QStringLiteral("Surface"));
        Window.resize(420, 420);
        Window.move(40, 40);
        Graph = new TGGraph3D(&Window);
        Graph->SetCaption(QStringLiteral("GGraph3D1"));
        Graph->setGeometry(10, 10, 400, 400);
        Graph->Model().BgColor = 0x402010; // dark blue
    }

    QImage Show()
    {
        if (!Window.isVisible()) {
            Window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
        }
        QTest::qWait(50);
        return Graph->grabFramebuffer();
    }

    QWidget Window;
    TGGraph3D* Graph;
    tTestGrid Grid;
};
} // namespace

TEST_F(Graph3DRender, FlatMeshInsideTheCubeOnTheBackground)
{
    tTestGrid flat(5, 5, [](float, float) { return 2.0f; });
    ASSERT_TRUE(Graph->SetData(flat.Z.data(), flat.X.data(), 5, flat.Y.data(), 5));
    const QImage image = Show();
    ASSERT_TRUE(Graph->GLReady());
    const QRgb bg = qRgb(0x10 * 256 / 256, 0x20, 0x40);
    EXPECT_TRUE(Near(image.pixel(2, 2), bg)) << std::hex << image.pixel(2, 2);
    // A flat mesh lies at the lowest z: DataColor1 (magenta) everywhere, in the middle of the view.
    const QRgb magenta = qRgb(254, 0, 254);
    EXPECT_GT(CountNear(image, magenta), 2000);
    const QImage middle = image.copy(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    EXPECT_GT(CountNear(middle, magenta), 1000) << "inside the cube, not at the border";
}

TEST_F(Graph3DRender, KeypadAndPropertiesWindowTurnMoveAndZoom)
{
    ASSERT_TRUE(Graph->SetData(Grid.Z.data(), Grid.X.data(), Grid.NX(), Grid.Y.data(), Grid.NY()));
    const QImage first = Show();
    ASSERT_TRUE(Graph->GLReady());

    QTest::keyClick(&Window, Qt::Key_4, Qt::KeypadModifier); // turn about Y
    const QImage turned = Show();
    EXPECT_NE(turned, first);
    QTest::keyClick(&Window, Qt::Key_6, Qt::KeypadModifier | Qt::ControlModifier); // move along Y
    const QImage moved = Show();
    EXPECT_NE(moved, turned);
    QTest::keyClick(&Window, Qt::Key_Minus, Qt::KeypadModifier); // zoom out: more background
    const QImage smaller = Show();
    const QRgb bg = qRgb(0x10, 0x20, 0x40);
    EXPECT_GT(CountNear(smaller, bg), CountNear(moved, bg));

    // The properties window: zoom in and turn with its button.
    ASSERT_TRUE(Graph->ShowControlPage());
    TGG3DControl* page = Graph->ControlPage();
    ASSERT_TRUE(page && page->isVisible());
    page->findChild<QSpinBox*>("SizeEdit1")->setValue(150);
    EXPECT_DOUBLE_EQ(Graph->Model().Zoom, 1.5);
    const QImage bigger = Show();
    EXPECT_LT(CountNear(bigger, bg), CountNear(smaller, bg));
    QTest::mouseClick(page->findChild<QPushButton*>("BitBtn3"), Qt::LeftButton);
    EXPECT_NE(Show(), bigger);

    // With the properties window open, the whole screen for a person to look at.
    if (const QByteArray shot = qgetenv("VELTRANA_GRAPH3D_SHOT"); !shot.isEmpty()) {
        QTest::qWait(200);
        Window.screen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
    }
}

TEST_F(Graph3DRender, ThePropertiesWindowShowsTheLimitsOfTheNewRangeAtOnce)
{
    ASSERT_TRUE(Graph->SetData(Grid.Z.data(), Grid.X.data(), Grid.NX(), Grid.Y.data(), Grid.NY()));
    Show();
    ASSERT_TRUE(Graph->ShowControlPage());
    TGG3DControl* page = Graph->ControlPage();
    ASSERT_TRUE(page && page->isVisible());
    const auto edit = [page](const char* name) { return page->findChild<QLineEdit*>(name); };
    EXPECT_EQ(edit("XMax")->text(), "20.00");

    // Columns 5 to 10 and rows 2 to 4: the limits follow with the press of "Refresh", before any paint.
    edit("XF")->setText("5");
    edit("XT")->setText("10");
    edit("YF")->setText("2");
    edit("YT")->setText("4");
    QTest::mouseClick(page->findChild<QPushButton*>("RefreshButton"), Qt::LeftButton);
    EXPECT_EQ(edit("XMin")->text(), "5.00");
    EXPECT_EQ(edit("XMax")->text(), "10.00");
    EXPECT_EQ(edit("YMin")->text(), "2.00");
    EXPECT_EQ(edit("YMax")->text(), "4.00");
    EXPECT_EQ(Graph->Model().FXMax, 10);
}

// The exit code ctest reads as "skipped": a machine without a display or OpenGL cannot run these.
constexpr int kSkipped = 77;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "Skipped: no display to draw on (run under xvfb-run).\n");
        return kSkipped;
    }
    ::testing::InitGoogleTest(&argc, argv);
    tApplication app(argc, argv);
    QOpenGLContext probe;
    probe.setFormat(TGGraph3D::SurfaceFormat());
    if (!probe.create() || probe.isOpenGLES() || probe.format().profile() == QSurfaceFormat::CoreProfile) {
        std::fprintf(stderr, "Skipped: no OpenGL 2.1 compatibility context on this display.\n");
        return kSkipped;
    }
    tFakePrompts strict; // any box fails the test instead of blocking
    tScopedPrompts use(strict);
    return RUN_ALL_TESTS();
}

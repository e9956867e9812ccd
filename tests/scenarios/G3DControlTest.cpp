/*
 * Drives the graph's properties window through its own widgets and checks both sides: what it
 * writes into the tGraph3DModel and which commands it sends to the graph. The graph is a recorder,
 * so settings are read back from the model, and turns, shifts and refreshes from Calls in the
 * order sent. Dialog answers are set up through Prompts before the click that opens the dialog.
 * Where a test changes the model directly and wants the widgets to follow, it calls ControlUpdate.
 */
#include "scenarios/G3DControl.h"
#include "scenarios/G3DHelp.h"
#include "scenarios/FakeGraph3D.h"
#include "scenarios/Graph3DGrid.h"
#include "support/UiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {
class G3DControlTest : public tUiFixture {
protected:
    G3DControlTest() : Grid(10, 10, [](float x, float y) { return x * y; })
    {
        Graph.Model().SetData(Grid.Z.data(), Grid.X.data(), 10, Grid.Y.data(), 10);
        Graph.Model().GetMinMax();
        Window.SetGraph(&Graph);
        Window.show();
        // Connecting and showing the window may already have sent commands; each test starts from
        // an empty record.
        Graph.Calls.clear();
    }

    template <class T>
    T* Get(const char* name) { return Child<T>(&Window, QString::fromLatin1(name)); }
    void Type(const char* edit, const QString& text) { Get<QLineEdit>(edit)->setText(text); }
    void PressRefresh() { QTest::mouseClick(Get<QPushButton>("RefreshButton"), Qt::LeftButton); }

    // The order of these members matters: the model is given pointers into Grid, and the window a
    // pointer to Graph. Destruction runs backwards, so the window goes first and the arrays last.
    tTestGrid Grid;
    tFakeGraph3D Graph;
    TGG3DControl Window;
};
} // namespace

TEST_F(G3DControlTest, ShowsTheGraphsSettings)
{
    tGraph3DModel& m = Graph.Model();
    m.Zoom = 1.234;
    m.FLimitZMax = 81.5f;
    m.FFixZMax = true;
    m.TickCorner = GCorner011;
    m.Fill = false;
    Window.ControlUpdate();
    // Zoom is shown in whole percent: 1.234 gives 123.
    EXPECT_EQ(Get<QSpinBox>("SizeEdit1")->text(), "123");
    EXPECT_EQ(Get<QLineEdit>("XT")->text(), "9");
    EXPECT_EQ(Get<QLineEdit>("ZMax")->text(), "81.50");
    EXPECT_TRUE(Get<QCheckBox>("ZMaxC")->isChecked());
    EXPECT_FALSE(Get<QCheckBox>("FillBox")->isChecked());
    EXPECT_EQ(Get<QComboBox>("TickCorner")->currentText(), "Corner 011");
    EXPECT_EQ(Get<QLabel>("XLabel")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(Graph.Calls.isEmpty()) << "showing the settings writes nothing back";
    EXPECT_EQ(Window.windowTitle(), "3D Graph properties");
    EXPECT_EQ(Window.size(), QSize(189, 436));
}

TEST_F(G3DControlTest, RefreshClampsIndicesAndTakesSteps)
{
    Type("XT", "20");
    Type("XF", "-3");
    Type("YS", "0");
    Get<QSpinBox>("SizeEdit1")->setValue(250);
    PressRefresh();
    const tGraph3DModel& m = Graph.Model();
    // Ten columns give the indices 0 to 9, so 20 becomes 9 and -3 becomes 0. The size of 250
    // percent becomes a zoom of 2.5.
    EXPECT_EQ(m.FXTo, 9);
    EXPECT_EQ(m.FXFrom, 0);
    EXPECT_EQ(m.FYStep, 0) << "steps are taken raw; the graph makes them 1 when it draws";
    EXPECT_DOUBLE_EQ(m.Zoom, 2.5);
    EXPECT_EQ(Graph.Calls.last(), "Refresh");
}

TEST_F(G3DControlTest, EnterInAFocusedLimitFixesIt)
{
    QLineEdit* xmin = Get<QLineEdit>("XMin");
    xmin->setFocus();
    xmin->setText("2.5");
    QTest::keyClick(xmin, Qt::Key_Return);
    EXPECT_TRUE(Get<QCheckBox>("XMinC")->isChecked());
    EXPECT_TRUE(Graph.Model().FFixXMin);
    EXPECT_FLOAT_EQ(Graph.Model().FLimitXMin, 2.5f);
    EXPECT_FALSE(Graph.Model().FFixXMax);
}

TEST_F(G3DControlTest, BadTextStopsRefreshWithTheConversionError)
{
    Type("XT", "5");
    Type("XS", "abc");
    Get<QCheckBox>("InvXBox")->setChecked(false); // nothing read yet beyond XS
    Prompts.AnswerMessage(mbOK);
    PressRefresh();
    // An ASSERT, because the next lines index the first record.
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_TRUE(Prompts.Records()[0].Text.contains("abc"));
    EXPECT_EQ(Graph.Model().FXTo, 5) << "what was read before the bad text stays applied";
    EXPECT_FALSE(Graph.Calls.contains("Refresh"));

    // The guard is down again: a good text goes through.
    Type("XS", "2");
    PressRefresh();
    EXPECT_EQ(Graph.Model().FXStep, 2);

    // Limits take finite numbers only.
    Get<QCheckBox>("YMaxC")->setChecked(true);
    for (const char* text : {"inf", "nan", "1e39"}) { // the last is beyond a float
        Type("YMax", text);
        Prompts.AnswerMessage(mbOK);
        PressRefresh();
        // Checks only that nothing infinite or NaN reached the model; the limit may hold any
        // earlier finite value.
        EXPECT_TRUE(std::isfinite(Graph.Model().FLimitYMax));
    }
}

TEST_F(G3DControlTest, NonIntegerSpinTextsLeaveZoomAndRepeats)
{
    Graph.Model().Zoom = 1.5;
    Graph.Model().ColorRepeats = 3;
    // A spin edit emptied by the user: its line edit holds no number.
    Child<QLineEdit>(Get<QSpinBox>("SizeEdit1"), "qt_spinbox_lineedit")->setText("");
    // This is the object name Qt gives the edit inside a spin box. Writing there gets round
    // setValue, which could not leave the box empty.
    Child<QLineEdit>(Get<QSpinBox>("ColorRepeats"), "qt_spinbox_lineedit")->setText("");
    PressRefresh();
    EXPECT_DOUBLE_EQ(Graph.Model().Zoom, 1.5);
    EXPECT_EQ(Graph.Model().ColorRepeats, 3);
}

TEST_F(G3DControlTest, ArrowButtonsTurnAndMove)
{
    QPushButton* plusY = Get<QPushButton>("BitBtn2");
    // The right button turns by 1 degree and the left by 10. QPushButton emits no clicked signal
    // for the right button, so press and release are sent separately, and together they must give
    // one turn.
    QTest::mousePress(plusY, Qt::RightButton);
    QTest::mouseRelease(plusY, Qt::RightButton);
    QTest::mouseClick(plusY, Qt::LeftButton);
    QTest::mouseClick(Get<QPushButton>("BitBtn6"), Qt::LeftButton);
    QTest::mouseClick(Get<QPushButton>("BitBtn7"), Qt::LeftButton);
    QTest::mouseClick(Get<QPushButton>("BitBtn12"), Qt::LeftButton);
    EXPECT_EQ(Graph.Calls, (QStringList{"Rotate 1 (0 1 0)", "Rotate 10 (0 1 0)", "Rotate -10 (0 0 1)",
                                        "Shift (-0.1 0 0)", "Shift (0 0 0.1)"}));
}

TEST_F(G3DControlTest, ResetPutsZoomBackAndShowsIt)
{
    Graph.Model().Zoom = 3;
    Window.ControlUpdate();
    QTest::mouseClick(Get<QPushButton>("Reset"), Qt::LeftButton);
    // The fake's Reset only records the call, so the zoom of 1 checked below has to be set by the
    // window itself.
    EXPECT_EQ(Graph.Calls, QStringList{"Reset"});
    EXPECT_DOUBLE_EQ(Graph.Model().Zoom, 1);
    EXPECT_EQ(Get<QSpinBox>("SizeEdit1")->text(), "100");
}

TEST_F(G3DControlTest, KeypadKeysActOnTheGraph)
{
    QPushButton* button = Get<QPushButton>("ColorButton");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_4, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_9, Qt::KeypadModifier | Qt::ControlModifier);
    QTest::keyClick(button, Qt::Key_Plus, Qt::KeypadModifier | Qt::AltModifier);
    QTest::keyClick(button, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_Left);   // not the keypad
    QTest::keyClick(button, Qt::Key_Return); // not in this window's table
    // Only four of the six keys leave a call: 4 turns, Ctrl+9 shifts, and Alt+Plus and the period
    // each change the model and refresh. Alt+Plus adds 0.01 to the zoom, and the period moves the
    // tick corner from GCorner110 to GCorner111.
    EXPECT_EQ(Graph.Calls, (QStringList{"Rotate 10 (0 1 0)", "Shift (0.2 0 0)", "Refresh", "Refresh"}));
    EXPECT_DOUBLE_EQ(Graph.Model().Zoom, 1.01);
    EXPECT_EQ(Graph.Model().TickCorner, GCorner111);

    // Keys typed into an edit stay there.
    QLineEdit* xf = Get<QLineEdit>("XF");
    xf->setFocus();
    Graph.Calls.clear();
    QTest::keyClick(xf, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(Graph.Calls.isEmpty());
}

TEST_F(G3DControlTest, ColoursComeFromTheColourDialog)
{
    Prompts.AnswerColor(QColor(0, 0, 255));
    QTest::mouseClick(Get<QPushButton>("BgColor"), Qt::LeftButton);
    // Model colours keep blue in the highest of the three bytes, so pure blue is 0xFF0000.
    EXPECT_EQ(Graph.Model().BgColor, 0xFF0000u);
    Prompts.AnswerColor(std::nullopt);
    QTest::mouseClick(Get<QLabel>("YLabel"), Qt::LeftButton);
    EXPECT_EQ(Graph.Model().YAxisColor, 65280u) << "cancelled";
    EXPECT_EQ(Prompts.Records()[1].Color, QColor(0, 255, 0)) << "the dialog opens on the axis colour";
    EXPECT_EQ(Graph.Calls, (QStringList{"Refresh", "Refresh"})) << "a refresh in any case";
}

TEST_F(G3DControlTest, NoTicksItemAndHelp)
{
    // Item 8 follows the eight corners, 0 to 7. Choosing it reaches the model at once, without
    // RefreshButton.
    Get<QComboBox>("TickCorner")->setCurrentIndex(8);
    EXPECT_EQ(Graph.Model().TickCorner, GCornerNone);
    for (const tAxisTicks& axis : Graph.Model().Ticks(2.6f))
        EXPECT_TRUE(axis.Ticks.empty());

    // Despite its name, this button brings up the help window.
    QTest::mouseClick(Get<QPushButton>("HideButton"), Qt::LeftButton);
    TGG3DHelp* help = Window.Help();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "3D Graph Help");
    QTest::mouseClick(Child<QPushButton>(help, "OKButton"), Qt::LeftButton);
    EXPECT_FALSE(help->isVisible());
    EXPECT_EQ(Window.Help(), help) << "hidden, not freed";
}

// The four- and two-input light-gate timers: decoding by bit 7 and in joint mode, the sensor's
// answers (inputs, joint mode, magnet, view, input type), the stacked charts, markers and export.
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "sensors/calibrated/R753FM.h"
#include "sensors/calibrated/R756FM.h"
#include "support/SensorWindowHarness.h"
#include "windows/GateChart.h"
#include "windows/MySensor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using tExchanges = std::vector<tFakeRelay::tExchange>;

class R756Test : public tSensorWindowHarness {
protected:
    R756Test()
    {
        Main.Relay.Answer("SENSORS=?", "\x0F")
            .Answer("POWER=?", "0")
            .Answer("COOPERATIVE=?", "B")
            .Answer("VIEW=?", "N")
            .Answer("SENSOR_TYPE=?", "0");
    }

    TfmR756* Open(const char* code = "R756")
    {
        const QString className = QStringLiteral("Tfm") + QLatin1String(code);
        return OpenClass<TfmR756>(className, 1, QLatin1String(code));
    }
    static std::vector<bool> Shown(const TfmR756* w)
    {
        std::vector<bool> shown;
        for (int i = 0; i < TfmR756::InputCount; ++i)
            shown.push_back(!w->Gate(i).Plot->isHidden());
        return shown;
    }
    static QStringList Export(TfmR756* w)
    {
        QStringList lines;
        w->ExportData(lines);
        return lines;
    }
    // One block of levels per input, in a run at 1 ms.
    void RunInputs(TfmR756* w, const std::vector<std::vector<double>>& inputs)
    {
        w->SetFreqValue(1000);
        StartRun(w);
        for (size_t i = 0; i < inputs.size(); ++i)
            FeedValues(w, inputs[i], int(i));
        StopRun(w);
    }
};

// Each data byte gives one level to each input of its pair, the pair chosen by bit 7 (bit 6 does
// not count); in joint mode bit 4 alone goes to input 0.
TEST_F(R756Test, BytesGoToTheInputsOfTheirPair)
{
    struct tCase {
        const char* Name;
        char Cooperative;
        char Byte;
        std::vector<int> Levels; // per input: -1 none, else the level of its one point
    } cases[] = {
        {"bit 7: inputs 2 and 3", 'B', '\xBC', {-1, -1, 1, 1}},
        {"bit 7 clear: inputs 0 and 1", 'B', '\x1C', {1, 0, -1, -1}},
        {"bit 6 without bit 7: still inputs 0 and 1", 'B', '\x5C', {1, 0, -1, -1}},
        {"joint mode: input 0 only", 'A', '\xBC', {1, -1, -1, -1}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Main.Relay.Answer("COOPERATIVE=?", QByteArray(1, c.Cooperative));
        TfmR756* w = Open();
        StartRun(w);
        FeedBytes(w, QByteArray(1, c.Byte));
        for (int i = 0; i < TfmR756::InputCount; ++i) {
            const std::vector<QPointF> points = Points(w, QStringLiteral("Line%1").arg(i));
            if (c.Levels[size_t(i)] < 0)
                EXPECT_TRUE(points.empty()) << i;
            else
                EXPECT_EQ(points, (std::vector<QPointF>{{0, double(c.Levels[size_t(i)])}})) << i;
        }
        StopRun(w);
        w->close();
    }
}

// The first two samples go in as they come; then equal samples move the last point and a
// change draws its edge.
TEST_F(R756Test, LevelsPlotAsStepLinesThatGrowOnlyAtEdges)
{
    TfmR756* w = Open();
    w->SetFreqValue(500);
    StartRun(w);
    FeedValues(w, {0, 0, 0, 1}, 2);
    const std::vector<QPointF> expected = {{0, 0}, {0.001, 0}, {0.001, 1}, {0.0015, 1}};
    ASSERT_EQ(Points(w, QStringLiteral("Line2")).size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(Points(w, QStringLiteral("Line2"))[i].x(), expected[i].x(), 1e-12);
        EXPECT_EQ(Points(w, QStringLiteral("Line2"))[i].y(), expected[i].y());
    }
    FeedValues(w, {1, 1, 1}, 2);
    EXPECT_EQ(w->Gate(2).Line->count(), 4);
    EXPECT_NEAR(w->Gate(2).Line->x(3), 0.003, 1e-12);
    EXPECT_TRUE(Points(w, QStringLiteral("Line1")).empty());
}

TEST_F(R756Test, InitAsksTheSensorsStateAfterTheFrameworksQueries)
{
    TfmR756* w = Open();
    const tExchanges& all = Main.Relay.Transcript();
    ASSERT_GE(all.size(), 8u);
    const tExchanges tail(all.end() - 8, all.end());
    EXPECT_EQ(tail, (tExchanges{{"SENSORS=?", 1},
                                {"POWER=?", 1},
                                {"COOPERATIVE=?", 1},
                                {"MIN_FREQ=?", 39}, // separate inputs: the limits and the inputs again
                                {"MAX_FREQ=?", 39},
                                {"SENSORS=?", 1},
                                {"VIEW=?", 1},
                                {"SENSOR_TYPE=?", 1}}));
    EXPECT_EQ(Shown(w), (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(w->tbCooperative->isChecked());
    EXPECT_FALSE(w->tbCharts->isHidden());
    // The period goes to the hub port, not to the sensor.
    EXPECT_FALSE(Main.Relay.Requests().contains("FREQ=1000"));
}

TEST_F(R756Test, TheConnectedInputsChooseTheCharts)
{
    struct tCase {
        const char* Code;
        QByteArray Answer;
        std::vector<bool> Shown;
    } cases[] = {
        {"R756", "\x03", {true, true, false, false}},
        {"R756", "\x0C", {false, false, true, true}},
        {"R756", "\xF5", {true, false, true, false}}, // bits above 3 are ignored
        {"R756", "\x0F\x0F", {true, true, true, true}}, // not one byte: not taken
        {"R753", "\x0F", {true, true, false, false}},
        {"R753", "\x01", {true, true, false, false}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Code + (" " + c.Answer.toHex()).toStdString());
        Main.Relay.Answer("SENSORS=?", c.Answer);
        TfmR756* w = Open(c.Code);
        EXPECT_EQ(Shown(w), c.Shown);
        for (int i = 0; i < TfmR756::InputCount; ++i) {
            EXPECT_EQ(w->tb[size_t(i)]->isChecked(), c.Shown[size_t(i)]) << i;
            EXPECT_EQ(w->Gate(i).Line->shown(), c.Shown[size_t(i)]) << i;
        }
        const bool twoInputs = QByteArray(c.Code) == "R753";
        EXPECT_EQ(w->SwitchShown(2), !twoInputs);
        EXPECT_EQ(w->SwitchShown(3), !twoInputs);
        w->close();
    }
}

TEST_F(R756Test, JointModeFollowsTheSensorsAnswersOnly)
{
    Main.Relay.Answer("COOPERATIVE=?", "A");
    TfmR756* w = Open();
    EXPECT_TRUE(w->tbCooperative->isChecked());
    EXPECT_TRUE(w->tbCharts->isHidden());
    EXPECT_EQ(Shown(w), (std::vector<bool>{true, false, false, false}));

    // Leaving: confirmed, the switches come back and the connected inputs are asked again.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("SENSORS=?", "\x07");
    w->tbCooperative->click();
    EXPECT_EQ(Main.Relay.Transcript(),
              (tExchanges{{"COOPERATIVE=B", 0}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"SENSORS=?", 1}}));
    EXPECT_FALSE(w->tbCooperative->isChecked());
    EXPECT_FALSE(w->tbCharts->isHidden());
    EXPECT_EQ(Shown(w), (std::vector<bool>{true, true, true, false}));

    // Entering again, confirmed with an empty answer.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("COOPERATIVE=A", QByteArray());
    w->tbCooperative->click();
    EXPECT_EQ(Main.Relay.Transcript(), (tExchanges{{"COOPERATIVE=A", 0}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}}));
    EXPECT_TRUE(w->tbCooperative->isChecked());
    EXPECT_EQ(Shown(w), (std::vector<bool>{true, false, false, false}));

    // A refused setting leaves the mode, the charts and the switch as they were.
    Main.Relay.Answer("COOPERATIVE=B", tFakeRelay::Error());
    Prompts.AnswerMessage(mbCancel);
    w->tbCooperative->click();
    EXPECT_TRUE(w->tbCooperative->isChecked());
    EXPECT_TRUE(w->tbCharts->isHidden());
    EXPECT_EQ(Shown(w), (std::vector<bool>{true, false, false, false}));

    // An answer of another length to the query changes nothing.
    Main.Relay.Answer("COOPERATIVE=?", "BB");
    w->SendCommand("COOPERATIVE=?", 1);
    EXPECT_TRUE(w->tbCooperative->isChecked());
    EXPECT_TRUE(w->tbCharts->isHidden());
}

TEST_F(R756Test, AnExperimentChoosesTheJointMode)
{
    TfmR756* w = Open();
    Main.Relay.ClearTranscript();
    tMySensor sensor;
    sensor.Name = QStringLiteral("R756");
    sensor.Params = {QStringLiteral("Cooperative=1")};
    w->InitExperiment(sensor);
    ASSERT_FALSE(Main.Relay.Requests().isEmpty());
    EXPECT_EQ(Main.Relay.Requests().first(), "COOPERATIVE=A");
    EXPECT_TRUE(w->tbCooperative->isChecked());
    // The same mode again sends nothing of its own.
    Main.Relay.ClearTranscript();
    w->InitExperiment(sensor);
    EXPECT_FALSE(Main.Relay.Requests().contains("COOPERATIVE=A"));
}

// The magnet: the query sets the action; a setting the sensor does not confirm raises the warning
// (an empty answer does not) and leaves the action as the user set it.
TEST_F(R756Test, TheMagnetWarnsWhenTheSensorDoesNotFollow)
{
    TfmR756* w = Open();
    const QString warning = QStringLiteral("Изменение состояния магнита окончилось неудачей.");
    struct tCase {
        const char* Request;
        QByteArray Answer;
        bool Warns;
        int Checked; // the action afterwards: 0, 1, or -1 unchanged
    } cases[] = {
        {"POWER=?", "1", false, 1},
        {"POWER=?", "0", false, 0},
        {"POWER=?", "11", true, -1},         // not one byte: to the prefix handler
        {"POWER=?", QByteArray(), false, -1},
        {"POWER=1", tFakeRelay::Ok(), false, -1},
        {"POWER=1", QByteArray(), false, -1},
        {"POWER=1", tFakeRelay::Padded("BUSY"), true, -1},
        {"AUTO_POWER=0", tFakeRelay::Padded("BUSY"), true, -1},
        {"AUTO_POWER=?", "0", false, -1},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Request) + ' ' + c.Answer.toStdString());
        const bool before = w->acPower->Checked();
        Prompts.Clear();
        if (c.Warns)
            Prompts.AnswerMessage(mbOK);
        Main.Relay.Answer(c.Request, c.Answer);
        w->SendCommand(c.Request, 1);
        EXPECT_EQ(Prompts.MessageTexts(), c.Warns ? QStringList{warning} : QStringList{});
        if (c.Warns) {
            EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
        }
        EXPECT_EQ(w->acPower->Checked(), c.Checked < 0 ? before : c.Checked == 1);
    }

    // The action sends its new state; a failure leaves it switched.
    Prompts.Clear();
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("POWER=1", tFakeRelay::Padded("BUSY"));
    Prompts.AnswerMessage(mbOK);
    ASSERT_FALSE(w->acPower->Checked());
    w->acPower->Execute();
    EXPECT_EQ(Main.Relay.Transcript(), (tExchanges{{"POWER=1", 0}}));
    EXPECT_TRUE(w->acPower->Checked());
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{warning});
}

TEST_F(R756Test, ViewAndInputTypeFollowTheSensor)
{
    Main.Relay.Answer("VIEW=?", "P").Answer("SENSOR_TYPE=?", "1");
    TfmR756* w = Open();
    EXPECT_FALSE(w->sbSignal->isChecked());
    EXPECT_EQ(w->sbSignal->text(), QStringLiteral("P"));
    EXPECT_EQ(w->cbSensorType->currentIndex(), 1);

    // Unlike the single gate, an empty answer confirms a view here.
    Main.Relay.Answer("VIEW=N", QByteArray());
    w->sbSignal->click();
    EXPECT_TRUE(w->sbSignal->isChecked());
    EXPECT_EQ(w->sbSignal->text(), QStringLiteral("N"));

    // A type the list does not hold leaves no selection.
    Main.Relay.Answer("SENSOR_TYPE=?", "7");
    w->SendCommand("SENSOR_TYPE=?", 1);
    EXPECT_EQ(w->cbSensorType->currentIndex(), -1);

    Main.Relay.ClearTranscript();
    w->cbSensorType->setCurrentIndex(0);
    emit w->cbSensorType->activated(0);
    EXPECT_EQ(Main.Relay.Transcript(), (tExchanges{{"SENSOR_TYPE=0", 0}}));
}

TEST_F(R756Test, ARunSwitchesTheMagnetOffAndLocksTheControls)
{
    Main.Relay.Answer("POWER=?", "1").Answer("SENSORS=?", "\x05");
    TfmR756* w = Open();
    ASSERT_TRUE(w->acPower->Checked());
    Main.Relay.ClearTranscript();
    StartRun(w);
    EXPECT_EQ(Main.Relay.Transcript(), (tExchanges{{"AUTO_POWER=0", 0}}));
    EXPECT_FALSE(w->acPower->Checked());
    EXPECT_FALSE(w->acPower->Enabled());
    for (QWidget* c : std::initializer_list<QWidget*>{w->tbCooperative, w->sbSignal, w->cbSensorType})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    for (int i = 0; i < TfmR756::InputCount; ++i)
        EXPECT_TRUE(w->Gate(i).bb->isHidden()) << i;
    // A chart shown during the run gets its marker button only after it.
    w->tb[1]->click();
    EXPECT_TRUE(w->Gate(1).bb->isHidden());
    StopRun(w);
    EXPECT_TRUE(w->acPower->Enabled());
    EXPECT_TRUE(w->sbSignal->isEnabled());
    for (int i = 0; i < TfmR756::InputCount; ++i)
        EXPECT_EQ(w->Gate(i).bb->isHidden(), i == 3) << i;
    EXPECT_EQ(w->Gate(0).Plot->pan(), chart::ZoomPan::Horizontal);
}

TEST_F(R756Test, EachChartReadsItsOwnMarkers)
{
    TfmR756* w = Open();
    w->show();
    // Line 1: (0,0) (0.001,1) (0.001,0) (0.002,0); line 2: (0,1) (0.001,1).
    RunInputs(w, {{}, {0, 1, 0}, {1, 1}});
    w->Gate(0).HandleClick(Qt::LeftButton, 0); // an empty line takes no click
    EXPECT_FALSE(w->Gate(0).LineMarker->visible());
    w->Gate(1).HandleClick(Qt::LeftButton, 0.0019);
    EXPECT_EQ(w->Gate(1).LineMarker->tag(), 3);
    EXPECT_EQ(w->Gate(1).lbX->text(), QStringLiteral(" 1 : t, с = 0.002"));
    w->Gate(1).HandleClick(Qt::RightButton, 0.0011);
    EXPECT_EQ(w->Gate(1).StaticMarker->tag(), 1);
    EXPECT_EQ(w->Gate(1).lbX->text(), QStringLiteral(" 1 : t, с = 0.001"));
    EXPECT_FALSE(w->Gate(2).LineMarker->visible());
    // No reset in the margin here: the nearest point is taken.
    w->Gate(1).HandleClick(Qt::RightButton, -1);
    EXPECT_EQ(w->Gate(1).StaticMarker->tag(), 0);
    EXPECT_TRUE(w->Gate(1).StaticMarker->visible());

    // Input 1's label copies on a single click.
    QApplication::clipboard()->clear();
    QTest::mouseClick(w->Gate(1).lbX, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" 1 : t, с = 0.002"));
}

TEST_F(R756Test, ExportWritesEveryEdgeWithTheLevelsOfAllInputs)
{
    TfmR756* w = Open();
    const QString header = QStringLiteral("t, с\tДатчик №1\tДатчик №2\tДатчик №3\tДатчик №4");
    EXPECT_EQ(Export(w), QStringList{header});

    // Inputs 0 and 1 change at the same instant; input 2 ends early; input 3 has nothing.
    // Line 0: (0,0) (0.002,0) (0.002,1) (0.004,1); line 1 the opposite; line 2: (0,1) (0.001,0).
    RunInputs(w, {{0, 0, 0, 1, 1}, {1, 1, 1, 0, 0}, {1, 0}});
    EXPECT_EQ(Export(w), (QStringList{header,
                                      "0.0\t0\t1\t1\t",     // the first points
                                      "0.002\t0\t1\t\t",    // input 0's edge: the first points at 0.002
                                      "0.002\t0\t1\t\t",    // input 1's, at the same time
                                      "0.004\t1\t0\t0\t"})); // the last points
}

TEST_F(R756Test, JointExportWritesInputZerosPoints)
{
    Main.Relay.Answer("COOPERATIVE=?", "A");
    TfmR756* w = Open();
    RunInputs(w, {{0, 1}});
    EXPECT_EQ(Export(w), (QStringList{QStringLiteral("t, с\tСостояние"), "0.0\t0", "0.001\t1"}));
}

// k shown charts share the client area under the control bar, input 3 on top, where each keeps a
// plot area that can be read; with none the window shrinks to its control bar.
TEST_F(R756Test, ShownChartsShareTheHeightInputThreeOnTop)
{
    TfmR756* w = Open();
    w->show();
    for (int k = 4; k >= 0; --k) {
        SCOPED_TRACE(k);
        if (k < 4)
            w->tb[size_t(3 - k)]->click(); // inputs 0, 1, 2, 3 go in turn
        if (k == 0) {
            EXPECT_EQ(w->height(), w->cbMDI->height());
            break;
        }
        w->resize(640, 500 + k);
        QApplication::processEvents(); // the window system's resize
        const int bar = w->cbMDI->height(); // its rows follow the width
        const int width = w->width();
        const int h = (w->height() - bar) / k;
        int top = bar;
        for (int i = 3; i >= 0; --i) {
            const chart::Plot* plot = w->Gate(i).Plot;
            EXPECT_EQ(plot->isHidden(), i < 4 - k) << i;
            if (plot->isHidden())
                continue;
            EXPECT_EQ(plot->geometry(), QRect(0, top, width, h)) << i;
            EXPECT_EQ(w->Gate(i).bb->geometry().topLeft(), QPoint(width - 25 - 5, top + 5)) << i;
            top += h;
        }
    }
}

} // namespace

// The two-channel oscilloscope window: its set-up dialogue, frames, read-outs and export.
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "sensors/decimal/J853FM.h"
#include "sensors/decimal/J853_ParamsFM.h"
#include "services/AppBus.h"
#include "support/ScopeStream.h"
#include "support/SensorWindowHarness.h"
#include "windows/MySensor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <qcustomplot.h>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Ex = tFakeRelay::tExchange;

// Makes the packet size and the trigger offset readable in the tests, which the window does not
// offer publicly; it adds no behaviour.
class tJ853Probe : public TfmJ853 {
public:
    using TfmJ853::TfmJ853;
    using TfmJ853::FPacketSize;
    using TfmJ853::FTriggerOffset;
};

// The window is opened by hand so that it can be the probe class, and the dialog is answered by a
// queued function that gets the live dialog. Commands are compared as the relay recorded them, so
// the order in which they are sent is part of what the tests hold fixed.
class J853Test : public tSensorWindowHarness {
protected:
    tJ853Probe* OpenScope(const char* code = "J853")
    {
        auto* w = new tJ853Probe(&Main);
        Main.SetRow(0, QLatin1String(code), QStringLiteral("01.09.2020"), QStringLiteral("00000001"));
        Adopt(w, 0);
        w->Start({QStringLiteral("0 : ") + QLatin1String(code), QStringLiteral("00000001"), 0, true});
        return w;
    }
    // The dialog as the user fills it, then OK; the commands it sends.
    std::vector<Ex> Apply(TfmJ853* w, std::function<void(TfmJ853_Params&)> fill)
    {
        // The record is emptied first, so the result holds only what this OK sent. The dialog's
        // answer has to be queued before Execute, which opens the dialog and returns after it is
        // closed.
        Main.Relay.ClearTranscript();
        Prompts.AnswerDialog([fill](QDialog& d) {
            fill(static_cast<TfmJ853_Params&>(d));
            return int(QDialog::Accepted);
        });
        w->acToolsDumbProperties->Execute();
        return Main.Relay.Transcript();
    }
    static std::vector<double> Same(size_t n, double code) { return std::vector<double>(n, code); }
    // A whole frame of both channels.
    static void Frame(TfmJ853* w, double code0, double code1, size_t n = 101)
    {
        FeedValues(w, Same(n, code0), 0);
        FeedValues(w, Same(n, code1), 1);
    }
    void ClickAt(TfmJ853* w, Qt::MouseButton button, double x)
    {
        // Turns a value on the time axis into a click at the height of y = 0. The axis pixels are
        // counted in the coordinates of the inner plot widget's parent, while the click wants the
        // widget's own, so its position is taken off.
        QWidget* target = w->Plot0->customPlot();
        const chart::Axis& ax = w->Line0->xAxis();
        const chart::Axis& ay = w->Line0->yAxis();
        const QPoint at(qRound(ax.pixelOfValue(x)), qRound(ay.pixelOfValue(0)));
        QTest::mouseClick(target, button, Qt::NoModifier, at - target->pos());
    }
};

TEST_F(J853Test, InitAsksTheSensorAndSendsTheDefaultSetUp)
{
    TfmJ853* w = OpenScope();
    // The full conversation of one opening, in order: the common questions, the sensor's own
    // set-up, then the dialog's start values. The last five commands repeat some earlier ones
    // because the dialog's values are sent as a complete set.
    const std::vector<Ex> expected{
        {"PACKET_SIZE=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39}, {"MIN_VALUE=?", 39},
        {"MAX_VALUE=?", 39}, {"CAPTION=?", 39}, {"UNITS=?", 39}, {"FREQ=1000", 0}, {"MIN_VALUE0=?", 39},
        {"MAX_VALUE0=?", 39}, {"MIN_VALUE1=?", 39}, {"MAX_VALUE1=?", 39}, {"HISTORY_SIZE=?", 39},
        {"START_CHANNEL=?", 1}, {"START_LEVEL=?", 39}, {"DIRECTION=?", 1}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39},
        {"FREQ=?", 39}, {"PACKET_SIZE=?", 39}, {"HISTORY_SIZE=?", 39}, {"START_CHANNEL=?", 1},
        {"START_LEVEL=?", 39}, {"CHANNELS=?", 1}, {"CHANNELS=3", 0}, {"PACKET_SIZE=101", 0},
        {"START_CHANNEL=N", 0}, {"HISTORY_SIZE=0", 0},
        // The dialog's start values: both channels, "АВТО", "0.1" ms per division.
        {"CHANNELS=3", 0}, {"FREQ=10", 0}, {"PACKET_SIZE=101", 0}, {"START_CHANNEL=N", 0}, {"HISTORY_SIZE=0", 0}};
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(w->GetFreqValue(), 10);
    EXPECT_DOUBLE_EQ(w->Line0->xAxis().max(), 1.0);
    EXPECT_EQ(w->Line0->yAxis().min(), -0.5);
    EXPECT_EQ(w->Line0->yAxis().max(), 0.5);

    // The screen: grid without values, zero lines under the curves, no level switch.
    EXPECT_FALSE(w->Plot0->leftAxis().labelsVisible());
    EXPECT_FALSE(w->Plot0->bottomAxis().labelsVisible());
    EXPECT_FALSE(w->ZeroLine0->drawnAfterSeries());
    EXPECT_TRUE(w->ZeroLine0->visible() && w->ZeroLine1->visible());
    EXPECT_EQ(w->ZeroLine0->position(), 0);
    EXPECT_FALSE(w->sbMarker->isVisibleTo(w));
    EXPECT_FALSE(w->tbXAxis->isVisibleTo(w));
    EXPECT_FALSE(w->tbYAxis->isVisibleTo(w));
    EXPECT_FALSE(w->edAVG->isVisibleTo(w));
    EXPECT_NE(Child<QToolButton>(w, QStringLiteral("ToolButton1")), nullptr);
    EXPECT_EQ(w->acToolsDumbProperties->Hint(), QStringLiteral("Настройка параметров осциллографа"));
}

TEST_F(J853Test, TheDialogsSetUpReachesTheSensorInOrder)
{
    tJ853Probe* w = OpenScope();
    // Both channels, free running, 1 ms per division.
    std::vector<Ex> sent = Apply(w, [](TfmJ853_Params& fm) { fm.cbFreq->setCurrentIndex(3); });
    // 1 ms per division at 50 µs is 20 samples a division; ten divisions make 200 steps and so 201
    // samples. The axis then ends at 200 × 50 µs = 10 ms.
    EXPECT_EQ(sent, (std::vector<Ex>{{"CHANNELS=3", 0}, {"FREQ=50", 0}, {"PACKET_SIZE=201", 0},
                                     {"START_CHANNEL=N", 0}, {"HISTORY_SIZE=0", 0}}));
    EXPECT_DOUBLE_EQ(w->Line0->xAxis().max(), 10.0);

    // Channel 2 alone in the single shot, triggered on its falling edge three divisions in; a level
    // that is no integer becomes the middle code.
    sent = Apply(w, [](TfmJ853_Params& fm) {
        // The dialog keeps what the call before left in it, so only the rows that change are set.
        fm.chChannel0->setChecked(false);
        fm.cbMode->setCurrentIndex(2);
        fm.cbStartupPos->setCurrentIndex(3);
        fm.cbChStartup->setCurrentIndex(1);
        fm.cbSignalType->setCurrentIndex(1);
        fm.cbStartupLevel->setEditText(QStringLiteral("1.5"));
    });
    // CHANNELS is a bit mask, 2 for the second channel alone and 3 for both, while START_CHANNEL
    // counts from 0. 1251 samples are 1250 steps, 125 to a division, so three divisions before the
    // trigger give 375.
    EXPECT_EQ(sent, (std::vector<Ex>{{"CHANNELS=2", 0}, {"FREQ=10", 0}, {"PACKET_SIZE=1251", 0},
                                     {"HISTORY_SIZE=375", 0}, {"START_CHANNEL=1", 0}, {"DIRECTION=D", 0},
                                     {"START_LEVEL=2048", 0}}));
    EXPECT_EQ(w->Params()->cbStartupLevel->currentText(), QStringLiteral("2048"));
    EXPECT_EQ(w->FTriggerOffset, 375);
    EXPECT_EQ(w->FPacketSize, 1251u);
    EXPECT_FALSE(w->ZeroLine0->visible()) << "no zero line for a channel not acquired";

    // The level goes as typed, beyond the converter's range too.
    sent = Apply(w, [](TfmJ853_Params& fm) { fm.cbStartupLevel->setEditText(QStringLiteral("5000")); });
    EXPECT_EQ(sent.back(), (Ex{"START_LEVEL=5000", 0}));
}

TEST_F(J853Test, ASweepThatCannotBeReadStopsTheSetUpAfterTheChannels)
{
    TfmJ853* w = OpenScope();
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        auto& fm = static_cast<TfmJ853_Params&>(d);
        fm.cbMode->setCurrentIndex(1);
        // No sweep is selected, so there is no number to convert. CHANNELS has gone out by then;
        // the period and all that follows it must not.
        fm.cbFreq->setCurrentIndex(-1);
        return int(QDialog::Accepted);
    });
    Prompts.AnswerMessage(mbOK);
    w->acToolsDumbProperties->Execute();
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"CHANNELS=3", 0}}));
    EXPECT_EQ(Prompts.Pending(), 0) << "the conversion error is shown";
    EXPECT_EQ(w->GetFreqValue(), 10);
}

TEST_F(J853Test, PeriodAnswers)
{
    TfmJ853* w = OpenScope();
    // Together the cases show when a new period is kept: the request must hold a number, and the
    // answer must be empty or an acknowledgement.
    struct tCase {
        QByteArray Request, Answer;
        int Freq;  // FFreq afterwards (it starts at 10)
        bool Error;
    } cases[] = {
        {"FREQ=500", "", 500, false},
        {"FREQ=500", tFakeRelay::Ok(), 500, false},
        {"FREQ=500", tFakeRelay::Padded("junk"), 10, true},
        {"FREQ=abc", tFakeRelay::Ok(), 10, false}, // acknowledged, but no period to keep
        {"FREQ=abc", "", 10, true},
    };
    for (const tCase& c : cases) {
        // Each case starts from 10 with no boxes left over, so a period of 10 and a single box
        // afterwards can only come from this request.
        w->SetFreqValue(10);
        Prompts.Clear();
        if (c.Error)
            Prompts.AnswerMessage(mbOK);
        Main.Relay.Answer(c.Request, c.Answer);
        w->SendCommand(c.Request, 0);
        EXPECT_EQ(w->GetFreqValue(), c.Freq) << c.Request.constData() << " / " << c.Answer.constData();
        const QStringList boxes = Prompts.MessageTexts();
        EXPECT_EQ(boxes.size(), c.Error ? 1 : 0) << c.Request.constData();
        if (c.Error && !boxes.isEmpty()) {
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("TfmJ853::OnSetFreq:\r\n -> \"") + QLatin1String(c.Request)))
                << boxes[0].toStdString();
        }
    }
}

TEST_F(J853Test, FramesAreDrawnAboutTheZeroLinesAndExportedWithoutThem)
{
    tJ853Probe* w = OpenScope();
    // Index 3 is the position two divisions up, and a division is 0.1 of the screen's height, so
    // the zero line lies at 0.2.
    Apply(w, [](TfmJ853_Params& fm) { fm.cbZeroPosition0->setCurrentIndex(3); }); // "2"
    StartRun(w);
    // 150 + 60 codes of channel 1 against 250 of channel 2 make one frame and leave the rest.
    FeedValues(w, Same(80, 4095), 0);
    // A frame needs 101 samples of both channels. The first channel has 80 here, so nothing is
    // drawn though the second has 150; the next 30 bring it to 110 and one frame comes out.
    FeedValues(w, Same(150, 0), 1);
    EXPECT_EQ(w->Line0->count(), 0);
    FeedValues(w, Same(30, 4095), 0);
    ASSERT_EQ(w->Line0->count(), 101);
    ASSERT_EQ(w->Line1->count(), 101);
    // 4095 / 4095 - 0.5 = 0.5 on the channel's own scale, plus 0.2 for the zero line. The export
    // below takes the 0.2 off again.
    EXPECT_DOUBLE_EQ(w->Line0->y(0), 0.7);
    EXPECT_DOUBLE_EQ(w->Line1->y(100), -0.5);
    EXPECT_DOUBLE_EQ(w->Line0->x(100), 1.0);
    StopRun(w);

    QStringList lines;
    w->ExportData(lines);
    ASSERT_EQ(lines.size(), 102);
    EXPECT_EQ(lines[0], QStringLiteral("t, мс\tКанал1\tКанал2"));
    EXPECT_EQ(lines[1], QStringLiteral("0.0\t0.5\t-0.5"));
}

TEST_F(J853Test, TheSingleShotKeepsItsFirstFrameAndOtherChannelsChangeNothing)
{
    TfmJ853* w = OpenScope();
    Apply(w, [](TfmJ853_Params& fm) {
        fm.cbMode->setCurrentIndex(2);
        fm.cbFreq->setCurrentIndex(0);
        fm.chChannel1->setChecked(false);
    });
    StartRun(w);
    // Channel 5 has no curve in the window and channel 1 is switched off; neither may fill or
    // complete a frame.
    FeedValues(w, Same(50, 1000), 5);
    FeedValues(w, Same(101, 1000), 1);
    EXPECT_EQ(w->Line0->count(), 0);
    FeedValues(w, Same(150, 2048), 0);
    ASSERT_EQ(w->Line0->count(), 101);
    EXPECT_EQ(w->Line1->count(), 0);
    // Enough samples for two more frames; either would put 0.5 at this point in place of 2048 /
    // 4095 - 0.5.
    FeedValues(w, Same(202, 4095), 0);
    EXPECT_DOUBLE_EQ(w->Line0->y(50), 2048 / 4095.0 - 0.5) << "the first frame stays";
    StopRun(w);
    // The next run shows a frame again.
    StartRun(w);
    // The start must lift the single-shot lock and drop the samples left over from the last run:
    // an old 2048 would give about 0 at the first point.
    FeedValues(w, Same(101, 4095), 0);
    EXPECT_DOUBLE_EQ(w->Line0->y(0), 0.5);
    StopRun(w);
}

TEST_F(J853Test, AfterATriggeredRunTimesCountFromTheTriggerPoint)
{
    tJ853Probe* w = OpenScope();
    w->resize(700, 500);
    w->show();
    // 1 ms per division: 50 µs, 20 samples per division; four divisions before the trigger.
    Apply(w, [](TfmJ853_Params& fm) {
        fm.cbMode->setCurrentIndex(1);
        fm.cbFreq->setCurrentIndex(3);
        fm.cbStartupPos->setCurrentIndex(4);
    });
    ASSERT_EQ(w->FTriggerOffset, 80);
    StartRun(w);
    std::vector<double> ramp(201);
    // Sample i has the code 10i, so a read-out shows which point it came from.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = double(i * 10);
    FeedValues(w, ramp, 0);
    FeedValues(w, Same(201, 2048), 1);
    EXPECT_TRUE(w->bb0->isHidden());
    // During a run the read-out works too; before the fixed marker the time counts from the trigger.
    ClickAt(w, Qt::LeftButton, 5.0);
    // 5.0 ms / 50 µs is point 100, and the trigger at sample 80 lies at 4.0 ms, hence the time
    // 1.0. Channel 1 reads 1000 / 4095 - 0.5 = -0.256.
    EXPECT_EQ(w->LineMarker0->tag(), 100);
    EXPECT_EQ(LabelText(w), QStringLiteral("t, мс = 1.0\nКанал1 = -0.256\nКанал2 = 0"));
    EXPECT_EQ(StatusText(w), QStringLiteral("Канал1 = -0.256\tКанал2 = 0"));
    StopRun(w);

    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_DOUBLE_EQ(w->StaticMarker0->position(), 4.0);
    EXPECT_EQ(w->StaticMarker0->tag(), 80);
    EXPECT_FALSE(w->bb0->isHidden());
    QStringList lines;
    w->ExportData(lines);
    ASSERT_EQ(lines.size(), 202);
    // Row 0 is the heading, so row 1 is point 0, at 0 - 4.0 ms, and row 81 is point 80, the
    // trigger itself.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("-4.0\t-0.5\t0"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[81].startsWith(QStringLiteral("0.0\t"))) << lines[81].toStdString();

    // With the fixed marker at the trigger, times count from it; the right button moves it.
    ClickAt(w, Qt::LeftButton, 6.0);
    EXPECT_EQ(LabelText(w).section(u'\n', 0, 0), QStringLiteral("t, мс = 2.0"));
    ClickAt(w, Qt::RightButton, 1.0);
    // 1.0 ms is point 20, and the moving marker stays at 6.0, so the label becomes 6.0 - 1.0 =
    // 5.0.
    EXPECT_EQ(w->StaticMarker0->tag(), 20);
    EXPECT_EQ(LabelText(w), QStringLiteral(" t, мс = 5.0"));
    EXPECT_TRUE(Moves(WM_LINE_MARKER_MOVED).isEmpty() && Moves(WM_STATIC_MARKER_MOVED).isEmpty());

    // The marker button writes channel 1's readings and asks the other windows to follow.
    Bus.Clear();
    QTest::mouseClick(w->bb0, Qt::LeftButton);
    FlushPostedEvents();
    EXPECT_EQ(Bus.Ids().count(WM_MARKERS_SYNC), 1);
}

TEST_F(J853Test, TheDialogShowsTheScreenAndCancelPutsTheSettingsBack)
{
    TfmJ853* w = OpenScope();
    Apply(w, [](TfmJ853_Params& fm) {
        fm.cbZeroPosition0->setCurrentIndex(8); // "-3"
        fm.cbZeroPosition1->setCurrentIndex(3); // "2"
        fm.chDrawSignal1->setChecked(false);
        fm.cbMode->setCurrentIndex(1);
        fm.cbStartupLevel->setEditText(QStringLiteral("3000"));
    });
    // The display rows come from the screen, even when the dialog was changed behind its back.
    TfmJ853_Params& fm = *w->Params();
    // These rows are altered without an OK; opening the dialog must overwrite them from what is
    // drawn.
    fm.cbZeroPosition0->setCurrentIndex(0);
    fm.chDrawSignal1->setChecked(true);
    Main.Relay.ClearTranscript();
    // The checks inside are EXPECT and not ASSERT, because ASSERT returns without a value and this
    // function has to return the dialog's result.
    Prompts.AnswerDialog([](QDialog& d) {
        auto& f = static_cast<TfmJ853_Params&>(d);
        EXPECT_EQ(f.cbZeroPosition0->currentText(), QStringLiteral("-3"));
        EXPECT_EQ(f.cbZeroPosition1->currentText(), QStringLiteral("2"));
        EXPECT_FALSE(f.chDrawSignal1->isChecked());
        EXPECT_TRUE(f.chChannel0->isChecked());
        f.cbMode->setCurrentIndex(2);
        f.cbSignalType->setCurrentIndex(1);
        f.cbChStartup->setCurrentIndex(1);
        f.cbStartupPos->setCurrentIndex(9);
        f.cbFreq->setCurrentIndex(9);
        f.cbStartupLevel->setEditText(QStringLiteral("7"));
        return int(QDialog::Rejected);
    });
    w->acToolsDumbProperties->Execute();
    EXPECT_TRUE(Main.Relay.Transcript().empty());
    // Cancel restores the rows to their state when the dialog opened and not to the defaults: mode
    // 1 and level 3000 come from the OK above.
    EXPECT_EQ(fm.cbMode->currentIndex(), 1);
    EXPECT_EQ(fm.cbSignalType->currentIndex(), 0);
    EXPECT_EQ(fm.cbChStartup->currentIndex(), 0);
    EXPECT_EQ(fm.cbStartupPos->currentIndex(), 0);
    EXPECT_EQ(fm.cbFreq->currentIndex(), 0);
    EXPECT_EQ(fm.cbStartupLevel->currentText(), QStringLiteral("3000"));
}

TEST_F(J853Test, AByteStreamOfBothChannelsThroughTheDecoder)
{
    TfmJ853* w = OpenScope();
    const QByteArray bytes = InterleavedScopeSweep();
    StartRun(w);
    // The stream is cut in two to show that samples from the first half are kept until the second
    // completes the frame.
    FeedBytes(w, bytes.left(bytes.size() / 2));
    EXPECT_EQ(w->Line0->count(), 0);
    FeedBytes(w, bytes.mid(bytes.size() / 2));
    ASSERT_EQ(w->Line0->count(), 101);
    ASSERT_EQ(w->Line1->count(), 101);
    EXPECT_DOUBLE_EQ(w->Line0->y(100), 4000 / 4095.0 - 0.5);
    EXPECT_DOUBLE_EQ(w->Line1->y(0), 0.5);
    StopRun(w);
}

TEST_F(J853Test, AnExperimentsKeysSetTheScope)
{
    TfmJ853* w = OpenScope();
    tMySensor sensor;
    sensor.Freq = 1000;
    // Mode, TimePerCell and ZeroPosition0 are list indexes as in the dialog, so TimePerCell=3 is
    // the 1 ms sweep, while StartLevel is the code itself. The unreadable StartPosition falls back
    // to 0 and gives HISTORY_SIZE=0.
    sensor.Params = {QStringLiteral("Mode=1"), QStringLiteral("TimePerCell=3"), QStringLiteral("StartPosition=x"),
                     QStringLiteral("Channel1=0"), QStringLiteral("StartLevel=100"), QStringLiteral("ZeroPosition0=0")};
    Main.Relay.ClearTranscript();
    w->InitExperiment(sensor);
    const std::vector<Ex>& t = Main.Relay.Transcript();
    const auto first = std::find(t.begin(), t.end(), Ex{"CHANNELS=1", 0});
    ASSERT_NE(first, t.end());
    // One channel, 1 ms per division: 50 µs; a position that is no number gives 0.
    EXPECT_EQ(std::vector<Ex>(first, t.end()),
              (std::vector<Ex>{{"CHANNELS=1", 0}, {"FREQ=50", 0}, {"PACKET_SIZE=201", 0}, {"HISTORY_SIZE=0", 0},
                               {"START_CHANNEL=0", 0}, {"DIRECTION=U", 0}, {"START_LEVEL=100", 0}}));
    // Index 0 is five divisions above the middle: 5 × 0.1 = 0.5.
    EXPECT_DOUBLE_EQ(w->ZeroLine0->position(), 0.5);
    EXPECT_FALSE(w->sbMarker->isVisibleTo(w));

    // Without the key the level text stays as it is.
    sensor.Params = {QStringLiteral("Mode=1")};
    Main.Relay.ClearTranscript();
    w->InitExperiment(sensor);
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"START_LEVEL=100", 0}));
}

TEST_F(J853Test, ARunLogsTheScreensLimits)
{
    TfmJ853* w = OpenScope();
    StartRun(w);
    StopRun(w);
    const QString log = LogText();
    // The search goes on from the last hit, so the entries must appear in this order. After a miss
    // it resumes at the end of the log, and the later steps then tend to fail too.
    qsizetype at = 0;
    for (const char* step : {"AxisMin0 : -0.50", "AxisMax0 : 0.50", "AxisMin2 : ", "AxisMin3 : -0.50", "AxisMax3 : 0.50",
                             "AxisMin1 : -0.50", "AxisMax1 : 0.50"}) {
        at = log.indexOf(QLatin1String(step), at);
        EXPECT_GE(at, 0) << step;
    }
}

} // namespace

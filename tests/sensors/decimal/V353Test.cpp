// The two-channel oscilloscope-voltmeter: its conversions, set-up dialogue, sweeps, indicator,
// read-outs, export and scenario keys.
#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "sensors/decimal/O753FM.h"
#include "sensors/decimal/O753_ParamsFM.h"
#include "services/AppBus.h"
#include "sensors/decimal/V353FM.h"
#include "sensors/decimal/V353_ParamsFM.h"
#include "support/FakeProcessWindow.h"
#include "support/ScopeStream.h"
#include "support/SensorWindowHarness.h"
#include "support/TestDir.h"
#include "windows/MySensor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <qcustomplot.h>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Ex = tFakeRelay::tExchange;

// --- conversions ----------------------------------------------------------------------------------

TEST(V353Scale, TriggerLevelsBecomeCodesAndAreWrittenBackInVolts)
{
    // The levels are typed and written with a point, so the separator is fixed here to keep the
    // test independent of the system's settings.
    tScopedDecimalSeparator dot(u'.');
    // A code is trunc((volts + range) * 4095 / (2 * range)), held within 0 to 4095. For 0.25 V on
    // ±5 V that is 5.25 * 409.5 = 2149.9, so 2149. The text is the code turned back into volts,
    // with as many decimals as were typed; without a separator the characters typed are counted,
    // the minus included, so "-50" gives three decimals.
    struct tCase {
        const char* Typed;
        int Sensitivity;
        int Code;
        const char* Text;
    } cases[] = {
        {"1", 2, 2457, "1.0"},      // ±5 V: trunc(6 * 409.5); no separator, one digit typed
        {"0.25", 2, 2149, "0.25"},  // 0.2479 V with the two decimals typed
        {"-6", 2, 0, "-5.00"},      // below the range
        {"6", 2, 4095, "5.0"},      // above it
        {"0.1", 0, 2171, "0.1"},    // ±1.65 V
        {"-1.5", 1, 511, "-1.5"},   // ±2 V
        {"10", 3, 2866, "9.99"},    // ±25 V: 9.9939 V, two digits typed
        {"-50", 4, 1023, "-50.037"}, // ±100 V
    };
    for (const tCase& c : cases) {
        const tV353Level level = V353TriggerLevel(QLatin1String(c.Typed), c.Sensitivity);
        ASSERT_TRUE(level.Code.has_value()) << c.Typed;
        EXPECT_EQ(*level.Code, c.Code) << c.Typed;
        EXPECT_EQ(level.Text, QLatin1String(c.Text)) << c.Typed;
    }
    // Without a sensitivity there is no code, and the text stays as typed.
    const tV353Level none = V353TriggerLevel(QStringLiteral("1.5"), -1);
    EXPECT_FALSE(none.Code.has_value());
    EXPECT_EQ(none.Text, QStringLiteral("1.5"));
    // Text that is no number is an error, whereas the missing sensitivity above is quietly
    // accepted.
    EXPECT_THROW(V353TriggerLevel(QStringLiteral("abc"), 2), EConvertError);
}

TEST(V353Scale, CodesArePlottedAboutTheZeroLineAndReadBackInVolts)
{
    // Plotted values keep the distance of the code from 2048, moved to the channel's zero line. On
    // ±5 V and ±100 V the distance is unchanged: 4095 lies 2047 above the middle and is drawn at
    // 1229 + 2047 = 3276. On ±1.65 V it is stretched so that a division stands for 0.3 V: 931
    // codes become 1024, which is 2.5 divisions of 409.6.
    struct tCase {
        int Sensitivity;
        double Zero, Code, Plotted, Volts;
    } cases[] = {
        {0, 2048, 2979, 3072, 0.7507}, // 0.3 V per division: 2.5 divisions above the zero line
        {0, 2048, 2048, 2048, 0.0},
        {2, 2868, 2048, 2868, 0.0},    // the zero line at "2": the middle code reads 0 V there
        {2, 2048, 2457, 2457, 1.0},
        {4, 1229, 4095, 3276, 100.0},
    };
    for (const tCase& c : cases) {
        const tV353Channel channel{c.Sensitivity, c.Zero};
        EXPECT_NEAR(channel.PlotOf(c.Code), c.Plotted, 1e-6) << c.Sensitivity << " " << c.Code;
        EXPECT_NEAR(channel.CodeOf(c.Plotted), c.Code, 1e-6) << c.Sensitivity << " " << c.Code;
        // The tolerance covers the middle of the scale: 0 V lies at 2047.5, between two codes, so
        // on ±5 V code 2048 reads 0.0012 V.
        EXPECT_NEAR(channel.VoltsOf(c.Plotted), c.Volts, 0.002) << c.Sensitivity << " " << c.Code;
    }
    // The number sent to the sensor is not the index in the list: the first sensitivity, ±1.65 V,
    // goes out as 5 and the last, ±100 V, as 0.
    EXPECT_EQ(V353Sensitivity(0)->Sent, 5);
    EXPECT_EQ(V353Sensitivity(4)->Sent, 0);
    EXPECT_EQ(V353Sensitivity(5), nullptr);
    EXPECT_EQ(tV353Channel({-1, 2048}).VoltsOf(3000), 0) << "no sensitivity, no volts";
    // A value that is not a number gives code 0, and voltages beyond ±1.65 V stop at the ends of
    // the scale.
    EXPECT_EQ(VoltsToAdc165(std::nan("")), 0);
    EXPECT_EQ(VoltsToAdc165(5), 4095);
    EXPECT_EQ(VoltsToAdc165(-5), 0);

    // The screen has ten divisions of 409.6 codes, and each position is rounded up: one division
    // below the top is 3686.4, kept as 3687. Item 5 is the middle, 2048. The way back has to give
    // the same item, since the dialog is filled from the position on the screen.
    const int positions[] = {4096, 3687, 3277, 2868, 2458, 2048, 1639, 1229, 820, 410, 0};
    for (int item = 0; item <= 10; ++item) {
        EXPECT_EQ(V353ZeroPosition(item), positions[item]) << item;
        EXPECT_EQ(V353ZeroItem(positions[item]), item) << item;
    }
}

TEST(V353Scale, PeakMeansCountOnlyPeaksTheSignalLeaves)
{
    // A peak counts once the signal has turned back from it. In the first case the minima 1000 and
    // 900 are both left again, so the mean is 950. No peak at all gives no value rather than 0,
    // which would be a valid code.
    struct tCase {
        std::vector<double> Codes;
        std::optional<double> Negative, Positive;
    } cases[] = {
        {{2048, 1500, 1000, 1200, 2048, 1800, 900, 2100}, 950, std::nullopt},
        {{2048, 1500, 1000}, std::nullopt, std::nullopt}, // a minimum the signal never rises from
        {{2048, 2500, 3000, 2800, 2048, 3500}, std::nullopt, 3000}, // the last maximum stays open
        {{1000, 3000, 1000, 3000, 1000}, 1000, 3000},
        {{3000, 1000, 3000, 1000, 3000}, 1000, 3000},
        {{2048}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(V353NegativePeakMean(c.Codes), c.Negative) << c.Codes.size();
        EXPECT_EQ(V353PositivePeakMean(c.Codes), c.Positive) << c.Codes.size();
    }
}

// --- the window -----------------------------------------------------------------------------------

class tV353Probe : public TfmV353 {
public:
    using TfmV353::TfmV353;
    using TfmV353::acPropertiesExecute;
    using TfmV353::bb1Click;
    using TfmV353::cbViewChange;
    using TfmV353::FHistorySize;
};

// Opens the window on a scripted sensor that remembers its period. The tests change settings
// through Apply, feed codes with the harness, and compare either the commands sent or what the
// chart and the read-outs show.
class V353Test : public tSensorWindowHarness {
protected:
    // One-letter and one-digit settings are answered as bare bytes and numbers as padded text,
    // matching the lengths 1 and 39 with which the window asks for them.
    V353Test()
    {
        // A sensor that keeps its period and answers its settings as the hub does.
        Main.Relay.Answer("GAIN0=?", "2")
            .Answer("GAIN1=?", "2")
            .Answer("CHANNEL0=?", "D")
            .Answer("CHANNEL1=?", "D")
            .Answer("DIRECTION=?", "U")
            .Answer("START_CHANNEL=?", "N")
            .Answer("CHANNELS=?", "3")
            .Answer("PACKET_SIZE=?", tFakeRelay::Padded("101"))
            .Answer("HISTORY_SIZE=?", tFakeRelay::Padded("0"))
            .Answer("START_LEVEL=?", tFakeRelay::Padded("2048"))
            .Answer("MIN_FREQ=?", tFakeRelay::Padded("10"))
            .Answer("MAX_FREQ=?", tFakeRelay::Padded("5000"))
            .Answer("FREQ=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(QByteArray::number(FPeriod)); })
            .Otherwise([this](const QByteArray& request, int) {
                // The period written is kept for the next "FREQ=?". The window reads the period
                // back after a channel mask, so a fixed answer would undo the change the test has
                // just made.
                if (request.startsWith("FREQ="))
                    FPeriod = request.mid(5).toInt();
                // Requests without an answer of their own, such as "MIN_VALUE=?", get an empty
                // one, and the opening has to cope with that without a box.
                return QByteArray();
            });
    }

    // The code is put into the table row before the window starts and repeated in the caption. It
    // decides the model: "O357" opens with a single channel, "V353" with two.
    tV353Probe* OpenScope(const char* code = "V353")
    {
        auto* w = new tV353Probe(&Main);
        Main.SetRow(0, QLatin1String(code), QStringLiteral("01.09.2020"), QStringLiteral("00000001"));
        Adopt(w, 0);
        w->Start({QStringLiteral("0 : ") + QLatin1String(code), QStringLiteral("00000001"), 0, true});
        return w;
    }
    // The dialog as the user fills it, then OK; the commands it sends.
    // With Fails, the error box that the set-up raises is answered.
    std::vector<Ex> Apply(TfmV353* w, std::function<void(TfmV353_Params&)> fill, bool Fails = false)
    {
        // Cleared first, so that the returned list holds the commands of this one set-up only. It
        // is returned as a copy and survives later clearing.
        Main.Relay.ClearTranscript();
        // The dialog is modal, so what it is to do must be queued before the action runs; the same
        // holds for the answer to the error box.
        Prompts.AnswerDialog([fill](QDialog& d) {
            fill(static_cast<TfmV353_Params&>(d));
            return int(QDialog::Accepted);
        });
        if (Fails)
            Prompts.AnswerMessage(mbOK);
        w->acToolsDumbProperties->Execute();
        return Main.Relay.Transcript();
    }
    static std::vector<double> Same(size_t n, double code) { return std::vector<double>(n, code); }
    static std::vector<double> Ramp(size_t n, double step)
    {
        std::vector<double> codes(n);
        for (size_t i = 0; i < n; ++i)
            codes[i] = double(i) * step;
        return codes;
    }
    void ClickAt(TfmV353* w, Qt::MouseButton button, double x, double y = 2048)
    {
        QWidget* target = w->Plot0->customPlot();
        // The click is given as a point on the chart's axes. The axis pixels are counted from the
        // plot that holds the drawing widget, so the widget's own position is subtracted before
        // the click is sent to it.
        const QPoint at(qRound(w->Line0->xAxis().pixelOfValue(x)), qRound(w->Line0->yAxis().pixelOfValue(y)));
        QTest::mouseClick(target, button, Qt::NoModifier, at - target->pos());
    }
    // The re-reading of the periods that follows every channel mask.
    static std::vector<Ex> Requeries() { return {{"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39}}; }
    static std::vector<Ex> Join(std::initializer_list<std::vector<Ex>> parts)
    {
        std::vector<Ex> all;
        for (const std::vector<Ex>& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    // In microseconds: 10 with 101 points spans the 1.0 ms of the X axis after the opening.
    int FPeriod = 10;
    tScopedDecimalSeparator FDot{u'.'};
};

TEST_F(V353Test, InitAsksTheSensorAndSendsTheDialogsSetUp)
{
    tV353Probe* w = OpenScope();
    // The order matters as much as the content. The sensor's settings are read first and the
    // dialog's start values are sent last, so the dialog has the final word. A channel mask, asked
    // or sent, is followed by the three queries of the periods.
    const std::vector<Ex> expected = Join({
        {{"GAIN0=?", 1}, {"GAIN1=?", 1}, {"PACKET_SIZE=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39},
         {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"CAPTION=?", 39}, {"UNITS=?", 39}, {"FREQ=10", 0},
         {"MIN_VALUE0=?", 39}, {"MAX_VALUE0=?", 39}, {"MIN_VALUE1=?", 39}, {"MAX_VALUE1=?", 39}, {"HISTORY_SIZE=?", 39},
         {"START_CHANNEL=?", 1}, {"START_LEVEL=?", 39}, {"DIRECTION=?", 1}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39},
         {"FREQ=?", 39}, {"CHANNEL0=?", 1}, {"CHANNEL1=?", 1}, {"PACKET_SIZE=?", 39}, {"HISTORY_SIZE=?", 39},
         {"START_CHANNEL=?", 1}, {"START_LEVEL=?", 39}, {"CHANNELS=?", 1}},
        Requeries(),
        {{"CHANNELS=3", 0}},
        Requeries(),
        {{"PACKET_SIZE=101", 0}, {"START_CHANNEL=N", 0}, {"HISTORY_SIZE=0", 0}, {"CHANNELS=3", 0}},
        Requeries(),
        // The dialog's start values: both channels, "АВТО", "0.1" ms per division, direct
        // coupling, 1 V per division.
        {{"FREQ=10", 0}, {"PACKET_SIZE=101", 0}, {"CHANNEL0=D", 0}, {"CHANNEL1=D", 0}, {"GAIN0=2", 0},
         {"GAIN1=2", 0}, {"START_CHANNEL=N", 0}, {"HISTORY_SIZE=0", 0}},
    });
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();

    // The sensor's answers sit in the device dialog.
    TfmO753_Params& device = *w->ScopeParams();
    // Both answers came as characters: "2" selects item 2, and "D" is item 1 in this dialog.
    EXPECT_EQ(device.cbGain0->currentIndex(), 2);
    EXPECT_EQ(device.cbChannel1->currentIndex(), 1);
    EXPECT_EQ(device.cbDirection->currentIndex(), 0);
    EXPECT_EQ(device.cbStartChannel->currentIndex(), 2);
    // The trigger channel answered is "N", so there is no sensitivity to convert the level with
    // and the field shows a plain "0"; under ±5 V the code 2048 would read 0.0012.
    EXPECT_EQ(device.lbeStartLevel->text(), QStringLiteral("0"));
    EXPECT_EQ(device.lbePacketSize->text(), QStringLiteral("101"));
    EXPECT_TRUE(device.chChannel0->isChecked() && device.chChannel1->isChecked());

    EXPECT_EQ(w->GetFreqValue(), 10);
    EXPECT_EQ(w->PacketSize(), 101);
    // 100 steps of 10 µs between 101 points.
    EXPECT_DOUBLE_EQ(w->Line0->xAxis().max(), 1.0);
    EXPECT_EQ(w->Line0->yAxis().min(), 0);
    EXPECT_EQ(w->Line0->yAxis().max(), 4095);
    EXPECT_EQ(w->ZeroLine0->position(), 2048);
    EXPECT_FALSE(w->ZeroLine0->drawnAfterSeries());
    EXPECT_TRUE(w->sbMarker->isVisibleTo(w));
    EXPECT_FALSE(w->tbXAxis->isVisibleTo(w) || w->tbYAxis->isVisibleTo(w) || w->edAVG->isVisibleTo(w));
    EXPECT_FALSE(w->acProperties->Visible());
    EXPECT_FALSE(w->lbeCh0->isVisibleTo(w));
    EXPECT_TRUE(w->chChannel0->isChecked() && !w->chChannel1->isChecked() && !w->chTime->isChecked());
    EXPECT_NE(Child<QToolButton>(w, QStringLiteral("ToolButton1")), nullptr);
    EXPECT_EQ(w->Params()->size(), QSize(521, 412));
}

TEST_F(V353Test, EveryLabelAndControlOfTheSettingsShowsWholeAtTheDialogsSize)
{
    TfmV353_Params dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.size(), QSize(521, 412));
    // With the environment variable set to a file name, a picture of the dialog is saved there for
    // checking by eye. The test's result does not depend on it.
    if (const QByteArray shot = qgetenv("VELTRANA_V353_PARAMS_SHOT"); !shot.isEmpty())
        dialog.grab().save(QString::fromLocal8Bit(shot));
    int checked = 0;
    // Goes over the labels, lists and buttons that the dialog shows. Hidden ones are passed over,
    // as their layout tells nothing about the visible dialog.
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&dialog)
            || !(qobject_cast<QLabel*>(child) || qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractButton*>(child)))
            continue;
        SCOPED_TRACE(child->objectName().toStdString());
        // A label's minimum is its whole text; a combo's shows its longest item.
        const QSize least = qobject_cast<QLabel*>(child) ? child->sizeHint() : child->minimumSizeHint();
        EXPECT_GE(child->width(), least.width());
        EXPECT_GE(child->height(), least.height());
        // The position is mapped to the dialog first, because a control may sit inside a group box
        // and its own coordinates are relative to that.
        EXPECT_TRUE(dialog.rect().contains(QRect(child->mapTo(&dialog, QPoint(0, 0)), child->size())));
        ++checked;
    }
    // Keeps the loop from passing with nothing checked, for instance if the search no longer found
    // the controls.
    EXPECT_GE(checked, 25);
}

TEST_F(V353Test, TheSingleChannelModelsGreyChannelTwo)
{
    tV353Probe* w = OpenScope("O357");
    const std::vector<Ex>& t = Main.Relay.Transcript();
    // The opening queries before the mask are of no interest here, so the comparison starts at the
    // first "CHANNELS=1" and takes the nine commands from there: the mask, three queries and five
    // settings.
    const auto at = std::find(t.begin(), t.end(), Ex{"CHANNELS=1", 0});
    ASSERT_NE(at, t.end());
    ASSERT_GE(t.end() - at, 9);
    // Kept as the sensors expect it: both channels are still asked for afterwards.
    EXPECT_EQ(std::vector<Ex>(at, at + 9),
              Join({{{"CHANNELS=1", 0}}, Requeries(),
                    {{"HISTORY_SIZE=0", 0}, {"START_CHANNEL=0", 0}, {"START_LEVEL=2048", 0}, {"PACKET_SIZE=250", 0},
                     {"CHANNELS=3", 0}}}));

    TfmV353_Params& fm = *w->Params();
    EXPECT_EQ(ComboItems(fm.cbChStartup), QStringList({"Канал №1"}));
    EXPECT_EQ(fm.cbChStartup->currentIndex(), 0);
    // The box of the second channel stays ticked although it is disabled, which agrees with the
    // mask 3 sent at the end of the sequence above.
    EXPECT_TRUE(fm.chChannel1->isChecked());
    for (QWidget* c : std::initializer_list<QWidget*>{fm.chChannel1, fm.chDrawSignal1, fm.chDrawZeroLine1, fm.cbGain1,
                                                      fm.cbSignalType1, fm.cbZeroPosition1})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(fm.cbGain0->isEnabled());
    EXPECT_FALSE(w->Line1->lineVisible());
    EXPECT_FALSE(w->ZeroLine1->visible());
    EXPECT_TRUE(w->ZeroLine0->visible());
    TfmO753_Params& device = *w->ScopeParams();
    // In the device dialog the coupling of channel 1 is greyed as well, not only the controls of
    // the second channel.
    EXPECT_FALSE(device.cbGain1->isEnabled() || device.cbChannel1->isEnabled() || device.chChannel1->isEnabled()
                 || device.cbChannel0->isEnabled());

    // V353 keeps its second channel.
    tV353Probe* full = OpenScope("V353");
    // Opened after the single-channel model in the same test, to show that the restriction belongs
    // to that window and does not carry over to the next.
    EXPECT_EQ(full->Params()->cbChStartup->count(), 2);
    EXPECT_TRUE(full->Params()->cbGain1->isEnabled());
}

TEST_F(V353Test, TheDialogsSetUpReachesTheSensorInOrder)
{
    tV353Probe* w = OpenScope();
    // Both channels, 1 ms per division, waiting for the trigger three divisions in.
    std::vector<Ex> sent = Apply(w, [](TfmV353_Params& fm) {
        fm.cbFreq->setCurrentIndex(3);
        fm.cbMode->setCurrentIndex(1);
        fm.cbStartupPos->setCurrentIndex(3);
    });
    // 1 ms per division at 50 µs makes 20 points a division: ten divisions give 201 points, and
    // three before the trigger give a history of 60. The level of 0 V is trunc(5 * 409.5) = 2047.
    // The mask goes first and the level last.
    EXPECT_EQ(sent, Join({{{"CHANNELS=3", 0}}, Requeries(),
                          {{"FREQ=50", 0}, {"PACKET_SIZE=201", 0}, {"CHANNEL0=D", 0}, {"CHANNEL1=D", 0}, {"GAIN0=2", 0},
                           {"GAIN1=2", 0}, {"HISTORY_SIZE=60", 0}, {"START_CHANNEL=0", 0}, {"DIRECTION=U", 0},
                           {"START_LEVEL=2047", 0}}}));
    EXPECT_EQ(w->GetFreqValue(), 50);
    EXPECT_EQ(w->FHistorySize, 60);
    EXPECT_DOUBLE_EQ(w->Line0->xAxis().min(), 0);
    EXPECT_DOUBLE_EQ(w->Line0->xAxis().max(), 10.0);

    // Channel 1 alone in the single shot, alternating coupling, 0.3 V per division, falling edge,
    // a level of 0.5 V.
    sent = Apply(w, [](TfmV353_Params& fm) {
        fm.chChannel1->setChecked(false);
        fm.cbMode->setCurrentIndex(2);
        // In this dialog direct coupling is item 0 and alternating item 1, the reverse of the
        // device dialog, where "A" is item 0.
        fm.cbSignalType0->setCurrentIndex(1);
        fm.cbGain0->setCurrentIndex(0);
        fm.cbGain1->setCurrentIndex(4);
        fm.cbSignalType->setCurrentIndex(1);
        fm.cbStartupLevel->setEditText(QStringLiteral("0.5"));
    });
    // The single shot of one channel is sampled finer than the sweep chosen: every 10 µs instead
    // of 50, with 125 points a division. That makes 1251 points over 12.5 ms, and three divisions
    // of history are 375. The level of 0.5 V on ±1.65 V is trunc(2.15 * 4095 / 3.3) = 2667.
    EXPECT_EQ(sent, Join({{{"CHANNELS=1", 0}}, Requeries(),
                          {{"FREQ=10", 0}, {"PACKET_SIZE=1251", 0}, {"CHANNEL0=A", 0}, {"CHANNEL1=D", 0}, {"GAIN0=5", 0},
                           {"GAIN1=0", 0}, {"HISTORY_SIZE=375", 0}, {"START_CHANNEL=0", 0}, {"DIRECTION=D", 0},
                           {"START_LEVEL=2667", 0}}}));
    EXPECT_DOUBLE_EQ(w->Line0->xAxis().max(), 12.5);
    EXPECT_EQ(w->Params()->cbStartupLevel->currentText(), QStringLiteral("0.5"));
    EXPECT_FALSE(w->Line1->shown());
    EXPECT_FALSE(w->ZeroLine1->visible()) << "no zero line for a channel not acquired";

    // Free running: no trigger, no history.
    sent = Apply(w, [](TfmV353_Params& fm) { fm.cbMode->setCurrentIndex(0); });
    // Only the end of the sequence differs from the triggered modes: the trigger channel "N" and
    // an empty history, with no direction or level after them.
    EXPECT_EQ(std::vector<Ex>(sent.end() - 2, sent.end()), (std::vector<Ex>{{"START_CHANNEL=N", 0}, {"HISTORY_SIZE=0", 0}}));
    EXPECT_EQ(w->FHistorySize, 0);
    StartRun(w);
    StopRun(w);
    // Without a history the trigger mark stands at the very start of the sweep.
    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_EQ(w->StaticMarker0->position(), 0);
}

TEST_F(V353Test, SetUpsThatCannotBeReadStopWhereTheyFail)
{
    tV353Probe* w = OpenScope();
    // A trigger channel without a sensitivity sends the level without a number.
    std::vector<Ex> sent = Apply(w, [](TfmV353_Params& fm) {
        fm.cbMode->setCurrentIndex(1);
        fm.cbGain0->setCurrentIndex(-1);
    });
    // The rest of the set-up is still sent; just the sensitivity command is left out and the level
    // goes out empty. No error box is raised for it.
    EXPECT_EQ(sent.back(), (Ex{"START_LEVEL=", 0}));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Ex{"GAIN0=2", 0}), 0);

    // A level that is no number: the conversion error before the level is sent.
    sent = Apply(
        w,
        [](TfmV353_Params& fm) {
            fm.cbGain0->setCurrentIndex(2);
            fm.cbStartupLevel->setEditText(QStringLiteral("x"));
        },
        true);
    // The level is converted only when its turn comes, so the commands before it have already
    // reached the sensor, and the failed set-up leaves them in force.
    EXPECT_EQ(sent.back(), (Ex{"DIRECTION=U", 0}));
    // Nothing left in the queue proves that the error box really came up and took its answer.
    EXPECT_EQ(Prompts.Pending(), 0);

    // A sweep outside the list that is no number: nothing after the channels' mask.
    sent = Apply(
        w,
        [](TfmV353_Params& fm) {
            fm.cbStartupLevel->setEditText(QStringLiteral("1"));
            fm.cbFreq->setCurrentIndex(-1);
        },
        true);
    // The sweep is read right after the mask, so the failure comes before the period, the packet
    // size and the settings of the channels are sent.
    EXPECT_EQ(sent, Join({{{"CHANNELS=3", 0}}, Requeries()}));
    EXPECT_EQ(Prompts.Pending(), 0);
}

TEST_F(V353Test, ChannelMaskAnswers)
{
    tV353Probe* w = OpenScope();
    // The two lowest bits of the byte are the channels. The characters "0" to "3" carry the same
    // low bits as the raw bytes 0 to 3, so "1" (0x31) and a raw 1 mean the same. An answer that is
    // not exactly one byte below 128 changes nothing.
    struct tCase {
        QByteArray Answer;
        bool Channel0, Channel1; // afterwards, starting from both active
    } cases[] = {
        {"3", true, true}, {"1", true, false}, {QByteArray("\x02", 1), false, true}, {QByteArray("\0", 1), false, false},
        {"", true, true},  {"12", true, true}, {"\xC1", true, true}, // 128 or more: left alone
    };
    for (const tCase& c : cases) {
        // Both channels are switched on again for each case; otherwise an ignored answer could not
        // be told from one that left the channels as the previous case had set them.
        w->Line0->setShown(true);
        w->Line1->setShown(true);
        w->ScopeParams()->chChannel0->setChecked(true);
        w->ScopeParams()->chChannel1->setChecked(true);
        Main.Relay.Answer("CHANNELS=?", c.Answer);
        Main.Relay.ClearTranscript();
        w->SendCommand("CHANNELS=?", 1);
        EXPECT_EQ(w->Line0->shown(), c.Channel0) << c.Answer.toHex().constData();
        EXPECT_EQ(w->Line1->shown(), c.Channel1) << c.Answer.toHex().constData();
        EXPECT_EQ(w->ScopeParams()->chChannel1->isChecked(), c.Channel1) << c.Answer.toHex().constData();
        // The periods are read again even when the answer was ignored.
        EXPECT_EQ(Main.Relay.Transcript(), Join({{{"CHANNELS=?", 1}}, Requeries()})) << c.Answer.toHex().constData();
    }
}

TEST_F(V353Test, TheDeviceAnswersFillTheDeviceDialog)
{
    tV353Probe* w = OpenScope();
    TfmO753_Params& fm = *w->ScopeParams();
    Main.Relay.Answer("GAIN0=?", tFakeRelay::Padded("x")).Answer("CHANNEL0=?", "Q").Answer("DIRECTION=?", "D");
    Main.Relay.Answer("START_CHANNEL=?", "1").Answer("START_LEVEL=?", tFakeRelay::Padded("4095"));
    // The trigger channel is asked before the level, because the level is shown in volts of that
    // channel. Channel 0 has just lost its sensitivity to the unreadable answer "x", so only
    // channel 1 can convert it.
    for (const char* q : {"GAIN0=?", "CHANNEL0=?", "DIRECTION=?", "START_CHANNEL=?", "START_LEVEL=?"})
        w->SendCommand(q, 1);
    EXPECT_EQ(fm.cbGain0->currentIndex(), -1);
    EXPECT_EQ(fm.cbChannel0->currentIndex(), -1);
    EXPECT_EQ(fm.cbDirection->currentIndex(), 1);
    EXPECT_EQ(fm.cbStartChannel->currentIndex(), 1);
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("5.0000")) << "channel 1's ±5 V";
    Main.Relay.Answer("START_LEVEL=?", tFakeRelay::Padded("junk"));
    w->SendCommand("START_LEVEL=?", 39);
    // Code 0 is the lower end of the ±5 V scale, and the text that is no number raises no box.
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("-5.0000")) << "no number: code 0";
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty());

    // OK in the device dialog sends its settings and reads the limits again.
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        auto& f = static_cast<TfmO753_Params&>(d);
        f.cbStartChannel->setCurrentIndex(0);
        f.cbGain0->setCurrentIndex(3);
        f.lbeStartLevel->setText(QStringLiteral("1"));
        f.lbePacketSize->setText(QStringLiteral("500"));
        f.lbeHistory->setText(QStringLiteral("20"));
        f.cbChannel0->setCurrentIndex(0);
        f.cbChannel1->setCurrentIndex(1);
        f.chChannel1->setChecked(false);
        return int(QDialog::Accepted);
    });
    // Its action is hidden: nothing in the window runs it.
    EXPECT_FALSE(w->acProperties->Execute());
    // The handler is called directly, since executing the hidden action does nothing, as the line
    // before shows.
    w->acPropertiesExecute(nullptr);
    // The level uses the sensitivity chosen in the same dialog, although "GAIN0=3" is sent only
    // after it. Item 3 here is ±2 V: trunc(3 * 1023.75) = 3071. "DIRECTION=D" and "GAIN1=2" were
    // not touched in the dialog and come from the sensor's earlier answers.
    EXPECT_EQ(Main.Relay.Transcript(),
              Join({{{"PACKET_SIZE=500", 0}, {"HISTORY_SIZE=20", 0}, {"START_CHANNEL=0", 0}, {"START_LEVEL=3071", 0},
                     {"DIRECTION=D", 0}, {"GAIN0=3", 0}, {"GAIN1=2", 0}, {"CHANNEL0=A", 0}, {"CHANNEL1=D", 0},
                     {"CHANNELS=1", 0}},
                    Requeries(),
                    {{"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"MIN_VALUE0=?", 39}, {"MAX_VALUE0=?", 39},
                     {"MIN_VALUE1=?", 39}, {"MAX_VALUE1=?", 39}}}));
    // The field is rewritten from the code sent, so it shows the rounding: 3071 / 1023.75 - 2 =
    // 0.9998.
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("0.9998"));
    EXPECT_FALSE(w->Line1->shown());
}

TEST_F(V353Test, TheDialogShowsTheScreenAndCancelPutsTheSettingsBack)
{
    tV353Probe* w = OpenScope();
    Apply(w, [](TfmV353_Params& fm) {
        // Item 8 puts the zero line at 820, three divisions below the middle.
        fm.cbZeroPosition0->setCurrentIndex(8); // "-3"
        fm.chDrawSignal1->setChecked(false);
        fm.cbMode->setCurrentIndex(1);
        fm.cbGain1->setCurrentIndex(3);
        fm.cbStartupLevel->setEditText(QStringLiteral("0.50"));
    });
    TfmV353_Params& fm = *w->Params();
    // The display rows come from the screen, even when the dialog was changed behind its back.
    fm.cbZeroPosition0->setCurrentIndex(0);
    fm.chDrawSignal1->setChecked(true);
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        auto& f = static_cast<TfmV353_Params&>(d);
        EXPECT_EQ(f.cbZeroPosition0->currentText(), QStringLiteral("-3"));
        EXPECT_FALSE(f.chDrawSignal1->isChecked());
        // Moves each list off its present item: to the last one, or to the first if the last was
        // selected. Were an item left as it was, the checks after Cancel could pass without
        // anything being put back.
        for (QComboBox* c : {f.cbSignalType0, f.cbSignalType1, f.cbGain0, f.cbGain1, f.cbMode, f.cbSignalType,
                             f.cbChStartup, f.cbStartupPos, f.cbFreq})
            c->setCurrentIndex(c->count() - 1 == c->currentIndex() ? 0 : c->count() - 1);
        f.cbStartupLevel->setEditText(QStringLiteral("7"));
        return int(QDialog::Rejected);
    });
    w->acToolsDumbProperties->Execute();
    // Cancel must not talk to the sensor; the settings are put back in the dialog only.
    EXPECT_TRUE(Main.Relay.Transcript().empty());
    EXPECT_EQ(fm.cbSignalType0->currentIndex(), 0);
    EXPECT_EQ(fm.cbSignalType1->currentIndex(), 0);
    EXPECT_EQ(fm.cbGain0->currentIndex(), 2);
    EXPECT_EQ(fm.cbGain1->currentIndex(), 3);
    EXPECT_EQ(fm.cbMode->currentIndex(), 1);
    EXPECT_EQ(fm.cbSignalType->currentIndex(), 0);
    EXPECT_EQ(fm.cbChStartup->currentIndex(), 0);
    EXPECT_EQ(fm.cbStartupPos->currentIndex(), 0);
    EXPECT_EQ(fm.cbFreq->currentIndex(), 0);
    // The text comes back exactly as typed, with its second decimal, and not as a number formatted
    // anew.
    EXPECT_EQ(fm.cbStartupLevel->currentText(), QStringLiteral("0.50"));
}

TEST_F(V353Test, SweepsWaitForBothChannelsAndTheSingleShotKeepsItsFirst)
{
    tV353Probe* w = OpenScope();
    Apply(w, [](TfmV353_Params& fm) {
        fm.cbFreq->setCurrentIndex(3); // P = 201
        fm.cbGain0->setCurrentIndex(0);
        fm.cbZeroPosition1->setCurrentIndex(3); // "2"
    });
    StartRun(w);
    FeedValues(w, Same(150, 2979), 0);
    FeedValues(w, Same(250, 2048), 1);
    FeedValues(w, Same(20, 2979), 7);
    // Channel 1 has enough codes for a sweep, but channel 0 has only 150 of 201, so nothing is
    // drawn. The codes of channel 7 belong to neither curve and do not fill the gap.
    EXPECT_EQ(w->Line0->count(), 0);
    FeedValues(w, Same(60, 2979), 0);
    ASSERT_EQ(w->Line0->count(), 201);
    ASSERT_EQ(w->Line1->count(), 201);
    // What is over after the sweep waits for the next one: 150 + 60 - 201 = 9 codes on channel 0
    // and 250 - 201 = 49 on channel 1.
    EXPECT_EQ(w->Waiting(0), 9u);
    EXPECT_EQ(w->Waiting(1), 49u);
    // Each channel is drawn with its own scale: 2979 on ±1.65 V is stretched to 3072, while the
    // middle code of channel 1 falls on its raised zero line at 2868.
    EXPECT_NEAR(w->Line0->y(0), 3072, 1e-6);
    EXPECT_EQ(w->Line1->y(200), 2868);
    EXPECT_DOUBLE_EQ(w->Line0->x(200), 10.0);
    StopRun(w);
    // Stopping drops the waiting codes, so the next run does not begin with the tail of this one.
    EXPECT_EQ(w->Waiting(0), 0u);

    // The single shot of channel 1 alone: the first sweep stays, channel 2's codes are not kept.
    Apply(w, [](TfmV353_Params& fm) {
        fm.cbMode->setCurrentIndex(2);
        fm.cbFreq->setCurrentIndex(0);
        fm.chChannel1->setChecked(false);
    });
    StartRun(w);
    FeedValues(w, Same(500, 1000), 1);
    // The codes of a channel that is not acquired are thrown away at once; kept, they would pile
    // up, as no sweep would ever take them.
    EXPECT_EQ(w->Waiting(1), 0u);
    FeedValues(w, Same(150, 2048), 0);
    ASSERT_EQ(w->Line0->count(), 101);
    // Two more full sweeps arrive with another level. Neither replaces the first, and none of
    // their codes is left waiting.
    FeedValues(w, Same(202, 4095), 0);
    EXPECT_NEAR(w->Line0->y(50), 2048, 1e-9) << "the first sweep stays";
    EXPECT_EQ(w->Waiting(0), 0u);
    StopRun(w);
}

TEST_F(V353Test, TheIndicatorShowsEachPacketsMeanVoltage)
{
    tV353Probe* w = OpenScope();
    // Set in the dialog without OK, so the sensor knows nothing of it yet. Changing the view has
    // to undo both, in the dialog and at the sensor.
    w->Params()->cbMode->setCurrentIndex(2);
    w->Params()->cbSignalType1->setCurrentIndex(1);
    w->cbView->setCurrentIndex(1);
    Main.Relay.ClearTranscript();
    // The list was changed from code, so its handler is called here, as the user's choice would
    // do.
    w->cbViewChange();
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<Ex>{{"START_CHANNEL=N", 0}, {"CHANNEL0=D", 0}, {"CHANNEL1=D", 0}}));
    EXPECT_EQ(w->Params()->cbMode->currentIndex(), 0);
    EXPECT_EQ(w->Params()->cbSignalType1->currentIndex(), 0);
    EXPECT_TRUE(w->Plot0->isHidden());
    EXPECT_TRUE(w->lbeCh0->isVisibleTo(w) && w->lbeCh1->isVisibleTo(w));

    StartRun(w);
    FeedValues(w, Same(101, 2457), 0);
    FeedValues(w, Same(60, 2048), 1);
    EXPECT_EQ(w->lbeCh0->text(), QStringLiteral("1"));
    // Unlike the sweeps, the read-outs do not wait for each other: channel 1 shows its mean as
    // soon as its own 101 codes are there, while channel 2 is still empty with 60.
    EXPECT_EQ(w->lbeCh1->text(), QString());
    FeedValues(w, Same(41, 2048), 1);
    // Code 2048 lies half a code above 0 V, which on ±5 V is 0.0012 V.
    EXPECT_EQ(w->lbeCh1->text(), QStringLiteral("0.001"));
    EXPECT_EQ(w->Line0->count(), 0) << "nothing is drawn meanwhile";
    StopRun(w);

    // Back to the oscillogram: the chart again, no read-outs.
    w->cbView->setCurrentIndex(0);
    w->cbViewChange();
    EXPECT_FALSE(w->Plot0->isHidden());
    EXPECT_FALSE(w->lbeCh0->isVisibleTo(w));
    // The run filled only the read-outs, so the curves are still empty after the way back to the
    // chart.
    EXPECT_TRUE(w->bb0->isHidden()) << "no points to mark";
}

TEST_F(V353Test, MarkersReadVoltsAndTheExportCountsFromTheTrigger)
{
    tV353Probe* w = OpenScope();
    w->resize(800, 600);
    w->show();
    // 1 ms per division (50 µs), two divisions before the trigger: it stands at 2 ms.
    Apply(w, [](TfmV353_Params& fm) {
        fm.cbMode->setCurrentIndex(1);
        fm.cbFreq->setCurrentIndex(3);
        fm.cbStartupPos->setCurrentIndex(2);
    });
    StartRun(w);
    FeedValues(w, Ramp(201, 20), 0);
    FeedValues(w, Same(201, 2457), 1);
    StopRun(w);
    // Two divisions of 20 points each stand before the trigger, which puts it on point 40, at 40 *
    // 0.05 = 2.0 ms.
    EXPECT_EQ(w->StaticMarker0->tag(), 40);
    EXPECT_DOUBLE_EQ(w->StaticMarker0->position(), 2.0);
    EXPECT_TRUE(w->bb1->isVisible() && w->bb2->isVisible());
    // The channels have a button each here, so the common one is not shown.
    EXPECT_TRUE(w->bb0->isHidden());

    ClickAt(w, Qt::LeftButton, 5.0); // point 100: code 2000 on ±5 V
    EXPECT_EQ(w->LineMarker0->tag(), 100);
    // Time is counted from the fixed marker, not from the start of the sweep: 5.0 - 2.0 = 3.0.
    // Point 100 of the ramp has code 2000, and 2000 / 409.5 - 5 = -0.116.
    EXPECT_EQ(LabelText(w), QStringLiteral("t, мс = 3.0\nU1, B = -0.116\nU2, B = 1"));
    EXPECT_EQ(StatusText(w), QStringLiteral("U1, B = -0.116\tU2, B = 1"));
    ClickAt(w, Qt::RightButton, 1.0);
    EXPECT_EQ(w->StaticMarker0->tag(), 20);
    // Moving the fixed marker by hand to 1.0 ms makes the difference 4.0. The moving marker stays
    // where it was.
    EXPECT_EQ(LabelText(w), QStringLiteral(" t, мс = 4.0"));
    // The markers of the scope are its own: their moves are not announced to the other windows.
    EXPECT_TRUE(Moves(WM_LINE_MARKER_MOVED).isEmpty() && Moves(WM_STATIC_MARKER_MOVED).isEmpty());

    // The level markers, in channel 1's volts.
    w->sbMarker->setChecked(true);
    ClickAt(w, Qt::LeftButton, 5.0, 2457);
    // A pixel is several codes: the volts read back within a few hundredths.
    const auto number = [](const QString& text, const QString& lead) {
        EXPECT_TRUE(text.startsWith(lead)) << text.toStdString();
        return text.mid(lead.size()).toDouble();
    };
    EXPECT_NEAR(number(LabelText(w), QStringLiteral(" U, B = ")), 1.0, 0.03);
    EXPECT_NEAR(number(StatusText(w), QStringLiteral("U, B = ")), 1.0, 0.03);
    ClickAt(w, Qt::RightButton, 5.0, 2048);
    // Twice the tolerance of a single reading, because two clicks contribute their pixel error.
    EXPECT_NEAR(number(LabelText(w), QStringLiteral(" dU, B = ")), 1.0, 0.06);
    EXPECT_TRUE(w->hLineMarker0->visible() && w->hStaticMarker0->visible());
    // The marker holds a position on the chart, in codes, and volts are worked out only for the
    // texts.
    EXPECT_NEAR(w->hLineMarker0->position(), 2457, 5);

    // Export between the markers: fixed at 60, moving at 20.
    w->sbMarker->setChecked(false);
    ClickAt(w, Qt::RightButton, 3.0);
    ClickAt(w, Qt::LeftButton, 1.0);
    ASSERT_EQ(w->StaticMarker0->tag(), 60);
    ASSERT_EQ(w->LineMarker0->tag(), 20);
    QStringList lines;
    w->ExportData(lines);
    // The title and the 41 points from 20 to 60, both markers included. The rows run from left to
    // right although the fixed marker is the right one here.
    ASSERT_EQ(lines.size(), 42);
    EXPECT_EQ(lines[0], QStringLiteral("t, мс\tU1, В\tU2, В"));
    // Times count from the trigger at 2.0 ms, not from the marker, which no longer stands there:
    // point 20 is 1.0 - 2.0 = -1.0. Its code 400 gives -4.023 V, and point 60 with code 1200 gives
    // -2.07 V.
    EXPECT_EQ(lines[1], QStringLiteral("-1.0\t-4.023\t1"));
    EXPECT_EQ(lines[41], QStringLiteral("1.0\t-2.07\t1"));
}

TEST_F(V353Test, ChannelButtonsWriteVoltsIntoTheChannelsColumns)
{
    tV353Probe* w = OpenScope();
    Apply(w, [](TfmV353_Params& fm) { fm.cbGain1->setCurrentIndex(4); });
    RunPairs(w, Ramp(101, 40), Same(101, 3071));
    tFakeProcessWindow process(tProcessKind::Plain,
                               {"_T_V353_1", "_V353_1", "_AMP_V353_1", "_T_V353_2", "_V353_2", "_AMP_V353_2"});
    process.Mode = int(tTableWriteMode::Append); // the channel's own columns
    Main.Process = &process;
    // The markers are placed directly, without clicks, so that the values written can be checked
    // without pixel error. Point 50 at 10 µs is 0.5 ms.
    w->LineMarker0->setTag(50);
    w->LineMarker0->setVisible(true);
    w->hLineMarker0->setPosition(2457);
    w->hLineMarker0->setVisible(true);
    w->hStaticMarker0->setPosition(2048);
    w->hStaticMarker0->setVisible(true);
    // The second button uses channel 2's scale for everything it writes: code 3071 is 49.988 V on
    // ±100 V, and the 409 codes between the level markers are 19.976 V. On channel 1's scale they
    // would be about 1 V.
    QTest::mouseClick(w->bb2, Qt::LeftButton);
    process.Table().SetRecNo(1);
    EXPECT_DOUBLE_EQ(process.Table().FieldByName(QStringLiteral("_T_V353_2")).AsFloat(), 0.5);
    EXPECT_NEAR(process.Table().FieldByName(QStringLiteral("_V353_2")).AsFloat(), 49.988, 0.001); // ±100 V
    EXPECT_NEAR(process.Table().FieldByName(QStringLiteral("_AMP_V353_2")).AsFloat(), 19.976, 0.001);
    EXPECT_TRUE(process.Table().FieldByName(QStringLiteral("_V353_1")).IsNull());
    EXPECT_EQ(Bus.Ids().count(WM_MARKERS_SYNC), 0) << "no other window is asked";

    // Channel 1 with one level marker hidden: no amplitude.
    w->hStaticMarker0->setVisible(false);
    w->bb1Click();
    process.Table().SetRecNo(1);
    // Point 50 of the ramp has code 2000. The value lands in record 1, beside those of channel 2,
    // because the columns of channel 1 were still empty there.
    EXPECT_NEAR(process.Table().FieldByName(QStringLiteral("_V353_1")).AsFloat(), AdcToVolts5(2000), 1e-9);
    EXPECT_TRUE(process.Table().FieldByName(QStringLiteral("_AMP_V353_1")).IsNull());

    // The amplitude needs both level markers.
    Prompts.AnswerMessage(mbOK);
    // Asked for on its own, the amplitude reports the missing marker in a box; the button above
    // left the column empty without one.
    w->WriteAmplitude(QStringLiteral("_AMP_V353_1"), 3, 1);
    EXPECT_EQ(Prompts.MessageTexts().value(0),
              QStringLiteral("Установите горизонтальные маркеры соответствующие амплитуде сигнала."));
    w->hStaticMarker0->setVisible(true);
    w->WriteAmplitude(QStringLiteral("_AMP_V353_1"), 3, 1);
    // The value written is the difference of the two levels passed, 3 - 1.
    EXPECT_EQ(process.Table().FieldByName(QStringLiteral("_AMP_V353_1")).AsFloat(), 2);
    w->WriteAmplitude(QStringLiteral("_AMP_V353_1"), 5, 1);
    EXPECT_EQ(process.Table().RecordCount(), 2) << "a filled field gets a new record";
    // The table lives in this test only, so the main window must let go of it before it is
    // destroyed.
    Main.Process = nullptr;
}

TEST_F(V353Test, PeakMeansOfTheSweepsInVolts)
{
    tV353Probe* w = OpenScope();
    std::vector<double> wave;
    for (int k = 0; k < 20; ++k)
        for (double c : {2048.0, 2457.0, 2048.0, 1639.0, 2048.0})
            wave.push_back(c);
    RunPairs(w, std::vector<double>(wave.begin(), wave.begin() + 101), Same(101, 2048));
    EXPECT_NEAR(w->GetPositivePeak0(), 1.0, 1e-3);
    // A wider tolerance than for the positive peak: 2457 is exactly 1 V, but 1639 reads -0.9976 V.
    EXPECT_NEAR(w->GetNegativePeak0(), -1.0, 3e-3);
    // A flat signal has no peaks, and here that reads as 0 V. A hidden curve gives 0 as well,
    // though its points still hold the wave.
    EXPECT_EQ(w->GetPositivePeak1(), 0);
    w->Line0->setShown(false);
    EXPECT_EQ(w->GetPositivePeak0(), 0);
}

TEST_F(V353Test, AByteStreamOfBothChannelsThroughTheDecoder)
{
    tV353Probe* w = OpenScope();
    const QByteArray bytes = InterleavedScopeSweep();
    StartRun(w);
    // The stream is cut in two to show that what was decoded from the first part is kept until the
    // second completes the sweep of both channels.
    FeedBytes(w, bytes.left(bytes.size() / 2));
    EXPECT_EQ(w->Line0->count(), 0);
    FeedBytes(w, bytes.mid(bytes.size() / 2));
    ASSERT_EQ(w->Line0->count(), 101);
    ASSERT_EQ(w->Line1->count(), 101);
    EXPECT_EQ(w->Line0->y(100), 4000);
    EXPECT_EQ(w->Line1->y(0), 4095);
    StopRun(w);
}

TEST_F(V353Test, AnExperimentsKeysSetTheScopeAndAreWrittenBack)
{
    tV353Probe* w = OpenScope();
    tMySensor sensor;
    sensor.Freq = 10;
    // The list is deliberately incomplete and holds one value that is no number, so that the
    // defaults are tested together with the values given.
    sensor.Params = {QStringLiteral("Mode=1"), QStringLiteral("TimePerCell=3"), QStringLiteral("Gain0=0"),
                     QStringLiteral("SignalType1=x"), QStringLiteral("StartLevel=0.1"), QStringLiteral("CheckedTime=1"),
                     QStringLiteral("Checked1=1"), QStringLiteral("Checked0=0")};
    Main.Relay.ClearTranscript();
    w->InitExperiment(sensor);
    const std::vector<Ex>& t = Main.Relay.Transcript();
    // The comparison starts at the mask and skips it and the three queries that follow, hence the
    // offset of four below. The sweep item 3 decides the period, 50 µs, over the 10 given as the
    // sensor's own. With no start position there is no history.
    const auto first = std::find(t.begin(), t.end(), Ex{"CHANNELS=3", 0});
    ASSERT_NE(first, t.end());
    // Couplings missing or no number: the default, alternating.
    EXPECT_EQ(std::vector<Ex>(first + 4, t.end()),
              (std::vector<Ex>{{"FREQ=50", 0}, {"PACKET_SIZE=201", 0}, {"CHANNEL0=A", 0}, {"CHANNEL1=A", 0},
                               {"GAIN0=5", 0}, {"GAIN1=2", 0}, {"HISTORY_SIZE=0", 0}, {"START_CHANNEL=0", 0},
                               {"DIRECTION=U", 0}, {"START_LEVEL=2171", 0}}));
    EXPECT_TRUE(w->chChannel1->isChecked());
    EXPECT_FALSE(w->chTime->isChecked() || w->chChannel0->isChecked());

    TestDir dir;
    tIniFile ini(dir.Path(QStringLiteral("scn.ini")));
    Main.Relay.ClearTranscript();
    w->SaveExperiment(ini, QStringLiteral("Sensor1"));
    // Saving sends the set-up to the sensor again, which shows because the transcript was cleared
    // just before.
    EXPECT_NE(std::find(Main.Relay.Transcript().begin(), Main.Relay.Transcript().end(), Ex{"START_LEVEL=2171", 0}),
              Main.Relay.Transcript().end());
    QStringList written;
    for (const auto& [key, value] : ini.SectionPairs(QStringLiteral("Sensor1_Params")))
        written << key + u'=' + value;
    // The keys come in the window's own order, with the missing ones filled in: the zero lines at
    // item 5, the middle, and curves and zero lines drawn. The coupling that was no number is
    // saved as the 1 used in its place, and the level as the text "0.1", not as its code.
    EXPECT_EQ(written,
              QStringList({"Average=1", "Mode=1", "TimePerCell=3", "StartChannel=0", "StartLevel=0.1", "StartDrection=0",
                           "StartPosition=0", "Channel0=1", "Gain0=0", "ZeroPosition0=5", "DrawZero0=1",
                           "DrawChannel0=1", "SignalType0=1", "Channel1=1", "Gain1=2", "ZeroPosition1=5", "DrawZero1=1",
                           "DrawChannel1=1", "SignalType1=1", "CheckedTime=0", "Checked0=0", "Checked1=1"}));
}

// The simulated hub's V353 answers the whole start-up dialogue.
TEST_F(V353Test, OnTheHubInitReadsTheSensorsSettings)
{
    // The same opening as with the scripted answers, but against the simulated hub. The expected
    // values repeat those of the scripted test, so a difference between the two sets of answers
    // shows up here.
    UseHub(QList<QByteArray>{"V353"});
    auto* w = OpenClass<TfmV353>(QStringLiteral("TfmV353"), 0, QStringLiteral("V353"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
    TfmO753_Params& device = *w->ScopeParams();
    EXPECT_EQ(device.cbGain0->currentIndex(), 2);
    EXPECT_EQ(device.cbChannel0->currentIndex(), 1);
    EXPECT_EQ(device.cbStartChannel->currentIndex(), 2);
    EXPECT_EQ(device.lbePacketSize->text(), QStringLiteral("101"));
    EXPECT_TRUE(w->Line0->shown() && w->Line1->shown());
    EXPECT_EQ(w->GetFreqValue(), 10);
    EXPECT_EQ(w->PacketSize(), 101);
}

} // namespace

// The current-voltage window, opened by its class name as the factory opens it.
#include "sensors/calibrated/V333FM.h"
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/IniFile.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/V333_ParamsFM.h"
#include "support/FakeProcessWindow.h"
#include "support/SensorWindowHarness.h"
#include "support/TestDir.h"
#include "windows/MySensor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

using X = tFakeRelay::tExchange;

// The scripted answers look up Selected at the moment of each request, so a test steers the sensor
// by changing the fields below, before or after the window is open. The two sub-channels carry
// different ranges, captions and limits, so a value that lands in the wrong group or on the wrong
// axis shows up in the checks.
class V333Test : public tSensorWindowHarness {
protected:
    V333Test()
    {
        AnswerCalibrated(Main.Relay);
        // Current -2..2 on sub-channel 0, voltage -5..5 on sub-channel 1, each with its own range.
        AnswerSubChannels(Main.Relay, "SUB_CHANNEL", Selected, {"-2", "-5"}, {"2", "5"});
        // GAIN=? answers the bare digit, because the window takes a range answer of exactly one
        // character. Caption and units go out padded and in CP1251, one byte for each Cyrillic
        // letter, and are asked with a length of 39.
        Main.Relay
            .Answer("GAIN=?", [this](const QByteArray&, int) { return Gain[Selected]; })
            .Answer("CAPTION=?",
                    [this](const QByteArray&, int) { return tFakeRelay::Padded(hubsim::ToCp1251(Caption[Selected])); })
            .Answer("UNITS=?",
                    [this](const QByteArray&, int) { return tFakeRelay::Padded(hubsim::ToCp1251(Units[Selected])); });
    }

    TfmV333* Open() { return OpenClass<TfmV333>(QStringLiteral("TfmV333"), 0, QStringLiteral("V333")); }

    // Index into the three arrays below, so it may hold 0 or 1 and nothing else.
    int Selected = 0;
    QByteArray Gain[2] = {"2", "4"};
    QString Caption[2] = {QStringLiteral("Ток"), QStringLiteral("Напряжение")};
    // The voltage has no units on purpose: its axis must then read as the bare caption, without a
    // trailing comma.
    QString Units[2] = {QStringLiteral("мА"), QString()};
};

TEST_F(V333Test, InitReadsEachSubChannelsRangeAndNamesTheAxesByTheSensor)
{
    TfmV333* w = Open();
    ASSERT_NE(w, nullptr);
    const std::vector<X>& all = Main.Relay.Transcript();
    // Each sub-channel's queries end with its range number, caption and units.
    std::vector<X> tails;
    // Collects the exchange that follows each TABLE=? query. The bound i + 1 < size keeps all[i +
    // 1] inside the transcript even when a table query is its last entry.
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i] == X{"TABLE=?", 1})
            tails.push_back(all[i + 1]);
    EXPECT_EQ(tails, (std::vector<X>{{"GAIN=?", 1}, {"GAIN=?", 1}}));
    // Init leaves sub-channel 1 selected, so the last three exchanges are the voltage's, and the
    // checks on the combo and SubChannel() below expect 1.
    EXPECT_EQ(std::vector<X>(all.end() - 3, all.end()),
              (std::vector<X>{{"GAIN=?", 1}, {"CAPTION=?", 39}, {"UNITS=?", 39}}));
    EXPECT_EQ(w->cbChannel->currentText(), QStringLiteral("Напряжение"));
    EXPECT_EQ(w->SubChannel(), 1);
    // A button's id is the range number itself: the answers "2" and "4" check buttons 2 and 4,
    // each in its own group.
    EXPECT_EQ(w->rgbCh0()->checkedId(), 2);
    EXPECT_EQ(w->rgbCh1()->checkedId(), 4);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Ток, мА"));
    EXPECT_EQ(w->Plot1->leftAxis().caption(), QStringLiteral("Напряжение")) << "no \", \" without units";
    // The third plot draws current against voltage. Its left axis therefore takes the limits of
    // sub-channel 0 (2) and its bottom axis those of sub-channel 1 (5).
    EXPECT_EQ(w->PlotXY->leftAxis().caption(), QStringLiteral("Ток, мА"));
    EXPECT_EQ(w->PlotXY->bottomAxis().caption(), QStringLiteral("Напряжение"));
    EXPECT_EQ(w->PlotXY->bottomAxis().max(), 5);
    EXPECT_EQ(w->PlotXY->leftAxis().max(), 2);
    EXPECT_EQ(w->nb->currentIndex(), 0);

    // The channel combo also asks the chosen sub-channel's interpolation.
    Main.Relay.ClearTranscript();
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the signal
    // is emitted by hand.
    w->cbChannel->setCurrentIndex(0);
    emit w->cbChannel->activated(0);
    const QList<QByteArray> sent = Main.Relay.Requests();
    EXPECT_EQ(sent.mid(0, 2), (QList<QByteArray>{"SUB_CHANNEL=0", "MODE=?"}));
    EXPECT_EQ(sent.mid(sent.size() - 3), (QList<QByteArray>{"MIN_VALUE=?", "MAX_VALUE=?", "TABLE=?"}));
    EXPECT_EQ(w->SubChannel(), 0);
}

TEST_F(V333Test, ARangeAnswerOfOneDigitChoosesTheSelectedSubChannelsRange)
{
    TfmV333* w = Open();
    ASSERT_NE(w, nullptr);
    // The rows run in order on one window and build on each other: after "3" has chosen button 3,
    // the three answers that are not taken must leave it there.
    struct tCase {
        QByteArray Answer;
        int Voltage;
    } cases[] = {
        {"0", 0}, // sub-channel 1 is selected after Init: the voltage's group
        {"3", 3},
        {"7", 3},  // no such range: nothing chosen
        {"12", 3}, // not one character: not taken
        {"", 3},
    };
    // Replaced after Open, so Init has already read 2 and 4. From here on the answer is Gain[0]
    // whatever is selected, and the loop rewrites that one field.
    Main.Relay.Answer("GAIN=?", [this](const QByteArray&, int) { return Gain[0]; });
    for (const tCase& c : cases) {
        Gain[0] = c.Answer;
        w->SendCommand("GAIN=?", 1);
        // The current's group keeps its 2 through every row, which shows that an answer goes to
        // the selected sub-channel's group alone.
        EXPECT_EQ(w->rgbCh0()->checkedId(), 2) << c.Answer.constData();
        EXPECT_EQ(w->rgbCh1()->checkedId(), c.Voltage) << c.Answer.constData();
    }
}

TEST_F(V333Test, TheRangeDialogSendsBothRangesOnOkAndNothingOnCancel)
{
    TfmV333* w = Open();
    ASSERT_NE(w, nullptr);
    Main.Relay.ClearTranscript();
    // Cancel after choosing other ranges: both come back, nothing is sent.
    Prompts.AnswerDialog([w](QDialog& d) {
        // The handler runs while the dialog is up. The range buttons are reached through the
        // window's own groups, and the returned value stands for the button that closes the
        // dialog.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор диапазона"));
        w->rgbCh0()->button(0)->click();
        w->rgbCh1()->button(1)->click();
        return int(QDialog::Rejected);
    });
    w->acToolsParams->Execute();
    // Nothing pending means the dialog really was shown. Without this check the empty transcript
    // would also pass if the action did nothing.
    EXPECT_EQ(Prompts.Pending(), 0);
    EXPECT_TRUE(Main.Relay.Transcript().empty());
    EXPECT_EQ(w->rgbCh0()->checkedId(), 2);
    EXPECT_EQ(w->rgbCh1()->checkedId(), 4);

    // OK with the ranges unchanged still sends the whole sequence.
    Prompts.AnswerDialog(QDialog::Accepted);
    w->acToolsParams->Execute();
    // The order matters: limits are answered for the selected sub-channel, so each one is
    // selected, given its range and asked for its new limits before the next. The sequence ends
    // with sub-channel 1 selected, as after Init.
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<X>{{"SUB_CHANNEL=0", 0},
                              {"GAIN=2", 0},
                              {"MIN_VALUE=?", 39},
                              {"MAX_VALUE=?", 39},
                              {"SUB_CHANNEL=1", 0},
                              {"GAIN=4", 0},
                              {"MIN_VALUE=?", 39},
                              {"MAX_VALUE=?", 39}}));

    // A refused range changes nothing in the window: the dialog shows what was chosen.
    Main.Relay.Answer("GAIN=1", tFakeRelay::Error());
    Prompts.AnswerDialog([w](QDialog&) {
        w->rgbCh1()->button(1)->click();
        return int(QDialog::Accepted);
    });
    // The refusal brings up a message of its own after the dialog closes, so a second answer has
    // to be waiting.
    Prompts.AnswerMessage(mbOK);
    w->acToolsParams->Execute();
    EXPECT_EQ(Prompts.Pending(), 0);
    EXPECT_EQ(w->rgbCh1()->checkedId(), 1);
    EXPECT_EQ(w->Channel1Max(), 5);
}

TEST_F(V333Test, AnExperimentPutsItsVoltageLimitsOnTheAxesAndSavesTheSensorsRange)
{
    // Low and High are the expected voltage axis limits. Without usable parameters they fall back
    // to -10 and 10, and page and ranges to 0. The second row mixes a decimal comma and a decimal
    // point, and both must be read; the third has a limit that is no number, a range 9 that does
    // not exist and a range that is no digit.
    struct tCase {
        QStringList Params;
        double Low, High;
        int Page;
        QByteArray Gains;
    } cases[] = {
        {{}, -10, 10, 0, "GAIN=0 GAIN=0"},
        {{QStringLiteral("X_MIN=-2,5"), QStringLiteral("X_MAX=7.5"), QStringLiteral("Page=1"),
          QStringLiteral("Gain0=3"), QStringLiteral("Gain1=1"), QStringLiteral("FormatY1=0.0")},
         -2.5, 7.5, 1, "GAIN=3 GAIN=1"},
        {{QStringLiteral("X_MIN=x"), QStringLiteral("Gain0=9"), QStringLiteral("Gain1=a")}, -10, 10, 0,
         "GAIN=0 GAIN=0"},
    };
    for (const tCase& c : cases) {
        TfmV333* w = Open();
        ASSERT_NE(w, nullptr);
        Main.Relay.ClearTranscript();
        tMySensor sensor;
        sensor.Name = QStringLiteral("V333");
        // The time range 1..9 and the current range -1..1 differ from all voltage limits in the
        // table, so the axis checks below can tell the three apart.
        sensor.MinX = 1;
        sensor.MaxX = 9;
        sensor.Min = -1;
        sensor.Max = 1;
        sensor.Params = c.Params;
        w->InitExperiment(sensor);
        const QList<QByteArray> gains = c.Gains.split(' ');
        EXPECT_EQ(Main.Relay.Requests().mid(0, 4),
                  (QList<QByteArray>{"SUB_CHANNEL=0", gains[0], "SUB_CHANNEL=1", gains[1]}));
        EXPECT_EQ(w->PlotXY->bottomAxis().min(), c.Low);
        EXPECT_EQ(w->PlotXY->bottomAxis().max(), c.High);
        EXPECT_EQ(w->Plot1->leftAxis().min(), c.Low);
        EXPECT_EQ(w->Plot0->bottomAxis().max(), 9) << "the experiment's time range on the time plots";
        EXPECT_EQ(w->Plot0->leftAxis().max(), 1);
        EXPECT_EQ(w->nb->currentIndex(), c.Page);
        // The experiment's limits touch the axes, not the sensor's own range. That is why the
        // saved X_MIN and X_MAX are -5 and 5 in every round, even where the axes show -2.5..7.5.
        EXPECT_EQ(w->Channel1Min(), -5) << "the sensor's range stays";

        TestDir dir;
        tIniFile ini(dir.Path(QStringLiteral("scn.ini")));
        w->SaveExperiment(ini, QStringLiteral("Sensor1"));
        const QString params = QStringLiteral("Sensor1_Params");
        EXPECT_EQ(ini.ReadString(params, QStringLiteral("X_MIN")), QStringLiteral("-5"));
        EXPECT_EQ(ini.ReadString(params, QStringLiteral("X_MAX")), QStringLiteral("5"));
        // The default -1 matches no expected page, so a missing key fails the check instead of
        // passing as page 0.
        EXPECT_EQ(ini.ReadInteger(params, QStringLiteral("Page"), -1), c.Page);
        // Putting the prefix back allows a comparison with the request sent earlier: a saved "3"
        // becomes "GAIN=3".
        EXPECT_EQ(QByteArray("GAIN=") + ini.ReadString(params, QStringLiteral("Gain0")).toLatin1(), gains[0]);
        EXPECT_EQ(QByteArray("GAIN=") + ini.ReadString(params, QStringLiteral("Gain1")).toLatin1(), gains[1]);
        EXPECT_FALSE(ini.ValueExists(params, QStringLiteral("FormatY1")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Sensor1"), QStringLiteral("Name")), QStringLiteral("V333"));
        w->close();
    }
}

TEST_F(V333Test, ReadOutExportAndTheMarkerButton)
{
    TfmV333* w = Open();
    ASSERT_NE(w, nullptr);
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("t, с\tТок, мА\tНапряжение")});

    w->resize(800, 600);
    w->show();
    tFakeProcessWindow process(tProcessKind::Plain, {QStringLiteral("_T_V333"), QStringLiteral("_V333")});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    // Currents first, then voltages: the points are (-1, 0.5), (2.5, 1.25) and (4, 1.5). The click
    // at (2.4, 1.2) must pick the second.
    RunPairs(w, {0.5, 1.25, 1.5}, {-1, 2.5, 4});
    Bus.Clear();
    w->PlotClick(*w->PlotXY, Qt::LeftButton, 2.4, 1.2);
    EXPECT_EQ(w->LabelText(), QStringLiteral("Ток, мА = 1.25\r\nНапряжение = 2.5\r\nt, с = 0.001"));
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty()) << "the window tells no moved marker";
    QTest::mouseClick(w->bb0, Qt::LeftButton);
    FlushPostedEvents();
    // The process is a local object, so the harness must not keep a pointer to it beyond this
    // test. Its table can still be read below.
    Main.Process = nullptr;
    tMemTable& table = process.Table();
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    // The field with the _T_ prefix takes the abscissa, which is the voltage 2.5 here; the other
    // takes the current 1.25.
    EXPECT_EQ(table.FieldByName(QStringLiteral("_T_V333")).AsFloat(), 2.5);
    EXPECT_EQ(table.FieldByName(QStringLiteral("_V333")).AsFloat(), 1.25);
    EXPECT_EQ(Bus.Ids(), QList<int>({WM_MARKERS_SYNC}));
}

// The simulated hub's V333: each sub-channel's caption, units and range, a range chosen in the
// dialog reported back as the new limits, and the stream's bytes as points.
TEST_F(V333Test, OnTheHubARangeChoiceBringsItsLimitsAndTheStreamBecomesIOverU)
{
    // The hub has to be in place before Open, because the window reads captions, units and ranges
    // while it opens.
    UseHub(QList<QByteArray>{"V333"});
    TfmV333* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("I, мкА"));
    EXPECT_EQ(w->PlotXY->bottomAxis().caption(), QStringLiteral("U, В"));
    EXPECT_EQ(w->rgbCh0()->checkedId(), 0);
    EXPECT_EQ(w->Channel1Max(), 10);

    Prompts.AnswerDialog([w](QDialog&) {
        w->rgbCh0()->button(2)->click();
        w->rgbCh1()->button(1)->click();
        return int(QDialog::Accepted);
    });
    w->acToolsParams->Execute();
    EXPECT_EQ(w->Plot0->leftAxis().max(), 0.3);
    EXPECT_EQ(w->Channel1Min(), -3);
    EXPECT_EQ(w->PlotXY->bottomAxis().max(), 3);
    // The choice is also checked on the hub's side, so the new limits come from a range that was
    // really set there.
    EXPECT_EQ(Hub().Config().Ports[0].SubChannels[0].Gain, 2);

    StartRun(w);
    using hubsim::EncodeDecimal;
    // One value on each channel makes one point. The voltage from channel 1 becomes x and the
    // current from channel 0 becomes y, which gives (-1.5, 0.12).
    FeedBytes(w, EncodeDecimal(0.12, 2, 0) + EncodeDecimal(-1.5, 2, 1) + "\xF7");
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("LineFX")), (std::vector<QPointF>{{-1.5, 0.12}}));
    EXPECT_EQ(StatusText(w), QStringLiteral("I, мкА = 0.12\tU, В = -1.5"));
}

} // namespace

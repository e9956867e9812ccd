// The fast recorder J857: its settings dialog, the two modes and their axes, sweeps and levels,
// the trigger dialog's level conversion and the export.
#include "sensors/decimal/J857_ParamsFM.h"
#include "support/UiFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The dialog stands alone in this fixture, with no window or relay behind it. What it does once
// the window fills it from sensor answers is covered by the fixture further down.
class J857ParamsTest : public tUiFixture {};

TEST_F(J857ParamsTest, TheTriggerFieldsOpenOnlyForTheTriggeredMode)
{
    // Nothing has filled the dialog yet, which is why the sweep length is expected to be empty
    // rather than a default number.
    TfmJ857_Params fm;
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("Настройки датчика"));
    EXPECT_EQ(fm.size(), QSize(322, 205));
    EXPECT_EQ(ComboItems(fm.cbMode), QStringList({"Автоматический", "Ждущий"}));
    EXPECT_EQ(ComboItems(fm.cbDirection), QStringList({"Вверх", "Вниз"}));
    EXPECT_EQ(fm.lbMode->text(), QStringLiteral("&Режим :"));
    EXPECT_EQ(fm.lbDirection->text(), QStringLiteral("&Направление перехода :"));
    EXPECT_TRUE(fm.lbePacketSize->text().isEmpty());

    // A closed field is told apart by colour as well as by state: open fields are painted with the
    // palette's Base colour, closed ones with its Button colour.
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Button);
    // The triggered mode goes first, so the second pass proves that open fields close again and
    // not merely that they started closed.
    for (int mode : {1, 0}) {
        fm.cbMode->setCurrentIndex(mode);
        // Qt sends activated only for a choice made by the user. setCurrentIndex alone does not
        // raise it, so the test emits it to reach the handler that opens and closes the fields.
        emit fm.cbMode->activated(mode);
        for (QWidget* field : std::initializer_list<QWidget*>{fm.lbeStartLevel, fm.lbeHistory, fm.cbDirection}) {
            EXPECT_EQ(field->isEnabled(), mode == 1) << field->objectName().toStdString();
            EXPECT_EQ(field->palette().color(QPalette::Base), mode == 1 ? window : face);
        }
        // The sweep length matters in both modes, so it must stay editable whichever one is
        // chosen.
        EXPECT_TRUE(fm.lbePacketSize->isEnabled());
    }
}

} // namespace

// --- the window ---------------------------------------------------------------------------------

#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "sensors/decimal/J857V2FM.h"
#include "services/AppBus.h"
#include "support/SeparatorScope.h"
#include "support/SensorWindowHarness.h"

#include <QStatusBar>
#include <QTest>
#include <qcustomplot.h>
#include <QToolBar>
#include <QToolButton>

namespace {

using Ex = tFakeRelay::tExchange;

// The window's sample buffer, reached through a member pointer: the window is never cast to a
// class it is not.
class tJ857Probe : public TfmJ857V2 {
public:
    // Naming the member through the probe satisfies the access check, while the resulting pointer
    // belongs to the class that declares the member and so applies to a plain TfmJ857V2. The
    // result is a reference to the live buffer: clearing it in a test changes what the window
    // draws next.
    static auto& Samples(TfmJ857V2& w) { return w.*(&tJ857Probe::FSamples); }
};

// The recorder as the simulated hub describes it: sweeps of 1000 codes every 10 µs, untriggered,
// in the oscillogram; values 20..110 once integrating.
class J857Test : public tSensorWindowHarness {
protected:
    // Answers that depend on Packet or Level are functions, evaluated at each request. A test can
    // therefore change the field after the window is open and the next query sees it. "LEVEL=1"
    // and "LEVEL=0" store the state, so value limits asked afterwards already belong to the new
    // mode: 20 and 110 instead of -0.5 and 0.5.
    J857Test()
    {
        Main.Relay.Answer("PACKET_SIZE=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Packet); })
            .Answer("MIN_FREQ=?", tFakeRelay::Padded("10"))
            .Answer("FREQ=?", tFakeRelay::Padded("10"))
            .Answer("HISTORY_SIZE=?", tFakeRelay::Padded("0"))
            .Answer("START_LEVEL=?", tFakeRelay::Padded("2048"))
            .Answer("DIRECTION=?", "U")
            .Answer("START_CHANNEL=?", "N")
            .Answer("LEVEL=?", [this](const QByteArray&, int) { return QByteArray(1, Level ? '\1' : '\0'); })
            .Answer("LEVEL=1", [this](const QByteArray&, int) { Level = true; return tFakeRelay::Ok(); })
            .Answer("LEVEL=0", [this](const QByteArray&, int) { Level = false; return tFakeRelay::Ok(); })
            .Answer("MIN_VALUE=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Level ? "20" : "-0.5"); })
            .Answer("MAX_VALUE=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Level ? "110" : "0.5"); });
    }
    TfmJ857V2* Open()
    {
        return OpenClass<TfmJ857V2>(QStringLiteral("TfmJ857V2"), 2, QStringLiteral("J857"));
    }
    // Both ends travel as one pair, so a single comparison checks the whole range and prints both
    // numbers when it fails.
    static std::pair<double, double> Range(const chart::Axis& a) { return {a.min(), a.max()}; }
    // The trigger dialog as the user fills it, then OK; the commands it sends.
    std::vector<Ex> Apply(TfmJ857V2* w, std::function<void(TfmJ857_Params&)> fill)
    {
        // Clearing first limits the result to what this one dialog sends.
        Main.Relay.ClearTranscript();
        // The reply must be queued before Execute, because the dialog opens and closes inside that
        // call. The cast relies on the next dialog being the settings one; queueing this ahead of
        // another dialog would be undefined behaviour.
        Prompts.AnswerDialog([fill](QDialog& d) {
            fill(static_cast<TfmJ857_Params&>(d));
            return int(QDialog::Accepted);
        });
        w->acToolsProperties->Execute();
        return Main.Relay.Transcript();
    }

    // The sweep length as the sensor would send it, kept as text so that tests can also give an
    // empty or malformed answer.
    QByteArray Packet = "1000";
    bool Level = false;
};

TEST_F(J857Test, OpensInTheOscillogramWithTheSweepOnTheTimeAxis)
{
    TfmJ857V2* w = Open();
    ASSERT_NE(w, nullptr);
    // The whole conversation is compared, order included. The number beside each request is the
    // length argument of SendCommand: 39 goes with the padded answers, 1 with the single-character
    // ones and 0 with settings.
    const std::vector<Ex> expected{
        {"PACKET_SIZE=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39}, {"MIN_VALUE=?", 39},
        {"MAX_VALUE=?", 39}, {"CAPTION=?", 39}, {"UNITS=?", 39}, {"FREQ=10", 0}, {"PACKET_SIZE=?", 39},
        {"HISTORY_SIZE=?", 39}, {"START_LEVEL=?", 39}, {"DIRECTION=?", 1}, {"LEVEL=?", 1},
        // The axes follow the sensor's mode.
        {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"START_CHANNEL=?", 1}};
    EXPECT_EQ(Main.Relay.Transcript(), expected);

    EXPECT_FALSE(w->sbLevel->isChecked());
    EXPECT_EQ(w->sbLevel->text(), QStringLiteral("Интегрирование"));
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, мс"));
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Значение"));
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 10.0)) << "1000 codes at 10 µs";
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(-0.5, 0.5));
    EXPECT_FALSE(w->tbXAxis->isVisibleTo(w));
    EXPECT_FALSE(w->tbYAxis->isVisibleTo(w));
    EXPECT_FALSE(w->edAVG->isVisibleTo(w));
    EXPECT_TRUE(w->sbMarker->isVisibleTo(w));
    EXPECT_TRUE(w->ZeroLine0->visible());
    EXPECT_FALSE(w->ZeroLine0->drawnAfterSeries());
    EXPECT_EQ(w->acToolsProperties->Caption(), QStringLiteral("&Настройки..."));
    EXPECT_EQ(w->acToolsProperties->Hint(), QStringLiteral("Настроить параметры датчика"));
    EXPECT_NE(w->tbToolsProperties, nullptr);

    // The dialog shows the sensor's settings: the middle code as a level, untriggered, rising.
    const TfmJ857_Params& fm = *w->Params();
    // The level is the code divided by 4095, less 0.5, shown with four decimals. The relay's 2048
    // gives 2048 / 4095 - 0.5 = 0.00012, hence "0.0001". The answer "N" to START_CHANNEL selects
    // the untriggered mode, which leaves the level field closed.
    EXPECT_EQ(fm.lbePacketSize->text(), QStringLiteral("1000"));
    EXPECT_EQ(fm.lbeHistory->text(), QStringLiteral("0"));
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("0.0001"));
    EXPECT_EQ(fm.cbMode->currentIndex(), 0);
    EXPECT_FALSE(fm.lbeStartLevel->isEnabled());
    EXPECT_EQ(fm.cbDirection->currentIndex(), 0);

    // The time axis is the sweep's length in whole milliseconds.
    Packet = "333";
    // 333 codes at 10 µs last 3.33 ms, and the fraction is cut off, so the axis ends at 3. The
    // query is sent by hand because only an answer moves the axis here; changing Packet does
    // nothing by itself.
    w->SendCommand("PACKET_SIZE=?", 39);
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 3.0));
}

TEST_F(J857Test, SensorAnswersFillTheDialog)
{
    // These replace the fixture's answers before the window opens, so they arrive in the start-up
    // sequence. "0" for START_CHANNEL means triggered, where the fixture's "N" means untriggered.
    Main.Relay.Answer("START_LEVEL=?", tFakeRelay::Padded("level"))
        .Answer("START_CHANNEL=?", "0")
        .Answer("DIRECTION=?", "D");
    TfmJ857V2* w = Open();
    const TfmJ857_Params& fm = *w->Params();
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("0.0001")) << "no number shows the middle code";
    EXPECT_EQ(fm.cbMode->currentIndex(), 1);
    EXPECT_TRUE(fm.lbeStartLevel->isEnabled());
    EXPECT_EQ(fm.cbDirection->currentIndex(), 1);
    Main.Relay.Answer("DIRECTION=?", "?");
    w->SendCommand("DIRECTION=?", 1);
    // A direction that is neither U nor D clears the choice instead of keeping the previous one,
    // so the dialog does not show a direction the sensor never reported.
    EXPECT_EQ(fm.cbDirection->currentIndex(), -1);
    Main.Relay.Answer("START_LEVEL=?", tFakeRelay::Padded("4095"));
    w->SendCommand("START_LEVEL=?", 39);
    // The top code, 4095 / 4095 - 0.5, is the upper end of the scale.
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("0.5000"));
}

TEST_F(J857Test, PressingAndReleasingTheButtonSwitchesTheSensorAndTheAxes)
{
    TfmJ857V2* w = Open();
    // The window takes the sweep length from this field, so setting the text is enough to make
    // three codes a whole sweep, without asking the sensor.
    w->Params()->lbePacketSize->setText(QStringLiteral("3"));
    FeedValues(w, {0, 4095, 2048});
    // The curve must hold points here, or the later check that the switch empties it would prove
    // nothing.
    ASSERT_EQ(w->Line0->count(), 3);
    Main.Relay.ClearTranscript();

    QTest::mouseClick(w->sbLevel, Qt::LeftButton);

    // The echo of "LEVEL=1" brings the axes' own re-queries before the period's.
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<Ex>{{"LEVEL=1", 0}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"MIN_FREQ=?", 39},
                               {"MAX_FREQ=?", 39}, {"FREQ=?", 39}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}}));
    EXPECT_TRUE(w->sbLevel->isChecked());
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, c"));
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("д Б"));
    // The sweep length no longer sets the time axis: integrating uses a span of 20 s, while the
    // value axis takes the limits the sensor reports in its new mode.
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 20.0));
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(20.0, 110.0));
    EXPECT_TRUE(w->tbXAxis->isVisibleTo(w));
    EXPECT_TRUE(w->tbYAxis->isVisibleTo(w));
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_TRUE(w->lbData->isHidden());

    Main.Relay.ClearTranscript();
    QTest::mouseClick(w->sbLevel, Qt::LeftButton);
    EXPECT_EQ(Main.Relay.Requests().first(), QByteArray("LEVEL=0"));
    // Going back costs the same eight exchanges as going there: the switch, the limits for the
    // axes, then the period and the limits again.
    EXPECT_EQ(Main.Relay.Requests().size(), 8);
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, мс"));
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Значение"));
    // The length comes from the dialog's field, still "3", not from the 1000 the relay would
    // answer. 3 codes at 10 µs are 0.03 ms, which is cut to 0.
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 0.0)) << "3 codes at 10 µs: 0 whole ms";
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(-0.5, 0.5));
    EXPECT_FALSE(w->tbXAxis->isVisibleTo(w));
}

TEST_F(J857Test, TheSensorsIntegratingAnswerAtStartUpSelectsTheMode)
{
    // The sensor's state may come as a byte of value 1 or as the digit '1', and both have to
    // select the integrating mode.
    for (const QByteArray& answer : {QByteArray(1, '\1'), QByteArray("1")}) {
        Main.Relay.Answer("LEVEL=?", answer);
        TfmJ857V2* w = Open();
        EXPECT_TRUE(w->sbLevel->isChecked());
        EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, c"));
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("д Б"));
        EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 20.0));
        // The packet's answer at start-up came before: it leaves the integrating axis alone.
        Main.Relay.ClearTranscript();
        w->SendCommand("PACKET_SIZE=?", 39);
        // Had the answer been applied, 1000 codes at 10 µs would have pulled the end of the axis
        // to 10.
        EXPECT_EQ(w->Plot0->bottomAxis().max(), 20.0);
    }
}

TEST_F(J857Test, TheRangeDialogsActOnTheChartOnlyWhileIntegrating)
{
    TfmJ857V2* w = Open();
    // In the oscillogram the axes are fixed by the sweep and the sensor's limits, so both calls
    // must leave them untouched. The same calls take effect after the switch below.
    w->SetYRange(0, 4);
    w->SetXRange(0, 50);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(-0.5, 0.5));
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 10.0));
    w->sbLevel->click();
    w->SetYRange(30, 90);
    w->SetXRange(0, 50);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(30.0, 90.0));
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 50.0));

    // A value limit that is no number is an error of the answer, the range as it was.
    Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("low"));
    // The box opens inside SendCommand, so its answer has to be waiting beforehand.
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_EQ(Prompts.Records().size(), 1);
    // The range set by hand survives the bad answer; it falls back neither to the sensor's 20..110
    // nor to a zero limit.
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(30.0, 90.0));
}

TEST_F(J857Test, SweepsAreDrawnWholeInRelativeUnits)
{
    TfmJ857V2* w = Open();
    StartRun(w);
    // One and a half sweeps: the first 1000 codes are drawn and the other 500 wait in the buffer
    // for the rest of their sweep.
    std::vector<double> codes(1500, 1000);
    FeedValues(w, codes);
    ASSERT_EQ(w->Line0->count(), 1000);
    // Point i lies at i periods in milliseconds, so the last one is at 999 * 0.01 = 9.99 and not
    // at 10.
    EXPECT_DOUBLE_EQ(w->Line0->x(999), 9.99);
    EXPECT_EQ(tJ857Probe::Samples(*w).size(), 500u);

    // Codes 0, 4095 and 2048 lie at the screen's ends and just above its middle.
    w->Params()->lbePacketSize->setText(QStringLiteral("3"));
    // The 500 codes left over would otherwise count towards the shorter sweep and shift its
    // boundaries.
    tJ857Probe::Samples(*w).clear();
    // Seven codes at three a sweep make 0, 4095, 2048, then 7, 7, 7, and leave 9 over. When a
    // block holds several whole sweeps only the last is shown, so the curve starts with 7.
    FeedValues(w, {0, 4095, 2048, 7, 7, 7, 9});
    ASSERT_EQ(w->Line0->count(), 3) << "the newest whole sweep";
    EXPECT_DOUBLE_EQ(w->Line0->y(0), 7 / 4095.0 - 0.5);
    // The 9 kept from the previous block becomes the first code of this sweep: sweeps may span
    // blocks, and their order is preserved.
    FeedValues(w, {4095, 2048});
    ASSERT_EQ(w->Line0->count(), 3);
    EXPECT_DOUBLE_EQ(w->Line0->y(0), -0.5 + 9 / 4095.0);
    tJ857Probe::Samples(*w).clear();
    FeedValues(w, {0, 4095, 2048});
    EXPECT_DOUBLE_EQ(w->Line0->y(0), -0.5);
    EXPECT_DOUBLE_EQ(w->Line0->y(1), 0.5);
    // 2048 / 4095 is 0.5001221, so the middle code falls slightly above zero.
    EXPECT_NEAR(w->Line0->y(2), 0.0001221, 1e-7);
    EXPECT_DOUBLE_EQ(w->Line0->x(2), 0.02);

    // Another channel's values change nothing.
    FeedValues(w, {100, 100, 100}, 1);
    EXPECT_DOUBLE_EQ(w->Line0->y(0), -0.5);
    StopRun(w);
    EXPECT_TRUE(tJ857Probe::Samples(*w).empty());
}

TEST_F(J857Test, WithoutAValidSweepLengthBlocksAreDroppedNotKept)
{
    // No answer, text, zero and a negative number are all treated as an unknown length. None of
    // them may reach the drawing, where a sweep needs a positive count.
    for (const char* packet : {"", "abc", "0", "-5"}) {
        SCOPED_TRACE(packet);
        Packet = packet;
        TfmJ857V2* w = Open();
        const std::pair<double, double> before = Range(w->Plot0->bottomAxis());
        EXPECT_EQ(before, std::make_pair(0.0, 20.0)) << "the axis stays as it was";
        // The log gathers entries from the earlier passes of this loop, so the test compares
        // against the count before the run instead of expecting one entry in total.
        const qsizetype logged = LogText().count(QStringLiteral("codes dropped"));
        StartRun(w);
        FeedValues(w, {1, 2, 3, 4});
        // A second block under the same unknown length must add no further log entry and must not
        // start filling the buffer.
        FeedValues(w, {5, 6});
        EXPECT_EQ(w->Line0->count(), 0);
        EXPECT_TRUE(tJ857Probe::Samples(*w).empty());
        StopRun(w);
        EXPECT_EQ(LogText().count(QStringLiteral("codes dropped")), logged + 1) << "once a run";
        // Once the length is known, a sweep needs its own codes.
        w->Params()->lbePacketSize->setText(QStringLiteral("2"));
        StartRun(w);
        // One code of two draws nothing. If any of the six dropped codes had been kept, this one
        // would have completed a sweep.
        FeedValues(w, {4095});
        EXPECT_EQ(w->Line0->count(), 0);
        FeedValues(w, {4095});
        EXPECT_EQ(w->Line0->count(), 2);
        StopRun(w);
    }
}

TEST_F(J857Test, IntegratingAppendsLevelsAtThePeriodAndExportsThem)
{
    TfmJ857V2* w = Open();
    w->sbLevel->click();
    // A period of 100000 µs is 0.1 s, the step between points in this mode.
    Main.Relay.Answer("FREQ=?", tFakeRelay::Padded("100000"));
    w->SendCommand("FREQ=?", 39);
    StartRun(w);
    // Time runs on across blocks: 40 and 41.5 land at 0 and 0.1, and 43 from the next block at
    // 0.2. Values are plotted as they come, without the division by 4095.
    FeedValues(w, {40, 41.5});
    FeedValues(w, {43});
    StopRun(w);
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{0, 40}, {0.1, 41.5}, {0.2, 43}}));
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(20.0, 110.0)) << "the run keeps the sensor's range";
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, c\tУровень"), QStringLiteral("0.0\t40"), QStringLiteral("0.1\t41.5"),
                                  QStringLiteral("0.2\t43")}));
}

TEST_F(J857Test, AByteStreamReachesTheCurveThroughTheDecimalDecoder)
{
    TfmJ857V2* w = Open();
    w->Params()->lbePacketSize->setText(QStringLiteral("4"));
    // Five codes for a sweep of four: the last one must not appear in the curve, since its own
    // sweep is never completed.
    QByteArray bytes;
    for (double code : {0.0, 1024.0, 2048.0, 4095.0, 100.0})
        bytes += hubsim::EncodeDecimal(code, 0);
    StartRun(w);
    // The closing byte marks the end of the data, as in a real block from the hub.
    FeedBytes(w, bytes + '\xF7');
    StopRun(w);
    ASSERT_EQ(w->Line0->count(), 4);
    EXPECT_DOUBLE_EQ(w->Line0->y(0), -0.5);
    EXPECT_DOUBLE_EQ(w->Line0->y(3), 0.5);
    EXPECT_DOUBLE_EQ(w->Line0->x(3), 0.03);
}

// One line typed into the trigger dialog: the text entered, the code expected in START_LEVEL, and
// the text the field holds after OK.
struct tLevelCase {
    const char* Typed;
    int Code;
    const char* Shown;
};

TEST_F(J857Test, TheTriggerLevelIsSentAsACodeWithinTheConverterRange)
{
    TfmJ857V2* w = Open();
    // The code is (level + 0.5) * 4095, cut towards zero and then held within 0..4095. "0" gives
    // 2047.5 and so 2047. "0.6" gives 4504, which is limited to 4095 and rewrites the field to
    // "0.5". "-0.5001" gives -0.41, which cuts to 0 and is already in range, so its text stays.
    // "0,25" shows that a comma is accepted and left as typed.
    const tLevelCase cases[] = {
        {"0.5", 4095, "0.5"}, {"0.6", 4095, "0.5"}, {"-0.6", 0, "-0.5"}, {"-0.5001", 0, "-0.5001"}, {"0", 2047, "0"},
        {"0,25", 3071, "0,25"},
    };
    for (const tLevelCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        const std::vector<Ex> sent = Apply(w, [&](TfmJ857_Params& fm) {
            fm.lbePacketSize->setText(QStringLiteral("500"));
            fm.lbeHistory->setText(QStringLiteral("100"));
            // No activated signal is raised here, so the commands must follow the current index
            // when OK is pressed.
            fm.cbMode->setCurrentIndex(1);
            fm.cbDirection->setCurrentIndex(1);
            fm.lbeStartLevel->setText(QLatin1String(c.Typed));
        });
        // The sensor receives the sweep settings first, then the trigger's level, mode and
        // direction. The frequency limits are asked again last, after the new settings have been
        // sent.
        EXPECT_EQ(sent, (std::vector<Ex>{{"PACKET_SIZE=500", 0}, {"HISTORY_SIZE=100", 0},
                                         {"START_LEVEL=" + QByteArray::number(c.Code), 0}, {"START_CHANNEL=0", 0},
                                         {"DIRECTION=D", 0}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}}));
        EXPECT_EQ(w->Params()->lbeStartLevel->text(), QLatin1String(c.Shown));
    }
    // 500 codes at 10 µs last 5 ms.
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 5.0)) << "the new sweep's length";

    // The rewritten end is in the locale's format.
    tSeparatorScope comma(QLatin1Char(','));
    // -3 lies below the scale, so the field is rewritten to its lower end, this time with a comma
    // as the separator.
    Apply(w, [](TfmJ857_Params& fm) { fm.lbeStartLevel->setText(QStringLiteral("-3")); });
    EXPECT_EQ(w->Params()->lbeStartLevel->text(), QStringLiteral("-0,5"));
}

TEST_F(J857Test, ALevelThatIsNoNumberStopsTheDialogAfterTheSweepSettings)
{
    TfmJ857V2* w = Open();
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        // Only the level is spoiled; the sweep length and history keep the sensor's values, which
        // is why they still go out below as 1000 and 0.
        static_cast<TfmJ857_Params&>(d).lbeStartLevel->setText(QStringLiteral("half"));
        return int(QDialog::Accepted);
    });
    Prompts.AnswerMessage(mbOK);
    w->acToolsProperties->Execute();
    const std::vector<Ex> sent = Main.Relay.Transcript();
    // The settings are sent one by one, not checked together beforehand. The two ahead of the
    // level have already reached the sensor when it is rejected, and nothing after it is sent.
    EXPECT_EQ(sent, (std::vector<Ex>{{"PACKET_SIZE=1000", 0}, {"HISTORY_SIZE=0", 0}}));
    EXPECT_EQ(Prompts.Records().back().CaptionId, 20000);
}

TEST_F(J857Test, CancelPutsTheFiveValuesAndTheFieldsStateBack)
{
    TfmJ857V2* w = Open();
    TfmJ857_Params& fm = *w->Params();
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        auto& p = static_cast<TfmJ857_Params&>(d);
        p.lbePacketSize->setText(QStringLiteral("7"));
        p.lbeHistory->setText(QStringLiteral("3"));
        p.lbeStartLevel->setText(QStringLiteral("0.3"));
        p.cbDirection->setCurrentIndex(1);
        p.cbMode->setCurrentIndex(1);
        // This opens the trigger fields as a user's choice would. Without it Cancel would have no
        // changed field state to undo, and the last two checks would pass by default.
        emit p.cbMode->activated(1);
        return int(QDialog::Rejected);
    });
    w->acToolsProperties->Execute();
    // Cancel works on the dialog alone: the sensor was never told of the edits, so there is
    // nothing to send back.
    EXPECT_TRUE(Main.Relay.Transcript().empty());
    EXPECT_EQ(fm.lbePacketSize->text(), QStringLiteral("1000"));
    EXPECT_EQ(fm.lbeHistory->text(), QStringLiteral("0"));
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("0.0001"));
    EXPECT_EQ(fm.cbDirection->currentIndex(), 0);
    EXPECT_EQ(fm.cbMode->currentIndex(), 0);
    EXPECT_FALSE(fm.lbeStartLevel->isEnabled());
    EXPECT_FALSE(fm.cbDirection->isEnabled());
}

TEST_F(J857Test, ThePeriodDialogMovesTheSweepAxisOutsideTheIntegratingMode)
{
    TfmJ857V2* w = Open();
    Prompts.AnswerDialog([](QDialog& d) {
        // The period dialog is reached by the object name of its list. 0.02 is in milliseconds, so
        // the command carries 20 µs.
        auto* list = d.findChild<QComboBox*>(QStringLiteral("cbTimeout"));
        list->setCurrentIndex(list->findText(QStringLiteral("0.02")));
        return int(QDialog::Accepted);
    });
    w->acToolsFreq->Execute();
    EXPECT_EQ(Main.Relay.Requests().back(), QByteArray("FREQ=20"));
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 20.0)) << "1000 codes at 20 µs";
}

TEST_F(J857Test, RunsLockTheSwitchAndTheMarkersWorkBetweenThem)
{
    TfmJ857V2* w = Open();
    // The clicks below turn axis values into pixels, which needs a window that has been shown and
    // laid out.
    w->show();
    w->Params()->lbePacketSize->setText(QStringLiteral("3"));
    StartRun(w);
    EXPECT_FALSE(w->sbLevel->isEnabled());
    EXPECT_FALSE(w->acToolsProperties->Enabled());
    EXPECT_TRUE(w->bb0->isHidden());
    FeedValues(w, {2048, 4095, 0});
    QWidget* target = w->Plot0->customPlot();
    const auto clickAt = [&](Qt::MouseButton button, double x) {
        // The axes give pixels in the chart's coordinates, whereas mouseClick expects them
        // relative to the inner plot widget, so that widget's position is subtracted.
        const QPoint at(qRound(w->Line0->xAxis().pixelOfValue(x)), qRound(w->Line0->yAxis().pixelOfValue(0)));
        QTest::mouseClick(target, button, Qt::NoModifier, at - target->pos());
    };
    clickAt(Qt::LeftButton, 0.01);
    EXPECT_FALSE(w->LineMarker0->visible()) << "no read-outs during a run";
    StopRun(w);
    EXPECT_TRUE(w->sbLevel->isEnabled());
    EXPECT_FALSE(w->bb0->isHidden());
    // A sweep of three codes is too short to tell apart at the sweep's own scale.
    w->Plot0->bottomAxis().setMinMax(0, 0.03);

    // The click at 0.011 snaps to the nearest point, index 1 at 0.01. The marker keeps that index
    // as its tag, and the read-outs show the point's own time and value (code 4095, so 0.5), not
    // the place clicked.
    clickAt(Qt::LeftButton, 0.011);
    EXPECT_TRUE(w->LineMarker0->visible());
    EXPECT_EQ(w->LineMarker0->tag(), 1);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, мс = 0.01\r\n Значение = 0.5"));
    EXPECT_EQ(StatusText(w), QStringLiteral("Значение = 0.5"));

    // The marker click may have put messages on the bus; they are dropped so that only those of
    // the button are counted.
    Bus.Clear();
    QTest::mouseClick(w->bb0, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_MARKERS_SYNC}));
    EXPECT_EQ(Bus.Messages()[0].WParam, 2);
}

// The level markers read the axis, so they work before any sweep was drawn; the vertical ones need
// a point.
TEST_F(J857Test, TheLevelMarkersNeedNoSweep)
{
    TfmJ857V2* w = Open();
    w->show();
    // A run without data leaves the curve empty while the axes stay set, which is the state this
    // test needs.
    StartRun(w);
    StopRun(w);
    ASSERT_EQ(w->Line0->count(), 0);
    QWidget* target = w->Plot0->customPlot();
    const auto clickAt = [&](Qt::MouseButton button, double y) {
        // Here the time is held at 5, the middle of the 0..10 axis, and the level varies, the
        // reverse of the helper in the previous test.
        const QPoint at(qRound(w->Line0->xAxis().pixelOfValue(5)), qRound(w->Line0->yAxis().pixelOfValue(y)));
        QTest::mouseClick(target, button, Qt::NoModifier, at - target->pos());
    };
    clickAt(Qt::LeftButton, 0.25);
    // With the switch up a click asks for the vertical marker, and there is no point for it to
    // snap to, so neither kind appears.
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_FALSE(w->hLineMarker0->visible());

    QTest::mouseClick(w->sbMarker, Qt::LeftButton);
    ASSERT_TRUE(w->sbMarker->isChecked());
    clickAt(Qt::LeftButton, 0.25);
    EXPECT_TRUE(w->hLineMarker0->visible());
    // The level is read back from a whole pixel, so it can miss 0.25 slightly. For the same reason
    // the texts below are compared only up to their first decimal.
    EXPECT_NEAR(w->hLineMarker0->position(), 0.25, 0.01);
    EXPECT_TRUE(w->Markers->LabelText().startsWith(QStringLiteral(" Значение = 0.2")));
    EXPECT_TRUE(StatusText(w).startsWith(QStringLiteral("Значение = 0.2")));
    EXPECT_FALSE(w->LineMarker0->visible());
}

} // namespace

// The calibrated windows with a set-up action: the tare of G753/L757, the solution temperature of
// Z757, the ready check of D657, the syringe conversion of R657, the heater of Q857 and the CO2
// calibration of Z973; each set-up control is locked for a run.
#include "device/ProgressFM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/D657FM.h"
#include "sensors/calibrated/G753FM.h"
#include "sensors/calibrated/Q857FM.h"
#include "sensors/calibrated/R657FM.h"
#include "sensors/calibrated/Z757FM.h"
#include "sensors/calibrated/Z973FM.h"
#include "support/SensorWindowHarness.h"
#include "windows/CorrectorFM.h"
#include "windows/GuiPause.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QStringEncoder>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using Ex = tFakeRelay::tExchange;

// Fixture for windows that talk to the sensor outside a run. A hook records each GUI pause, Type
// scripts the input boxes before the control is clicked, and Sent returns just the requests that
// one action made. Most tests follow that order: script the boxes, click inside Sent, then compare
// requests, prompts and the caption on the control. The relay's standard answers are installed
// first, and a test replaces those it needs before opening its window.
class SetupActionsTest : public tSensorWindowHarness {
protected:
    SetupActionsTest()
    {
        AnswerCalibrated(Main.Relay);
        // WhilePaused is looked up at each pause, so a test can set it long after construction;
        // the check is needed because calling an empty std::function throws. The length is stored
        // first, so WhilePaused already finds the current pause in Pauses.
        SetGuiPauseHook([this](int ms) {
            Pauses.push_back(ms);
            if (WhilePaused)
                WhilePaused();
        });
    }
    // The hook holds a pointer to this fixture and has to go before the fixture does.
    ~SetupActionsTest() override { SetGuiPauseHook({}); }

    template <class W>
    W* Open(const char* className, const char* code, int index = 0)
    {
        return OpenClass<W>(QLatin1String(className), index, QLatin1String(code));
    }
    // The requests sent from now on by `action`.
    template <class F>
    std::vector<Ex> Sent(F action)
    {
        // The transcript also holds what the window sent while opening, so it is emptied right
        // before the action.
        Main.Relay.ClearTranscript();
        action();
        return Main.Relay.Transcript();
    }
    // Scripts the input boxes: a null text is Cancel; each of the first `refused` texts is
    // followed by the warning that refuses it (answered OK).
    void Type(std::initializer_list<const char*> texts, int refused = 0)
    {
        // With four texts and refused = 3 the first three are each followed by a warning and the
        // fourth is not. The texts are queued in the order in which the boxes will ask for them.
        for (const char* text : texts) {
            Prompts.AnswerInput(text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt);
            if (refused-- > 0)
                Prompts.AnswerMessage(mbOK);
        }
    }

    // Lengths of the pauses in milliseconds, in order. It grows through the whole test, so a test
    // with several cases clears it for each.
    std::vector<int> Pauses;
    // Runs inside each pause, which lets a test look at the window, or close it, in the middle of
    // a wait.
    std::function<void()> WhilePaused;
};

// One class serves both codes. The first window stays open during the second pass, hence the
// growing index, and Pauses is emptied so that each code has to show exactly one pause of 3000 ms.
TEST_F(SetupActionsTest, TareSendsBalanceThenPausesThreeSecondsAndARunLocksIt)
{
    int index = 0;
    for (const char* code : {"G753", "L757"}) {
        SCOPED_TRACE(code);
        Pauses.clear();
        auto* w = Open<TfmG753>("TfmG753", code, index++);
        ASSERT_NE(w, nullptr);
        // The marker-fix button is the calibrated window's, shown for L757 only.
        EXPECT_EQ(w->sbMarker->isHidden(), QLatin1String(code) == QLatin1String("G753"));
        EXPECT_EQ(Sent([&] { QTest::mouseClick(w->sbBalance, Qt::LeftButton); }), (std::vector<Ex>{{"BALANCE", 0}}));
        EXPECT_EQ(Pauses, std::vector<int>{3000});
        StartRun(w);
        EXPECT_FALSE(w->sbBalance->isEnabled());
        StopRun(w);
        EXPECT_TRUE(w->sbBalance->isEnabled());
    }
}

TEST_F(SetupActionsTest, SolutionTemperatureStartsAt20AndShowsWhatTheSensorHolds)
{
    // The caption and the units reach the window as windows-1251 bytes, so the Unicode literals
    // are encoded before they are padded.
    QStringEncoder cp1251("windows-1251");
    Main.Relay.Answer("EXT_TEMP=?", tFakeRelay::Padded("21.5"))
        .Answer("CAPTION=?", tFakeRelay::Padded(cp1251(QStringLiteral("pH раствора"))))
        .Answer("UNITS=?", tFakeRelay::Padded(cp1251(QStringLiteral("ед."))));
    auto* w = Open<TfmZ757>("TfmZ757", "Z757");
    ASSERT_NE(w, nullptr);
    const std::vector<Ex>& all = Main.Relay.Transcript();
    // The pair is searched for because opening the window sends other requests too. The iterator
    // points into the relay's own transcript, so it is used before another command is sent.
    const auto at = std::find(all.begin(), all.end(), Ex{"EXT_TEMP=20", 0});
    // At least two entries must remain from the match on: 0 would mean that EXT_TEMP=20 was not
    // sent, 1 that nothing followed it, and at[1] needs the second.
    ASSERT_GE(all.end() - at, 2);
    EXPECT_EQ(at[1], (Ex{"EXT_TEMP=?", 39}));
    // The button shows the 21.5 that was answered, not the 20 that was sent just before.
    EXPECT_EQ(w->sbTemp->text(), QStringLiteral("T раствора,°C=21.5"));
    // The units are the sensor's caption's business: the axis shows the caption alone.
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("pH раствора"));

    // An error answer changes nothing (its box is the framework's).
    Main.Relay.Answer("EXT_TEMP=?", tFakeRelay::Error());
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("EXT_TEMP=?", 39);
    EXPECT_EQ(w->sbTemp->text(), QStringLiteral("T раствора,°C=21.5"));
}

TEST_F(SetupActionsTest, SolutionTemperatureIsTypedIn0To100AndSentWithAPoint)
{
    auto* w = Open<TfmZ757>("TfmZ757", "Z757");
    ASSERT_NE(w, nullptr);
    const QString range = QStringLiteral("Температура раствора должна лежать в пределах от 0 до 100 °C.");
    // The cases share one window and depend on their order: the last is cancelled and must keep
    // the 0.0 of the case before it. A comma is accepted as typed, and the number goes out with a
    // point and one decimal, so 36,6 becomes 36.6 and 100 becomes 100.0.
    const struct {
        std::initializer_list<const char*> Typed;
        QStringList Warnings;
        std::vector<Ex> Sent;
        const char* Caption;
    } cases[] = {
        {{"36,6"}, {}, {{"EXT_TEMP=36.6", 0}}, "T раствора,°C=36.6"},
        {{"100.1", "-0.1", "abc", "100"}, {range, range, QStringLiteral("Введите вещественное число.")},
         {{"EXT_TEMP=100.0", 0}}, "T раствора,°C=100.0"},
        {{"0", }, {}, {{"EXT_TEMP=0.0", 0}}, "T раствора,°C=0.0"},
        {{"150", nullptr}, {range}, {}, "T раствора,°C=0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.Typed.begin());
        // Clearing the records makes Records()[0] the first box of this case.
        Prompts.Clear();
        // The caption is read before the click, since the click changes it; the part behind the
        // equals sign is what the box must propose.
        const QString before = w->sbTemp->text();
        // Each expected warning refuses one typed text, so the number of warnings is also the
        // number of refused texts.
        Type(c.Typed, int(c.Warnings.size()));
        EXPECT_EQ(Sent([&] { QTest::mouseClick(w->sbTemp, Qt::LeftButton); }), c.Sent);
        EXPECT_EQ(Prompts.MessageTexts(), c.Warnings);
        EXPECT_EQ(w->sbTemp->text(), QString::fromUtf8(c.Caption));
        // The box proposes the temperature shown and says what it wants.
        ASSERT_FALSE(Prompts.Records().isEmpty());
        EXPECT_EQ(Prompts.Records()[0].Initial, before.mid(before.indexOf(u'=') + 1));
        EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
        EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите температуру раствора, °C:"));
    }
    StartRun(w);
    EXPECT_FALSE(w->sbTemp->isEnabled());
    StopRun(w);
    EXPECT_TRUE(w->sbTemp->isEnabled());
}

TEST_F(SetupActionsTest, ReadyOnlyWhenTheSensorAnswersYAndNeverWaitsForAMissingAnswer)
{
    auto* w = Open<TfmD657>("TfmD657", "D657");
    ASSERT_NE(w, nullptr);
    // Only the first case is ready. The last one has a Y scripted but no device, so the scripted
    // text alone must not count; an empty answer and an error count as not ready.
    const struct {
        const char* Name;
        QByteArray Answer;
        bool Device;
        bool Ready;
    } cases[] = {
        {"Y", "Y", true, true},
        {"N", "N", true, false},
        {"empty", "", true, false},
        {"error", tFakeRelay::Error(), true, false},
        {"no device", "Y", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Main.Relay.Answer("READY=?", c.Answer);
        Main.Relay.SetDevice(c.Device);
        // Of these cases only the error answer brings up a message box, so only there is a reply
        // queued.
        if (c.Answer.startsWith("CONNECT: Error"))
            Prompts.AnswerMessage(mbOK);
        // The request must appear exactly once in every case, the one without a device included:
        // the check does not ask again.
        EXPECT_EQ(Sent([&] { EXPECT_EQ(w->IsReady(), c.Ready); }), (std::vector<Ex>{{"READY=?", 1}}));
    }
    Main.Relay.SetDevice(true);
}

TEST_F(SetupActionsTest, SyringeValuesTurnIntoMillilitresBeforeTheyAreAveraged)
{
    Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("0")).Answer("MAX_VALUE=?", tFakeRelay::Padded("57"));
    auto* w = Open<TfmR657>("TfmR657", "R657");
    ASSERT_NE(w, nullptr);
    // The sensor's range in the syringe's scale: 57 mm of 57 mm hold 10 ml.
    EXPECT_DOUBLE_EQ(w->Plot0->leftAxis().max(), 10.0);

    // With the zero down the first value becomes the origin: (12 - 12) * 10 / 57 = 0 and (69 - 12)
    // * 10 / 57 = 10. With it up the values are only scaled, to about 2.105 and 12.105. In item 2
    // the values stay as they came, even though the zero is down.
    const struct {
        const char* Name;
        int Item;      // cbInterpol
        bool Zero;     // sbZero down
        std::vector<double> Expected;
    } cases[] = {
        {"zero down", 0, true, {0, 10}},
        {"zero up", 0, false, {12 * 10.0 / 57, 10.0 * 69 / 57}},
        {"raw codes", 2, true, {12, 69}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        w->cbInterpol->setCurrentIndex(c.Item);
        w->sbZero->setChecked(c.Zero);
        // Run does a whole run, so each case takes its zero anew from its own first value.
        Run(w, {12, 69});
        const std::vector<QPointF> points = Points(w);
        ASSERT_EQ(points.size(), c.Expected.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points[i].y(), c.Expected[i], 1e-12) << i;
    }
}

TEST_F(SetupActionsTest, AContinuedSyringeRunAddsToTheLastVolume)
{
    auto* w = Open<TfmR657>("TfmR657", "R657");
    ASSERT_NE(w, nullptr);
    w->cbInterpol->setCurrentIndex(0);
    w->sbZero->setChecked(true);
    Run(w, {12, 69}); // 0 and 10 ml
    // The second run both continues the curve and adds to the volume; the two switches are set
    // between the runs.
    w->sbAdd->setChecked(true);
    Main.ContinueChecked = true;
    // Each run takes its own zero, and only its first block's.
    StartRun(w);
    EXPECT_FALSE(w->sbAdd->isEnabled());
    EXPECT_FALSE(w->btnL->isEnabled());
    // The new zero is 30 and the last volume 10, so 30 gives 10 + 0 and 87 gives 10 + 57 * 10 / 57
    // = 20.
    FeedValues(w, {30, 87});
    // 144 gives 10 + 114 * 10 / 57 = 30. Had the second block taken its own zero, this point would
    // fall back to 10.
    FeedValues(w, {144});
    StopRun(w);
    const std::vector<QPointF> points = Points(w);
    // Two points of the first run and three of the second: a continued run keeps the curve it
    // finds.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points[2].y(), 10, 1e-12);
    EXPECT_NEAR(points[3].y(), 20, 1e-12);
    EXPECT_NEAR(points[4].y(), 30, 1e-12);
    EXPECT_TRUE(w->sbAdd->isEnabled());
    EXPECT_TRUE(w->btnV->isEnabled());
}

TEST_F(SetupActionsTest, SyringeLengthAndVolumeAreTypedAndRescaleTheRange)
{
    Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("0")).Answer("MAX_VALUE=?", tFakeRelay::Padded("60"));
    auto* w = Open<TfmR657>("TfmR657", "R657");
    ASSERT_NE(w, nullptr);
    // The axis shows the answered range converted with the current syringe, so the window asks for
    // both limits again after each typed length, even a refused one.
    const std::vector<Ex> reread = {{"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}};
    // A length that is no integer, or below 1 mm (every value is divided by it), keeps the old.
    const struct {
        // The length carries over from case to case: the first three keep the starting 57, 60 is
        // taken, and 2.5 then keeps 60.
        const char* Typed;
        int Length;
    } lengths[] = {{"abc", 57}, {"0", 57}, {"-3", 57}, {"60", 60}, {"2.5", 60}};
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.Typed);
        Type({c.Typed});
        EXPECT_EQ(Sent([&] { QTest::mouseClick(w->btnL, Qt::LeftButton); }), reread);
        EXPECT_EQ(w->SyringeLength(), c.Length);
        EXPECT_EQ(w->btnL->text(), QStringLiteral("L, мм = ") + QString::number(c.Length));
    }
    // A length that is not accepted is dropped without a message and without asking again, unlike
    // the volume below.
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty());
    EXPECT_EQ(Prompts.Records().back().Text, QStringLiteral("Введите длину шприца, мм:"));
    EXPECT_EQ(Prompts.Records().back().Initial, QStringLiteral("60"));
    // With the old 57 mm the same answer of 60 would have given about 10.53.
    EXPECT_DOUBLE_EQ(w->Plot0->leftAxis().max(), 10.0); // 60 mm of 60 mm

    // The volume is asked again, silently, until it is a number; it shows as typed.
    Prompts.Clear();
    Type({"много", "", "20,5"});
    EXPECT_EQ(Sent([&] { QTest::mouseClick(w->btnV, Qt::LeftButton); }), reread);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty());
    ASSERT_EQ(Prompts.Records().size(), 3);
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("10"));
    // The refused text itself is proposed in the next box, not the volume in use.
    EXPECT_EQ(Prompts.Records()[1].Initial, QStringLiteral("много"));
    EXPECT_EQ(w->btnV->text(), QStringLiteral("V, мл = 20,5"));
    // The caption keeps the comma as typed while the stored volume is the number 20.5; the axis
    // follows as 60 * 20.5 / 60.
    EXPECT_DOUBLE_EQ(w->SyringeVolume(), 20.5);
    EXPECT_DOUBLE_EQ(w->Plot0->leftAxis().max(), 20.5);
    // Cancel changes nothing and asks nothing.
    Type({nullptr});
    // Cancel also skips the two range queries that follow an entered value.
    EXPECT_TRUE(Sent([&] { QTest::mouseClick(w->btnV, Qt::LeftButton); }).empty());
    Type({nullptr});
    EXPECT_TRUE(Sent([&] { QTest::mouseClick(w->btnL, Qt::LeftButton); }).empty());
    EXPECT_DOUBLE_EQ(w->SyringeVolume(), 20.5);

    // A range answer that is no number raises (shown by the relay's guard) and keeps the range.
    Main.Relay.Answer("MAX_VALUE=?", tFakeRelay::Padded("много"));
    // The reply is queued for the message box in which the conversion error is shown; the last
    // record checked below is that box.
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("MAX_VALUE=?", 39);
    EXPECT_DOUBLE_EQ(w->Plot0->leftAxis().max(), 20.5);
    EXPECT_EQ(Prompts.Records().back().Type, tPromptRecord::tType::Message);
}

TEST_F(SetupActionsTest, HeaterModeFollowsTheSensorAndShowsItsButtons)
{
    // The answers are scripted before the window opens, as its opening asks for all four values.
    Main.Relay.Answer("HEAT_MODE=?", tFakeRelay::Padded("1"))
        .Answer("TEMP_LIM=?", tFakeRelay::Padded("37"))
        .Answer("TEMP_LOW=?", tFakeRelay::Padded("20"))
        .Answer("TEMP_HIGH=?", tFakeRelay::Padded("40"));
    auto* w = Open<TfmQ857>("TfmQ857", "Q857");
    ASSERT_NE(w, nullptr);
    w->show();
    // Init's queries in their order; the mode's answer is sent back as if the user chose it.
    std::vector<Ex> tail(Main.Relay.Transcript().end() - 5, Main.Relay.Transcript().end());
    // HEAT_MODE=1 stands between the queries because the answer is handled, and sent back, before
    // the next query goes out.
    EXPECT_EQ(tail, (std::vector<Ex>{{"HEAT_MODE=?", 39}, {"HEAT_MODE=1", 0}, {"TEMP_LIM=?", 39},
                                     {"TEMP_LOW=?", 39}, {"TEMP_HIGH=?", 39}}));
    EXPECT_EQ(w->cbHeatMode->currentIndex(), 1);
    // Mode 1 works with one temperature to hold, so its button shows; mode 0 works with two limits
    // and shows the other two. All three captions are filled in either way.
    EXPECT_TRUE(w->sbTemp->isVisible());
    EXPECT_FALSE(w->sbLow->isVisible());
    EXPECT_FALSE(w->sbHigh->isVisible());
    EXPECT_EQ(w->sbTemp->text(), QStringLiteral("T = 37"));
    EXPECT_EQ(w->sbLow->text(), QStringLiteral("Tmin = 20"));
    EXPECT_EQ(w->sbHigh->text(), QStringLiteral("Tmax = 40"));

    // Coarse control shows the limits; an answer that names no mode changes nothing.
    EXPECT_EQ(Sent([&] {
                  // Setting the index is not enough: the command goes out on the activated signal,
                  // which code has to emit itself.
                  w->cbHeatMode->setCurrentIndex(0);
                  emit w->cbHeatMode->activated(0);
              }),
              (std::vector<Ex>{{"HEAT_MODE=0", 0}}));
    QCoreApplication::processEvents(); // the tool bar lays its buttons out again
    EXPECT_FALSE(w->sbTemp->isVisible());
    EXPECT_TRUE(w->sbLow->isVisible());
    EXPECT_TRUE(w->sbHigh->isVisible());
    // Only 0 and 1 name a mode. The answer 10 checks that the whole text is compared and not just
    // its first character. The single entry in the transcript shows that nothing is sent back for
    // such an answer.
    for (const char* answer : {"2", "", "10"}) {
        Main.Relay.Answer("HEAT_MODE=?", tFakeRelay::Padded(answer));
        EXPECT_EQ(Sent([&] { w->SendCommand("HEAT_MODE=?", 39); }), (std::vector<Ex>{{"HEAT_MODE=?", 39}})) << answer;
        EXPECT_EQ(w->cbHeatMode->currentIndex(), 0);
    }
    // Error answers keep the captions.
    Main.Relay.Answer("TEMP_LIM=?", tFakeRelay::Error());
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("TEMP_LIM=?", 39);
    EXPECT_EQ(w->sbTemp->text(), QStringLiteral("T = 37"));
}

TEST_F(SetupActionsTest, HeaterTemperaturesAreTypedWithinTheRangeAndSentAsTyped)
{
    // The limits for the typed temperatures come from the sensor's own range, and the warning
    // quotes them as 0 and 50.
    Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("0")).Answer("MAX_VALUE=?", tFakeRelay::Padded("50"));
    auto* w = Open<TfmQ857>("TfmQ857", "Q857");
    ASSERT_NE(w, nullptr);
    const QString outside = QStringLiteral("Значение должно лежать в интервале from 0 to 50!.");
    // The three buttons follow one procedure and differ in prompt, command and caption, so the
    // same steps run for each.
    const struct {
        QToolButton* Button;
        const char* Prompt;
        const char* Command;
        const char* Prefix;
    } buttons[] = {
        {w->sbTemp, "Введите значение поддерживаемой температуры :", "TEMP_LIM=", "T = "},
        {w->sbLow, "Введите минимальное значение температуры :", "TEMP_LOW=", "Tmin = "},
        {w->sbHigh, "Введите максимальное значение температуры :", "TEMP_HIGH=", "Tmax = "},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.Command);
        Prompts.Clear();
        // 50.5 and -1 lie outside the range and x is no number, so three warnings come before 25,5
        // is taken. The text is sent and shown with its comma.
        Type({"50.5", "-1", "x", "25,5"}, 3);
        // click() works on a hidden button too, so all three can be tried although a heater mode
        // shows only some of them.
        EXPECT_EQ(Sent([&] { b.Button->click(); }), (std::vector<Ex>{{QByteArray(b.Command) + "25,5", 0}}));
        EXPECT_EQ(Prompts.MessageTexts(), (QStringList{outside, outside, QStringLiteral("Введите вещественное число.")}));
        EXPECT_EQ(Prompts.Records()[0].Text, QString::fromUtf8(b.Prompt));
        EXPECT_EQ(b.Button->text(), QString::fromUtf8(b.Prefix) + QStringLiteral("25,5"));
        // Both ends are allowed; the box proposes what the button shows.
        Prompts.Clear();
        Type({"50"});
        EXPECT_EQ(Sent([&] { b.Button->click(); }), (std::vector<Ex>{{QByteArray(b.Command) + "50", 0}}));
        EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("25,5"));
        // Cancel sends no command, not even the value already shown.
        Type({nullptr});
        EXPECT_TRUE(Sent([&] { b.Button->click(); }).empty());
    }
    StartRun(w);
    // The list names its element type because tool buttons and a combo box have no common pointer
    // type to deduce.
    for (QWidget* control : std::initializer_list<QWidget*>{w->sbTemp, w->sbLow, w->sbHigh, w->cbHeatMode})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    StopRun(w);
    EXPECT_TRUE(w->cbHeatMode->isEnabled());
}

// Z973 with a handler of its concentration answer behind the window's, as the parameter dialog
// has one: it sees the answers the window leaves unhandled.
class tZ973Probe : public TfmZ973 {
public:
    explicit tZ973Probe(IMainServices* main) : TfmZ973(main)
    {
        // This body runs after the TfmZ973 constructor, so the handler is registered behind the
        // one the window sets up there for the same answer.
        RegisterExact("Concentration(ppm)=?", [this](const QByteArray&, const QByteArray&, bool&) { ++Passed; });
    }
    // Stands in for opening the parameter dialog: the window only gets the pointer, and the caller
    // keeps the dialog and has to take the pointer back.
    void OpenCorrector(TfmCorrector* dialog) { FCorrector = dialog; }
    // Number of concentration answers that got past the window's own handler.
    int Passed = 0;
};

TEST_F(SetupActionsTest, ConcentrationIsReadAsAnIntegerAndLeftToAnOpenParameterDialog)
{
    Main.Relay.Answer("Concentration(ppm)=?", tFakeRelay::Padded("750"));
    // The probe is opened by its type and not by a class name, since the name TfmZ973 would yield
    // the plain window without the counter.
    auto* w = tWindowTest::Open<tZ973Probe>(0, QStringLiteral("Z973"));
    EXPECT_EQ(w->Concentration(), 750);
    EXPECT_TRUE(w->tlbCalibrate->isHidden());
    EXPECT_EQ(w->Passed, 0);
    // Text that is no integer counts as 0, blanks around a number are ignored, and an error answer
    // keeps the 400 of the case before it.
    const struct {
        QByteArray Answer;
        int Concentration;
    } answers[] = {{tFakeRelay::Padded("abc"), 0}, {tFakeRelay::Padded(" 400 "), 400}, {tFakeRelay::Error(), 400}};
    for (const auto& a : answers) {
        Main.Relay.Answer("Concentration(ppm)=?", a.Answer);
        if (a.Answer.startsWith("CONNECT: Error"))
            Prompts.AnswerMessage(mbOK);
        w->SendCommand("Concentration(ppm)=?", 39);
        EXPECT_EQ(w->Concentration(), a.Concentration) << a.Answer.constData();
    }
    // With no dialog open the window has handled every answer so far, so none was passed on.
    EXPECT_EQ(w->Passed, 0);
    TfmCorrector dialog(w);
    w->OpenCorrector(&dialog);
    Main.Relay.Answer("Concentration(ppm)=?", tFakeRelay::Padded("900"));
    w->SendCommand("Concentration(ppm)=?", 39);
    // The dialog is a local object, so the window must let go of it before it is destroyed at the
    // end of the test.
    w->OpenCorrector(nullptr);
    // An open dialog does not keep the window from taking the value: 900 is stored and the answer
    // is passed on as well.
    EXPECT_EQ(w->Concentration(), 900);
    EXPECT_EQ(w->Passed, 1);
}

TEST_F(SetupActionsTest, CalibrationSendsTheConcentrationAndWaitsThirtySecondsInAHundredSteps)
{
    auto* w = Open<TfmZ973>("TfmZ973", "Z973");
    ASSERT_NE(w, nullptr);
    const QString refused = QStringLiteral("Концентрация должна быть целым числом (0..10000).");
    // Each pause shows the progress where it stands: the bar advances once per pause.
    std::vector<int> positions;
    QString text;
    // Called from inside each pause, the one moment at which the progress window can be seen;
    // findChild returns null when there is none.
    WhilePaused = [&] {
        if (auto* p = w->findChild<TfmProgress*>()) {
            positions.push_back(p->pb->value());
            text = p->lbText->text();
        }
    };
    const struct {
        // Both ends of 0..10000 are accepted. In the first case three texts are refused before 400
        // is taken.
        std::initializer_list<const char*> Typed;
        int Refusals;
        const char* Sent;
    } cases[] = {
        {{"10001", "-5", "abc", "400"}, 3, "400"},
        {{"0"}, 0, "0"},
        {{"10000"}, 0, "10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sent);
        Prompts.Clear();
        Pauses.clear();
        positions.clear();
        Type(c.Typed, c.Refusals);
        // The concentration has to be sent before the command that starts the calibration.
        EXPECT_EQ(Sent([&] { w->sbCalibrate->click(); }),
                  (std::vector<Ex>{{QByteArray("Concentration(ppm)=") + c.Sent, 0}, {"Calibr=1", 0}}));
        // This builds a list of c.Refusals copies of the same warning, so it is empty when nothing
        // was refused.
        EXPECT_EQ(Prompts.MessageTexts(), QStringList(c.Refusals, refused));
        EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите концентрацию CO2, ppm:"));
        // 100 pauses of 300 ms make the 30 seconds.
        EXPECT_EQ(Pauses, std::vector<int>(100, 300));
        ASSERT_EQ(positions.size(), 100u);
        // The bar moves after a pause and not before it, so the first pause sees 0 and the last
        // sees 99.
        EXPECT_EQ(positions.front(), 0);
        EXPECT_EQ(positions.back(), 99);
        EXPECT_EQ(text, QStringLiteral("Идет настройка датчика..."));
        // Looked up right after the click, with no flush of posted events in between.
        EXPECT_EQ(w->findChild<TfmProgress*>(), nullptr) << "the progress window is freed";
        EXPECT_EQ(w->Concentration(), QByteArray(c.Sent).toInt());
    }
    // The proposal is the concentration last sent; Cancel sends nothing and waits for nothing.
    Prompts.Clear();
    Pauses.clear();
    Type({nullptr});
    EXPECT_TRUE(Sent([&] { w->sbCalibrate->click(); }).empty());
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("10000"));
    EXPECT_TRUE(Pauses.empty());
    StartRun(w);
    EXPECT_FALSE(w->sbCalibrate->isEnabled());
    StopRun(w);
    EXPECT_TRUE(w->sbCalibrate->isEnabled());
}

TEST_F(SetupActionsTest, ClosingTheWindowEndsTheTuningWait)
{
    // A QPointer turns null when the window is deleted, which may happen once it is closed.
    QPointer<TfmZ973> w = Open<TfmZ973>("TfmZ973", "Z973");
    ASSERT_NE(w, nullptr);
    w->SetPostOnClose(false);
    WhilePaused = [&] {
        // The current pause is already counted, so this closes the window during the tenth.
        // Testing for equality makes it happen once.
        if (Pauses.size() == 10)
            w->close();
    };
    Type({"400"});
    w->sbCalibrate->click();
    // The wait stops at the pause in which the window was closed and does not go on to 100.
    EXPECT_EQ(Pauses.size(), 10u);
    FlushPostedEvents();
    // Either outcome is accepted: the window is gone, and its children with it, or it still exists
    // without a progress window.
    EXPECT_TRUE(w.isNull() || w->findChild<TfmProgress*>() == nullptr);
}

} // namespace

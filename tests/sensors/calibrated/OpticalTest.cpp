// The optical-density windows: their defaults, the averaging by the sensor's firmware, the tuning
// request to the main window and the light source of N688 and N682.
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/N682FM.h"
#include "support/SensorWindowHarness.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using Ex = tFakeRelay::tExchange;

// Opens the optical windows by class name against a scripted relay and checks what they show and
// send. The constructor scripts the usual calibrated answers, and a test overrides single ones
// before Open, because a window questions the sensor while it opens. The relay's transcript is
// shared by the windows of a test, so it is cleared before the step whose commands are checked.
// Locks on controls are read between StartRun and StopRun.
class OpticalTest : public tSensorWindowHarness {
protected:
    OpticalTest() { AnswerCalibrated(Main.Relay); }

    // W only types the returned pointer while className picks the window, which lets TfmN682 be
    // handled below as a TfmN688.
    template <class W = TfmN68X>
    W* Open(const char* className, const char* code, int index, const char* date = "01-09-2020")
    {
        return OpenClass<W>(QLatin1String(className), index, QLatin1String(code), QLatin1String(date));
    }
};

TEST_F(OpticalTest, ANewWindowSamplesEveryTenthOfASecondOverAMinuteAndAveragesByTheDate)
{
    // The sensor's answers would replace the period, the range and the caption: it asks to
    // keep the window's.
    Main.Relay.Answer("FREQ=?", tFakeRelay::Padded("100000"))
        .Answer("MIN_VALUE=?", tFakeRelay::Padded("0"))
        .Answer("MAX_VALUE=?", tFakeRelay::Padded("100"))
        .Answer("CAPTION=?", tFakeRelay::Padded("D"))
        .Answer("UNITS=?", tFakeRelay::Padded(""));
    // Both N687 rows hold the same day and differ only in the separators: dashes give an average
    // of 10, dots give 1.
    const struct {
        const char* Code;
        const char* Date;
        const char* Average;
    } cases[] = {{"N687", "01-09-2020", "10"}, {"N687", "01.09.2020", "1"}, {"N065", "01.09.2020", "1"}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + c.Date);
        // Without this, the FREQ=100000 sent by an earlier row's window would satisfy the search
        // below.
        Main.Relay.ClearTranscript();
        auto* w = Open("TfmN68X", c.Code, index++, c.Date);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->edAVG->text(), QLatin1String(c.Average));
        EXPECT_EQ(w->GetFreqValue(), 100000);
        const std::vector<Ex>& sent = Main.Relay.Transcript();
        EXPECT_NE(std::find(sent.begin(), sent.end(), Ex{"FREQ=100000", 0}), sent.end());
        const chart::Axis& left = w->Plot0->leftAxis();
        const chart::Axis& bottom = w->Plot0->bottomAxis();
        EXPECT_EQ(left.caption(), QStringLiteral("D"));
        EXPECT_EQ(std::make_pair(left.min(), left.max()), std::make_pair(0.0, 100.0));
        // At 100000 µs a sample, these 60 seconds hold 600 samples before averaging.
        EXPECT_EQ(std::make_pair(bottom.min(), bottom.max()), std::make_pair(0.0, 60.0));
        // A run shows the same ranges.
        StartRun(w);
        EXPECT_EQ(std::make_pair(bottom.min(), bottom.max()), std::make_pair(0.0, 60.0));
        EXPECT_EQ(std::make_pair(left.min(), left.max()), std::make_pair(0.0, 100.0));
        StopRun(w);
    }
}

TEST_F(OpticalTest, SetupPostsOneTuningRequestWithTheWindowAndAndIsLockedInARun)
{
    auto* w = Open("TfmN68X", "N683", 3);
    ASSERT_NE(w, nullptr);
    Bus.Clear();
    Main.Relay.ClearTranscript();
    QTest::mouseClick(w->bbSetup, Qt::LeftButton);
    // The click only posts its request, so the queue has to run before the bus can show it.
    // Comparing the whole id list also rules out a second request.
    FlushPostedEvents();
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_TUNING}));
    EXPECT_EQ(Bus.Messages()[0].Object.data(), w);
    EXPECT_EQ(Bus.Messages()[0].LParam, 300);
    EXPECT_TRUE(Main.Relay.Transcript().empty()) << "the main window talks to the sensor";
    StartRun(w);
    EXPECT_FALSE(w->bbSetup->isEnabled());
    StopRun(w);
    EXPECT_TRUE(w->bbSetup->isEnabled());
}

TEST_F(OpticalTest, TheSensorsAnswerChoosesTheLightSourceWithoutSendingIt)
{
    const struct {
        const char* Class;
        const char* Code;
        // The text at index 2, the third entry, which the scripted answer "2" selects.
        const char* Item2;
    } windows[] = {{"TfmN688", "N688", "590 нм"}, {"TfmN682", "N682", "Синий"}};
    int index = 0;
    for (const auto& c : windows) {
        SCOPED_TRACE(c.Code);
        Main.Relay.ClearTranscript();
        Main.Relay.Answer("LED_SELECT=?", tFakeRelay::Padded("2"));
        auto* w = Open<TfmN688>(c.Class, c.Code, index++);
        ASSERT_NE(w, nullptr);
        // The query is the last exchange of the opening, so showing the answered item sent no
        // LED_SELECT command back.
        EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"LED_SELECT=?", 39}));
        EXPECT_EQ(w->cbLedType->currentText(), QString::fromUtf8(c.Item2));

        const struct {
            QByteArray Answer;
            int Item;
        } answers[] = {
            {"", 2},                    // empty: handled, nothing changes
            {tFakeRelay::Ok(), 2},      // a setting's acknowledgement names no source
            {tFakeRelay::Padded("1"), 1},
            {tFakeRelay::Padded("7"), -1}, // no such item: none selected
            {tFakeRelay::Padded("x"), -1},
        };
        for (const auto& a : answers) {
            Main.Relay.Answer("LED_SELECT=?", a.Answer);
            // Every row starts from item 2, so a final 2 means the answer left the selection alone
            // and -1 means it was cleared.
            w->cbLedType->setCurrentIndex(2);
            Main.Relay.ClearTranscript();
            w->SendCommand("LED_SELECT=?", 39);
            EXPECT_EQ(w->cbLedType->currentIndex(), a.Item) << a.Answer.constData();
            // The one exchange is the query itself; a changed selection adds no command.
            EXPECT_EQ(Main.Relay.Transcript().size(), 1u);
        }
        // The user's choice goes to the sensor; the hub's acknowledgement keeps it.
        Main.Relay.Answer("LED_SELECT=0", tFakeRelay::Ok());
        Main.Relay.ClearTranscript();
        w->cbLedType->setCurrentIndex(0);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it by hand.
        emit w->cbLedType->activated(0);
        EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"LED_SELECT=0", 0}}));
        EXPECT_EQ(w->cbLedType->currentIndex(), 0);

        StartRun(w);
        EXPECT_FALSE(w->cbLedType->isEnabled());
        EXPECT_FALSE(w->bbSetup->isEnabled());
        StopRun(w);
        EXPECT_TRUE(w->cbLedType->isEnabled());
    }
}

// The form as designed, before the sensor's answers replace caption and range.
TEST_F(OpticalTest, TransmissionNamesItsSourcesByColourInPerCent)
{
    auto* w = Make<TfmN682>();
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("т, %"));
    EXPECT_EQ(w->Plot0->leftAxis().max(), 100);
    // Indexes 0 to 2 exist, which is why an answer of 7 selects nothing above; the third name,
    // blue, is checked there too.
    ASSERT_EQ(w->cbLedType->count(), 3);
    EXPECT_EQ(w->cbLedType->itemText(0), QStringLiteral("Красный"));
    EXPECT_EQ(w->cbLedType->itemText(1), QStringLiteral("Зеленый"));
}

} // namespace

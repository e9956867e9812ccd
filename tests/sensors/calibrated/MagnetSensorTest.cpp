// The magnetic-field window: its MEASURE query and the range it re-reads, the zero button with
// D956's settling pause, and the controls a run locks.
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/MagnetSensorFM.h"
#include "support/SensorWindowHarness.h"
#include "windows/GuiPause.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Checks the magnetic-field window: which queries its opening sends for each interpolation mode,
// what the zero button sends, and how a run locks the controls and formats the reading. A hook
// collects the lengths of requested pauses in Pauses, so the settling time can be checked without
// waiting for it. Loops open a window per case under a new index, after setting the relay's
// answers, since the window queries them on opening. The last test removes the hook to exercise
// the real pause.
class MagnetSensorTest : public tSensorWindowHarness {
protected:
    MagnetSensorTest()
    {
        AnswerCalibrated(Main.Relay);
        SetGuiPauseHook([this](int ms) { Pauses.push_back(ms); });
    }
    // The hook holds a pointer to this fixture and is not tied to its lifetime. Left in place, a
    // later pause would write to a destroyed vector.
    ~MagnetSensorTest() override { SetGuiPauseHook({}); }

    TfmMagnetSensor* Open(const char* code, int index = 0)
    {
        return OpenClass<TfmMagnetSensor>(QStringLiteral("TfmMagnetSensor"), index, QLatin1String(code));
    }

    std::vector<int> Pauses;
};

TEST_F(MagnetSensorTest, InitAsksMeasureUnlessRawCodesAndEveryAnswerRereadsTheRange)
{
    struct tCase {
        const char* Mode;    // the sensor's interpolation letter
        const char* Measure; // its answer to "MEASURE=?"
        bool Asked;
    } cases[] = {
        {"L", "0", true},
        {"S", "X", true}, // an answer that names nothing re-reads the range all the same
        {"L", "", true},
        {"A", "0", false}, // raw ADC codes: the setting means nothing then
    };
    int index = 0;
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + "/" + c.Measure);
        // Without this the search below could find the MEASURE=? of an earlier case's window.
        Main.Relay.ClearTranscript();
        Main.Relay.Answer("MODE=?", c.Mode).Answer("MEASURE=?", c.Measure);
        TfmMagnetSensor* w = Open("D953", index++);
        ASSERT_NE(w, nullptr);
        const std::vector<tFakeRelay::tExchange>& all = Main.Relay.Transcript();
        const auto at = std::find_if(all.begin(), all.end(), [](const auto& e) { return e.Request == "MEASURE=?"; });
        if (!c.Asked) {
            EXPECT_EQ(at, all.end());
            continue;
        }
        // This also fails if the query is missing, and it guards the indexing of the two entries
        // after it.
        ASSERT_GE(all.end() - at, 3);
        EXPECT_EQ(at[0].AnswerLength, 1);
        EXPECT_EQ(at[1].Request, QByteArray("MIN_VALUE=?"));
        EXPECT_EQ(at[2].Request, QByteArray("MAX_VALUE=?"));
        EXPECT_EQ(at[1].AnswerLength, 39);
        EXPECT_EQ(at[2].AnswerLength, 39);
        // Nothing the user sees follows the answer: the unit choice stays hidden.
        EXPECT_TRUE(w->cbMeasure->isHidden());
    }
}

TEST_F(MagnetSensorTest, ZeroSendsTheCommandAndOnlyD956SettlesSixSeconds)
{
    int index = 0;
    for (const char* code : {"D953", "D959", "D956"}) {
        SCOPED_TRACE(code);
        Pauses.clear();
        TfmMagnetSensor* w = Open(code, index++);
        ASSERT_NE(w, nullptr);
        Main.Relay.ClearTranscript();
        QTest::mouseClick(w->sbZero, Qt::LeftButton);
        // Exactly one exchange: zeroing is not followed by a new reading of the range.
        ASSERT_EQ(Main.Relay.Transcript().size(), 1u);
        EXPECT_EQ(Main.Relay.Transcript()[0].Request, QByteArray("ZERO"));
        EXPECT_EQ(Main.Relay.Transcript()[0].AnswerLength, 0);
        const std::vector<int> expected = QLatin1String(code) == QLatin1String("D956") ? std::vector<int>{6000}
                                                                                         : std::vector<int>{};
        // Comparing the whole list also proves that D953 and D959 ask for no pause at all.
        EXPECT_EQ(Pauses, expected);
    }
}

TEST_F(MagnetSensorTest, ARunLocksZeroAndTheReadingShowsTwoDecimals)
{
    Main.Relay.Answer("MODE=?", "L");
    TfmMagnetSensor* w = Open("D953");
    ASSERT_NE(w, nullptr);
    StartRun(w);
    EXPECT_FALSE(w->sbZero->isEnabled());
    EXPECT_FALSE(w->cbMeasure->isEnabled());
    FeedValues(w, {1.23456});
    EXPECT_TRUE(StatusText(w).contains(QStringLiteral("1.23"))) << StatusText(w).toStdString();
    // Finding 1.23 but not 1.234 in the text shows that 1.23456 is cut after the second decimal.
    EXPECT_FALSE(StatusText(w).contains(QStringLiteral("1.234"))) << StatusText(w).toStdString();
    StopRun(w);
    EXPECT_TRUE(w->sbZero->isEnabled());
    EXPECT_TRUE(w->cbMeasure->isEnabled());
}

TEST_F(MagnetSensorTest, ThePauseEndsWhenItsWindowCloses)
{
    // The real pause is wanted here, not the recording one set by the constructor.
    SetGuiPauseHook({});
    QWidget window;
    window.show();
    // The window can close only if the pause goes on handling events, since this timer fires while
    // it is running.
    QTimer::singleShot(20, &window, [&] { window.close(); });
    QElapsedTimer clock;
    clock.start();
    GuiPause(5000, &window);
    // The limit lies well below the requested 5 s, yet leaves a slow machine ample time beyond the
    // 20 ms.
    EXPECT_LT(clock.elapsed(), 2000);
}

} // namespace

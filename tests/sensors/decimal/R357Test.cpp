/*
 * These tests cover the R357 window, whose unit and type settings go to the sensor through a fake
 * relay. Changing a setting affects the ranges, so the window queries them again once the sensor
 * has accepted it, and the order of that exchange is checked against the relay's transcript.
 * Measured values are averaged in groups and placed by time whatever mode the main window is in.
 * The remaining tests cover markers, export and the key that opens the configurator.
 */
#include "sensors/decimal/DecimalWindowTest.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/R357FM.h"
#include "windows/MarkerSet.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

class R357Test : public tDecimalWindowTest {
protected:
    R357Test()
    {
        // The answer 20000 makes the samples 0.02 s apart. The unit answer N is given as well,
        // because the window asks for the unit when it opens.
        AnswerStandard(Main.Relay, "20000");
        Main.Relay.Answer("MEASURE=?", tFakeRelay::Padded("N"));
    }
    TfmR357* Window() { return Open<TfmR357>(2, QStringLiteral("R357")); }
    using Ex = tFakeRelay::tExchange;
};

TEST_F(R357Test, TheUnitAnswerPicksTheItemAndTheCaptionAndTheRangesAreReadAgain)
{
    struct tCase {
        const char* Answer;
        int Item;
        const char* Caption;
    };
    // The whole answer has to be R to pick the second item. X is unknown and NR merely contains
    // the letter, and both fall back to the first item.
    const tCase cases[] = {{"R", 1, "w, рад/с"}, {"N", 0, "n, 1/с"}, {"X", 0, "n, 1/с"}, {"NR", 0, "n, 1/с"}};
    for (const tCase& c : cases) {
        Main.Relay.Answer("MEASURE=?", tFakeRelay::Padded(c.Answer));
        Main.Relay.ClearTranscript();
        TfmR357* w = Window();
        EXPECT_EQ(w->cbMeasure->currentIndex(), c.Item) << c.Answer;
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QString::fromUtf8(c.Caption)) << c.Answer;
        const std::vector<Ex>& t = Main.Relay.Transcript();
        // This has to stop the test when there are too few exchanges, since stepping six back from
        // the end would otherwise leave the vector.
        ASSERT_GE(t.size(), 6u);
        // Just the tail is compared, so the window may exchange other things first. The unit query
        // has to come before the five range queries.
        const std::vector<Ex> tail(t.end() - 6, t.end());
        EXPECT_EQ(tail, (std::vector<Ex>{{"MEASURE=?", 1}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"MIN_FREQ=?", 39},
                                         {"MAX_FREQ=?", 39}, {"FREQ=?", 39}}))
            << c.Answer;
        w->close();
    }
}

TEST_F(R357Test, TheScenarioPresetsTheUnitAndAChoiceSendsItsSetting)
{
    TfmR357* w = Window();
    // The same window gets the radians preset first and the empty one second. The second pass thus
    // shows that a missing parameter actively sends N instead of leaving R in force.
    for (const QStringList& params : {QStringList{QStringLiteral("RadiansPerSecond=1")}, QStringList{}}) {
        Main.Relay.ClearTranscript();
        tMySensor sensor;
        sensor.Params = params;
        w->InitExperiment(sensor);
        const QByteArray expected = params.isEmpty() ? "MEASURE=N" : "MEASURE=R";
        ASSERT_FALSE(Main.Relay.Transcript().empty());
        EXPECT_EQ(Main.Relay.Transcript()[0], (Ex{expected, 1}));
        EXPECT_EQ(Main.Relay.Transcript()[1], (Ex{"MIN_VALUE=?", 39}));
    }
    Main.Relay.ClearTranscript();
    w->cbType->setCurrentIndex(1);
    // setCurrentIndex does not raise activated, so the signal is emitted by hand to stand for the
    // user's choice.
    emit w->cbType->activated(1);
    EXPECT_EQ(Main.Relay.Transcript()[0], (Ex{"TYPE=T", 1}));
    EXPECT_FALSE(w->cbType->isVisibleTo(w));
}

// The sensor answers a setting with what it took: the combo shows that before the ranges are read
// again; a refused setting brings no queries.
TEST_F(R357Test, ASettingsAnswerIsShownBeforeTheRequeriesAndARefusalBringsNone)
{
    struct tCase {
        QByteArray Setting, Answer;
        int Shown;          // the combo when the ranges are read again, and afterwards
        const char* Caption; // cbMeasure's rows only
    };
    // Each row chooses item 1. An answer of N or S means the sensor took the other value, so the
    // combo must go back to 0; after an error it keeps the choice, and the caption follows the
    // combo.
    const tCase cases[] = {
        {"MEASURE=R", "R", 1, "w, рад/с"},  {"MEASURE=R", "N", 0, "n, 1/с"},
        {"MEASURE=R", tFakeRelay::Error(), 1, "w, рад/с"},
        {"TYPE=T", "T", 1, nullptr},         {"TYPE=T", "S", 0, nullptr},
        {"TYPE=T", tFakeRelay::Error(), 1, nullptr},
    };
    TfmR357* w = Window();
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Setting.toStdString() + " <- " + c.Answer.toStdString());
        // The caption doubles as the selector: rows without one test the type combo, which has no
        // effect on the axis title.
        QComboBox* combo = c.Caption ? w->cbMeasure : w->cbType;
        combo->setCurrentIndex(0);
        const bool refused = c.Answer.startsWith("CONNECT: Error");
        // The result is the combo's index at the moment MIN_VALUE=? is asked. It is -2 if that
        // query never comes, as expected after a refusal.
        const int shownAtRequery = ChooseAnswered(combo, 1, c.Setting, c.Answer, "MIN_VALUE=?", tFakeRelay::Padded("0"));
        std::vector<Ex> expected{{c.Setting, 1}};
        if (!refused)
            for (const char* q : {"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"})
                expected.push_back({q, 39});
        EXPECT_EQ(shownAtRequery, refused ? -2 : c.Shown);
        EXPECT_EQ(Main.Relay.Transcript(), expected);
        EXPECT_EQ(combo->currentIndex(), c.Shown);
        if (c.Caption) {
            EXPECT_EQ(w->Plot0->leftAxis().caption(), QString::fromUtf8(c.Caption));
        }
    }
    // One message for each of the two refused rows; the accepted settings show none.
    EXPECT_EQ(Prompts.MessageTexts().size(), 2);
}

TEST_F(R357Test, GroupsSitOnTimeAndTheMarkerButtonPostsNothing)
{
    TfmR357* w = Window();
    // The manual mode would place points only on request at the main window's abscissa. The time
    // positions expected below show that it is ignored here.
    Main.Mode = 3; // the window keeps to the time rule
    w->edAVG->setText(QStringLiteral("4"));
    w->resize(700, 500);
    w->show();
    w->OnStart();
    EXPECT_FALSE(w->cbMeasure->isEnabled());
    // The first four values average (1 + 2 + 3 + 6) / 4 = 3 at 2 * 0.02 = 0.04. The fifth waits
    // and completes the next group with the following three, giving 5 at 0.12.
    Feed(w, {1, 2, 3, 6, 5});
    ASSERT_EQ(w->Line0->count(), 1);
    EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.04);
    EXPECT_EQ(w->Line0->y(0), 3);
    Feed(w, {5, 5, 5});
    w->OnStop();
    Main.Mode = 0;
    // Messages posted during the run are delivered first and then cleared, so the counts below
    // belong to the click and the button alone.
    QCoreApplication::processEvents();
    Bus.Clear();

    Click(w, Qt::LeftButton, 0.13);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, с = 0.12\r\n n, 1/с = 5"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    Bus.Clear();
    // The moving marker was announced to other windows, but recording a point with the button is
    // not.
    QTest::mouseClick(w->Markers->bb0, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bus.Ids().isEmpty());

    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, с\tn, 1/с"), QStringLiteral("0.04\t3"), QStringLiteral("0.12\t5")}));
}

TEST_F(R357Test, OnlyTheMovingMarkerFollowsOtherWindows)
{
    TfmR357* w = Window();
    // With an empty line there is no nearest point to snap to, so the request must leave the
    // marker hidden.
    w->SyncLineMarker({5, 0.04, int(chart::MarkerRole::Moving)});
    EXPECT_FALSE(w->LineMarker0->visible()) << "nothing to follow on an empty line";
    w = Measured(w, {1, 2, 3});
    w->SyncLineMarker({5, 0.05, int(chart::MarkerRole::Moving)});
    EXPECT_DOUBLE_EQ(w->LineMarker0->position(), w->Line0->x(2));
    // The same position that moved the other marker is used here, so the static one stays hidden
    // because of its role and not for lack of a point.
    w->SyncStaticMarker({5, 0.05, int(chart::MarkerRole::Static)});
    EXPECT_FALSE(w->StaticMarker0->visible());
}

TEST_F(R357Test, CtrlAltYOpensTheConfiguratorAndTheParameterFormHasItsRows)
{
    TfmR357* w = Window();
    w->show();
    // Keyboard shortcuts work in the active window, so it is activated before the key is sent.
    QApplication::setActiveWindow(w);
    bool opened = false;
    Prompts.AnswerDialog([&opened](QDialog& d) {
        // The cast gives null for a dialog of another type, so the flag stays false if the wrong
        // one opens. Returning Rejected ends the dialog as a cancel.
        opened = dynamic_cast<TfmCorrector*>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    w->alTools->UpdateAll();
    w->alR357->UpdateAll();
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(opened);

    TfmR357_Params params;
    EXPECT_EQ(params.windowTitle(), QStringLiteral("Параметры R357"));
    EXPECT_EQ(params.vleData->RowCount(), 2);
}

} // namespace

/*
 * Checks the O757 parameter dialog alone and then the oscilloscope window against a fake relay
 * that plays the sensor. Opening the window sends its set-up queries, so the fixture registers the
 * answers first; tests then compare the relay's transcript, the lists filled from it and the X
 * axis, whose length is the sample period times the sample count. Values fed in wait in FSweep
 * until a whole sweep can be drawn. Runs and pauses alternate through OnStart and OnStop, which
 * also switch markers, dialogs and zoom off and on.
 */
#include "sensors/decimal/O757_ParamsFM.h"
#include "support/UiFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class O757ParamsTest : public tUiFixture {};

TEST_F(O757ParamsTest, ControlsStartAtTheSweepDefaults)
{
    TfmO757_Params fm;
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("Параметры осциллографа"));
    EXPECT_EQ(ComboItems(fm.cbMode), QStringList({"Автоматический", "Ждущий", "Однократный"}));
    EXPECT_EQ(ComboItems(fm.cbFreq), QStringList({"0.2", "0.5", "1", "2", "5", "10", "20", "50"}));
    EXPECT_EQ(ComboItems(fm.cbVoltPerDiv), QStringList({"2", "1", "0.4", "0.2"}));
    EXPECT_EQ(ComboItems(fm.cbDirection), QStringList({"Возрастание", "Убывание"}));
    EXPECT_EQ(ComboItems(fm.cbSample), QStringList({"50", "100", "200", "500", "1000"}));
    // cbSample is left out because it starts at its second item, 100.
    for (QComboBox* c : {fm.cbMode, fm.cbFreq, fm.cbVoltPerDiv, fm.cbDirection})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    EXPECT_EQ(fm.cbSample->currentText(), QStringLiteral("100"));
    EXPECT_EQ(fm.edLevel->text(), QStringLiteral("0"));
    EXPECT_EQ(fm.edHistory->text(), QStringLiteral("0"));
    // The sample count and the history are kept out of sight, labels too.
    fm.show();
    // isVisible is false for the children of a dialog that is not shown, so show() has to come
    // first. The check of edLevel below proves that the others are hidden on their own account.
    EXPECT_FALSE(fm.cbSample->isVisible());
    EXPECT_FALSE(fm.lbSample->isVisible());
    EXPECT_FALSE(fm.edHistory->isVisible());
    EXPECT_FALSE(fm.lbHistory->isVisible());
    EXPECT_TRUE(fm.edLevel->isVisible());
    EXPECT_EQ(fm.findChild<QPushButton*>(QStringLiteral("bbOk")), fm.bbOk);
    fm.bbOk->click();
    EXPECT_EQ(fm.result(), QDialog::Accepted);
}

} // namespace

// --- the window ---------------------------------------------------------------------------------

#include "platform/Action.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "sensors/decimal/O757FM.h"
#include "services/AppBus.h"
#include "windows/MarkerSet.h"
#include "support/WindowProbe.h"

#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

using Ex = tFakeRelay::tExchange;

// Republishes the state the tests look into: the converter's constants, the sample period in
// microseconds, the marked points and the samples still waiting for a full sweep.
class tO757Probe : public TfmO757 {
public:
    using TfmO757::TfmO757;
    using TfmO757::FAdcDrop;
    using TfmO757::FAdcRef;
    using TfmO757::FFreq;
    using TfmO757::FMarkedPoints;
    using TfmO757::FSweep;
};

// The oscilloscope as the simulated hub describes it: ranges 0, 1, 4 and 7 (5 answers "None.").
class O757Test : public tWindowTest {
protected:
    O757Test()
    {
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded("U")).Answer("UNITS=?", tFakeRelay::Padded("B"));
        Main.Relay.Answer("FREQ=?", tFakeRelay::Padded("20"));
        Main.Relay.Answer("ADC_REF", tFakeRelay::Padded("3.3")).Answer("ADC_DROP", tFakeRelay::Padded("4095"));
        // The loop gives eight ranges the answer "None." and the calls after it replace four of
        // them. In the opposite order the loop would overwrite the real ranges.
        for (int r = 0; r <= 7; ++r)
            Main.Relay.Answer("MINMAX " + QByteArray::number(r), tFakeRelay::Padded("None."));
        Main.Relay.Answer("MINMAX 0", tFakeRelay::Padded("-10,10"))
            .Answer("MINMAX 1", tFakeRelay::Padded("-5,5"))
            .Answer("MINMAX 4", tFakeRelay::Padded("-2,2"))
            .Answer("MINMAX 7", tFakeRelay::Padded("-0.5,0.5"))
            .Answer("SCOPE=?", QByteArray("0"))
            .Answer("MODE=?", QByteArray("N"))
            .Answer("THRESHOLD=?", tFakeRelay::Padded("1.5"))
            .Answer("DIRECTION=?", QByteArray("U"))
            .Answer("SAMPLE=?", tFakeRelay::Padded("100"))
            .Answer("HISTORY=?", tFakeRelay::Padded("10"));
    }
    tO757Probe* OpenScope() { return Open<tO757Probe>(0, QStringLiteral("O757")); }
    // Takes the values by copy, so a test can feed one block several times whatever AddValues does
    // with its argument.
    static void Feed(TfmO757* w, std::vector<double> values, int channel = 0) { w->AddValues(values, channel, 0); }
    // The requests from the first of `first` on.
    QList<QByteArray> RequestsFrom(const QByteArray& first) const
    {
        const QList<QByteArray> all = Main.Relay.Requests();
        return all.mid(all.indexOf(first));
    }
};

TEST_F(O757Test, InitAsksTheSensorsSetUpAndFillsTheDialog)
{
    tO757Probe* w = OpenScope();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("0 : O757"));
    const std::vector<Ex>& t = Main.Relay.Transcript();
    // The comparison starts at ADC_REF; what was exchanged before it is not checked here.
    const auto first = std::find(t.begin(), t.end(), Ex{"ADC_REF", 39});
    ASSERT_NE(first, t.end());
    // The second member is the answer length asked for: 39 for a padded text, 1 for a single
    // character and 0 for a command that sets something.
    std::vector<Ex> expected{{"ADC_REF", 39}, {"ADC_DROP", 39}, {"SAMPLE=100", 0}};
    for (int r = 0; r <= 7; ++r)
        expected.push_back({"MINMAX " + QByteArray::number(r), 39});
    expected.insert(expected.end(), {{"SCOPE=?", 1}, {"MODE=?", 1}, {"THRESHOLD=?", 39}, {"DIRECTION=?", 1}, {"SAMPLE=?", 39}});
    EXPECT_EQ(std::vector<Ex>(first, t.end()), expected);

    // The item text keeps the range's number, because position and number differ after a gap:
    // range 4 is item 2 and range 7 is item 3.
    EXPECT_EQ(ComboItems(w->cbScope), QStringList({"0: [-10,10]", "1: [-5,5]", "4: [-2,2]", "7: [-0.5,0.5]"}));
    EXPECT_EQ(w->cbScope->currentIndex(), 0);
    EXPECT_FALSE(w->cbScope->isEnabled());
    EXPECT_EQ(w->FAdcDrop, 4095);
    TfmO757_Params& fm = *w->Params();
    EXPECT_EQ(fm.edLevel->text(), QStringLiteral("1.5"));
    EXPECT_EQ(fm.cbSample->currentText(), QStringLiteral("100"));
    // The list holds a tenth of the X axis in milliseconds: 2 ms / 10 = 0.2.
    EXPECT_EQ(fm.cbFreq->currentText(), QStringLiteral("0.2"));
    // 100 samples of 20 µs: the X axis spans 2 ms.
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 2);
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, мс"));
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("U, B"));
    EXPECT_TRUE(w->ZeroLine->visible());
    EXPECT_EQ(w->ZeroLine->position(), 0);
    EXPECT_FALSE(w->ZeroLine->drawnAfterSeries());
    EXPECT_TRUE(w->sbMarker->isVisibleTo(w));
    EXPECT_FALSE(w->acFixMinX->Visible());
    EXPECT_FALSE(w->acFixMaxY->Visible());
    EXPECT_NE(w->findChild<QToolButton*>(QStringLiteral("tbSetParams")), nullptr);
}

// The rows share one window and run in order, so a row that changes nothing expects the index left
// by an earlier one. An unknown letter clears the mode or direction to -1, while an unknown range
// number leaves both range lists alone. A period of 5000 µs makes a sweep of 500 ms, a tenth of
// which is 50, item 7.
TEST_F(O757Test, AnswersThatReadTheSweepSettings)
{
    tO757Probe* w = OpenScope();
    TfmO757_Params& fm = *w->Params();
    struct tCase {
        QByteArray Request, Answer;
        QComboBox* Combo;
        int Index;
    };
    const tCase cases[] = {
        {"MODE=?", "W", fm.cbMode, 1},         {"MODE=?", "O", fm.cbMode, 2},
        {"MODE=?", "A", fm.cbMode, -1},        {"DIRECTION=?", "D", fm.cbDirection, 1},
        {"DIRECTION=?", "X", fm.cbDirection, -1}, {"SCOPE=?", "7", fm.cbVoltPerDiv, 3},
        {"SCOPE=?", "4", w->cbScope, 2},       {"SCOPE=?", "2", fm.cbVoltPerDiv, 2}, // no item 2: both kept
        {"SCOPE=?", "2", w->cbScope, 2},       {"SAMPLE=?", tFakeRelay::Padded("37"), fm.cbSample, -1},
        {"FREQ=?", tFakeRelay::Padded("5000"), fm.cbFreq, 7},
        {"FREQ=?", tFakeRelay::Padded("100").left(38), fm.cbFreq, 7}, // not a full text: the choice stays
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Request.toStdString() + " <- " + c.Answer.toStdString());
        Main.Relay.Answer(c.Request, c.Answer);
        w->SendCommand(c.Request, 39);
        EXPECT_EQ(c.Combo->currentIndex(), c.Index);
    }
    // The short answer still set the period, but not the axis.
    EXPECT_EQ(w->FFreq, 100);
    // 500 ms is left from the 5000 µs row; 100 µs would have given 10 ms.
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 500);
    // No sample item chosen: sweeps keep the window's length of 100.
    Main.Relay.Answer("FREQ=?", tFakeRelay::Padded("50"));
    w->SendCommand("FREQ=?", 39);
    EXPECT_EQ(fm.cbFreq->currentText(), QStringLiteral("0.5"));
    // 50 µs * 100 samples = 5 ms, and a tenth of that is the 0.5 chosen above.
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 5);
}

// Init asks for the ranges, so the answers change before the window opens. Range 7 loses its item
// because a single number is no pair. For range 5 the blank in front is dropped and the one after
// the comma stays in the text.
TEST_F(O757Test, RangesThatAreNoneOrNoPairAddNoItem)
{
    Main.Relay.Answer("MINMAX 5", tFakeRelay::Padded(" -2.5, 2.5")).Answer("MINMAX 7", tFakeRelay::Padded("7"));
    tO757Probe* w = OpenScope();
    EXPECT_EQ(ComboItems(w->cbScope), QStringList({"0: [-10,10]", "1: [-5,5]", "4: [-2,2]", "5: [-2.5, 2.5]"}));
}

TEST_F(O757Test, ConverterAnswersThatAreNoNumbersAreReportedAndKeepTheValue)
{
    Main.Relay.Answer("ADC_REF", tFakeRelay::Padded("abc"));
    // Queued before OpenScope, since the message already appears during Init.
    Prompts.AnswerMessage(mbOK);
    tO757Probe* w = OpenScope();
    // The fixture's answer was replaced by "abc", so this 3.3 is the window's own starting value.
    EXPECT_EQ(w->FAdcRef, 3.3);
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(Prompts.MessageTexts()[0].startsWith(QStringLiteral("TfmO757::OnGetAdcRef:\r\n -> \"ADC_REF\"\r\n <- \"abc")))
        << Prompts.MessageTexts()[0].toStdString();
    // The rest of the set-up went on.
    EXPECT_EQ(w->FAdcDrop, 4095);
    EXPECT_EQ(w->cbScope->count(), 4);
}

// A sweep has 101 points, because 100 steps of 0.02 ms need both ends to cover 0 to 2 ms. After
// two blocks of 60, 101 values are drawn and 19 wait. The first of those is number 101 of the
// stream, which is index 41 of the second block.
TEST_F(O757Test, BlocksGatherIntoSweepsOfSamplesPlusOne)
{
    tO757Probe* w = OpenScope();
    w->OnStart();
    std::vector<double> block(60);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = double(i);
    Feed(w, block);
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_EQ(w->FSweep.size(), 60u);
    Feed(w, block, 1); // another channel changes nothing
    EXPECT_EQ(w->FSweep.size(), 60u);
    Feed(w, block);
    ASSERT_EQ(w->Line0->count(), 101);
    EXPECT_EQ(w->Line0->x(0), 0);
    EXPECT_DOUBLE_EQ(w->Line0->x(100), 2.0);
    EXPECT_EQ(w->Line0->y(60), 0); // the second block's first value
    EXPECT_EQ(w->FSweep.size(), 19u);
    EXPECT_EQ(w->FSweep.front(), 41);
    EXPECT_EQ(w->LineMarker0->tag(), 100);

    // A backlog keeps at most three sweeps, dropped whole: the sweep shown starts at a sweep's start.
    std::vector<double> many;
    // Six sweeps, each filled with its own number, so that a drawn value tells which sweep it came
    // from.
    for (int sweep = 0; sweep < 6; ++sweep)
        many.insert(many.end(), 101, double(sweep));
    // Without this the 19 values left over would shift the sweep boundaries of the new data.
    w->FSweep.clear();
    Feed(w, many);
    // Of 606 values the last 303 are kept, sweeps 3 to 5. Sweep 3 is drawn at once and 2 * 101 =
    // 202 values stay behind.
    EXPECT_EQ(w->Line0->y(0), 3);
    EXPECT_EQ(w->Line0->y(100), 3);
    EXPECT_EQ(w->FSweep.size(), 202u);
    // An empty block adds nothing but still draws the next waiting sweep.
    Feed(w, {});
    EXPECT_EQ(w->Line0->y(0), 4);

    // A stop forgets what waits.
    w->OnStop();
    EXPECT_TRUE(w->FSweep.empty());
}

// Execute first asks for the present settings, seven queries, and then opens the dialog. On OK the
// choices go out in a fixed order, with follow-up queries in between; Cancel ends after the seven.
// The whole transcript is compared, so a changed order or an added query fails here.
TEST_F(O757Test, TheParameterDialogSendsItsChoicesInOrder)
{
    tO757Probe* w = OpenScope();
    // Drops the exchanges of Init, so that the transcript holds those of the dialog alone.
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        auto& fm = static_cast<TfmO757_Params&>(d);
        fm.cbFreq->setCurrentIndex(fm.cbFreq->findText(QStringLiteral("0.5")));
        // 0.4 is item 2, which stands for range 4 and is sent as SCOPE=4.
        fm.cbVoltPerDiv->setCurrentIndex(fm.cbVoltPerDiv->findText(QStringLiteral("0.4")));
        fm.cbMode->setCurrentIndex(1);
        fm.cbDirection->setCurrentIndex(1);
        fm.edLevel->setText(QStringLiteral("0,5"));
        return int(QDialog::Accepted);
    });
    w->acSetParams->Execute();
    std::vector<Ex> expected{{"MODE=?", 1},     {"THRESHOLD=?", 39}, {"DIRECTION=?", 1}, {"SAMPLE=?", 39},
                             {"HISTORY=?", 39}, {"SCOPE=?", 1},      {"FREQ=?", 39},     {"SCOPE=4", 0},
                             {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"MODE=W", 0}};
    for (int r = 0; r <= 7; ++r)
        expected.push_back({"MINMAX " + QByteArray::number(r), 39});
    // FREQ=50 follows from the 0.5 chosen: 0.5 ms * 10 / 100 samples = 50 µs. The level goes out
    // as typed, with its comma.
    expected.insert(expected.end(), {{"SCOPE=?", 1},     {"DIRECTION=D", 0}, {"SAMPLE=100", 0}, {"SAMPLE=100", 0},
                                     {"SAMPLE=?", 39},   {"FREQ=50", 0},     {"THRESHOLD=0,5", 0},
                                     {"HISTORY=10", 0}});
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(Prompts.Records().back().DialogName, QStringLiteral("fmO757_Params"));
    EXPECT_EQ(w->FFreq, 50);
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 0);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 5);
    // The value range asked after the range choice reached the Y axis.
    EXPECT_EQ(w->Plot0->leftAxis().max(), 10);

    // A level that is no number is not sent; the rest is. Cancel sends nothing after the queries.
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        static_cast<TfmO757_Params&>(d).edLevel->setText(QStringLiteral("1.2.3"));
        return int(QDialog::Accepted);
    });
    w->acSetParams->Execute();
    QList<QByteArray> sent = Main.Relay.Requests();
    // The query itself also starts with "THRESHOLD=", so it has to be excluded.
    EXPECT_FALSE(std::any_of(sent.begin(), sent.end(), [](const QByteArray& r) { return r.startsWith("THRESHOLD=") && r != "THRESHOLD=?"; }));
    EXPECT_EQ(sent.back(), QByteArray("HISTORY=10"));
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(QDialog::Rejected);
    w->acSetParams->Execute();
    // These are the seven queries sent before the dialog opens.
    EXPECT_EQ(Main.Relay.Requests().size(), 7);
}

// The period dialog lists milliseconds while the sensor takes microseconds: 0.2 becomes FREQ=200,
// and 100 samples of 200 µs make the axis 20 ms long.
TEST_F(O757Test, TheSweepLengthFollowsThePeriodDialog)
{
    tO757Probe* w = OpenScope();
    Prompts.AnswerDialog([](QDialog& d) {
        auto* list = d.findChild<QComboBox*>(QStringLiteral("cbTimeout"));
        list->setCurrentIndex(list->findText(QStringLiteral("0.2")));
        return int(QDialog::Accepted);
    });
    w->acToolsFreq->Execute();
    EXPECT_EQ(Main.Relay.Requests().back(), QByteArray("FREQ=200"));
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 20);
}

TEST_F(O757Test, ThePhysicalRangeComboSendsItsNumberAndAsksTheValues)
{
    tO757Probe* w = OpenScope();
    Main.Relay.ClearTranscript();
    // Init leaves the list disabled, so it is enabled here as the user would need it.
    w->cbScope->setEnabled(true);
    w->cbScope->setCurrentIndex(3);
    emit w->cbScope->activated(3);
    // Item 3 sends 7, the number in its text, not its position. The value limits are asked again
    // because they depend on the range.
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>({"SCOPE=7", "MIN_VALUE=?", "MAX_VALUE=?"}));
    w->OnStart();
    EXPECT_FALSE(w->cbScope->isEnabled());
    w->OnStop();
    // Ending a run does not enable the list; it stays as OnStart left it.
    EXPECT_FALSE(w->cbScope->isEnabled());
}

TEST_F(O757Test, RunsHideAndResetEveryMarker)
{
    tO757Probe* w = OpenScope();
    // The markers get a position, a tag and visibility first, so that the zeros after OnStart
    // prove a reset and not just untouched defaults.
    for (chart::LineMarker* m : {w->LineMarker0, w->StaticMarker0, w->hLineMarker0, w->hStaticMarker0}) {
        m->setPosition(3);
        m->setTag(2);
        m->setVisible(true);
    }
    w->OnStart();
    for (chart::LineMarker* m : {w->LineMarker0, w->StaticMarker0, w->hLineMarker0, w->hStaticMarker0}) {
        EXPECT_FALSE(m->visible());
        EXPECT_EQ(m->position(), 0);
        EXPECT_EQ(m->tag(), 0);
    }
    EXPECT_FALSE(w->sbMarker->isEnabled());
    // isHidden tells whether the button itself was hidden, which does not depend on the window
    // being on screen.
    EXPECT_TRUE(w->bb0->isHidden());
    EXPECT_FALSE(w->acSetParams->Enabled());
    EXPECT_FALSE(w->acSetCorrector->Enabled());
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::None);
    EXPECT_TRUE(w->ZeroLine->visible());
    w->OnStop();
    EXPECT_TRUE(w->sbMarker->isEnabled());
    EXPECT_FALSE(w->bb0->isHidden());
    EXPECT_TRUE(w->acSetParams->Enabled());
    EXPECT_FALSE(w->acFixMinY->Visible());
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::Both);
}

TEST_F(O757Test, ClicksBetweenRunsReadLevelsAndPointsWithoutTellingOthers)
{
    tO757Probe* w = OpenScope();
    tMarkerSet& m = *w->Markers;
    // An empty run first, so that the window is in its state between runs, where clicks are read.
    w->OnStart();
    w->OnStop();
    tScopeMouseForm form;
    auto click = [&](Qt::MouseButton button, double x, double y) { form.MouseUp(*w, button, x, y); };
    // No sweep yet: a click puts no vertical marker, but a level is read off the axis.
    click(Qt::LeftButton, 1, 1);
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_FALSE(w->lbData->isVisibleTo(w));
    // While sbMarker is down, clicks set horizontal level markers: the right button moves
    // hStaticMarker0 and the left one hLineMarker0. A level needs no points, as it is the clicked
    // y itself.
    w->sbMarker->setChecked(true);
    click(Qt::RightButton, 1, 0.5);
    w->sbMarker->setChecked(false);
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_TRUE(w->hStaticMarker0->visible());
    EXPECT_EQ(w->hStaticMarker0->position(), 0.5);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" U, B = 0.5"));
    w->hStaticMarker0->setVisible(false);

    // Points at 0, 0.2, 0.4, 0.6 and 0.8 with values 0, 1.5, 3, 4.5 and 6. A click between them
    // goes to the nearest: 0.41 reads point 2 and 0.18 reads point 1.
    for (int i = 0; i <= 4; ++i)
        w->Line0->addXY(i * 0.2, i * 1.5);
    click(Qt::LeftButton, 0.41, 0);
    EXPECT_TRUE(w->LineMarker0->visible());
    EXPECT_EQ(w->LineMarker0->tag(), 2);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" t, мс = 0.4\r\n U, B = 3"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("U, B = 3"));
    click(Qt::RightButton, 0.18, 0);
    EXPECT_EQ(w->StaticMarker0->tag(), 1);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" t, мс = 0.2"));
    click(Qt::LeftButton, 0.8, 0);
    // With both vertical markers up, the time is their distance, 0.8 - 0.2 = 0.6, while the
    // voltage is still the reading at the left-button marker, 6.
    EXPECT_EQ(m.LabelText(), QStringLiteral(" t, мс = 0.6\r\n U, B = 6"));

    // Level markers while sbMarker is down.
    w->sbMarker->setChecked(true);
    // The static level is moved while hidden, and the next label shows the plain 1.2. Once it is
    // visible, the same click gives the difference, 1.2 - 0.2 = 1.
    w->hStaticMarker0->setPosition(0.2);
    click(Qt::LeftButton, 0.3, 1.2);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" U, B = 1.2"));
    w->hStaticMarker0->setVisible(true);
    click(Qt::LeftButton, 0.3, 1.2);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" dU, B = 1"));
    EXPECT_EQ(w->hLineMarker0->position(), 1.2);
    // None of the clicks above posted anything on the application bus.
    EXPECT_TRUE(Bus.Ids().isEmpty());

    // During a run the chart reads nothing.
    w->sbMarker->setChecked(false);
    w->OnStart();
    w->Line0->addXY(0, 9);
    click(Qt::LeftButton, 0, 0);
    // OnStart has hidden the marker, so it would be visible here if the click had been read.
    EXPECT_FALSE(w->LineMarker0->visible());
}

TEST_F(O757Test, TheMarkerButtonWritesBothLevelsAndTellsNoOtherWindow)
{
    tO757Probe* w = OpenScope();
    w->OnStart();
    w->OnStop();
    for (int i = 0; i < 5; ++i)
        w->Line0->addXY(i * 0.2, i);
    // The marker is set by hand rather than by a click; its tag is the index of the point that the
    // button records.
    w->LineMarker0->setTag(3);
    w->LineMarker0->setVisible(true);
    QTest::mouseClick(w->bb0, Qt::LeftButton);
    EXPECT_EQ(w->FMarkedPoints, std::vector<int>({3}));
    EXPECT_FALSE(Bus.Ids().contains(WM_MARKERS_SYNC));
}

TEST_F(O757Test, CtrlAltYOpensTheSensorsConstantsAndOkSendsEveryRow)
{
    Main.Relay.Answer("ZERO=?", tFakeRelay::Padded("2048")).Answer("LIMIT_3=?", tFakeRelay::Padded("4000"));
    tO757Probe* w = OpenScope();
    // Qt delivers shortcuts to the active window, so the window is shown and activated before the
    // key is sent.
    w->show();
    QApplication::setActiveWindow(w);
    Main.Relay.ClearTranscript();
    QStringList shown;
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& fm = static_cast<TfmCorrector&>(d);
        shown = fm.vleData->Strings();
        fm.vleData->SetValues(QStringLiteral("ZERO"), QStringLiteral("2050"));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].DialogName, QStringLiteral("fmCorrector"));
    // The list has 17 constants. One without an answer from the relay, such as ADC_7, still gets a
    // row with an empty value.
    ASSERT_EQ(shown.size(), 17);
    EXPECT_EQ(shown[0], QStringLiteral("ZERO=2048"));
    EXPECT_EQ(shown[4], QStringLiteral("LIMIT_3=4000"));
    EXPECT_EQ(shown[16], QStringLiteral("ADC_7="));
    const QList<QByteArray> sent = Main.Relay.Requests();
    // 17 queries and then 17 writes, so row k is asked at index k and written at 17 + k: LIMIT_3
    // is row 4 and goes out at 21. Unchanged rows are written as well.
    ASSERT_EQ(sent.size(), 34);
    EXPECT_EQ(sent[0], QByteArray("ZERO=?"));
    EXPECT_EQ(sent[16], QByteArray("ADC_7=?"));
    EXPECT_EQ(sent[17], QByteArray("ZERO=2050"));
    EXPECT_EQ(sent[21], QByteArray("LIMIT_3=4000"));
    // The window no longer points to the dialog once it has closed.
    EXPECT_EQ(w->CorrectorForm(), nullptr);
    // The inherited configurator kept its command but not the key.
    EXPECT_TRUE(w->acCorrector->ShortCuts().isEmpty());
}

TEST_F(O757Test, ExportAndTeardown)
{
    tO757Probe* w = OpenScope();
    w->Line0->addXY(0, 1.5);
    w->Line0->addXY(0.02, -2);
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({"t, с\tU, B", "0.0\t1.5", "0.02\t-2"}));
    // QPointer turns null when its object is destroyed, so it can be tested after Teardown, where
    // a plain pointer would dangle. The window deletes its parameter form during Teardown.
    QPointer<TfmO757_Params> params = w->Params();
    w->Teardown();
    EXPECT_TRUE(params.isNull());
}

} // namespace

// The five-quantity window, opened by its class name as the factory opens it, against a scripted
// sensor and against the simulated hub.
#include "sensors/calibrated/W757FM.h"
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/SensorWindowHarness.h"
#include "windows/LegendBox.h"
#include "windows/MarkerMessage.h"
#include "windows/PreProcessSetupFM.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <array>
#include <cmath>

namespace {

TEST(W757PercentTest, QuantitiesMapOntoTheirRangesAndDegenerateRangesStayFinite)
{
    // Linear rows follow (Value - Min) * 100 / (Max - Min): 45 in -20..110 is 65 * 100 / 130 = 50.
    // Logarithmic rows follow ln(Value) * 100 / ln(Max), so a value of 1 gives 0.
    const struct {
        double Value, Min, Max;
        bool Log;
        double Percent;
    } cases[] = {
        {0, 0, 200000, true, 1e-6 * 100 / std::log(200000.0)}, // no light: the logarithm's floor
        {200000, 0, 200000, true, 100},
        {1, 0, 200000, true, 0},
        {45, -20, 110, false, 50},
        {110, -20, 110, false, 100},
        {-20, -20, 110, false, 0},
        {5, 3, 3, false, 0},     // no range
        {500, 0, 1, true, 0},    // a logarithmic maximum of 1: no scale
        {500, 0, 0.5, true, 0},  // ... or below
    };
    for (const auto& c : cases) {
        const double p = ToPercent(c.Value, c.Min, c.Max, c.Log);
        // The tolerance has to stay far below the first row's result, about 8.2e-6. With a coarser
        // one, the logarithm's floor could not be told from a plain 0.
        EXPECT_NEAR(p, c.Percent, 1e-9) << c.Value << " in " << c.Min << ".." << c.Max;
        // The way back must be finite too, including the rows whose range is empty or whose
        // logarithmic maximum is 1 or less, where a plain formula would divide by zero or by a
        // negative scale.
        EXPECT_TRUE(std::isfinite(FromPercent(p, c.Min, c.Max, c.Log)));
    }
    EXPECT_NEAR(FromPercent(50, -20, 110, false), 45, 1e-9);
    EXPECT_NEAR(FromPercent(100, 0, 200000, true), 200000, 1e-6);
    // A round trip through the logarithm: 1000 lies at about 56.6 percent of the scale up to
    // 200000 and must come back as 1000.
    EXPECT_NEAR(FromPercent(ToPercent(1000, 0, 200000, true), 0, 200000, true), 1000, 1e-6);
    // A record without a scale reads back as its minimum.
    EXPECT_EQ(FromPercent(37, 3, 3, false), 3);
    // ln(1) is 0, so a logarithmic maximum of 1 gives no scale and the minimum, 7, is returned
    // whatever the percentage.
    EXPECT_EQ(FromPercent(37, 7, 1, true), 7);
}

// The sensor's five sub-channels behind the fake relay: "SRC_CHANNEL=n" selects the one the
// queries answer for, "SRC_CHANNEL=?" names it.
struct tFiveQuantities {
    int Selected = 0;
    QByteArray Min[5] = {"-20", "0", "0", "0", "0"};
    QByteArray Max[5] = {"110", "200", "14", "200000", "100"};
    QByteArray Caption[5] = {"t", "P", "pH", "E", "h"};
    // The literal is split because C is a hexadecimal digit: written in one piece, it would be
    // read as part of the \xB0 escape. The byte is the degree sign in CP1251.
    QByteArray Units[5] = {"\xB0" "C", "kPa", "", "lx", "%"};
    // The question mark on sub-channel 2 means that no table kind comes back. The tests lean on
    // this one entry for the converter's constants, the disabled calibration actions and the
    // quantity hidden in converter mode.
    QByteArray Table[5] = {"U", "B", "?", "B", "U"};

    // The answers keep a pointer to this object and read its fields at each request. It must
    // therefore stay where it is while the relay is in use, and a field changed later shows in the
    // next answer.
    void Install(tFakeRelay& relay)
    {
        // The loop variable is captured by value, so each of the five answers selects its own
        // sub-channel rather than whatever c held last.
        for (int c = 0; c < 5; ++c)
            relay.Answer("SRC_CHANNEL=" + QByteArray::number(c), [this, c](const QByteArray&, int) {
                Selected = c;
                return tFakeRelay::Ok();
            });
        relay.Answer("SRC_CHANNEL=?", [this](const QByteArray&, int) { return QByteArray::number(Selected); })
            .Answer("MIN_VALUE=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Min[Selected]); })
            .Answer("MAX_VALUE=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Max[Selected]); })
            .Answer("CAPTION=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Caption[Selected]); })
            .Answer("UNITS=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Units[Selected]); })
            .Answer("TABLE=?", [this](const QByteArray&, int) { return Table[Selected]; });
    }
};

class W757Test : public tSensorWindowHarness {
protected:
    W757Test()
    {
        AnswerCalibrated(Main.Relay);
        // Installed after the general calibrated answers, so that the per-sub-channel ones hold
        // for the requests both may cover.
        Sensor.Install(Main.Relay);
    }

    TfmW757* Open() { return OpenClass<TfmW757>(QStringLiteral("TfmW757"), 0, QStringLiteral("W757")); }

    // Acts as a user's choice. setCurrentIndex alone does not emit activated, so the signal
    // follows by hand, after the index is already the new one, as in a real choice.
    static void Choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // One decoded block: one value on each of channels 0 to 4.
    static void Block(TfmW757* w, std::array<double, 5> values)
    {
        // The ascending order counts: a value on channel 4 ends a point request, and in the mode
        // that plots one quantity against another, channel 0 still sees the pressure of the block
        // before.
        for (int c = 0; c < 5; ++c)
            FeedValues(w, {values[size_t(c)]}, c);
    }
    // Despite its name it sets whatever state is passed: with Qt::Checked it checks the items
    // again.
    static void Uncheck(TfmW757* w, std::initializer_list<int> items, Qt::CheckState state = Qt::Unchecked)
    {
        for (int i : items)
            w->chList->item(i)->setCheckState(state);
    }
    static bool Enabled(TfmW757* w, int item) { return w->chList->item(item)->flags() & Qt::ItemIsEnabled; }
    // One flag per record in sub-channel order, taken from the curves themselves and not from the
    // check boxes, so a test can compare the two.
    static std::vector<bool> Shown(TfmW757* w)
    {
        std::vector<bool> shown;
        for (const tMultiSensorInfo& r : w->Records())
            shown.push_back(r.Line->shown());
        return shown;
    }
    static QStringList Rows(TfmW757* w) { return w->vleData->Strings(); }
    // Temperature in -20..110 °C as the chart's percentage.
    static double T(double celsius) { return (celsius + 20) * 100 / 130; }

    tFiveQuantities Sensor;
};

using X = tFakeRelay::tExchange;

TEST_F(W757Test, InitAsksEachSubChannelInTurnAndEndsOnTheLast)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    std::vector<X> expected;
    // Each sub-channel is selected first and then asked for five things, because the answers
    // depend on the selection. With the two constants for sub-channel 2 this makes 32 exchanges.
    for (int i = 0; i < 5; ++i) {
        expected.insert(expected.end(), {{"SRC_CHANNEL=" + QByteArray::number(i), 0}, {"MIN_VALUE=?", 39},
                                         {"MAX_VALUE=?", 39}, {"CAPTION=?", 39}, {"UNITS=?", 39}, {"TABLE=?", 1}});
        if (i == 2) // no table kind came: the converter's constants instead
            expected.insert(expected.end(), {{"ADC_REF", 39}, {"ADC_DROP", 39}});
    }
    const std::vector<X>& all = Main.Relay.Transcript();
    // Guards the iterator arithmetic below, which would step before the beginning of a shorter
    // transcript. Comparing just the tail leaves room for whatever the opening asks before Init.
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(std::vector<X>(all.end() - qsizetype(expected.size()), all.end()), expected);
    for (const X& x : all)
        EXPECT_FALSE(x.Request.startsWith("MODE")) << "the calibrated windows' Init is skipped";

    EXPECT_EQ(w->SubChannel(), 4);
    EXPECT_EQ(w->cbChannel->currentIndex(), 4);
    const tMultiSensorInfo& ph = w->Records()[2];
    EXPECT_FALSE(ph.HasTable);
    EXPECT_EQ(ph.Table, '?');
    EXPECT_EQ(ph.Max, 14);
    EXPECT_EQ(ph.Line->legend(), QStringLiteral(" Кислотность (pH) [0 .. 14]"));
    EXPECT_EQ(w->Records()[0].Table, 'U');
    // Quantity() joins the sensor's caption and units, while the legend and the value rows use the
    // window's own longer names.
    EXPECT_EQ(w->Records()[0].Quantity(), QStringLiteral("t, °C"));
    EXPECT_EQ(w->Records()[3].Max, 200000);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Показания"));
    EXPECT_EQ(Shown(w), (std::vector<bool>(5, true)));
    EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("Температура, °C="), QStringLiteral("Давление, kPa="),
                                    QStringLiteral("Кислотность (pH)="), QStringLiteral("Освещенность, lx="),
                                    QStringLiteral("Отн. влажность, %=")}));

    // The calibration actions follow the chosen sub-channel's table.
    EXPECT_TRUE(w->acCalibrateTable->isEnabled());
    // Sub-channel 2 has no table, so choosing it must disable the table actions, and choosing
    // sub-channel 1, which answers "B", must enable them again.
    Main.Relay.ClearTranscript();
    Choose(w->cbChannel, 2);
    EXPECT_EQ(Main.Relay.Transcript().front(), (X{"SRC_CHANNEL=2", 0}));
    EXPECT_EQ(w->SubChannel(), 2);
    EXPECT_FALSE(w->acCalibrateTable->isEnabled());
    EXPECT_FALSE(w->acTableUser->isEnabled());
    Choose(w->cbChannel, 1);
    EXPECT_TRUE(w->acTableBase->isEnabled());
}

TEST_F(W757Test, SubChannelsOutsideTheFiveAndRangesThatAreNoNumbersChangeNothing)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    Main.Relay.ClearTranscript();

    // A sub-channel the window has no record for, asked or set.
    Main.Relay.Answer("SRC_CHANNEL=?", "5");
    // One answer for each of the two commands below. The number 5 is the first past the records 0
    // to 4, so it tests the edge; 7 lies well beyond it.
    Prompts.AnswerMessage(mbOK).AnswerMessage(mbOK);
    w->SendCommand("SRC_CHANNEL=?", 1);
    w->SendCommand("SRC_CHANNEL=7", 0);
    EXPECT_EQ(Prompts.MessageTexts(), (QStringList{QStringLiteral("Unknown SubChannel"), QStringLiteral("Unknown SubChannel")}));
    // Just the two commands themselves were sent: an unknown sub-channel must not start the
    // queries for range, caption and units.
    EXPECT_EQ(Main.Relay.Requests(), (QList<QByteArray>{"SRC_CHANNEL=?", "SRC_CHANNEL=7"}));
    EXPECT_EQ(w->SubChannel(), 4);
    EXPECT_EQ(w->cbChannel->currentIndex(), 4);

    // An answer that is no number is left to others.
    Main.Relay.Answer("SRC_CHANNEL=?", "x");
    Main.Relay.ClearTranscript();
    w->SendCommand("SRC_CHANNEL=?", 1);
    // The request goes out, but neither queries nor a message follow. The count of three messages
    // at the end of this test confirms the silence.
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"SRC_CHANNEL=?"});

    // A known one is taken with its queries.
    Main.Relay.Answer("SRC_CHANNEL=?", "1");
    // The fixed answer "1" does not move the script's own selection, so it is set by hand.
    // Otherwise the queries that follow would be answered for another sub-channel.
    Sensor.Selected = 1;
    Main.Relay.ClearTranscript();
    w->SendCommand("SRC_CHANNEL=?", 1);
    EXPECT_EQ(w->SubChannel(), 1);
    EXPECT_EQ(Main.Relay.Requests().mid(0, 9),
              (QList<QByteArray>{"SRC_CHANNEL=?", "MIN_VALUE=?", "MAX_VALUE=?", "CAPTION=?", "ADC_REF", "ADC_DROP",
                                 "UNITS=?", "MODE=?", "CAPTION=?"}));

    Sensor.Max[1] = "lots";
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("MAX_VALUE=?", 39);
    // Two messages came from the unknown sub-channels and one from the text "lots". The assertion
    // also protects the access to element 2 below.
    ASSERT_EQ(Prompts.MessageTexts().size(), 3);
    EXPECT_TRUE(Prompts.MessageTexts()[2].startsWith(QStringLiteral("TfmW757::OnGetMaxValue:"))) << Prompts.MessageTexts()[2].toStdString();
    // The record keeps the last good maximum when the new answer cannot be read as a number.
    EXPECT_EQ(w->Records()[1].Max, 200);
}

TEST_F(W757Test, OneQuantityAlwaysStaysCheckedAndConverterModeHidesThoseWithoutTable)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    // With four items unchecked, the humidity is the last one left, so its item is disabled;
    // checking the pressure again below frees it.
    Uncheck(w, {0, 1, 2, 3});
    EXPECT_EQ(Shown(w), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_FALSE(Enabled(w, 4)) << "the last checked item cannot be unchecked";
    EXPECT_TRUE(Enabled(w, 0));
    EXPECT_EQ(Rows(w), QStringList{QStringLiteral("Отн. влажность, %=")});
    Uncheck(w, {1}, Qt::Checked);
    EXPECT_TRUE(Enabled(w, 4));
    EXPECT_EQ(Shown(w), (std::vector<bool>{false, true, false, false, true}));

    // "АЦП": every sub-channel asked again; the one without a table can be neither shown nor
    // checked, and the selector comes back to where it was.
    Choose(w->cbChannel, 1);
    Main.Relay.ClearTranscript();
    Choose(w->cbInterpol, 2);
    QList<QByteArray> selections;
    // Keeps the mode change and the selections and drops the queries in between, so the check
    // below is about order alone: mode first, sub-channels 0 to 4 next, then back to 1.
    for (const QByteArray& r : Main.Relay.Requests())
        if (r.startsWith("SRC_CHANNEL") || r.startsWith("MODE="))
            selections.append(r);
    EXPECT_EQ(selections, (QList<QByteArray>{"MODE=A", "SRC_CHANNEL=0", "SRC_CHANNEL=1", "SRC_CHANNEL=2",
                                             "SRC_CHANNEL=3", "SRC_CHANNEL=4", "SRC_CHANNEL=1"}));
    EXPECT_EQ(w->cbChannel->currentIndex(), 1);
    EXPECT_EQ(w->SubChannel(), 1);
    // The mode change shows every quantity that has a table, including 0 and 3, which had been
    // unchecked. The pH curve was hidden before and stays hidden for lack of a table.
    EXPECT_EQ(Shown(w), (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(w->chList->item(2)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Enabled(w, 2));
    EXPECT_FALSE(w->cbMode->isEnabled());
    Uncheck(w, {2}, Qt::Checked); // a click on it anyway
    EXPECT_EQ(w->chList->item(2)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Shown(w)[2]);
    // Unchecking all but the humidity disables items 4 and 2 for different reasons: the one is the
    // last checked item, the other has no table.
    Uncheck(w, {0, 1, 3});
    EXPECT_FALSE(Enabled(w, 4));
    EXPECT_FALSE(Enabled(w, 2));
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Значение"));
}

TEST_F(W757Test, ByPressAPressFixesThePointAndADropTakesTheLivePointBack)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    Choose(w->cbMode, 1);
    EXPECT_EQ(w->pcMain->tabText(0), QStringLiteral("Ввод данных по нажатию"));
    EXPECT_TRUE(w->Line0->pointsVisible());
    StartRun(w);
    EXPECT_TRUE(w->sbSetPoint->isEnabled());
    EXPECT_TRUE(w->sbDropPoint->isEnabled());
    EXPECT_FALSE(w->cbMode->isEnabled());
    // Until the button is pressed, each block overwrites the same point at abscissa 0. The
    // temperature 45 (50 percent) gives way to 58, which is (58 + 20) * 100 / 130 = 60 percent.
    Block(w, {45, 100, 6, 1000, 30});
    Block(w, {58, 100, 6, 1000, 30}); // the live point follows
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{0, T(58)}}));
    w->sbSetPoint->click();
    EXPECT_EQ(w->PointAbscissa(), 1);
    // This block answers the request and becomes the live point at abscissa 1. The next one
    // overwrites it with -20, or 0 percent, while the point at 0 keeps its 60.
    Block(w, {45, 100, 6, 1000, 30});
    EXPECT_FALSE(w->PointRequested()) << "sub-channel 4 ends the request";
    Block(w, {-20, 100, 6, 1000, 40});
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{0, T(58)}, {1, 0}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line4")), (std::vector<QPointF>{{0, 30}, {1, 40}}));
    // Dropping removes the point at 1 and moves the abscissa back to 0, so the point fixed earlier
    // is live again.
    w->sbDropPoint->click();
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{0, T(58)}}));
    EXPECT_EQ(w->PointAbscissa(), 0);
    w->sbDropPoint->click(); // a curve of one point keeps it
    EXPECT_EQ(Points(w).size(), 1u);
    StopRun(w);
    EXPECT_FALSE(w->sbSetPoint->isEnabled());
    EXPECT_TRUE(w->cbMode->isEnabled());
}

TEST_F(W757Test, TypedAbscissaTakesEitherSeparatorAndACancelRequestsNothing)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    Choose(w->cbMode, 2);
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("Значение"));
    StartRun(w);
    Block(w, {45, 100, 6, 1000, 30});
    // Both answers wait in order. The first is no number, so the same question comes up again and
    // takes the second, where the comma counts as a decimal separator: 2.5.
    Prompts.AnswerInput(QStringLiteral("abc")).AnswerInput(QStringLiteral("2,5"));
    w->sbSetPoint->click();
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите значение абсциссы:"));
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << "a text that is no number is asked again";
    EXPECT_EQ(w->PointAbscissa(), 2.5);
    Block(w, {58, 100, 6, 1000, 30});
    // Two points at the same abscissa: the fixed one and the live one. The block after the
    // cancelled input tells them apart, as it changes the second to 0 percent and leaves the first
    // at 60.
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{2.5, T(58)}, {2.5, T(58)}}));

    // An empty optional stands for a cancelled input. No request may remain open, so the next
    // block moves the live point and adds none.
    Prompts.AnswerInput(std::nullopt);
    w->sbSetPoint->click();
    EXPECT_FALSE(w->PointRequested());
    Block(w, {-20, 100, 6, 1000, 30});
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{2.5, T(58)}, {2.5, 0}}));
    StopRun(w);
}

TEST_F(W757Test, OneAgainstAnotherPlotsAgainstTheChosenQuantitysNewestValue)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    QStringList offered;
    Prompts.AnswerDialog([&offered](QDialog& d) {
        // The cast to a reference throws if a different dialog comes up, so the test cannot go on
        // with the wrong one.
        auto& fm = dynamic_cast<TfmPreProcessSetup&>(d);
        for (int i = 0; i < fm.cbX->count(); ++i)
            offered.append(fm.cbX->itemText(i));
        EXPECT_EQ(fm.cbX->currentIndex(), 0);
        fm.cbX->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    Choose(w->cbMode, 3);
    EXPECT_EQ(offered.size(), 5);
    EXPECT_EQ(w->AbscissaIndex(), 1);
    // The quantity on the abscissa loses its own curve and its item is disabled, so the user
    // cannot bring the curve back while it serves as x.
    EXPECT_FALSE(w->Line1->shown());
    EXPECT_FALSE(Enabled(w, 1));
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("P, kPa"));
    // The bottom axis takes over the range of the chosen quantity, 0 to 200 for the pressure, in
    // its own units and not in percent.
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 200);
    EXPECT_EQ(w->pcMain->tabText(0), QStringLiteral("Зависимость одного от другого "));

    StartRun(w);
    Block(w, {45, 100, 7, 1000, 30});  // temperature comes before any pressure: nothing
    Block(w, {58, 150, 7, 1000, 30});  // against the pressure of the block before
    StopRun(w);
    // The temperature arrives before the pressure in each block. The first 45 has no x and is
    // dropped; the second, 58, is drawn against the pressure 100 of the first block.
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{100, T(58)}}));
    // The pressure's own hidden curve holds percentages in both coordinates: 100 of 200 is 50 and
    // 150 is 75.
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{50, 50}, {75, 75}}));
    // The pH comes after the pressure, so it meets the value of its own block: x is 100 and then
    // 150, and 7 of 14 is 50 percent both times.
    EXPECT_EQ(Points(w, QStringLiteral("Line2")), (std::vector<QPointF>{{100, 50}, {150, 50}}));
    EXPECT_EQ(Rows(w).size(), 5) << "the abscissa keeps its row";
    EXPECT_EQ(w->lb1->text(), QStringLiteral("P, kPa=150   "));

    // Back to time: the abscissa quantity is drawn and can be chosen again.
    Prompts.AnswerMessage(mbYes);
    Choose(w->cbMode, 0);
    // -1 stands for no abscissa quantity, and index 1 is free to be drawn and checked again.
    EXPECT_EQ(w->AbscissaIndex(), -1);
    EXPECT_TRUE(w->Line1->shown());
    EXPECT_TRUE(Enabled(w, 1));
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, c"));
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 20);
    EXPECT_EQ(w->Line0->count(), 0);
}

TEST_F(W757Test, AModeChangeRefusedOrCancelledKeepsModeAndData)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    StartRun(w);
    Block(w, {45, 100, 6, 1000, 30});
    StopRun(w);
    // The data must exist before the mode is changed, since the question is about losing it.
    ASSERT_EQ(w->Line0->count(), 1);

    Prompts.AnswerMessage(mbNo);
    Choose(w->cbMode, 1);
    ASSERT_EQ(Prompts.Records().size(), 1);
    const tPromptRecord& question = Prompts.Records()[0];
    EXPECT_EQ(question.Text, QStringLiteral("При смене режима текущие данные будут утеряны. Продолжить?"));
    EXPECT_EQ(question.Kind, tMsgKind::Warning);
    EXPECT_EQ(question.CaptionId, 20001);
    EXPECT_EQ(question.Buttons, tMsgButtons(mbYes | mbNo));
    // The combo already shows the new mode when the question comes up, so a refusal has to set it
    // back.
    EXPECT_EQ(w->cbMode->currentIndex(), 0);
    EXPECT_EQ(w->Line0->count(), 1);

    // The user agrees to lose the data but then cancels the mode's own dialog. Mode and points
    // survive, so the curves may be cleared after the dialog is accepted, not right after the Yes.
    Prompts.AnswerMessage(mbYes).AnswerDialog(QDialog::Rejected);
    Choose(w->cbMode, 4);
    EXPECT_EQ(w->cbMode->currentIndex(), 0);
    EXPECT_EQ(w->Line0->count(), 1);
    EXPECT_EQ(w->AbscissaIndex(), -1);
    EXPECT_EQ(w->pcMain->tabText(0), QStringLiteral("Зависимость от времени"));

    // Yes: the new mode with empty curves.
    Prompts.AnswerMessage(mbYes);
    Choose(w->cbMode, 1);
    EXPECT_EQ(w->cbMode->currentIndex(), 1);
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("Номер"));
}

// A new interpolation brings the time mode back and with it empty curves: a run kept in another
// mode is lost only when the user agrees, else the interpolation goes back and nothing changes.
TEST_F(W757Test, AnInterpolationChangeAsksBeforeARunInAnotherModeIsLost)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    // Starts from the first entry, so that one press of the Down key is a change to index 1.
    w->cbInterpol->setCurrentIndex(0);
    Choose(w->cbMode, 1);
    StartRun(w);
    Block(w, {45, 100, 6, 1000, 30});
    w->sbSetPoint->click();
    Block(w, {58, 100, 6, 1000, 30});
    StopRun(w);
    // A copy taken before the questions, against which the curve is compared after each refusal.
    const std::vector<QPointF> run = Points(w);
    ASSERT_EQ(run.size(), 2u);

    Prompts.AnswerMessage(mbNo);
    Main.Relay.ClearTranscript();
    QTest::keyClick(w->cbInterpol, Qt::Key_Down);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("При смене режима текущие данные будут утеряны. Продолжить?"));
    EXPECT_EQ(Prompts.Records()[0].Buttons, tMsgButtons(mbYes | mbNo));
    EXPECT_EQ(w->cbInterpol->currentIndex(), 0);
    EXPECT_EQ(w->cbMode->currentIndex(), 1);
    EXPECT_EQ(Points(w), run);
    // The question comes before any command: after a No the sensor must not have been switched
    // while the window still shows the old interpolation.
    EXPECT_TRUE(Main.Relay.Requests().isEmpty());

    // An experiment's interpolation asks the same, and a refusal keeps the one shown.
    Prompts.AnswerMessage(mbNo);
    tMySensor sensor;
    sensor.Name = QStringLiteral("W757");
    sensor.Params = QStringList{QStringLiteral("Mode=2")};
    w->InitExperiment(sensor);
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(w->cbInterpol->currentIndex(), 0);
    EXPECT_EQ(w->cbMode->currentIndex(), 1);
    EXPECT_EQ(Points(w), run);
    EXPECT_FALSE(Main.Relay.Requests().contains("MODE=A"));

    // On a Yes everything moves together: the interpolation goes to index 1, MODE=S is sent, the
    // mode returns to time and the curves are emptied.
    Prompts.AnswerMessage(mbYes);
    QTest::keyClick(w->cbInterpol, Qt::Key_Down);
    EXPECT_EQ(Prompts.Records().size(), 3);
    EXPECT_EQ(w->cbInterpol->currentIndex(), 1);
    EXPECT_EQ(w->cbMode->currentIndex(), 0);
    EXPECT_TRUE(Points(w).empty());
    EXPECT_TRUE(Main.Relay.Requests().contains("MODE=S"));
}

TEST_F(W757Test, ReadingsReadOutLegendAndExportCoverTheShownQuantities)
{
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    Uncheck(w, {1, 2, 3});
    StartRun(w);
    Block(w, {45, 100, 6, 1000, 30});
    EXPECT_EQ(w->lb0->text(), QStringLiteral("t, °C=45   "));
    EXPECT_TRUE(w->lb1->isHidden());
    EXPECT_EQ(w->lb0->x(), 4);
    // Read-outs of unchecked quantities take up no room: the humidity's label follows the
    // temperature's directly, 10 pixels after its right edge.
    EXPECT_EQ(w->lb4->x(), w->lb0->x() + w->lb0->width() + 10);
    Block(w, {58, 100, 6, 1000, 40});
    // The read-outs are the row's only text.
    EXPECT_EQ(w->stbData->currentMessage(), QString());
    StopRun(w);
    EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("Температура, °C=58"), QStringLiteral("Отн. влажность, %=40")}));
    EXPECT_EQ(w->lb4->text(), QStringLiteral("h, %=40   "));

    // The legend box lists the two curves drawn.
    const QFont font;
    const tLegendLayout legend =
        LayoutLegendBox(*w->Plot0, QFontMetrics(font), QRect(0, 0, 400, 300), eLegendRows::AllShown);
    EXPECT_EQ(legend.Rows, (std::vector<const chart::Series*>{w->Line0, w->Line4}));

    // A left click reads both quantities at the point, a right one measures from there.
    const double p = 0.001; // the sensor's period
    // The two points lie at 0.0005 and 0.0015, half a period and one and a half. A click at 0.0004
    // goes to the nearer first one, and the read-outs return from the newest values to those of
    // that point.
    w->PlotClick(Qt::LeftButton, 0.0004);
    EXPECT_EQ(w->LineMarker0->tag(), 0);
    EXPECT_EQ(w->Markers().LabelText(), QStringLiteral("t, °C=45   \r\nh, %=30   \r\nt, c = 0.0005\r\ndt, c = 0.0005"));
    EXPECT_EQ(w->lb4->text(), QStringLiteral("h, %=30   "));
    // 0.0014 is nearest to the second point. The label then shows the distance from there to the
    // left marker: 0.0005 - 0.0015 = -0.001.
    w->PlotClick(Qt::RightButton, 1.4 * p);
    EXPECT_EQ(w->StaticMarker0->tag(), 1);
    EXPECT_EQ(w->Markers().LabelText(), QStringLiteral(" t, c = -0.001"));
    // A marker moved by a click in another window comes here too; the read-outs stay the row's
    // only text.
    tMarkerMoved moved;
    moved.Position = 0.0005;
    w->SyncLineMarker(moved);
    EXPECT_EQ(w->LineMarker0->tag(), 0);
    EXPECT_EQ(w->stbData->currentMessage(), QString());

    QStringList lines;
    w->StaticMarker0->setVisible(false);
    w->LineMarker0->setVisible(false);
    w->ExportData(lines);
    // Just the two shown quantities get a column, and the values are in their own units: 45
    // degrees, not the 50 percent that the curve holds.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("t, c\tt, °C\th, %"), QStringLiteral("0.0005\t45\t30"),
                                  QStringLiteral("0.0015\t58\t40")}));
}

// The simulated hub's W757 answers every sub-channel's own range and table; its stream's bytes
// become the five curves.
TEST_F(W757Test, OnTheHubFiveChannelsBecomeFiveCurves)
{
    UseHub(QList<QByteArray>{"W757"});
    TfmW757* w = Open();
    ASSERT_NE(w, nullptr);
    // The hub's own state shows that the last selection made by Init arrived there, so window and
    // sensor agree on sub-channel 4.
    EXPECT_EQ(Hub().Config().Ports[0].SubChannel, 4);
    EXPECT_EQ(w->SubChannel(), 4);
    const std::vector<tMultiSensorInfo>& r = w->Records();
    EXPECT_EQ(r[2].Max, 14);
    EXPECT_FALSE(r[2].HasTable);
    EXPECT_TRUE(r[3].HasTable);
    EXPECT_EQ(r[3].Max, 200000);
    EXPECT_EQ(r[1].Quantity(), QStringLiteral("P, кПа"));

    StartRun(w);
    using hubsim::EncodeDecimal;
    // The first three values are the middles of their ranges, so one loop can expect 50 percent
    // for all three curves: 45 in -20..110, 100 in 0..200 and 7 in 0..14. The light at its
    // maximum, 200000, gives 100 on the logarithmic scale.
    FeedBytes(w, EncodeDecimal(45, 2, 0) + EncodeDecimal(100, 2, 1) + EncodeDecimal(7, 2, 2) +
                     EncodeDecimal(200000, 2, 3) + EncodeDecimal(30, 2, 4) + "\xF7");
    StopRun(w);
    for (const char* name : {"Line0", "Line1", "Line2"})
        EXPECT_EQ(Points(w, QString::fromLatin1(name)), (std::vector<QPointF>{{0.05, 50}})) << name;
    EXPECT_EQ(Points(w, QStringLiteral("Line3")), (std::vector<QPointF>{{0.05, 100}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line4")), (std::vector<QPointF>{{0.05, 30}}));
    // The read-out keeps the measured 200000 although the curve holds 100, its percentage.
    EXPECT_EQ(w->lb3->text(), QStringLiteral("E, лк=200000   "));
}

} // namespace

/*
 * Exercises the shared chart form through a small window with one mode switch, automatic transfer
 * to a process table and text export. Opening the window queries the relay, so the relay's answer
 * has to be set first. Points fed in move the line marker and, when the process asks for it, are
 * written to the table. The remaining tests cover the input prompt that repeats until its parser
 * accepts, and the arithmetic that picks the chart page to continue on.
 */
#include "support/WindowProbe.h"
#include "platform/Exception.h"
#include "platform/MemTable.h"
#include "platform/chart/Plot.h"
#include "support/FakeProcessWindow.h"
#include "support/UiHelpers.h"
#include "windows/AskValidated.h"
#include "windows/ChartPoints.h"
#include "windows/DatChartMDIFM.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using Ex = tFakeRelay::tExchange;

// A window of the shared chart form with the automatic transfer and the marker-range export, and
// one declared mode switch.
class tKitWindow : public TfmDatChartMDI {
public:
    explicit tKitWindow(IMainServices* main) : TfmDatChartMDI(main)
    {
        BuildChart(QStringLiteral("t, °C"));
        FAutoTransfer = true;
        cbRange = new QComboBox(this);
        cbRange->addItems({QStringLiteral("a"), QStringLiteral("b")});
        tModeSwitchRow row;
        row.Combo = cbRange;
        // The query's answer is an item index: "1" selects the second item, whose setting command
        // is "RANGE=1". Items and Settings must therefore stay in the same order.
        row.Query = "RANGE=?";
        row.Settings = {"RANGE=0", "RANGE=1"};
        // These queries are sent again after a choice, for values that depend on the mode.
        row.Requeries = {"MAX_VALUE=?"};
        row.QueryLength = 39;
        // Runs for an index taken from an answer as well as for a user's choice. Answers that
        // match no item go to OnUnknown instead.
        row.OnSelect = [this](int item) { Selected.append(item); };
        row.OnUnknown = [this](const QByteArray& a) { Unknown.append(a); };
        AddModeSwitch(row);
    }
    void ExportData(QStringList& Lines) override { ExportMarkerRange(Lines); }
    using TfmDatChartMDI::FMarkedPoints;

    QComboBox* cbRange;
    QList<int> Selected;
    QList<QByteArray> Unknown;
};

class DecimalKitTest : public tWindowTest {
protected:
    tKitWindow* Window()
    {
        // The window sends this query while it opens, so the answer must be in place before Open.
        Main.Relay.Answer("RANGE=?", tFakeRelay::Padded("1"));
        return Open<tKitWindow>(0, QStringLiteral("Q713"));
    }
    void Feed(TfmDatChartMDI* w, std::vector<double> values) { w->AddValues(values, 0, 0); }
};

TEST_F(DecimalKitTest, ModeSwitchRowTakesAnswersAndSendsChoices)
{
    tKitWindow* w = Window();
    EXPECT_EQ(w->cbRange->currentIndex(), 1);
    EXPECT_EQ(w->Selected, QList<int>({1}));
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"RANGE=?", 39}));

    Main.Relay.ClearTranscript();
    // "7" is past the two items and "x" is no number. Both are reported as unknown and leave the
    // selection at 1.
    w->DeliverAnswer("RANGE=?", tFakeRelay::Padded("7"));
    w->DeliverAnswer("RANGE=?", tFakeRelay::Padded("x"));
    EXPECT_EQ(w->cbRange->currentIndex(), 1);
    EXPECT_EQ(w->Unknown.size(), 2);
    EXPECT_TRUE(Main.Relay.Transcript().empty()) << "an answer sends nothing";

    w->cbRange->setCurrentIndex(0);
    // Qt emits activated for user actions alone, so setCurrentIndex by itself would not send the
    // command.
    emit w->cbRange->activated(0);
    // The setting command goes first and expects no reply, hence length 0. The dependent query
    // follows and reads 39 bytes.
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"RANGE=0", 0}, {"MAX_VALUE=?", 39}}));
    EXPECT_EQ(w->Selected.last(), 0);

    w->OnStart();
    EXPECT_FALSE(w->cbRange->isEnabled());
    w->OnStop();
    EXPECT_TRUE(w->cbRange->isEnabled());
}

TEST_F(DecimalKitTest, AutoTransferWritesEachBlocksNewestPointOnlyWhenAskedTo)
{
    struct Case {
        const char* value; // "UseAutoAdd"; null: absent
        bool process;
        int rows;
    } cases[] = {{"true", true, 3}, {"TRUE", true, 3}, {"1", true, 0}, {nullptr, true, 0}, {"TRUE", false, 0}};
    // The value must be the word "true" in either case; "1" does not count. Without a process
    // window nothing is written even when the value asks for it.
    for (const Case& c : cases) {
        tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q713", "_Q713"});
        process.Mode = int(tTableWriteMode::Append);
        Main.Process = c.process ? &process : nullptr;
        Main.Experiment = 1;
        // Values from the previous case must go, or the absent case would still find one.
        Main.ProcessValues.clear();
        if (c.value)
            Main.ProcessValues[QStringLiteral("UseAutoAdd")] = QString::fromLatin1(c.value);
        tKitWindow* w = Window();
        w->OnStart();
        Feed(w, {20});
        Feed(w, {21});
        Feed(w, {22});
        EXPECT_EQ(process.Table().RecordCount(), c.rows) << (c.value ? c.value : "absent");
        // The marker's tag is the index of the newest point, 2 after three points. It moves
        // whether or not rows are written.
        EXPECT_EQ(w->LineMarker0->tag(), 2);
        if (c.rows == 3) {
            process.Table().Last();
            EXPECT_EQ(process.Table().FieldByName(QStringLiteral("_Q713")).AsFloat(), 22);
        }
        w->close();
        // The process window is local to this pass, so the pointer is dropped before it is
        // destroyed.
        Main.Process = nullptr;
    }
}

TEST_F(DecimalKitTest, FailingTransferLeavesTheTableAsItWas)
{
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q713", "_Q713"});
    process.Mode = int(tTableWriteMode::Rewrite);
    // Throwing before the post makes the write fail with a new record already begun. That record
    // must be cancelled: the table ends with no rows and back in Browse state, and the exception
    // still reaches the caller.
    process.Table().BeforePost = [](tMemTable&) { throw Exception(QStringLiteral("refused")); };
    Main.Process = &process;
    Main.Experiment = 1;
    Main.ProcessValues[QStringLiteral("UseAutoAdd")] = QStringLiteral("True");
    tKitWindow* w = Window();
    w->OnStart();
    EXPECT_THROW(Feed(w, {20}), Exception);
    EXPECT_EQ(process.Table().RecordCount(), 0);
    EXPECT_EQ(process.Table().State(), tDataSetState::Browse);
    Main.Process = nullptr;
}

TEST_F(DecimalKitTest, MarkerRangeExportFollowsTheMarkersOrTheMarkedPoints)
{
    tKitWindow* w = Window();
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("t, с\tT, °C")}) << "an empty line gives the header alone";

    for (int i = 0; i < 8; ++i)
        w->Line0->addXY(i, 10 + i);
    // The tag is a point index, and the range runs from the first point up to and including it.
    // Tag 4 gives points 0 to 4, five lines plus the header.
    w->LineMarker0->setTag(4);
    w->LineMarker0->setVisible(true);
    lines.clear();
    w->ExportData(lines);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], QStringLiteral("0.0\t10"));
    EXPECT_EQ(lines[5], QStringLiteral("4.0\t14"));

    // Marked points take precedence over the visible marker. They are exported in ascending order
    // with duplicates kept, so 7, 3, 7 gives 3, 7, 7.
    w->FMarkedPoints = {7, 3, 7};
    lines.clear();
    w->ExportData(lines);
    EXPECT_EQ(lines.mid(1), QStringList({QStringLiteral("3.0\t13"), QStringLiteral("7.0\t17"), QStringLiteral("7.0\t17")}));
}

TEST_F(DecimalKitTest, AskValidatedAsksAgainUntilAcceptedOrCancelled)
{
    auto parse = [](const QString& t) {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (!ok || n < 1)
            throw EConvertError(QStringLiteral("Введите целое число больше 0."));
        return n;
    };
    // Answers are used up in order: a bad input, the warning box it causes, then a good input.
    Prompts.AnswerInput(QStringLiteral("abc")).AnswerMessage(mbOK).AnswerInput(QStringLiteral("5"));
    EXPECT_EQ(AskValidated(QStringLiteral("Число"), QStringLiteral("1"), parse), std::optional<int>(5));
    ASSERT_EQ(Prompts.Records().size(), 3);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("1"));
    EXPECT_EQ(Prompts.Records()[1].CaptionId, 20001);
    EXPECT_EQ(Prompts.Records()[1].Text, QStringLiteral("Введите целое число больше 0."));
    // The second prompt starts from the rejected text, not from the original "1", so the user can
    // correct it.
    EXPECT_EQ(Prompts.Records()[2].Initial, QStringLiteral("abc"));

    Prompts.Clear();
    // No text stands for a cancelled prompt. It ends the loop with an empty result and no warning.
    Prompts.AnswerInput(std::nullopt);
    EXPECT_EQ(AskValidated(QStringLiteral("Число"), QStringLiteral("1"), parse), std::nullopt);
}

} // namespace

TEST(ContinuePageTest, ThePageHoldsTheLastPointAndStartsAtAWholeWidth)
{
    // The page starts at the last point divided by the width, rounded down, times the width: 47.3
    // with width 20 gives 2 × 20 = 40. A point exactly on a boundary opens the next page, so 20
    // gives 20 to 40. With no last point, or a width of zero or less, the range is returned
    // unchanged.
    const struct {
        std::optional<double> last;
        double minX, maxX;
        double from, to;
    } cases[] = {
        {47.3, 0, 20, 40, 60},
        {19.99, 0, 20, 0, 20},
        {20, 0, 20, 20, 40},
        {47.3, 5, 15, 40, 50}, // pages are whole multiples of the width, not shifted by MinX
        {std::nullopt, 5, 15, 5, 15},
        {47.3, 10, 10, 10, 10}, // no width: the stored range
        {47.3, 20, 0, 20, 0},
    };
    for (const auto& c : cases) {
        const auto [from, to] = ContinuePage(c.last, c.minX, c.maxX);
        EXPECT_EQ(from, c.from) << c.last.value_or(-1) << ' ' << c.minX << ' ' << c.maxX;
        EXPECT_EQ(to, c.to) << c.last.value_or(-1) << ' ' << c.minX << ' ' << c.maxX;
    }
}

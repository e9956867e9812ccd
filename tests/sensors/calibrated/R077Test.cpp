// The pulse counter: rising edges counted per period, the run ended once N periods are counted,
// the settings asked of the user, the table with its footers, and the distribution of the counts.
#include "hubsim/HubEngine.h"
#include "platform/Action.h"
#include "platform/DataGrid.h"
#include "platform/GridColumns.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "sensors/calibrated/R077FM.h"
#include "sensors/calibrated/R077ProcessFM.h"
#include "support/SensorWindowHarness.h"
#include "windows/CountCharts.h"
#include "windows/TableFM.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

class R077Test : public tSensorWindowHarness {
protected:
    TfmR077* Open() { return OpenClass<TfmR077>(QStringLiteral("TfmR077"), 2, QStringLiteral("R077")); }

    // The seconds `from` to `to` of the signal at 1 ms: in second s, `pulses(s)` pulses of 2 ms,
    // the first 100 ms into it and 100 ms apart.
    template <class Pulses>
    static void FeedSeconds(TfmR077* w, int from, int to, Pulses pulses)
    {
        for (int s = from; s < to; ++s) {
            std::vector<double> block(1000, 0.0);
            for (int p = 0; p < pulses(s); ++p)
                block[size_t(100 + p * 100)] = block[size_t(101 + p * 100)] = 1.0;
            FeedValues(w, block);
        }
    }
    static void FeedSteady(TfmR077* w, int from, int to)
    {
        FeedSeconds(w, from, to, [](int) { return 1; });
    }
    // Sets a setting through its "..." button, as the user types it.
    void Set(QToolButton* button, const QString& text)
    {
        Prompts.AnswerInput(text);
        button->click();
    }
    static QStringList Export(TfmR077* w)
    {
        QStringList lines;
        w->ExportData(lines);
        return lines;
    }
};

// One pulse a second: the first count comes when the signal passes 10 s, at 10, with the
// rising edges seen until then; a falling edge counts nothing.
TEST_F(R077Test, ARunCountsTheRisingEdgesOfEachPeriod)
{
    TfmR077* w = Open();
    EXPECT_EQ(Main.Relay.Transcript().back(), (tFakeRelay::tExchange{"FREQ=1000", 0}));
    w->SetFreqValue(1000);
    StartRun(w);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 10);
    EXPECT_EQ(w->Plot1->bottomAxis().max(), 60);
    EXPECT_FALSE(w->sbEditPeriod->isEnabled());
    EXPECT_TRUE(w->acToolsExport->isEnabled()); // the counter keeps its commands during a run

    FeedValues(w, {0, 0, 1});
    EXPECT_EQ(StatusText(w), QStringLiteral("Импульсов за период :1"));
    FeedValues(w, {1, 0, 0});
    EXPECT_EQ(w->PulseCount(), 1);
    EXPECT_EQ(StatusText(w), QStringLiteral("Импульсов за период :1"));
    StopRun(w);

    StartRun(w);
    FeedSteady(w, 0, 10);
    EXPECT_EQ(w->Line1->count(), 0);
    EXPECT_EQ(w->PulseCount(), 10);
    FeedSteady(w, 10, 21);
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{10, 10}, {20, 10}}));
    EXPECT_EQ(w->PulseCount(), 1);
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 20);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 30);
    EXPECT_FALSE(w->sbEditPeriod->isEnabled());
    EXPECT_EQ(Main.MeasureStopCalls, 0);
    StopRun(w);
    EXPECT_TRUE(w->sbEditPeriod->isEnabled());
    EXPECT_EQ(Main.MeasureStopCalls, 0);
}

// The stop comes after the tick that counted the N-th period, once, and no block counts after it;
// a block that closes two periods may step over N.
TEST_F(R077Test, TheRunStopsOnceNPeriodsAreCounted)
{
    struct tCase {
        const char* Name;
        int FirstBlockMs, BlockMs; // the signal each block carries
        int Blocks;                // blocks until the stop is asked
        int Points;
    } cases[] = {
        {"a period a block", 1000, 1000, 4, 3},
        {"two periods a block step over N", 2500, 2000, 2, 4},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Main.MeasureStopCalls = 0;
        TfmR077* w = Open();
        Set(w->sbEditPeriod, QStringLiteral("1"));
        Set(w->sbCount, QStringLiteral("3"));
        w->SetFreqValue(1000);
        StartRun(w);
        int ms = 0;
        for (int b = 0; b < c.Blocks; ++b) {
            const int length = b == 0 ? c.FirstBlockMs : c.BlockMs;
            std::vector<double> block(size_t(length), 0.0);
            for (int i = 0; i < length; ++i)
                block[size_t(i)] = (ms + i) % 500 == 100 ? 1.0 : 0.0;
            ms += length;
            FeedValues(w, block);
        }
        EXPECT_EQ(w->Line1->count(), c.Points);
        EXPECT_EQ(Main.MeasureStopCalls, 0) << "not from inside the tick";
        const double last = w->Line0->x(w->Line0->count() - 1);
        EXPECT_EQ(w->Plot0->bottomAxis().min(), last - 1);
        EXPECT_EQ(w->Plot0->bottomAxis().max(), last);

        const int rawPoints = w->Line0->count();
        FeedSteady(w, 0, 2);
        EXPECT_EQ(w->Line0->count(), rawPoints);
        FlushPostedEvents();
        EXPECT_EQ(Main.MeasureStopCalls, 1);
        FlushPostedEvents();
        EXPECT_EQ(Main.MeasureStopCalls, 1);
        StopRun(w);
        EXPECT_EQ(Main.MeasureStopCalls, 1);
        w->close();
    }
}

// The stop asked for and the run then ended another way: the request comes to nothing.
TEST_F(R077Test, AStopAlreadyMadeIsNotRepeated)
{
    TfmR077* w = Open();
    Set(w->sbEditPeriod, QStringLiteral("1"));
    Set(w->sbCount, QStringLiteral("1"));
    w->SetFreqValue(1000);
    StartRun(w);
    FeedSteady(w, 0, 2);
    Main.Measuring = false;
    w->OnStop();
    FlushPostedEvents();
    EXPECT_EQ(Main.MeasureStopCalls, 0);
}

TEST_F(R077Test, TheSettingsAreAskedUntilAPositiveIntegerOrCancel)
{
    struct tCase {
        const char* Button;
        const char* Edit;
        const char* Prompt;
        QStringList Answers; // the last one accepted, or empty for Cancel
        const char* Text;
    } cases[] = {
        {"sbEditPeriod", "lbePeriod", "Введите период измерений, с:", {"0", "abc", "", "5"}, "5"},
        {"sbEditPeriod", "lbePeriod", "Введите период измерений, с:", {"-2", QString()}, "5"},
        {"sbCount", "lbeCount", "Введите количество измерений: ", {"0", "12"}, "12"},
        {"sbCount", "lbeCount", "Введите количество измерений: ", {QString()}, "12"},
        {"sbInterval", "lbeInterval", "Введите множитель: ", {"1.5", "3"}, "3"},
    };
    TfmR077* w = Open();
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Answers.join(u'|').toStdString());
        Prompts.Clear();
        for (const QString& answer : c.Answers)
            Prompts.AnswerInput(answer.isNull() ? std::nullopt : std::optional<QString>(answer));
        const QString before = Child<QLineEdit>(w, QLatin1String(c.Edit))->text();
        Child<QToolButton>(w, QLatin1String(c.Button))->click();
        EXPECT_EQ(Child<QLineEdit>(w, QLatin1String(c.Edit))->text(), QLatin1String(c.Text));
        // Only the input box, again and again: a rejected text brings no message.
        ASSERT_EQ(Prompts.Records().size(), c.Answers.size());
        EXPECT_EQ(Prompts.Records()[0].Type, tPromptRecord::tType::Input);
        EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
        EXPECT_EQ(Prompts.Records()[0].Text, QString::fromUtf8(c.Prompt));
        EXPECT_EQ(Prompts.Records()[0].Initial, before);
        if (c.Answers.size() > 1) {
            EXPECT_EQ(Prompts.Records()[1].Initial, c.Answers[0]);
        }
    }
    // The period sets both time axes and the counts' X range; the X-limits dialog does not.
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 5);
    EXPECT_EQ(w->Plot1->bottomAxis().max(), 30);
    w->SetXRange(0, 1000);
    EXPECT_EQ(w->Plot1->bottomAxis().max(), 30);
    w->SetFreqValue(1000);
    StartRun(w);
    EXPECT_EQ(w->Plot1->bottomAxis().max(), 30);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 5);
}

// Counts 3, 1, 4, 1, 5 a second: with k = 2 two whole groups, the fifth count left out.
TEST_F(R077Test, TheExportSumsWholeGroupsOfKPeriods)
{
    TfmR077* w = Open();
    Set(w->sbEditPeriod, QStringLiteral("1"));
    Set(w->sbInterval, QStringLiteral("2"));
    const int counts[] = {3, 1, 4, 1, 5, 0};
    w->SetFreqValue(1000);
    StartRun(w);
    FeedSeconds(w, 0, 6, [&](int s) { return counts[s]; });
    StopRun(w);
    ASSERT_EQ(w->Line1->count(), 5);
    const QString header = QStringLiteral("Номер\tОтсчетов за период");
    EXPECT_EQ(Export(w), QStringList({header, "1\t4", "2\t5"}));
    Set(w->sbInterval, QStringLiteral("6"));
    EXPECT_EQ(Export(w), QStringList({header}));
}

TEST_F(R077Test, TheTableShowsTheCountsWithTheirMeanAndError)
{
    TfmR077* w = Open();
    Set(w->sbEditPeriod, QStringLiteral("1"));
    const int counts[] = {2, 4, 0};
    w->SetFreqValue(1000);
    StartRun(w);
    FeedSeconds(w, 0, 3, [&](int s) { return counts[s]; });
    StopRun(w);

    QStringList footers;
    QString title;
    Prompts.AnswerDialog([&](QDialog& dialog) {
        auto& table = static_cast<TfmTable&>(dialog);
        title = table.windowTitle();
        const tGridColumns& columns = table.Grid()->Columns();
        for (int row = 0; row < columns.FooterRowCount(); ++row)
            footers << columns.FooterText(row, 0) + QLatin1Char('|') + columns.FooterText(row, 1);
        return int(QDialog::Accepted);
    });
    w->acToolsTable->trigger();
    EXPECT_EQ(title, QStringLiteral("R077 - Таблица"));
    EXPECT_EQ(footers, QStringList({QStringLiteral("Среднее|3.0"), QStringLiteral("СКО|0.707")}));
}

// The distribution of the exported counts in the processing window, built from "Обработать"
// with the multiplier as the histogram's Tag; a new run empties both histograms.
TEST_F(R077Test, ProcessShowsTheDistributionOfTheCounts)
{
    TfmR077* w = Open();
    Set(w->sbEditPeriod, QStringLiteral("1"));
    const int counts[] = {3, 5, 3, 4, 0};
    w->SetFreqValue(1000);
    StartRun(w);
    FeedSeconds(w, 0, 5, [&](int s) { return counts[s]; });
    StopRun(w);
    TfmR077Process* form = w->DistributionForm();
    ASSERT_NE(form, nullptr);
    Set(w->sbInterval, QStringLiteral("2"));

    Prompts.AnswerDialog(QDialog::Accepted);
    w->acToolsProcess->trigger();
    EXPECT_EQ(form->hist0->tag(), 2);
    EXPECT_EQ(form->jvmdTable().RecordCount(), 2); // groups 3 + 5 and 3 + 4
    EXPECT_EQ(form->hist0->count(), 2);
    EXPECT_EQ(form->CurrentHistogram(), form->hist1);

    StartRun(w);
    StopRun(w);
    EXPECT_EQ(form->hist0->count(), 0);
    EXPECT_EQ(form->jvmdTable().RecordCount(), 2); // the table stays until the next build

    QPointer<TfmR077Process> gone(form);
    w->close();
    FlushPostedEvents();
    EXPECT_TRUE(gone.isNull());
}

// The hub's R077 stream: a 2 ms pulse every half second, sampled at 1 ms, one sample a byte.
// Fed frame by frame as the main window splits them, it gives two counts a period.
TEST_F(R077Test, TheHubsPulseTrainGivesItsCountsPerPeriod)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"R077"});
    config.PacketSize = 256;
    hubsim::tHubEngine hub(config);
    TfmR077* w = Open();
    Set(w->sbEditPeriod, QStringLiteral("1"));
    w->SetFreqValue(config.Ports[0].Period);
    StartRun(w);
    int64_t now = 0;
    hub.Input("START 1\r\n", now);
    (void)hub.TakeOutput(now);
    while (now < 3200) {
        now += 50;
        const QByteArray out = hub.TakeOutput(now);
        // The frames of this tick: each 0xFE ... 0xFF, the port's bytes after its marker 0xF0.
        QByteArray bytes;
        bool inside = false;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const uint8_t b = uint8_t(out[i]);
            if (b == 0xFE && i + 1 < out.size()) {
                ++i; // the frame counter
                inside = false;
            } else if (b == 0xF0) {
                inside = true;
            } else if (b == 0xF7 || b == 0xFF) {
                inside = false;
            } else if (inside) {
                bytes += char(b);
            }
        }
        FeedBytes(w, bytes);
    }
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{1, 2}, {2, 2}, {3, 2}}));
}

// The distribution itself, as the processing window applies it.
TEST(CountDistribution, RowsBarsAndMeanOfTheCounts)
{
    const std::optional<tCountDistribution> d = CountDistribution({"Номер\tN", "1\t3", "2\t5", "3\t3", "4\t4"});
    ASSERT_TRUE(d);
    ASSERT_EQ(d->Rows.size(), 3u);
    const int expected[3][2] = {{3, 2}, {4, 1}, {5, 1}};
    const double percent[3] = {50, 25, 25};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d->Rows[i].N, expected[i][0]);
        EXPECT_EQ(d->Rows[i].Count, expected[i][1]);
        EXPECT_EQ(d->Rows[i].Percent, percent[i]);
    }
    EXPECT_EQ(d->Bars, (std::vector<std::pair<double, double>>{{3.5, 50}, {4.5, 25}, {5.5, 25}}));
    EXPECT_EQ(d->Mean, 3.75);

    EXPECT_FALSE(CountDistribution({"Номер\tN"}));
    EXPECT_FALSE(CountDistribution({}));
    // A count that is no integer is -1.
    const std::optional<tCountDistribution> odd = CountDistribution({"h", "1\tx", "2\t2.5", "3", "4\t2"});
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->Rows.size(), 2u);
    EXPECT_EQ(odd->Rows[0].N, -1);
    EXPECT_EQ(odd->Rows[0].Count, 3);
}

TEST(CountDistribution, BothAxesSpanTheSamePeriods)
{
    struct tCase {
        double E0; // the right edges of the largest bars
        int K0;
        double E1;
        int K1;
        double Bottom, Top;
    } cases[] = {
        {13, 1, 31, 2, 16, 32},   // bars at 12.5 and 30.5
        {13, 1, 0, 1, 13, 13},
        {21, 1, 0, 1, 21, 21},    // an edge on a whole number needs no more
        {31, 3, 13, 1, 39, 13},   // 31 / 3 rounds up to 11; 13 decides
        {1, 1, 0, 1, 1, 1},       // all counts 0: one period still shows
        {0, 1, 0, 3, 1, 3},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.E0);
        const tDistributionAxes axes = DistributionAxes(c.E0, c.K0, c.E1, c.K1);
        EXPECT_EQ(axes.BottomMax, c.Bottom);
        EXPECT_EQ(axes.BottomTicks, int(c.Bottom) + 1);
        EXPECT_EQ(axes.TopMax, c.Top);
        EXPECT_EQ(axes.TopTicks, int(c.Top) + 1);
    }
}

class R077ProcessTest : public tWindowTest {};

QStringList CountLines(std::initializer_list<int> counts)
{
    QStringList lines{QStringLiteral("Номер\tОтсчетов за период")};
    int g = 0;
    for (int c : counts)
        lines << QString::number(++g) + QLatin1Char('\t') + QString::number(c);
    return lines;
}

TEST_F(R077ProcessTest, BuildsAlternateBetweenTheBottomAndTheTopHistogram)
{
    QWidget owner;
    TfmR077Process form(&owner);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Обработка"));
    EXPECT_EQ(form.lm1->axisId(), chart::AxisId::Top);
    EXPECT_FALSE(form.lm0->drawnAfterSeries());

    form.BuildDistribution(CountLines({3, 5, 3, 4}));
    tMemTable& table = form.jvmdTable();
    ASSERT_EQ(table.RecordCount(), 3);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("N")).AsInteger(), 3);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Count")).AsInteger(), 2);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Percent")).DisplayText(), QStringLiteral("50.00"));
    EXPECT_EQ(form.hist0->count(), 3);
    EXPECT_EQ(form.lm0->position(), 4.25);
    EXPECT_EQ(form.hist0->legend(), QStringLiteral("Среднее = 3.8"));

    // The header alone changes nothing.
    form.BuildDistribution(CountLines({}));
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(form.CurrentHistogram(), form.hist1);

}

// k = 1 with the largest bar at 12.5, then k = 2 with 30.5: both axes show 16 single periods, the
// bar over 30..31 in sight; a third build goes to the bottom histogram again, replacing the first.
TEST_F(R077ProcessTest, BothHistogramsSpanTheSamePeriodsAndAThirdBuildReplacesTheFirst)
{
    QWidget owner;
    TfmR077Process form(&owner);
    form.CurrentHistogram()->setTag(1);
    form.BuildDistribution(CountLines({12, 12, 4}));
    form.CurrentHistogram()->setTag(2);
    form.BuildDistribution(CountLines({30, 28}));
    EXPECT_EQ(form.hist0->x(form.hist0->count() - 1), 12.5);
    EXPECT_EQ(form.hist1->x(form.hist1->count() - 1), 30.5);
    EXPECT_EQ(form.Plot0->bottomAxis().max(), 16);
    EXPECT_EQ(form.Plot0->topAxis().max(), 32);
    EXPECT_EQ(form.lm1->position(), 29.5);
    EXPECT_EQ(form.jvmdTable().RecordCount(), 2); // the table shows the last build

    form.CurrentHistogram()->setTag(1);
    form.BuildDistribution(CountLines({1}));
    EXPECT_EQ(form.hist0->count(), 1);
    EXPECT_EQ(form.hist0->x(0), 1.5);
    EXPECT_EQ(form.hist1->count(), 2);
    EXPECT_EQ(form.Plot0->bottomAxis().max(), 16); // hist1's bar to 31 over k = 2 still decides
}

// Every count the same: its bar and the mean on it lie inside the axis.
TEST_F(R077ProcessTest, TheLargestBarAndAMeanOnItStayInsideTheAxis)
{
    QWidget owner;
    TfmR077Process form(&owner);
    QStringList lines{QStringLiteral("Номер\tОтсчетов за период")};
    for (int g = 1; g <= 20; ++g)
        lines << QString::number(g) + QStringLiteral("\t20");
    form.BuildDistribution(lines);
    ASSERT_EQ(form.hist0->count(), 1);
    const chart::Axis& bottom = form.Plot0->bottomAxis();
    EXPECT_EQ(form.hist0->x(0), 20.5);
    EXPECT_GE(bottom.max(), form.hist0->x(0) + 0.5);
    EXPECT_EQ(form.lm0->position(), 20.5);
    EXPECT_GT(bottom.max(), form.lm0->position());
    EXPECT_EQ(form.hist0->legend(), QStringLiteral("Среднее = 20.0"));
}

} // namespace

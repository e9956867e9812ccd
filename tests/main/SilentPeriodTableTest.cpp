// A sensor that answers everything but its period question ("FREQ=?") and refuses a period outside
// the limits it reports, behind the simulated hub, under every model code the window factory opens:
// the sensor is given no period it cannot take, the window knows the period the sensor took, a run
// is plotted at that period, and each question that went unanswered is told as any failed exchange
// is, with no other warning. Many windows ask the period again after a mode, range, measure or
// parameter answer; a later unanswered question must not throw away what the window knew.
//
// What a run shows decides how it is judged:
//  - Span: the run over time, a point per sample (or per change of a bit-stream input): its time
//    axis spans the samples the hub sent (ExpectTheRunSpansTheSensorsSamples).
//  - Groups: a point per group of samples averaged (the breathing sensor, the cuff): the points
//    stand a whole number of periods apart, one for every whole group of the run's samples.
//  - Blocks: pressure and temperature, a point per block of pairs that waited, its time axis
//    counting the block's samples at the period: the points stand a whole number of periods apart,
//    no more of them than the run's samples make such groups.
//  - Sweep: an oscilloscope's screen holds its newest sweep, its time axis in ms: one period
//    between neighbouring points.
//  - Count: the syringe pump spreads each block of values over 0.1 s of its own and uses no period
//    for its time axis: the run plots every sample the sensor sent at its period, no more, no less.
//  - Starts: the multi-sensor device's bare window plots nothing of its own: its run starts, with
//    the window at the period its sensor took.
// Each window is judged by the series that plots its run over time, also where the page shown is
// an X-Y chart of the same run (V333, FQ57, E757).
#include "main/FactoryRows.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "platform/WaitUntil.h"
#include "support/UiHelpers.h"
#include "windows/MeasureMDIFM.h"

#include <QRegularExpression>
#include <cmath>

namespace {

using namespace factoryrows;

class SilentPeriodTableTest : public tFactoryRowFixture {
protected:
    // The row's hub with its one sensor, which never answers "FREQ=?" and keeps to its limits.
    std::unique_ptr<TfmMain> OpenRow(const tRow& row)
    {
        return tFactoryRowFixture::OpenRow(row, [](hubsim::tPortConfig& port) {
            port.Unanswered = "FREQ=?";
            port.RefusePeriodsOutsideLimits = true;
        });
    }

    // The periods the sensor was given: relayed "FREQ=<n>", or the hub port's own "FREQ <port> <n>"
    // that the main window sends for the light gates.
    QList<int> PeriodsGiven() const
    {
        QList<int> periods;
        for (const QByteArray& command : SensorCommands())
            if (command.startsWith("FREQ=") && command != "FREQ=?")
                periods << command.mid(5).toInt();
        for (const hubsim::tRecord& record : Hubs[0]->Records())
            if (const QByteArray text = record.Text(); text.startsWith("FREQ "))
                periods << text.split(' ').value(2).toInt();
        return periods;
    }
    int Questions() const { return int(SensorCommands().count("FREQ=?")); }

    // The sensor that answers on the port: the port itself, or the multi-sensor device's active
    // hardware sensor, which the hub keeps apart and starts with its model's settings.
    hubsim::tPortConfig AnsweringSensor() const
    {
        const hubsim::tPortConfig port = Hubs[0]->Config().Ports[0];
        if (port.HardwareSensors.isEmpty())
            return port;
        return hubsim::MakePort(port.HardwareSensors[port.ActiveHardwareSensor]);
    }
    // Its period: a hardware sensor's is not the port's, but the last it was given within its
    // limits (it refuses the others), or its model's.
    int SensorPeriod() const
    {
        if (Hubs[0]->Config().Ports[0].HardwareSensors.isEmpty())
            return HubPeriod();
        const hubsim::tPortConfig sensor = AnsweringSensor();
        int period = sensor.Period;
        for (int given : PeriodsGiven())
            if (given >= sensor.MinPeriod && given <= sensor.MaxPeriod)
                period = given;
        return period;
    }

    static chart::Series* SeriesNamed(TfmMeasureMDI& w, const QString& name)
    {
        for (chart::Plot* plot : w.findChildren<chart::Plot*>())
            if (chart::Series* series = plot->series(name))
                return series;
        return nullptr;
    }

    // A run that goes on until the program read the hub's last sample and `line` stopped growing.
    bool RunToTheEnd(TfmMain& main, const chart::Series& line)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        if (!main.acMeasureStop->Enabled())
            return false;
        EXPECT_TRUE(WaitUntil([&] { return Hubs[0]->StreamEnded(); }, 30000, &main)) << "the stream did not end";
        for (int rested = 0, count = -1, round = 0; rested < 3 && round < 100; ++round) {
            rested = line.count() == count ? rested + 1 : 0;
            count = line.count();
            WaitUntil([] { return false; }, 100, &main);
        }
        main.acMeasureStop->Execute();
        return true;
    }

    // How many periods (in the time axis' units) neighbouring points stand apart, the same number
    // throughout; 0 when they do not.
    static int StepInPeriods(const chart::Series& line, double period)
    {
        if (line.count() < 2)
            return 0;
        const int k = int(std::lround((line.x(1) - line.x(0)) / period));
        for (int i = 1; i < line.count(); ++i)
            if (k < 1 || std::abs(line.x(i) - line.x(i - 1) - k * period) > 0.01 * period)
                return 0;
        return k;
    }

    static QString Shown(const QStringList& texts) { return texts.join(u'|').replace(QStringLiteral("\r\n"), QStringLiteral("/")); }
};

TEST_P(SilentPeriodTableTest, IsGivenAPeriodWithinItsLimitsAndRunsAtIt)
{
    const tRow& row = GetParam();
    // Each unanswered question shows the usual box of a failed exchange; no window asks ten times.
    constexpr int kBoxes = 10;
    for (int i = 0; i < kBoxes; ++i)
        Prompts.AnswerMessage(mbCancel);
    auto main = OpenRow(row);
    TfmMeasureMDI* w = main->FindSensorWindow(0);
    ASSERT_NE(w, nullptr);
    ASSERT_STREQ(w->metaObject()->className(), row.Class);
    FlushPostedEvents();
    EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, main.get()));

    const hubsim::tPortConfig sensor = AnsweringSensor();
    const QList<int> given = PeriodsGiven();
    for (int period : given)
        EXPECT_TRUE(period >= sensor.MinPeriod && period <= sensor.MaxPeriod)
            << period << " us given, the sensor takes " << sensor.MinPeriod << ".." << sensor.MaxPeriod;
    EXPECT_FALSE(given.isEmpty()) << "the sensor was given no period";

    const QRegularExpression failedQuestion(QStringLiteral("^Ошибка: \r\n ->FREQ=\\?\r\n <-CONNECT: Error #\\d+\\s*$"));
    for (const tPromptRecord& box : Prompts.Records())
        EXPECT_TRUE(box.Type == tPromptRecord::tType::Message && box.Kind == tMsgKind::Error
                    && failedQuestion.match(box.Text).hasMatch())
            << "not a failed period question: " << box.Text.toStdString();
    // One box for each question asked at the start: none is asked again and again behind the user's back.
    EXPECT_EQ(Prompts.Records().size(), Questions())
        << "boxes for the questions asked: " << Shown(Prompts.MessageTexts()).toStdString();
    EXPECT_GE(Questions(), 1);
    Prompts.Clear();

    if (row.Judge == J::Starts) {
        EXPECT_EQ(w->GetFreqValue(), SensorPeriod());
        main->alMain->UpdateAll();
        main->acMeasureStart->Execute();
        EXPECT_TRUE(main->acMeasureStop->Enabled()) << "the run did not start: " << Shown(Prompts.MessageTexts()).toStdString();
        EXPECT_TRUE(WaitUntil([&] { return Hubs[0]->StreamEnded(); }, 30000, main.get())) << "the stream did not end";
        main->acMeasureStop->Execute();
        EXPECT_EQ(w->GetFreqValue(), SensorPeriod());
        EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Shown(Prompts.MessageTexts()).toStdString();
        return;
    }

    const int period = SensorPeriod();
    EXPECT_EQ(w->GetFreqValue(), period);
    chart::Series* line = SeriesNamed(*w, QString::fromLatin1(row.Series));
    ASSERT_NE(line, nullptr) << row.Series;
    const qint64 samples = (qint64(kRunMs) * 1000 + period - 1) / period;
    if (row.Judge == J::Span) {
        // The kit judges by the port's period: a hardware sensor's must be that one for it to hold.
        ASSERT_EQ(HubPeriod(), period);
        ExpectTheRunSpansTheSensorsSamples(*main, line);
    } else {
        ASSERT_TRUE(RunToTheEnd(*main, *line)) << "the run did not start: " << Shown(Prompts.MessageTexts()).toStdString();
        // A sweep's time axis is in ms, the others' in s.
        const double unit = row.Judge == J::Sweep ? 1e-3 : 1e-6;
        ASSERT_GE(line->count(), 2) << "the run plotted nothing";
        const int step = StepInPeriods(*line, period * unit);
        if (row.Judge == J::Groups) {
            EXPECT_GE(step, 1) << "points not a whole number of periods apart";
            EXPECT_EQ(line->count(), step ? samples / step : -1) << samples << " samples at " << period << " us";
        } else if (row.Judge == J::Blocks) {
            EXPECT_GE(step, 1) << "points not a whole number of periods apart";
            EXPECT_LE(line->count(), step ? samples / step : -1) << samples << " samples at " << period << " us";
        } else if (row.Judge == J::Sweep) {
            EXPECT_EQ(step, 1) << "a sweep of " << line->count() << " points over "
                               << line->x(line->count() - 1) - line->x(0) << " ms at " << period << " us";
        } else {
            EXPECT_EQ(line->count(), samples) << "at " << period << " us";
        }
    }
    EXPECT_EQ(w->GetFreqValue(), SensorPeriod());
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Shown(Prompts.MessageTexts()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(SilentPeriodTable, SilentPeriodTableTest, ::testing::ValuesIn(kRows), RowName);

} // namespace

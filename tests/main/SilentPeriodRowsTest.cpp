// Sensors that keep to their period limits and never answer "FREQ=?", or answer the first one too
// late, against the simulated hub: a window gives such a sensor a period it can take, knows it once
// the sensor acknowledged it, and keeps it when the question goes unanswered again after a range,
// mode or parameter answer, so each run starts and is plotted at the period the sensor has. A
// sensor that answers is asked and set as it always was.
#include "main/PeriodRunKit.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/N757FM.h"
#include "sensors/decimal/O757FM.h"
#include "support/UiHelpers.h"
#include "windows/DatChartMDIFM.h"

#include <QComboBox>
#include <QDialog>

namespace {

class SilentPeriodRowsTest : public tPeriodRunFixture {
protected:
    // Every period the sensor was given, however it went out: relayed by the hub ("CONNECT p l
    // FREQ=<n>"), set at the hub's port ("FREQ p n"), or sent to a directly attached sensor
    // ("C l FREQ=<n>", "F n"). The hub's own frequency ("FREQ=<n>" alone) is no sensor's.
    QList<int> PeriodsGiven() const
    {
        QList<int> periods;
        for (const hubsim::tRecord& record : Hubs[0]->Records()) {
            const QByteArray text = record.Text();
            const QByteArray last = text.mid(text.lastIndexOf(' ') + 1);
            if (text.startsWith("FREQ ") || text.startsWith("F "))
                periods << last.toInt();
            else if ((text.startsWith("CONNECT ") || text.startsWith("C ")) && last.startsWith("FREQ=") && last != "FREQ=?")
                periods << last.mid(5).toInt();
        }
        return periods;
    }
    // How often the sensor has been asked its period so far.
    int Questions(bool direct) const
    {
        const QByteArray question = direct ? "C 6 FREQ=?" : "CONNECT 0 6 FREQ=?";
        int n = 0;
        for (const hubsim::tRecord& record : Hubs[0]->Records())
            n += record.Text() == question;
        return n;
    }
    // Every box shown since the last Clear is the error of a period question that went
    // unanswered, one for each; the answers scripted for boxes that did not come are dropped.
    void ExpectABoxPerUnansweredQuestion(int unanswered)
    {
        const QStringList texts = Prompts.MessageTexts();
        EXPECT_EQ(texts.size(), unanswered) << texts.join(u'|').toStdString();
        for (const QString& text : texts)
            EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка: \r\n ->FREQ=?\r\n <-"))) << text.toStdString();
        Prompts.Clear();
    }
    void AnswerBoxes(int n)
    {
        for (int i = 0; i < n; ++i)
            Prompts.AnswerMessage(mbCancel);
    }

    // The oscilloscope shows the latest whole sweep, 100 samples after the trigger: its points
    // stand one period of the sensor apart, and its time axis is the sweep's length.
    void ExpectTheSweepIsAtTheSensorsPeriod(TfmMain& main, chart::Series* line)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        ASSERT_TRUE(main.acMeasureStop->Enabled()) << "the run did not start: "
                                                   << Prompts.MessageTexts().join(u'|').toStdString();
        EXPECT_TRUE(WaitUntil([&] { return line->count() == 101; }, 10000, &main));
        main.acMeasureStop->Execute();
        ASSERT_EQ(line->count(), 101);
        const double ms = HubPeriod() * 1e-3;
        EXPECT_EQ(line->x(0), 0);
        EXPECT_DOUBLE_EQ(line->x(1), ms);
        EXPECT_DOUBLE_EQ(line->x(100), 100 * ms);
        EXPECT_DOUBLE_EQ(line->xAxis().max(), 100 * ms);
    }
};

// What a user does between the runs: switch the accelerometer's range and then its quantity to
// converter codes, each answer bringing the period question again; or open the oscilloscope's
// sweep parameters, which ask the period before the dialog, and cancel them.
void SwitchRangeAndMode(tFakePrompts& prompts, TfmMeasureMDI& w)
{
    auto& n757 = dynamic_cast<TfmN757&>(w);
    for (QComboBox* combo : {n757.cbRange, n757.cbMode}) {
        prompts.AnswerMessage(mbCancel);
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        EXPECT_EQ(combo->currentIndex(), 1) << combo->objectName().toStdString();
    }
}
void CancelParameters(tFakePrompts& prompts, TfmMeasureMDI& w)
{
    prompts.AnswerMessage(mbCancel);
    prompts.AnswerDialog(QDialog::Rejected);
    dynamic_cast<TfmO757&>(w).acSetParams->Execute();
    EXPECT_EQ(prompts.Pending(), 0) << "the parameters did not open";
}

// Each row: the sensor's port refuses periods outside its limits; a silent sensor never answers
// "FREQ=?", a late one answers its first 1.5 s late. A run after the start, and one more after
// what the user did between, if anything.
TEST_F(SilentPeriodRowsTest, ASensorThatDoesNotTellItsPeriodRunsAtOneWithinItsLimits)
{
    const struct {
        const char* Name;
        const char* Code;
        bool Direct;
        bool Silent; // never answers "FREQ=?"; else answers its first 1.5 s late
        bool Sweep; // an oscilloscope: the run is judged by its sweep
        void (*Between)(tFakePrompts&, TfmMeasureMDI&);
    } rows[] = {
        {"accelerometer, range and mode", "N757", false, true, false, SwitchRangeAndMode},
        {"oscilloscope, parameters cancelled", "O757", false, true, true, CancelParameters},
        {"humidity, first question late", "D357", false, false, false, nullptr},
        {"humidity", "D357", false, true, false, nullptr},
        {"accelerometer, direct", "N757", true, true, false, nullptr},
        {"humidity, direct", "D357", true, true, false, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Prompts.Clear();
        // More answers than any start shows boxes; those left over are dropped.
        AnswerBoxes(8);
        std::vector<hubsim::tFault> faults;
        if (!row.Silent)
            faults.emplace_back(hubsim::tFault::eKind::Late, "CONNECT 0 6 FREQ=?", 1, 1500);
        auto main = OpenOne(
            row.Code,
            [&row](hubsim::tPortConfig& port) {
                port.RefusePeriodsOutsideLimits = true;
                if (row.Silent)
                    port.Unanswered = "FREQ=?";
            },
            row.Direct, faults);
        auto* w = qobject_cast<TfmDatChartMDI*>(main->FindSensorWindow(0));
        ASSERT_NE(w, nullptr);
        FlushPostedEvents();
        EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, main.get()));
        ExpectABoxPerUnansweredQuestion(row.Silent ? Questions(row.Direct) : 1);
        EXPECT_EQ(w->GetFreqValue(), HubPeriod());
        const auto run = [&] {
            if (row.Sweep)
                ExpectTheSweepIsAtTheSensorsPeriod(*main, w->Line0);
            else
                ExpectTheRunSpansTheSensorsSamples(*main, w->Line0);
        };
        run();
        EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
        Prompts.Clear();

        if (row.Between) {
            const int asked = Questions(row.Direct);
            row.Between(Prompts, *w);
            ExpectABoxPerUnansweredQuestion(Questions(row.Direct) - asked);
            EXPECT_EQ(w->GetFreqValue(), HubPeriod());
            run();
            EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
        }

        const hubsim::tPortConfig sensor = Hubs[0]->Config().Ports[0];
        const QList<int> given = PeriodsGiven();
        EXPECT_FALSE(given.isEmpty()) << "the sensor was given no period";
        for (int period : given)
            EXPECT_TRUE(period >= sensor.MinPeriod && period <= sensor.MaxPeriod)
                << period << " us outside " << sensor.MinPeriod << ".." << sensor.MaxPeriod;
    }
}

// A sensor that answers everything is asked and given its period as it always was: the commands
// from its connection to the end of the window's start, in order. The period it told is the one
// it is given; the accelerometer's range and mode answers each bring the limits and the period
// again.
TEST_F(SilentPeriodRowsTest, ASensorThatAnswersIsAskedAndSetAsBefore)
{
    const QList<QByteArray> start{"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", "MIN_VALUE=?", "MAX_VALUE=?", "CAPTION=?", "UNITS=?"};
    const QList<QByteArray> again{"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"};
    const struct {
        const char* Code;
        QList<QByteArray> Sent;
    } rows[] = {
        {"N757", start + QList<QByteArray>{"FREQ=10000", "ADC_REF", "ADC_DROP", "RANGE=?"} + again
                     + QList<QByteArray>{"MODE=?"} + again},
        {"D357", start + QList<QByteArray>{"FREQ=100000"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Code);
        Prompts.Clear();
        auto main = OpenOne(row.Code, [](hubsim::tPortConfig& port) { port.RefusePeriodsOutsideLimits = true; });
        TfmMeasureMDI* w = main->FindSensorWindow(0);
        ASSERT_NE(w, nullptr);
        FlushPostedEvents();
        EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, main.get()));
        EXPECT_EQ(SensorCommands(), row.Sent);
        EXPECT_EQ(w->GetFreqValue(), HubPeriod());
        EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
    }
}

} // namespace

// A setting that moves the sensor's period, made through the window's own control, behind the
// simulated hub told to move that sensor's period and limits on it (ten times each, the period the
// window had then lying below the new limits): the next run is plotted at the period the hub
// streams at, and the period command shows it. One row a window class that asks the period again
// after such a setting, or sends settings when its parameters are accepted, each tried with a
// sensor that answers everything, one that never answers its period question and refuses a period
// outside its limits, one whose hub stops while it takes the setting and then goes on, and one
// both silent and behind such a hub. Rows whose setting leaves the period alone, and which the
// window never follows with a period question, show the period the sensor kept. A second run
// after the first is held to the same, with no more boxes than the first brought.
//
// Behind a hub that stops, the requests from the setting to the end of the first run are those
// kept in tests/fixtures/setting-stop-commands.txt but for the period question, which the program
// may ask once more than the kept one did once the link answers, and nothing more. With
// VELTRANA_WRITE_SETTING_STOP_COMMANDS=1 each such case writes its list into the file instead of
// comparing, to record what a program known to be right sends.
#include "main/PeriodRunKit.h"
#include "main/RequestLines.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/V333_ParamsFM.h"
#include "sensors/decimal/O757_ParamsFM.h"
#include "support/UiHelpers.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ScopeParamsForm.h"
#include "windows/SetFreqFM.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class eWay {
    Healthy,  // answers everything, takes any period
    Silent,   // never answers "FREQ=?", refuses a period outside its limits
    HubStops, // answers everything; the hub stops for a while before it reads the setting
    SilentHubStops, // Silent, behind a hub that stops as in HubStops
};

bool SilentIn(eWay way)
{
    return way == eWay::Silent || way == eWay::SilentHubStops;
}
bool HubStopsIn(eWay way)
{
    return way == eWay::HubStops || way == eWay::SilentHubStops;
}

// A box on every exchange the hub's stop or the silent question fails, and whatever else comes,
// each closed without a button, as with its title bar's: more than any setting brings, those left
// over are dropped.
constexpr int kBoxes = 40;
// Long enough for every exchange the setting brings to fail meanwhile.
constexpr int kHubStopMs = 2500;

struct tRow {
    const char* Name;
    const char* Code;
    const char* Class;
    // The key the hub moves the period on; null: the sensor moves it itself, or nothing does.
    const char* MovesOn;
    QByteArray Setting;  // what the user's choice sends first that moves the period
    // The user's choice: the window's control, a dialog's answer scripted first where it opens one.
    void (*Make)(tFakePrompts&, TfmMeasureMDI&, eWay);
    bool Sweep = false; // an oscilloscope: judged by the steps of its sweep
    const char* Series = "Line0";
    // The setting moves the period and the most, and leaves the least: an oscilloscope sends the
    // sweep period the user chose right after its setting, which its sensor must be able to take.
    bool KeepsLeast = false;
    // False: the setting leaves the period and its limits as they were.
    bool MovesPeriod = true;
};

void AnswerBoxes(tFakePrompts& prompts)
{
    for (int i = 0; i < kBoxes; ++i)
        prompts.AnswerMessage(mbNone);
}

void PressIntegrating(tFakePrompts& prompts, TfmMeasureMDI& w, eWay)
{
    AnswerBoxes(prompts);
    auto* level = w.findChild<QToolButton*>(QStringLiteral("sbLevel"));
    ASSERT_NE(level, nullptr);
    level->click();
    EXPECT_TRUE(level->isChecked());
}

// Item `Index` of the combo `Name`, chosen as a user does.
template <const char* Name, int Index = 1>
void ChooseSecond(tFakePrompts& prompts, TfmMeasureMDI& w, eWay)
{
    AnswerBoxes(prompts);
    auto* combo = w.findChild<QComboBox*>(QLatin1String(Name));
    ASSERT_NE(combo, nullptr) << Name;
    ASSERT_NE(combo->currentIndex(), Index) << Name << " has the item already";
    combo->setCurrentIndex(Index);
    emit combo->activated(Index);
}
constexpr char cbRange[] = "cbRange";
constexpr char cbInterpol[] = "cbInterpol";
constexpr char cbMeasure[] = "cbMeasure";
constexpr char cbMode[] = "cbMode";

// The window's action `name`, its dialog filled by `fill` and accepted; the boxes its settings bring
// are answered from within, as they come only after it.
void RunDialogAction(tFakePrompts& prompts, TfmMeasureMDI& w, const char* name, std::function<void(QDialog&)> fill)
{
    auto* action = w.findChild<tAction*>(QLatin1String(name));
    ASSERT_NE(action, nullptr) << name;
    prompts.AnswerDialog([&prompts, fill](QDialog& d) {
        fill(d);
        AnswerBoxes(prompts);
        return int(QDialog::Accepted);
    });
    w.alTools->UpdateAll();
    EXPECT_TRUE(action->Execute()) << name << " not offered";
}

// The oscilloscope's settings with its second channel off.
void SecondChannelOff(tFakePrompts& prompts, TfmMeasureMDI& w, eWay)
{
    RunDialogAction(prompts, w, "acToolsDumbProperties",
                    [](QDialog& d) { dynamic_cast<tScopeParamsForm&>(d).chChannel1->setChecked(false); });
}

// The oscilloscope's parameters at the next sensitivity. They ask the period before they open: a
// silent sensor leaves it unanswered.
void NextSensitivity(tFakePrompts& prompts, TfmMeasureMDI& w, eWay way)
{
    if (SilentIn(way))
        prompts.AnswerMessage(mbNone);
    RunDialogAction(prompts, w, "acSetParams",
                    [](QDialog& d) { dynamic_cast<TfmO757_Params&>(d).cbVoltPerDiv->setCurrentIndex(1); });
}

// The recorder's settings accepted as they were read: they are sent all the same.
void AcceptRecorderSettings(tFakePrompts& prompts, TfmMeasureMDI& w, eWay)
{
    RunDialogAction(prompts, w, "acToolsProperties", [](QDialog&) {});
}

// The current channel's next range.
void NextCurrentRange(tFakePrompts& prompts, TfmMeasureMDI& w, eWay)
{
    RunDialogAction(prompts, w, "acToolsParams", [](QDialog& d) {
        QButtonGroup* current = dynamic_cast<TfmV333_Params&>(d).rgbCh0;
        ASSERT_EQ(current->checkedId(), 0) << "the sensor's range was not read";
        current->button(1)->setChecked(true);
    });
}

const tRow kRows[] = {
    {"J857", "J857", "TfmJ857V2", nullptr, "LEVEL=1", PressIntegrating},
    {"J833", "J833", "TfmJ833", nullptr, "LEVEL=1", PressIntegrating},
    // The measuring mode of the ADC windows (the mode switch's row): converter codes.
    {"D687_1_Mode", "D687-1", "TfmDatAMeasureMDI", "MODE", "MODE=A", ChooseSecond<cbInterpol>},
    // A calibrated window's interpolation: spline.
    {"Z357_Mode", "Z357", "TfmZ357", "MODE", "MODE=S", ChooseSecond<cbInterpol>},
    {"N757_Range", "N757", "TfmN757", "RANGE", "RANGE=1", ChooseSecond<cbRange>},
    // A two-channel window's mode: it reads both sub-channels' ranges and the period again.
    {"FQ57_Mode", "FQ57", "TfmFQ57", "MODE", "MODE=S", ChooseSecond<cbInterpol>, false, "LineX"},
    {"R357_Measure", "R357", "TfmR357", "MEASURE", "MEASURE=R", ChooseSecond<cbMeasure>},
    // The channel mask of the settings; V353 asks the period again on its answer, J853 does not.
    {"V353_Channels", "V353", "TfmV353", "CHANNELS", "CHANNELS=1", SecondChannelOff, true, "Line0", true},
    {"J853_Channels", "J853", "TfmJ853", "CHANNELS", "CHANNELS=1", SecondChannelOff, true, "Line0", true},
    // The parameters accepted: the first setting they send is the sensitivity.
    {"O757_Parameters", "O757", "TfmO757", "SCOPE", "SCOPE=1", NextSensitivity, true, "Line0", true},
    // Settings the window follows with no period question, the period staying.
    {"Q717_Resolution", "Q717", "TfmQ717", nullptr, "MODE=2", ChooseSecond<cbMode, 2>, false, "Line0", false, false},
    {"J857_Settings", "J857", "TfmJ857V2", nullptr, "PACKET_SIZE=1000", AcceptRecorderSettings, true, "Line0", false,
     false},
    {"V333_Gain", "V333", "TfmV333", nullptr, "GAIN=1", NextCurrentRange, false, "LineX", false, false},
};

struct tCase {
    tRow Row;
    eWay Way;
};

std::string CaseName(const ::testing::TestParamInfo<tCase>& info)
{
    const char* ways[] = {"Healthy", "SilentToItsPeriodQuestion", "HubStopsDuringTheSetting",
                          "SilentAndHubStopsDuringTheSetting"};
    return std::string(info.param.Row.Name) + '_' + ways[int(info.param.Way)];
}

void PrintTo(const tCase& c, std::ostream* out)
{
    *out << c.Row.Code << " (" << c.Row.Class << ") " << c.Row.Setting.constData() << " way " << int(c.Way);
}

std::vector<tCase> Cases()
{
    std::vector<tCase> cases;
    for (const tRow& row : kRows)
        for (eWay way : {eWay::Healthy, eWay::Silent, eWay::HubStops, eWay::SilentHubStops})
            cases.push_back({row, way});
    return cases;
}

QByteArray ConnectText(const QByteArray& command)
{
    return "CONNECT 0 " + QByteArray::number(command.size()) + ' ' + command;
}

using requestlines::tRequestLists;

tRequestLists StopLists()
{
    QStringList names;
    for (const tRow& row : kRows)
        names << QString::fromLatin1(row.Name);
    return tRequestLists(
        QStringLiteral("setting-stop-commands.txt"),
        "# What the program sends the simulated hub from a setting the hub stops before, for a while,\n"
        "# to the end of the next run, for a sensor that answers everything; one list a row of\n"
        "# SettingPeriodTableTest. Lines as in healthy-commands.txt.\n"
        "# Written by SettingPeriodTableTest with VELTRANA_WRITE_SETTING_STOP_COMMANDS=1.\n",
        names);
}

// The requests alone: around the hub's stop the program may or may not get the empty command
// before a request, or a stop byte, read before it purges the line, and a request the purge cut
// short goes again; races it does not decide. So the framing bytes are left out, and a request
// repeated at once counts once.
QStringList Requests(const QStringList& lines)
{
    QStringList requests;
    for (QString line : lines) {
        line.remove(QStringLiteral("\\0")).remove(QStringLiteral("\\xFF"));
        line = line.trimmed();
        if (!line.isEmpty() && (requests.isEmpty() || requests.last() != line))
            requests << line;
    }
    return requests;
}

// Empty when `sent` asks and sets what `kept` did, in its order, but for the period question: the
// kept program may have asked it where the answers' timing gave it cause, and a program may ask
// it once more on the link's return, but asks nothing else the kept program did not, and leaves
// out nothing else it asked. Otherwise where they part.
std::string PartingFromKept(const QStringList& keptLines, const QStringList& sentLines)
{
    const QString question = QString::fromLatin1(ConnectText("FREQ=?"));
    QStringList kept = Requests(keptLines);
    QStringList sent = Requests(sentLines);
    const qsizetype keptQuestions = kept.removeAll(question);
    const qsizetype sentQuestions = sent.removeAll(question);
    kept = Requests(kept);
    sent = Requests(sent);
    if (kept == sent)
        return sentQuestions <= keptQuestions + 1 ? std::string()
                                                  : "the period is asked " + std::to_string(sentQuestions)
                                                        + " times, the kept program asked it "
                                                        + std::to_string(keptQuestions) + " times";
    qsizetype i = 0;
    while (i < kept.size() && i < sent.size() && kept[i] == sent[i])
        ++i;
    std::string text = "the requests other than the period question part from the kept list at request "
                       + std::to_string(i + 1) + ":\n";
    for (qsizetype k = std::max<qsizetype>(0, i - 4); k < i; ++k)
        text += "    " + kept[k].toStdString() + "\n";
    text += "  - " + (i < kept.size() ? kept[i].toStdString() : std::string("(the list ends)")) + "\n";
    text += "  + " + (i < sent.size() ? sent[i].toStdString() : std::string("(nothing more sent)")) + "\n";
    return text;
}

class SettingPeriodTableTest : public tPeriodRunFixture {
protected:
    static chart::Series* SeriesNamed(TfmMeasureMDI& w, const char* name)
    {
        for (chart::Plot* plot : w.findChildren<chart::Plot*>())
            if (chart::Series* series = plot->series(QLatin1String(name)))
                return series;
        return nullptr;
    }

    // The period the window's period command shows, its dialog cancelled.
    int ShownPeriod(TfmMeasureMDI& w)
    {
        Prompts.Clear();
        int shown = -1;
        Prompts.AnswerDialog([&shown](QDialog& d) {
            const QComboBox* list = dynamic_cast<TfmSetFreq&>(d).cbTimeout;
            if (list->currentIndex() >= 0)
                shown = TfmSetFreq::PeriodOf(list->currentText());
            return int(QDialog::Rejected);
        });
        w.alTools->UpdateAll();
        EXPECT_TRUE(w.acToolsFreq->Execute()) << "the period command is not offered";
        EXPECT_EQ(Prompts.Pending(), 0) << "the period command opened no dialog";
        Prompts.Clear();
        return shown;
    }

    // Waits until the hub has read and answered everything, a stop included.
    void WaitForTheHub(TfmMain& main)
    {
        FlushPostedEvents();
        EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsBusy(); }, kHubStopMs + 10000, &main)) << "the hub is still busy";
    }

    // As WaitForTheHub, and then until the program has sent nothing more for a while: the requests
    // a stop brings come from the answers' handlers and posted messages, well within that while.
    void Settle(TfmMain& main)
    {
        WaitForTheHub(main);
        size_t count = Hubs[0]->Records().size();
        for (int quiet = 0, round = 0; quiet < 3 && round < 50; ++round) {
            WaitUntil([] { return false; }, 100, &main);
            const size_t now = Hubs[0]->Records().size();
            quiet = now == count && !Hubs[0]->IsBusy() ? quiet + 1 : 0;
            count = now;
        }
    }

    // A run checked as the row's window is; the boxes it brought.
    int CheckedRun(TfmMain& main, TfmMeasureMDI& w, const tRow& row)
    {
        Prompts.Clear();
        AnswerBoxes(Prompts);
        chart::Series* line = SeriesNamed(w, row.Series);
        EXPECT_NE(line, nullptr) << row.Series;
        if (!line)
            return 0;
        if (row.Sweep)
            ExpectTheSweepStepsTheSensorsPeriod(main, line);
        else
            ExpectTheRunSpansTheSensorsSamples(main, line);
        return int(Prompts.MessageTexts().size());
    }

    // The requests from record `from` on against the row's kept list (or kept as it).
    void ExpectTheKeptRequests(const tRow& row, size_t from)
    {
        const QStringList sent = requestlines::LinesOf(Hubs[0]->Records(), from);
        const tRequestLists::tKept kept =
            StopLists().KeepOrRead(QString::fromLatin1(row.Name), sent, "VELTRANA_WRITE_SETTING_STOP_COMMANDS");
        ASSERT_TRUE(kept.Failure.empty()) << kept.Failure;
        if (kept.Written)
            return;
        const std::string parting = PartingFromKept(kept.List, sent);
        EXPECT_TRUE(parting.empty()) << parting;
    }
};

class SettingPeriodTable : public SettingPeriodTableTest, public ::testing::WithParamInterface<tCase> {};

TEST_P(SettingPeriodTable, TheRunAndThePeriodCommandFollowThePeriodTheSettingMoved)
{
    const tRow& row = GetParam().Row;
    const eWay way = GetParam().Way;
    AnswerBoxes(Prompts);
    auto main = OpenOne(row.Code, [&](hubsim::tPortConfig& port) {
        if (row.MovesOn)
            port.PeriodMovesOn = row.MovesOn;
        if (row.KeepsLeast)
            port.OtherPeriods = {port.Period * 10, port.MinPeriod, port.MaxPeriod * 10};
        if (SilentIn(way)) {
            port.Unanswered = "FREQ=?";
            port.RefusePeriodsOutsideLimits = true;
        }
    });
    TfmMeasureMDI* w = main->FindSensorWindow(0);
    ASSERT_NE(w, nullptr);
    ASSERT_STREQ(w->metaObject()->className(), row.Class);
    WaitForTheHub(*main);
    Prompts.Clear();
    const int least = Hubs[0]->Config().Ports[0].MinPeriod;
    const int most = Hubs[0]->Config().Ports[0].MaxPeriod;

    if (HubStopsIn(way))
        Hubs[0]->AddFault(hubsim::tFault(hubsim::tFault::eKind::Pause, ConnectText(row.Setting), 1, kHubStopMs));
    const size_t sent = Hubs[0]->Records().size();
    row.Make(Prompts, *w, way);
    WaitForTheHub(*main);
    const std::vector<hubsim::tRecord> records = Hubs[0]->Records();
    const bool reached = std::any_of(records.begin() + std::ptrdiff_t(sent), records.end(),
                                     [&](const hubsim::tRecord& r) { return r.Text() == ConnectText(row.Setting); });
    ASSERT_TRUE(reached) << row.Setting.constData() << " was not sent";
    // The period itself the window may have set since.
    if (row.MovesPeriod) {
        ASSERT_TRUE(Hubs[0]->Config().Ports[0].MinPeriod != least || Hubs[0]->Config().Ports[0].MaxPeriod != most)
            << "the setting did not move the sensor's limits";
    }

    const int firstBoxes = CheckedRun(*main, *w, row);
    if (way == eWay::HubStops) {
        Settle(*main);
        ExpectTheKeptRequests(row, sent);
    }
    EXPECT_EQ(ShownPeriod(*w), HubPeriod());

    // Whatever the setting left unknown is known after the first run, or told again no more often.
    const int secondBoxes = CheckedRun(*main, *w, row);
    EXPECT_LE(secondBoxes, firstBoxes) << "the boxes grow with each run";
    EXPECT_EQ(ShownPeriod(*w), HubPeriod());
}

INSTANTIATE_TEST_SUITE_P(SettingPeriodTable, SettingPeriodTable, ::testing::ValuesIn(Cases()), CaseName);

// The range's period question fails once: its box, closed with OK, silences the boxes only until
// an exchange goes well again, so a range setting that fails on a stopped hub after a run is shown,
// once.
TEST_F(SettingPeriodTableTest, ARangeSettingThatFailsAfterAFailedPeriodQuestionIsShownOnce)
{
    auto main = OpenOne("N757", [](hubsim::tPortConfig& port) { port.PeriodMovesOn = "RANGE"; });
    auto* range = main->FindSensorWindow(0)->findChild<QComboBox*>(QStringLiteral("cbRange"));
    ASSERT_NE(range, nullptr);
    WaitForTheHub(*main);
    ASSERT_TRUE(Prompts.Records().isEmpty());

    Hubs[0]->AddFault(hubsim::tFault(hubsim::tFault::eKind::Drop, ConnectText("FREQ=?"), 1));
    Prompts.AnswerMessage(mbOK);
    AnswerBoxes(Prompts);
    range->setCurrentIndex(1);
    emit range->activated(1);
    WaitForTheHub(*main);
    ASSERT_GE(Prompts.Records().size(), 1);
    EXPECT_TRUE(Prompts.Records()[0].Text.startsWith(QStringLiteral("Ошибка: \r\n ->FREQ=?\r\n <-")))
        << Prompts.Records()[0].Text.toStdString();

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->acMeasureStop->Enabled()) << "the run did not start: " << Prompts.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Hubs[0]->StreamEnded(); }, 30000, main.get())) << "the stream did not end";
    main->acMeasureStop->Execute();
    Prompts.Clear();

    AnswerBoxes(Prompts);
    Hubs[0]->AddFault(hubsim::tFault(hubsim::tFault::eKind::Pause, ConnectText("RANGE=0"), 1, kHubStopMs));
    range->setCurrentIndex(0);
    emit range->activated(0);
    WaitForTheHub(*main);
    const QStringList boxes = Prompts.MessageTexts();
    EXPECT_EQ(boxes.filter(QStringLiteral("->RANGE=0\r\n")).size(), 1) << boxes.join(u'|').toStdString();
    Prompts.Clear();
}

// The integrating recorder attached directly, silent to its period question: pressed, it runs at
// the period the sensor moved to, and the period command shows it.
TEST_F(SettingPeriodTableTest, ADirectRecorderSilentToItsPeriodQuestionRunsIntegratingAtTheSensorsPeriod)
{
    AnswerBoxes(Prompts);
    auto main = OpenOne("J857", [](hubsim::tPortConfig& port) { port.Unanswered = "FREQ=?"; }, true);
    TfmMeasureMDI* w = main->FindSensorWindow(0);
    ASSERT_NE(w, nullptr);
    WaitForTheHub(*main);
    Prompts.Clear();
    const int limit = Hubs[0]->Config().Ports[0].MinPeriod;
    PressIntegrating(Prompts, *w, eWay::Silent);
    WaitForTheHub(*main);
    ASSERT_NE(Hubs[0]->Config().Ports[0].MinPeriod, limit) << "the integrating mode did not move the sensor's limits";
    Prompts.Clear();

    AnswerBoxes(Prompts);
    ExpectTheRunSpansTheSensorsSamples(*main, SeriesNamed(*w, "Line0"));
    EXPECT_EQ(ShownPeriod(*w), HubPeriod());
}

} // namespace

#include "support/WindowProbe.h"
#include "support/SeparatorScope.h"
#include "device/Device.h"
#include "platform/Action.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "services/AppParams.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include "windows/MySensor.h"
#include "windows/SensorPeriod.h"
#include "windows/WindowMessages.h"
#include "windows/WindowSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <tuple>

namespace {

using Ex = tFakeRelay::tExchange;

// The seven connect-time queries every window asks, in order.
std::vector<Ex> StandardQueries()
{
    std::vector<Ex> out;
    for (const char* q : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", "MIN_VALUE=?", "MAX_VALUE=?", "CAPTION=?", "UNITS=?"})
        out.push_back({q, 39});
    return out;
}

class MeasureMDITest : public tWindowTest {};

TEST_F(MeasureMDITest, ConstructionBuildsFormActionsAndBaseRegistrations)
{
    tProbeWindow* w = Make();
    EXPECT_TRUE(Main.Relay.Transcript().empty()); // the constructor talks to no sensor
    EXPECT_EQ(w->Handlers().ExactCount("FREQ=?"), 1);
    EXPECT_EQ(w->Handlers().PrefixCount("FREQ"), 1);
    EXPECT_EQ(w->Handlers().ExactCount("LOST_PACKETS=?"), 1);
    EXPECT_EQ(w->Handlers().PrefixCount("ACTIVE_HARDWARE_SENSOR"), 1);

    struct ActionCase {
        const char* name;
        const char* caption;
        QStringList keys;
    } actions[] = {
        {"acToolsTable", "Таблица...", {"Alt+T"}},        {"acToolsExport", "Экспорт...", {"Alt+E"}},
        {"acToolsFreq", "Частота опроса...", {"Alt+F"}}, {"acToolsImage", "Сохранить изображение...", {}},
        {"acCorrector", "Параметры...", {"Ctrl+Alt+Y"}}, {"acParams", "Параметры...", {"Ctrl+Alt+P"}},
        {"acSetNumber", "acSetNumber", {"Ctrl+Alt+N"}},  {"acToolsPrint", "Печать...", {}},
        {"acFixMinX", "Автоминимум по X", {}},           {"acChangeXLimits", "Ось X", {"Alt+X"}},
        {"acFixMaxX", "Автомаксимум по X", {}},
    };
    for (const ActionCase& c : actions) {
        auto* a = Child<tAction>(w, QString::fromLatin1(c.name));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Caption(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->ShortCuts(), c.keys) << c.name;
    }
    EXPECT_EQ(w->Actions().size(), 11);
    // A tool button drops a trailing "..." from the caption, and only that.
    EXPECT_EQ(w->acToolsImage->iconText(), QStringLiteral("Сохранить изображение"));
    EXPECT_FALSE(w->acToolsPrint->Visible());
    EXPECT_FALSE(w->acToolsPrint->Enabled());
    EXPECT_TRUE(w->acFixMinX->AutoCheck());
    EXPECT_TRUE(w->cbChoose->isHidden());
    EXPECT_TRUE(w->cbMultiSensor->isHidden());
    EXPECT_TRUE(w->chMode->isHidden());
    EXPECT_TRUE(w->chMode->isChecked());

    w->SetActionsEnabled(false);
    for (tAction* a : w->Actions())
        EXPECT_FALSE(a->Enabled());
    EXPECT_FALSE(w->acFixMinX->Execute());
}

TEST_F(MeasureMDITest, InitWithoutSettingsFileSendsQueriesThenReportedPeriod)
{
    AnswerStandard(Main.Relay, "1000");
    tProbeWindow* w = Open(3, "Q717");

    std::vector<Ex> expected = StandardQueries();
    expected.push_back({"FREQ=1000", 0});
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(w->FModelCode, QStringLiteral("Q717"));
    EXPECT_EQ(w->FMinFreq, 200);
    EXPECT_EQ(w->FMaxFreq, 500000);
    EXPECT_EQ(w->FFreq, 1000);
    EXPECT_EQ(w->FCaption, QStringLiteral("T"));
    EXPECT_EQ(w->FUnits, QStringLiteral("°C"));
    EXPECT_EQ(w->Caption(), QStringLiteral("3 : Q717"));
    EXPECT_EQ(w->Tag(), 3);
    EXPECT_EQ(w->GetSerialNumber(), QStringLiteral("001"));
    EXPECT_TRUE(w->cbMultiSensor->isHidden());
    EXPECT_FALSE(QFileInfo::exists(tWindowSettings::FileName()));
    EXPECT_TRUE(LogText().contains("TfmMeasureMDI::Init Stop"));
}

TEST_F(MeasureMDITest, InitReadsSettingsSectionAndEndsWithItsPeriod)
{
    // The window "12 : Q717" with serial 5 owns the section " Q717_5"; the other one is not its.
    Home.Write(QFileInfo(tWindowSettings::FileName()).fileName(),
               "[Q717_50]\r\nFreq=7\r\n[ Q717_5]\r\nFreq=2000\r\nMinX=5\r\nDeltaX=10\r\n");
    tProbeWindow* w = Open(12, "Q717", "5");
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"FREQ=2000", 0}));
    EXPECT_EQ(w->FMinX, 5.0);
    EXPECT_EQ(w->FMaxX, 15.0);
}

// A window that names a period of its own (SetDefaultPeriod).
template <int Period = 100>
class tOwnPeriodProbe : public tProbeWindow {
public:
    explicit tOwnPeriodProbe(IMainServices* main) : tProbeWindow(main) { SetDefaultPeriod(Period); }
};

// The stored period the sensor refuses, or a stored value that is no period, gives way to the
// window's own (100 µs here; the sensor reports 1000), sent and acknowledged, or, for a window
// that names none, to the period the sensor reported, which is not sent again; one message says
// so, and no error box beside it. With both refused the window keeps the period the sensor
// reported. A setting whose exchange failed on the link is taken when the sensor then reports it.
TEST_F(MeasureMDITest, AStoredPeriodTheSensorRefusesGivesWayToTheWindowsOwn)
{
    const QByteArray lost = PadAnswer("CONNECT: Error #14");
    const struct {
        const char* Name;
        bool Own;                 // the window names its own period, 100
        const char* Stored;
        QByteArray StoredAnswer;  // to "FREQ=<stored>"
        QByteArray DefaultAnswer; // to "FREQ=100"
        std::vector<Ex> Sent;     // the period requests after the queries
        int Period;
        const char* Told; // null: nothing
        QByteArray Reported = "1000"; // the answer to "FREQ=?" after the stored period's
    } rows[] = {
        {"taken", true, "2000", tFakeRelay::Ok(), tFakeRelay::Ok(), {{"FREQ=2000", 0}}, 2000, nullptr},
        {"the sensor's own, taken", true, "1000", tFakeRelay::Ok(), tFakeRelay::Ok(), {{"FREQ=1000", 0}}, 1000, nullptr},
        {"no period, the default taken", true, "-1", tFakeRelay::Ok(), tFakeRelay::Ok(), {{"FREQ=100", 0}}, 100,
         "Значение периода оцифровки в настройках окна (-1) не является периодом.\r\nУстановлен период по умолчанию: 0.1 мс."},
        {"zero, the default taken", true, "0", tFakeRelay::Ok(), tFakeRelay::Ok(), {{"FREQ=100", 0}}, 100,
         "Значение периода оцифровки в настройках окна (0) не является периодом.\r\nУстановлен период по умолчанию: 0.1 мс."},
        {"refused, the default taken", true, "7", tFakeRelay::Error(), tFakeRelay::Ok(), {{"FREQ=7", 0}, {"FREQ=100", 0}}, 100,
         "Датчик не принял период оцифровки из настроек окна (0.007 мс).\r\nУстановлен период по умолчанию: 0.1 мс."},
        {"answered with something else, the default taken", true, "7", tFakeRelay::Padded("FREQ=7"), tFakeRelay::Ok(),
         {{"FREQ=7", 0}, {"FREQ=100", 0}}, 100,
         "Датчик не принял период оцифровки из настроек окна (0.007 мс).\r\nУстановлен период по умолчанию: 0.1 мс."},
        {"both refused", true, "7", tFakeRelay::Error(), tFakeRelay::Error(), {{"FREQ=7", 0}, {"FREQ=100", 0}}, 1000,
         "Датчик не принял период оцифровки из настроек окна (0.007 мс).\r\nПериод по умолчанию (0.1 мс) также не принят."},
        // The base's 100 µs is no sensor's period: a window without one of its own sends nothing.
        {"no period, no period of its own", false, "-1", tFakeRelay::Ok(), tFakeRelay::Ok(), {}, 1000,
         "Значение периода оцифровки в настройках окна (-1) не является периодом.\r\nОставлен период датчика: 1 мс."},
        {"refused, no period of its own", false, "7", tFakeRelay::Error(), tFakeRelay::Ok(), {{"FREQ=7", 0}}, 1000,
         "Датчик не принял период оцифровки из настроек окна (0.007 мс).\r\nОставлен период датчика: 1 мс."},
        // Its answer went astray: the sensor tells whether it took the period.
        {"answer lost, taken", false, "2000", lost, tFakeRelay::Ok(), {{"FREQ=2000", 0}, {"FREQ=?", 39}}, 2000, nullptr,
         "2000"},
        {"answer lost, not taken", true, "2000", lost, tFakeRelay::Ok(),
         {{"FREQ=2000", 0}, {"FREQ=?", 39}, {"FREQ=100", 0}}, 100,
         "Датчик не принял период оцифровки из настроек окна (2 мс).\r\nУстановлен период по умолчанию: 0.1 мс."},
        {"answer lost, the sensor silent", true, "2000", lost, tFakeRelay::Ok(), {{"FREQ=2000", 0}, {"FREQ=?", 39}}, 1000,
         "Датчик не ответил на установку периода оцифровки из настроек окна (2 мс).\r\nПериод будет запрошен у датчика перед измерениями.",
         lost},
    };
    // The periods read as the period dialog lists them, whatever the decimal separator.
    const tSeparatorScope comma(u',');
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Prompts.Clear();
        Main.Relay.ClearTranscript();
        Home.Write(QFileInfo(tWindowSettings::FileName()).fileName(), QByteArray("[Q717_001]\r\nFreq=") + row.Stored + "\r\n");
        AnswerStandard(Main.Relay);
        Main.Relay.Answer(QByteArray("FREQ=") + row.Stored, row.StoredAnswer).Answer("FREQ=100", row.DefaultAnswer);
        // The sensor reports 1000 when the window starts, and then what the row says.
        int asked = 0;
        Main.Relay.Answer("FREQ=?", [&asked, &row](const QByteArray&, int) {
            return tFakeRelay::Padded(asked++ == 0 ? QByteArray("1000") : row.Reported);
        });
        if (row.Told)
            Prompts.AnswerMessage(mbOK);
        tProbeWindow* w = row.Own ? Open<tOwnPeriodProbe<>>(1, "Q717") : Open(1, "Q717");
        std::vector<Ex> expected = StandardQueries();
        expected.insert(expected.end(), row.Sent.begin(), row.Sent.end());
        EXPECT_EQ(Main.Relay.Transcript(), expected);
        EXPECT_EQ(w->FFreq, row.Period);
        EXPECT_EQ(w->RecoverPeriodForRun(), row.Reported != lost);
        EXPECT_EQ(Prompts.MessageTexts(), row.Told ? QStringList{QString::fromUtf8(row.Told)} : QStringList());
        if (row.Told) {
            ASSERT_FALSE(Prompts.Records().isEmpty());
            EXPECT_EQ(Prompts.Records().last().Kind, tMsgKind::Warning);
        }
        w->SetPostOnClose(false);
        w->close();
    }
    AnswerStandard(Main.Relay);
}

// A sensor whose "FREQ=?" went unanswered on the link is given a period at the end of Init, as one
// that reported nothing usable is: the stored one, else the window's own, else the base's 100 µs,
// each of the last two brought to the nearest of the limits the sensor reported (200 .. 500000 µs
// unless a row says otherwise), the placeholder of a multi-sensor device included. What it
// acknowledges is the period the window knows; the question is not put again after each later
// answer. A refusal of the stored period is called a refusal, not a silence.
TEST_F(MeasureMDITest, ASensorThatDidNotTellItsPeriodIsGivenOne)
{
    const QByteArray lost = PadAnswer("CONNECT: Error #14");
    const struct {
        const char* Name;
        const char* Code;
        bool Own;             // the window names its own period, 500
        const char* Stored;   // null: no settings file
        QByteArray Answer;    // to every period setting
        std::vector<Ex> Sent; // the requests after the queries
        bool Known;
        const char* Told;
        const char* Min = "200";   // the limits the sensor reports
        const char* Max = "500000";
    } rows[] = {
        {"its own period", "Q717", true, nullptr, tFakeRelay::Ok(), {{"FREQ=500", 0}}, true, nullptr},
        {"the base's period, below the least", "Q717", false, nullptr, tFakeRelay::Ok(), {{"FREQ=200", 0}}, true, nullptr},
        {"the base's period, the least", "Q717", false, nullptr, tFakeRelay::Ok(), {{"FREQ=100", 0}}, true, nullptr, "100"},
        {"its own period, below the least", "Q717", true, nullptr, tFakeRelay::Ok(), {{"FREQ=100000", 0}}, true, nullptr,
         "100000", "1000000"},
        {"its own period, above the most", "Q717", true, nullptr, tFakeRelay::Ok(), {{"FREQ=400", 0}}, true, nullptr,
         "20", "400"},
        {"limits that contradict each other", "Q717", true, nullptr, tFakeRelay::Ok(), {{"FREQ=500", 0}}, true, nullptr,
         "1000", "10"},
        {"the stored period", "Q717", true, "2000", tFakeRelay::Ok(), {{"FREQ=2000", 0}}, true, nullptr},
        {"a stored period outside the limits", "Q717", true, "7", tFakeRelay::Ok(), {{"FREQ=7", 0}}, true, nullptr},
        {"its own period refused", "Q717", true, nullptr, tFakeRelay::Error(), {{"FREQ=500", 0}}, false, nullptr},
        {"the stored period refused", "Q717", true, "7", tFakeRelay::Error(), {{"FREQ=7", 0}, {"FREQ=500", 0}}, false,
         "Датчик не принял период оцифровки из настроек окна (0.007 мс).\r\nПериод по умолчанию (0.5 мс) также не принят."},
        {"the stored period refused, its own below the least", "Q717", true, "7", tFakeRelay::Error(),
         {{"FREQ=7", 0}, {"FREQ=1000", 0}}, false,
         "Датчик не принял период оцифровки из настроек окна (0.007 мс).\r\nПериод по умолчанию (1 мс) также не принят.",
         "1000", "500000"},
        {"the multi-sensor placeholder", "ZZ57", false, nullptr, tFakeRelay::Ok(), {{"FREQ=200", 0}}, true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Prompts.Clear();
        Main.Relay.ClearTranscript();
        const QString file = QFileInfo(tWindowSettings::FileName()).fileName();
        if (row.Stored)
            Home.Write(file, QByteArray("[Q717_001]\r\nFreq=") + row.Stored + "\r\n");
        else
            QFile::remove(tWindowSettings::FileName());
        AnswerStandard(Main.Relay);
        Main.Relay.Answer("FREQ=?", lost)
            .Answer("MIN_FREQ=?", tFakeRelay::Padded(row.Min))
            .Answer("MAX_FREQ=?", tFakeRelay::Padded(row.Max));
        for (const Ex& e : row.Sent)
            Main.Relay.Answer(e.Request, row.Answer);
        // The question's failure is shown as any failed exchange is.
        Prompts.AnswerMessage(mbCancel);
        if (row.Told)
            Prompts.AnswerMessage(mbOK);
        tProbeWindow* w = row.Own ? Open<tOwnPeriodProbe<500>>(1, QString::fromLatin1(row.Code))
                                  : Open(1, QString::fromLatin1(row.Code));
        std::vector<Ex> expected;
        if (QByteArray(row.Code) == "ZZ57")
            expected = {{"HARDWARE_SENSORS_COUNT=?", 39}, {"ACTIVE_HARDWARE_SENSOR=?", 39}};
        for (const Ex& e : StandardQueries())
            expected.push_back(e);
        expected.insert(expected.end(), row.Sent.begin(), row.Sent.end());
        EXPECT_EQ(Main.Relay.Transcript(), expected);
        QStringList told{QStringLiteral("Ошибка: \r\n ->FREQ=?\r\n <-") + QString::fromLatin1(lost)};
        if (row.Told)
            told << QString::fromUtf8(row.Told);
        EXPECT_EQ(Prompts.MessageTexts(), told) << Prompts.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(Prompts.Pending(), 0);
        if (row.Known) {
            EXPECT_EQ(w->FFreq, SettingNumber(row.Sent.back().Request));
        }
        // Before a run a window that does not know asks again, twice, and, its link answering the
        // limits, gives the period again, which this sensor refuses again.
        Main.Relay.ClearTranscript();
        EXPECT_EQ(w->RecoverPeriodForRun(), row.Known);
        if (row.Known)
            EXPECT_TRUE(Main.Relay.Transcript().empty());
        else
            EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"FREQ=?", 39}, {"FREQ=?", 39}, {"MIN_FREQ=?", 39},
                                                                {"MAX_FREQ=?", 39}, row.Sent.back()}));
        w->SetPostOnClose(false);
        w->close();
    }
    QFile::remove(tWindowSettings::FileName());
    AnswerStandard(Main.Relay);
}

TEST_F(MeasureMDITest, InitSettingsThatAreNoIntegersFallBackToDefaults)
{
    AnswerStandard(Main.Relay, "300");
    Home.Write(QFileInfo(tWindowSettings::FileName()).fileName(), "[Q717_001]\r\nFreq=fast\r\nMinX=2.5\r\nDeltaX=\r\n");
    tProbeWindow* w = Open(1, "Q717");
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"FREQ=300", 0}));
    EXPECT_EQ(w->FMinX, 0.0);
    EXPECT_EQ(w->FMaxX, 20.0);
}

TEST_F(MeasureMDITest, MainSetFrequencyCodesPostInsteadOfSending)
{
    for (const char* code : {"R757", "R753", "R756"}) {
        Main.Relay.ClearTranscript();
        Bus.Clear();
        AnswerStandard(Main.Relay, "4000");
        Open(2, QString::fromLatin1(code));
        FlushPostedEvents();
        EXPECT_EQ(Main.Relay.Transcript(), StandardQueries()) << code;
        ASSERT_EQ(Bus.Ids(), QList<int>({WM_SET_FREQUENCY})) << code;
        EXPECT_EQ(Bus.Messages()[0].WParam, 2);
        EXPECT_EQ(Bus.Messages()[0].LParam, 4000);
    }
}

TEST_F(MeasureMDITest, WithoutDeviceNoAnswerReachesTheWindow)
{
    Main.Relay.SetDevice(false);
    tProbeWindow* w = Open(0, "Q717");
    std::vector<Ex> expected = StandardQueries();
    expected.push_back({"FREQ=100", 0}); // the constructor's period
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(w->FMinFreq, 100);
    EXPECT_EQ(w->FMaxFreq, 100000);
}

TEST_F(MeasureMDITest, HandlerThrowingInsideInitIsShownAndInitGoesOn)
{
    AnswerStandard(Main.Relay, "2000");
    Main.Relay.Answer("MIN_FREQ=?", QByteArray("abc"));
    Prompts.AnswerMessage(mbOK);
    tProbeWindow* w = Open(4, "Q717");

    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_EQ(Prompts.Records()[0].Text,
              QStringLiteral("TfmMeasureMDI::OnGetMinFreq:\r\n -> \"MIN_FREQ=?\"\r\n <- \"abc\""));
    EXPECT_EQ(w->FMinFreq, 100); // unchanged
    EXPECT_EQ(w->FMaxFreq, 500000);
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"FREQ=2000", 0}));
}

// Period answers: the accepted value, or the exact text of the rejection with the field unchanged.
TEST_F(MeasureMDITest, PeriodAnswersAcceptedOrRejectedExactly)
{
    struct Case {
        const char* request;
        QByteArray answer;
        int expected; // FMinFreq / FFreq afterwards
        const char* error;
    } cases[] = {
        {"MIN_FREQ=?", tFakeRelay::Padded(" 200"), 200, nullptr},
        {"MIN_FREQ=?", QByteArray("-1"), 100, "TfmMeasureMDI::OnGetMinFreq:\r\n -> \"MIN_FREQ=?\"\r\n <- \"-1\""},
        {"MIN_FREQ=?", QByteArray(""), 100, "TfmMeasureMDI::OnGetMinFreq:\r\n -> \"MIN_FREQ=?\"\r\n <- \"\""},
        {"MIN_FREQ=?", tFakeRelay::Padded("CONNECT: Ok.").left(12), 100,
         "TfmMeasureMDI::OnGetMinFreq:\r\n -> \"MIN_FREQ=?\"\r\n <- \"CONNECT: Ok.\""},
        {"FREQ=500", tFakeRelay::Ok(), 500, nullptr},
        {"FREQ=500", QByteArray(), 500, nullptr},
        {"FREQ=500", QByteArray("BUSY"), 100, "TfmMeasureMDI::OnSetFreq:\r\n -> \"FREQ=500\"\r\n <- \"BUSY\""},
        {"FREQ=", QByteArray(), 100, "TfmMeasureMDI::OnSetFreq:\r\n -> \"FREQ=\"\r\n <- \"\""},
    };
    for (const Case& c : cases) {
        tProbeWindow* w = Make();
        Prompts.Clear();
        if (c.error)
            Prompts.AnswerMessage(mbOK);
        w->DeliverAnswer(c.request, c.answer);
        const int value = QByteArray(c.request).startsWith("MIN") ? w->FMinFreq : w->FFreq;
        EXPECT_EQ(value, c.expected) << c.request << " " << c.answer.constData();
        if (c.error) {
            ASSERT_EQ(Prompts.MessageTexts().size(), 1) << c.request;
            EXPECT_EQ(Prompts.MessageTexts()[0], QString::fromLatin1(c.error));
        } else {
            EXPECT_TRUE(Prompts.Records().isEmpty()) << c.request;
        }
    }
}

// A period setting whose exchange failed on the link leaves the window unsure of its sensor's
// period: it asks at once, again as soon as the link answers anything, and when asked before a
// run. The error box is shown only where the sensor does not report the period that was sent.
TEST_F(MeasureMDITest, APeriodLostOnTheLinkIsAskedUntilTheSensorTellsIt)
{
    const QByteArray lost = PadAnswer("CONNECT: Error #14");
    tProbeWindow* w = Open(1, "Q717");
    ASSERT_EQ(w->FFreq, 1000);
    ASSERT_TRUE(w->RecoverPeriodForRun());

    // Nothing answers: one box, the window keeps its period and does not know it.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("FREQ=5000", lost).Answer("FREQ=?", lost);
    Prompts.AnswerMessage(mbCancel);
    w->SendCommand("FREQ=5000", 0);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"FREQ=5000", 0}, {"FREQ=?", 39}}));
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_EQ(w->FFreq, 1000);
    EXPECT_FALSE(w->RecoverPeriodForRun());
    EXPECT_EQ(Prompts.MessageTexts().size(), 1) << "asking is quiet";

    // The link answers another question: the period is asked and taken.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("FREQ=?", tFakeRelay::Padded("5000"));
    w->SendCommand("CAPTION=?", 39);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"CAPTION=?", 39}, {"FREQ=?", 39}}));
    EXPECT_EQ(w->FFreq, 5000);
    EXPECT_TRUE(w->RecoverPeriodForRun());

    // The answer alone went astray and the sensor tells it took the period: no box.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("FREQ=2000", lost).Answer("FREQ=?", tFakeRelay::Padded("2000"));
    Prompts.Clear();
    w->SendCommand("FREQ=2000", 0);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"FREQ=2000", 0}, {"FREQ=?", 39}}));
    EXPECT_EQ(w->FFreq, 2000);
    EXPECT_TRUE(Prompts.Records().isEmpty());

    // A refusal is no lost exchange: nothing is asked, the box names it.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("FREQ=7", tFakeRelay::Error());
    Prompts.AnswerMessage(mbCancel);
    w->SendCommand("FREQ=7", 0);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"FREQ=7", 0}}));
    EXPECT_EQ(w->FFreq, 2000);
    EXPECT_TRUE(w->RecoverPeriodForRun());
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);

    // A sensor that answers everything but the period question is asked it once when its link
    // answers again, not after every answer that follows; as it answers its limits, it is given
    // the period the lost setting sent, which here is lost again.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("FREQ=3000", lost).Answer("FREQ=?", lost);
    Prompts.Clear();
    Prompts.AnswerMessage(mbCancel);
    w->SendCommand("FREQ=3000", 0);
    w->SendCommand("CAPTION=?", 39);
    w->SendCommand("UNITS=?", 39);
    w->SendCommand("CAPTION=?", 39);
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<Ex>{{"FREQ=3000", 0}, {"FREQ=?", 39}, {"CAPTION=?", 39}, {"FREQ=?", 39}, {"MIN_FREQ=?", 39},
                               {"MAX_FREQ=?", 39}, {"FREQ=3000", 0}, {"UNITS=?", 39}, {"CAPTION=?", 39}}));
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_FALSE(w->RecoverPeriodForRun());
    EXPECT_EQ(Prompts.MessageTexts().size(), 1) << "recovering is quiet";
    AnswerStandard(Main.Relay);
}

// A question of the period changes nothing on the sensor: left unanswered on the link (a window
// asks it again after a mode or range answer), it leaves a period the window knew, from the
// sensor's answer or from a setting the sensor acknowledged, known and as it was. Only a setting
// lost on the link makes the window unsure.
TEST_F(MeasureMDITest, AnUnansweredPeriodQuestionChangesNothingTheWindowKnew)
{
    const QByteArray lost = PadAnswer("CONNECT: Error #14");
    tProbeWindow* w = Open(1, "Q717");
    ASSERT_EQ(w->FFreq, 1000);
    const auto askUnanswered = [&] {
        Main.Relay.ClearTranscript();
        Prompts.Clear();
        Prompts.AnswerMessage(mbCancel);
        for (const char* q : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"})
            w->SendCommand(q, 39);
        // Shown as any failed exchange is, and not asked again.
        EXPECT_EQ(Prompts.MessageTexts().size(), 1);
        EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39}}));
        Main.Relay.ClearTranscript();
        EXPECT_TRUE(w->RecoverPeriodForRun());
        EXPECT_TRUE(Main.Relay.Transcript().empty()) << "a known period is not asked before a run";
    };

    Main.Relay.Answer("FREQ=?", lost);
    {
        SCOPED_TRACE("told by the sensor");
        askUnanswered();
        EXPECT_EQ(w->FFreq, 1000);
    }
    {
        SCOPED_TRACE("a setting the sensor acknowledged");
        w->SendCommand("FREQ=5000", 0);
        askUnanswered();
        EXPECT_EQ(w->FFreq, 5000);
    }
    // A setting lost on the link.
    Main.Relay.Answer("FREQ=2000", lost);
    Prompts.Clear();
    Prompts.AnswerMessage(mbCancel);
    w->SendCommand("FREQ=2000", 0);
    EXPECT_FALSE(w->RecoverPeriodForRun());
    AnswerStandard(Main.Relay);
}

// A setting may move the sensor's period (a mode, a range, the channels), which is why windows ask
// the limits and the period again after one. Until the sensor confirms a period, the one the window
// knew before is not known: an answer gives it; a question left unanswered, or answered with no
// period, makes the window give the period it had, brought within the limits the sensor has just
// reported, and know what the sensor acknowledges. A setting or question lost on the link loses the
// period, which is then asked before a run, and nothing is given blindly. Questions, questions by
// index and plain commands move nothing; the limits bring only a period the window chose itself.
TEST_F(MeasureMDITest, AfterASettingThePeriodIsKnownOnlyOnceTheSensorConfirmsOne)
{
    const QByteArray lost = PadAnswer("CONNECT: Error #14");
    const QByteArray answered = tFakeRelay::Padded("20000");
    const struct {
        const char* Name;
        const char* Before;     // what the window sends first
        int BeforeLength;
        QByteArray BeforeAnswer;
        QByteArray Question;    // the answer to the "FREQ=?" that follows
        QByteArray GivenAnswer; // to the period given again
        std::vector<Ex> Given;  // what follows the question
        int Period;             // the window's period afterwards
        bool Usable;            // before a run, without asking again
        int Boxes;              // error boxes shown
        tMsgButton Press = mbCancel;
    } rows[] = {
        {"the sensor answers", "RANGE=1", 0, tFakeRelay::Ok(), answered, tFakeRelay::Ok(), {}, 20000, true, 0},
        {"unanswered, moved below the new limits", "RANGE=1", 0, tFakeRelay::Ok(), lost, tFakeRelay::Ok(),
         {{"FREQ=10000", 0}}, 10000, true, 1},
        {"a one-byte echo, unanswered", "MEASURE=R", 1, tFakeRelay::Padded("R"), lost, tFakeRelay::Ok(),
         {{"FREQ=10000", 0}}, 10000, true, 1},
        {"answered with no period", "MODE=A", 0, tFakeRelay::Ok(), tFakeRelay::Padded("fast"), tFakeRelay::Ok(),
         {{"FREQ=10000", 0}}, 10000, true, 1, mbOK},
        {"the period given again refused", "RANGE=1", 0, tFakeRelay::Ok(), lost, tFakeRelay::Error(),
         {{"FREQ=10000", 0}}, 1000, false, 1},
        {"the period given again lost on the link", "RANGE=1", 0, tFakeRelay::Ok(), lost, lost,
         {{"FREQ=10000", 0}, {"FREQ=?", 39}}, 1000, false, 1},
        // The sensor may have taken the setting late: nothing is given blindly, it is asked as soon
        // as the link answers again; left untold while the link answers the limits, it is given.
        {"the setting lost on the link", "RANGE=1", 0, lost, lost, tFakeRelay::Ok(), {}, 10000, true, 2},
        // What moves nothing: the window keeps what it knew.
        {"after a question", "RANGE=?", 1, tFakeRelay::Padded("1"), lost, tFakeRelay::Ok(), {}, 1000, true, 1},
        {"after a question by index", "PARAM=2", 39, tFakeRelay::Padded("GAIN"), lost, tFakeRelay::Ok(), {}, 1000, true, 1},
        {"after a plain command", "ADC_REF", 39, tFakeRelay::Padded("2048"), lost, tFakeRelay::Ok(), {}, 1000, true, 1},
        // A period the sensor tells is its own, inside its limits or not.
        {"answered outside the limits", "RANGE=1", 0, tFakeRelay::Ok(), tFakeRelay::Padded("50"), tFakeRelay::Ok(), {},
         50, true, 0},
    };
    const tSeparatorScope comma(u',');
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        AnswerStandard(Main.Relay);
        tProbeWindow* w = Open(1, "Q717");
        ASSERT_EQ(w->FFreq, 1000);
        Main.Relay.ClearTranscript();
        Prompts.Clear();
        for (int i = 0; i < row.Boxes; ++i)
            Prompts.AnswerMessage(row.Press);
        // The setting moved the sensor's limits to 10..1000 ms.
        Main.Relay.Answer(row.Before, row.BeforeAnswer)
            .Answer("MIN_FREQ=?", tFakeRelay::Padded("10000"))
            .Answer("MAX_FREQ=?", tFakeRelay::Padded("1000000"))
            .Answer("FREQ=?", row.Question)
            .Answer("FREQ=10000", row.GivenAnswer);
        w->SendCommand(row.Before, row.BeforeLength);
        for (const char* q : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"})
            w->SendCommand(q, 39);
        std::vector<Ex> expected{{row.Before, row.BeforeLength}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39}};
        expected.insert(expected.end(), row.Given.begin(), row.Given.end());
        if (row.BeforeAnswer == lost) // the link's return at the first answer brings the recovery
            expected = {{row.Before, row.BeforeLength}, {"MIN_FREQ=?", 39}, {"FREQ=?", 39}, {"MIN_FREQ=?", 39},
                        {"MAX_FREQ=?", 39}, {"FREQ=10000", 0}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39}};
        EXPECT_EQ(Main.Relay.Transcript(), expected);
        EXPECT_EQ(w->FFreq, row.Period);
        EXPECT_EQ(Prompts.MessageTexts().size(), row.Boxes) << Prompts.MessageTexts().join(u'|').toStdString();
        // Before a run a lost period is asked, quietly, and given again; this sensor still does not
        // tell it nor take it.
        Main.Relay.ClearTranscript();
        Main.Relay.Answer("FREQ=?", lost);
        EXPECT_EQ(w->RecoverPeriodForRun(), row.Usable);
        EXPECT_EQ(Main.Relay.Transcript().size(), row.Usable ? 0u : 5u);
        EXPECT_EQ(Prompts.MessageTexts().size(), row.Boxes);
        // Once the sensor tells it, the run goes at the period it told.
        if (!row.Usable) {
            Main.Relay.Answer("FREQ=?", tFakeRelay::Padded("100000"));
            EXPECT_TRUE(w->RecoverPeriodForRun());
            EXPECT_EQ(w->FFreq, 100000);
        }
        w->SetPostOnClose(false);
        w->close();
    }
    AnswerStandard(Main.Relay);
}

// A lost period is recovered from what the sensor answers once its link does: the period it
// tells; else, its limits answered, the period the window had (or the one the lost period setting
// sent) within them, known once acknowledged. A refused one stays lost, and so does one while the
// link is still silent, when nothing is given. Quiet throughout; a setting never makes a lost
// period known, and its answer is what shows the link answers again.
TEST_F(MeasureMDITest, ALostPeriodIsRecoveredFromWhatTheSensorAnswers)
{
    const QByteArray lost = PadAnswer("CONNECT: Error #14");
    const std::vector<Ex> afterASetting{{"MODE=2", 0}, {"CAPTION=?", 39}};
    const std::vector<Ex> aLostPeriodSetting{{"FREQ=3000", 0}};
    const struct {
        const char* Name;
        std::vector<Ex> Lose;   // what loses the period: the last exchange fails on the link
        QByteArray Question;    // the answer to "FREQ=?" once the link answers
        QByteArray Limits;      // the answer to "MIN_FREQ=?" then
        QByteArray GivenAnswer; // to the period given
        std::vector<Ex> Sent;   // after the setting that shows the link answers
        int Period;
        bool Known;
    } rows[] = {
        {"the sensor tells it", afterASetting, tFakeRelay::Padded("4000"), tFakeRelay::Padded("5000"), tFakeRelay::Ok(),
         {{"FREQ=?", 39}}, 4000, true},
        {"untold, given the period it had within the limits", afterASetting, lost, tFakeRelay::Padded("5000"),
         tFakeRelay::Ok(), {{"FREQ=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=5000", 0}}, 5000, true},
        {"untold, given the one the lost setting sent", aLostPeriodSetting, lost, tFakeRelay::Padded("200"),
         tFakeRelay::Ok(), {{"FREQ=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=3000", 0}}, 3000, true},
        {"untold, the period given refused", afterASetting, lost, tFakeRelay::Padded("5000"), tFakeRelay::Error(),
         {{"FREQ=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=5000", 0}}, 1000, false},
        {"untold, the period given lost", afterASetting, lost, tFakeRelay::Padded("5000"), lost,
         {{"FREQ=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=5000", 0}}, 1000, false},
        {"the limits unanswered: nothing is given", afterASetting, lost, lost, tFakeRelay::Ok(),
         {{"FREQ=?", 39}, {"MIN_FREQ=?", 39}}, 1000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        AnswerStandard(Main.Relay);
        tProbeWindow* w = Open(1, "Q717");
        ASSERT_EQ(w->FFreq, 1000);
        Prompts.Clear();
        // A lost period setting is shown; the quiet caption question is not.
        if (row.Lose.back().Request.startsWith("FREQ="))
            Prompts.AnswerMessage(mbCancel);
        for (size_t i = 0; i < row.Lose.size(); ++i) {
            const bool last = i + 1 == row.Lose.size();
            Main.Relay.Answer(row.Lose[i].Request, last ? lost : tFakeRelay::Ok());
            if (row.Lose[i].Request.startsWith("FREQ="))
                Main.Relay.Answer("FREQ=?", lost);
            w->SendCommand(row.Lose[i].Request, row.Lose[i].AnswerLength);
        }
        const qsizetype boxes = Prompts.MessageTexts().size();

        Main.Relay.ClearTranscript();
        Main.Relay.Answer("MODE=1", tFakeRelay::Ok())
            .Answer("FREQ=?", row.Question)
            .Answer("MIN_FREQ=?", row.Limits)
            .Answer("MAX_FREQ=?", tFakeRelay::Padded("900000"))
            .Answer("FREQ=5000", row.GivenAnswer)
            .Answer("FREQ=3000", row.GivenAnswer);
        w->SendCommand("MODE=1", 0);
        std::vector<Ex> expected{{"MODE=1", 0}};
        expected.insert(expected.end(), row.Sent.begin(), row.Sent.end());
        EXPECT_EQ(Main.Relay.Transcript(), expected);
        EXPECT_EQ(w->FFreq, row.Period);
        EXPECT_EQ(Prompts.MessageTexts().size(), boxes) << Prompts.MessageTexts().join(u'|').toStdString();

        // A known period is not asked before a run; a lost one is recovered again, quietly.
        Main.Relay.ClearTranscript();
        EXPECT_EQ(w->RecoverPeriodForRun(), row.Known);
        EXPECT_EQ(Main.Relay.Transcript().empty(), row.Known);
        EXPECT_EQ(Prompts.MessageTexts().size(), boxes);
        w->SetPostOnClose(false);
        w->close();
    }
    AnswerStandard(Main.Relay);
}

// A setting, acknowledged or echoed, never makes a lost period known; only the sensor's period or
// its acknowledgement of one does.
TEST(SensorPeriodTest, ASettingDoesNotMakeALostPeriodKnown)
{
    for (const auto& [request, length, answer] :
         {std::tuple<QByteArray, int, QByteArray>{"MODE=1", 0, "CONNECT: Ok."}, {"MEASURE=R", 1, "R"},
          {"PACKET_SIZE=101", 0, ""}, {"RANGE=?", 1, "1"}}) {
        SCOPED_TRACE(request.constData());
        tSensorPeriod period;
        period.Told();
        period.Sending("RANGE=1", 0);
        ASSERT_EQ(period.FailedOnLink("RANGE=1", false), tSensorPeriod::eFollowUp::Nothing);
        ASSERT_TRUE(period.IsLost());
        period.Sending(request, length);
        EXPECT_EQ(period.Answered(request, answer, true, false), tSensorPeriod::eFollowUp::Nothing);
        EXPECT_TRUE(period.IsLost());
        EXPECT_TRUE(period.RecoverOnLinkReturn(request));
        EXPECT_FALSE(period.RecoverOnLinkReturn(request)) << "once per failure";
        EXPECT_EQ(period.Answered("FREQ=5000", "CONNECT: Ok.", true, true), tSensorPeriod::eFollowUp::Nothing);
        EXPECT_TRUE(period.IsKnown());
    }
}

// At the start the limits bring only a period the window chose: one the sensor reports outside its
// own limits is taken and sent as reported, while an answer that is no number is followed by the
// base's period within the limits.
TEST_F(MeasureMDITest, AtTheStartTheLimitsBringOnlyAPeriodTheWindowChose)
{
    const struct {
        const char* Name;
        QByteArray Answer; // to "FREQ=?"
        const char* Sent;
        int Period;
        int Boxes;
    } rows[] = {
        {"reported below the least", tFakeRelay::Padded("50"), "FREQ=50", 50, 0},
        {"reported above the most", tFakeRelay::Padded("900000"), "FREQ=900000", 900000, 0},
        {"no number", tFakeRelay::Padded("fast"), "FREQ=200", 200, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Prompts.Clear();
        Prompts.AnswerMessage(mbOK);
        AnswerStandard(Main.Relay);
        Main.Relay.Answer("FREQ=?", row.Answer);
        Main.Relay.ClearTranscript();
        tProbeWindow* w = Open(1, "Q717");
        std::vector<Ex> expected = StandardQueries();
        expected.push_back({row.Sent, 0});
        EXPECT_EQ(Main.Relay.Transcript(), expected);
        EXPECT_EQ(w->FFreq, row.Period);
        EXPECT_TRUE(w->RecoverPeriodForRun());
        EXPECT_EQ(Prompts.MessageTexts().size(), row.Boxes);
        w->SetPostOnClose(false);
        w->close();
    }
    AnswerStandard(Main.Relay);
}

// A window that overrides a handler gets the answers without registering again; one that leaves
// "FREQ=?" unhandled lets it fall to the "FREQ" prefix handler, which rejects it.
class tOverridingWindow : public tProbeWindow {
public:
    using tProbeWindow::tProbeWindow;
    QList<QByteArray> Seen;

protected:
    void OnGetFreq(const QByteArray& Request, const QByteArray&, bool&) override { Seen.append(Request); }
};

TEST_F(MeasureMDITest, OverrideReceivesAnswerAndUnhandledQueryFallsToPrefix)
{
    auto* w = Make<tOverridingWindow>();
    Prompts.AnswerMessage(mbOK);
    w->DeliverAnswer("FREQ=?", tFakeRelay::Padded("300"));
    EXPECT_EQ(w->Seen, QList<QByteArray>({"FREQ=?"}));
    EXPECT_EQ(w->FFreq, 100);
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(Prompts.MessageTexts()[0].startsWith("TfmMeasureMDI::OnSetFreq:\r\n -> \"FREQ=?\""));
}

TEST_F(MeasureMDITest, SetFreqOfV257ReadsTheValueRangeAgain)
{
    tProbeWindow* w = Open(0, "V257");
    Main.Relay.ClearTranscript();
    w->SendCommand("FREQ=2000", 0);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"FREQ=2000", 0}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}}));
    EXPECT_EQ(w->FFreq, 2000);
}

// Error boxes for answers beginning "CONNECT: Error": which requests show one, and how OK and
// Cancel steer the shared flag.
TEST_F(MeasureMDITest, ErrorBoxesFollowFlagCorrectorAndQuietRequests)
{
    struct Case {
        const char* request;
        bool flag;      // ShowAnswerErrors before
        bool corrector; // a parameter dialog open
        tMsgButton press; // mbNone: no box expected
        bool flagAfter;
    } cases[] = {
        {"MIN_FREQ=?", true, false, mbCancel, true},
        {"MIN_FREQ=?", true, false, mbOK, false},
        {"MIN_FREQ=?", false, false, mbNone, false},
        {"MIN_FREQ=?", true, true, mbNone, true},
        {"UNITS=?", true, false, mbNone, true},
        {"CAPTION=?", true, false, mbNone, true},
        {"RAW", true, false, mbNone, true},
        {"TABLE=?", true, false, mbNone, true},
        {"GYRO_NOISE=?", true, false, mbNone, true},
        {"GYRO_THRESHOLD=?", true, false, mbNone, true},
        {"TABLE=U", true, false, mbCancel, true},
    };
    for (const Case& c : cases) {
        tProbeWindow* w = Make();
        TfmCorrector corrector;
        w->FCorrector = c.corrector ? &corrector : nullptr;
        TfmMeasureMDI::ShowAnswerErrors = c.flag;
        Prompts.Clear();
        if (c.press != mbNone)
            Prompts.AnswerMessage(c.press);
        w->DeliverAnswer(c.request, "CONNECT: Error 2");
        w->FCorrector = nullptr;
        EXPECT_EQ(Prompts.Records().size(), c.press != mbNone ? 1 : 0) << c.request;
        EXPECT_EQ(TfmMeasureMDI::ShowAnswerErrors, c.flagAfter) << c.request;
        if (c.press != mbNone) {
            EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Error);
            EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
            EXPECT_EQ(Prompts.Records()[0].Buttons, mbOK | mbCancel);
            EXPECT_EQ(Prompts.Records()[0].Text,
                      QStringLiteral("Ошибка: \r\n ->") + QString::fromLatin1(c.request) + "\r\n <-CONNECT: Error 2");
        }
    }
}

TEST_F(MeasureMDITest, ErrorAnswerRunsNoHandlerAndGoodAnswerRearmsBoxes)
{
    tProbeWindow* w = Make();
    TfmMeasureMDI::ShowAnswerErrors = false;
    w->DeliverAnswer("FREQ=?", "CONNECT: Error");
    EXPECT_EQ(w->FFreq, 100);
    EXPECT_FALSE(TfmMeasureMDI::ShowAnswerErrors);
    w->DeliverAnswer("CAPTION=?", tFakeRelay::Padded("X"));
    EXPECT_TRUE(TfmMeasureMDI::ShowAnswerErrors);
}

// Prompts whose first box lets another window fail while it is open, as a timer would.
class tReentrantPrompts : public tFakePrompts {
public:
    explicit tReentrantPrompts(TfmMeasureMDI* other) : FOther(other) {}
    tMsgButton Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons,
                       tMsgButton defaultButton) override
    {
        if (Records().isEmpty())
            FOther->DeliverAnswer("MAX_FREQ=?", "CONNECT: Error 5");
        return tFakePrompts::Message(kind, captionId, text, buttons, defaultButton);
    }

private:
    TfmMeasureMDI* FOther;
};

TEST_F(MeasureMDITest, FailuresWhileAnErrorBoxIsOpenAreOnlyLogged)
{
    tProbeWindow* a = Make();
    tProbeWindow* b = Make();
    tReentrantPrompts reentrant(b);
    reentrant.AnswerMessage(mbCancel);
    {
        tScopedPrompts use(reentrant);
        a->DeliverAnswer("MIN_FREQ=?", "CONNECT: Error 9");
    }
    EXPECT_EQ(reentrant.Records().size(), 1);
    EXPECT_TRUE(LogText().contains("MAX_FREQ=?"));
    // Once the box is closed, failures show again.
    Prompts.AnswerMessage(mbCancel);
    b->DeliverAnswer("MAX_FREQ=?", "CONNECT: Error 5");
    EXPECT_EQ(Prompts.Records().size(), 1);
}

TEST_F(MeasureMDITest, CaptionAndUnitsSetTheOnlyChartsAxisCaption)
{
    struct Case {
        int plots;
        QByteArray units;
        const char* axis; // the first plot's left caption afterwards
    } cases[] = {
        {1, tFakeRelay::Padded("V"), "U, V"},
        {1, tFakeRelay::Padded(""), "U"},
        {2, tFakeRelay::Padded("V"), "old"},
    };
    for (const Case& c : cases) {
        tProbeWindow* w = Make();
        QList<chart::Plot*> plots;
        for (int i = 0; i < c.plots; ++i) {
            plots.append(new chart::Plot(w));
            plots.last()->leftAxis().setCaption("old");
        }
        w->DeliverAnswer("CAPTION=?", tFakeRelay::Padded("U"));
        w->DeliverAnswer("UNITS=?", c.units);
        EXPECT_EQ(w->FUnits, QString::fromLatin1(Trim(c.units)));
        EXPECT_EQ(plots.first()->leftAxis().caption(), QString::fromLatin1(c.axis)) << c.plots;
    }
}

TEST_F(MeasureMDITest, ParameterDialogRowsAndRunTimeRegistrations)
{
    tProbeWindow* w = Make();
    Main.Relay.Answer("PARAM=0", tFakeRelay::Padded("SPEED"))
        .Answer("PARAM=1", tFakeRelay::Padded("LIMIT"))
        .Answer("SPEED=?", tFakeRelay::Padded("12"))
        .Answer("LIMIT=?", tFakeRelay::Padded(""));

    // Without an open dialog the parameter answers are left alone.
    w->SendCommand("PARAM_COUNT", 39);
    w->DeliverAnswer("NOISE=?", tFakeRelay::Padded("3"));
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>({"PARAM_COUNT"}));

    TfmCorrector corrector;
    w->FCorrector = &corrector;
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("PARAM_COUNT", tFakeRelay::Padded("2"));
    w->SendCommand("PARAM_COUNT", 39);
    EXPECT_EQ(corrector.vleData->Strings(), QStringList({"SPEED=?", "LIMIT=?"}));
    w->SendCommand("SPEED=?", -1);
    w->SendCommand("LIMIT=?", -1);
    w->DeliverAnswer("NOISE=?", tFakeRelay::Padded("3"));
    w->FCorrector = nullptr;
    EXPECT_EQ(corrector.vleData->Strings(), QStringList({"SPEED=12", "LIMIT= ", "NOISE=3"}));
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<Ex>{{"PARAM_COUNT", 39}, {"PARAM=0", 39}, {"PARAM=1", 39}, {"SPEED=?", -1}, {"LIMIT=?", -1}}));
    EXPECT_EQ(w->Handlers().ExactCount("SPEED=?"), 1);
}

// Counts from the sensor drive one exchange each: they are clamped to 0..255.
TEST_F(MeasureMDITest, AnsweredCountsAreClamped)
{
    struct Case {
        const char* count;
        int sends;
    } cases[] = {{"3", 3}, {"-5", 0}, {"100000", 255}, {"x", 0}};
    for (const Case& c : cases) {
        tProbeWindow* w = Make();
        TfmCorrector corrector;
        w->FCorrector = &corrector;
        w->cbMultiSensor->show();
        Main.Relay.ClearTranscript();
        w->DeliverAnswer("PARAM_COUNT", tFakeRelay::Padded(c.count));
        w->DeliverAnswer("HARDWARE_SENSORS_COUNT=?", tFakeRelay::Padded(c.count));
        w->FCorrector = nullptr;
        EXPECT_EQ(int(Main.Relay.Transcript().size()), 2 * c.sends) << c.count;
        EXPECT_EQ(w->cbMultiSensor->count(), c.sends) << c.count;
    }
}

class MultiSensorTest : public tWindowTest {
protected:
    // A multi-sensor device with two hardware sensors, the second one active.
    TfmMeasureMDI* OpenZZ57()
    {
        Main.Relay.Answer("HARDWARE_SENSORS_COUNT=?", tFakeRelay::Padded("2"))
            .Answer("HARDWARE_SENSOR=0", tFakeRelay::Padded("Q717"))
            .Answer("HARDWARE_SENSOR=1", tFakeRelay::Padded("V353"))
            .Answer("ACTIVE_HARDWARE_SENSOR=?", tFakeRelay::Padded("1"));
        return Open<TfmMeasureMDI>(5, "ZZ57");
    }
};

TEST_F(MultiSensorTest, InitListsHardwareSensorsBeforeStandardQueries)
{
    TfmMeasureMDI* w = OpenZZ57();
    std::vector<Ex> expected = {{"HARDWARE_SENSORS_COUNT=?", 39}, {"HARDWARE_SENSOR=0", 39},
                                {"HARDWARE_SENSOR=1", 39}, {"ACTIVE_HARDWARE_SENSOR=?", 39}};
    for (const Ex& e : StandardQueries())
        expected.push_back(e);
    expected.push_back({"FREQ=1000", 0});
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_FALSE(w->cbMultiSensor->isHidden());
    ASSERT_EQ(w->cbMultiSensor->count(), 2);
    EXPECT_EQ(w->cbMultiSensor->itemText(0), QStringLiteral("Q717"));
    EXPECT_EQ(w->cbMultiSensor->itemText(1), QStringLiteral("V353"));
    EXPECT_EQ(w->cbMultiSensor->currentIndex(), 1);
}

TEST_F(MultiSensorTest, BadIndicesAndAnswersChangeNothing)
{
    TfmMeasureMDI* w = OpenZZ57();
    w->DeliverAnswer("HARDWARE_SENSOR=7", tFakeRelay::Padded("X"));
    w->DeliverAnswer("HARDWARE_SENSOR=-1", tFakeRelay::Padded("X"));
    w->DeliverAnswer("HARDWARE_SENSOR=0", QByteArray());
    w->DeliverAnswer("ACTIVE_HARDWARE_SENSOR=?", tFakeRelay::Padded("2"));
    EXPECT_EQ(w->cbMultiSensor->itemText(0), QStringLiteral("Q717"));
    EXPECT_EQ(w->cbMultiSensor->currentIndex(), 1);

    QPointer<TfmMeasureMDI> alive(w);
    w->DeliverAnswer("ACTIVE_HARDWARE_SENSOR=2", QByteArray());        // outside the list
    w->DeliverAnswer("ACTIVE_HARDWARE_SENSOR=0", tFakeRelay::Padded("NO")); // refused
    FlushPostedEvents();
    FlushDeferredDeletes();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(w->IsSwitchingSensor());
    EXPECT_FALSE(Bus.Ids().contains(WM_SENSOR_WINDOW_CLOSED));
}

TEST_F(MultiSensorTest, ChoosingAnotherSensorSwitchesAndClosesTheWindow)
{
    for (const QByteArray& ack : {QByteArray(), tFakeRelay::Ok()}) {
        Bus.Clear();
        Main.Relay.ClearTranscript();
        TfmMeasureMDI* w = OpenZZ57();
        QPointer<TfmMeasureMDI> alive(w);
        Main.Relay.Answer("ACTIVE_HARDWARE_SENSOR=0", ack);
        Main.Relay.ClearTranscript();
        w->cbMultiSensor->setCurrentIndex(0);
        emit w->cbMultiSensor->activated(0);
        EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"ACTIVE_HARDWARE_SENSOR=0", 0}}));
        EXPECT_TRUE(w->IsSwitchingSensor());
        FlushPostedEvents();
        ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_WINDOW_CLOSED}));
        const tSensorWindowClosed msg = SensorWindowClosedOf(Bus.Messages()[0]);
        EXPECT_EQ(msg.Tag, 5);
        EXPECT_TRUE(msg.SwitchingSensor);
        EXPECT_EQ(msg.HardwareSensorCode, QStringLiteral("Q717"));
        FlushDeferredDeletes();
        EXPECT_FALSE(alive);
    }
}

TEST_F(MeasureMDITest, CloseTearsDownOncePostingOnlyWhileAsked)
{
    for (bool post : {true, false}) {
        Bus.Clear();
        tProbeWindow* w = Open(7, "Q717");
        w->setGeometry(10, 20, 300, 200);
        QPointer<tProbeWindow> alive(w);
        w->SetPostOnClose(post);
        Main.Relay.ClearTranscript();
        w->close();
        w->close();
        w->Teardown();
        EXPECT_EQ(w->Saves, 1);
        EXPECT_EQ(w->Cleanups, 1);
        EXPECT_TRUE(Main.Relay.Transcript().empty());
        FlushPostedEvents();
        if (post) {
            ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_WINDOW_CLOSED}));
            const tSensorWindowClosed msg = SensorWindowClosedOf(Bus.Messages()[0]);
            EXPECT_EQ(msg.Tag, 7);
            EXPECT_FALSE(msg.SwitchingSensor);
            EXPECT_TRUE(msg.HardwareSensorCode.isEmpty());
            EXPECT_EQ(msg.Geometry.size(), QSize(300, 200));
        } else {
            EXPECT_TRUE(Bus.Ids().isEmpty());
        }
        FlushDeferredDeletes();
        EXPECT_FALSE(alive) << post;
    }
}

TEST_F(MeasureMDITest, SaveSettingsWritesZeroMinXAndWidthOnlyWithSwitch)
{
    AnswerStandard(Main.Relay, "1000");
    const QString name = QFileInfo(tWindowSettings::FileName()).fileName();
    tProbeWindow* w = Open(12, "Q717", "9");
    w->SetXRange(5, 25);
    w->close();
    EXPECT_FALSE(QFileInfo::exists(tWindowSettings::FileName()));

    SetCommandLine({"/LOG", "/SAVE_SENSOR_SETTINGS"});
    Home.Write(name, "[Other]\r\nFreq=1\r\n");
    tProbeWindow* v = Open(12, "Q717", "9");
    v->SetXRange(5, 25.9);
    v->close();
    EXPECT_EQ(Home.Read(name), QByteArray("[Other]\r\nFreq=1\r\n\r\n[ Q717_9]\r\nFreq=1000\r\nMinX=0\r\nDeltaX=20\r\n"));
}

TEST_F(MeasureMDITest, RunHooksAndExperimentEntry)
{
    tProbeWindow* w = Open(1, "Q717");
    w->FMarkedPoints = {3, 4};
    w->OnStart();
    EXPECT_FALSE(w->cbChoose->isEnabled());
    EXPECT_FALSE(w->cbMultiSensor->isEnabled());
    EXPECT_TRUE(w->FMarkedPoints.empty());
    w->OnStop();
    EXPECT_TRUE(w->cbChoose->isEnabled());
    EXPECT_TRUE(w->cbMultiSensor->isEnabled());

    tMySensor entry;
    entry.Freq = 5000;
    entry.MinX = 1;
    entry.MaxX = 9;
    entry.FormatX = "0.0";
    entry.Params = {"FixMinX=1"};
    Main.Relay.ClearTranscript();
    w->InitExperiment(entry);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"FREQ=5000", 0}}));
    EXPECT_EQ(w->FFreq, 5000);
    EXPECT_EQ(w->FMinX, 1.0);
    EXPECT_EQ(w->FMaxX, 9.0);
    EXPECT_EQ(w->FFormatX, QStringLiteral("0.0"));
    EXPECT_TRUE(w->acFixMinX->Checked());
    EXPECT_TRUE(w->FFixMinX);

    entry.Params.clear(); // no FixMinX: unchecks
    w->InitExperiment(entry);
    EXPECT_FALSE(w->acFixMinX->Checked());
    EXPECT_FALSE(w->FFixMinX);

    double value = 7;
    EXPECT_FALSE(w->GetValue(0, value));
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(w->IsReady());
}

} // namespace

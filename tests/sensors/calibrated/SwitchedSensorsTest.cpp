// The calibrated windows with unit, mode and range switches: what each sensor's answer selects and
// what it reads again, what a choice sends, the run's lock, and each window's own extras (G757's
// unit caption, V657's byte modes and forward-only axis, the V6XX captions and errors, Q057's room
// temperature).
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/D757FM.h"
#include "sensors/calibrated/D957FM.h"
#include "sensors/calibrated/G757FM.h"
#include "sensors/calibrated/Q057FM.h"
#include "sensors/calibrated/V653FM.h"
#include "sensors/calibrated/V657FM.h"
#include "sensors/calibrated/V6xxFM.h"
#include "sensors/calibrated/Z353FM.h"
#include "support/SensorWindowHarness.h"
#include "support/SeparatorScope.h"
#include "services/StringTable.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using tExchange = tFakeRelay::tExchange;

class SwitchedSensorsTest : public tSensorWindowHarness {
protected:
    SwitchedSensorsTest() { AnswerCalibrated(Main.Relay); }

    TfmCalibratedSensor* Open(const char* className, const char* code)
    {
        return OpenClass<TfmCalibratedSensor>(QLatin1String(className), FIndex++, QLatin1String(code));
    }
    static QComboBox* Combo(const TfmMeasureMDI* w, const char* name) { return Child<QComboBox>(w, QLatin1String(name)); }

    // The exchanges from the first `request` on (empty when it was never sent).
    std::vector<tExchange> From(const QByteArray& request) const
    {
        const std::vector<tExchange>& all = Main.Relay.Transcript();
        const auto at = std::find_if(all.begin(), all.end(), [&](const tExchange& e) { return e.Request == request; });
        return std::vector<tExchange>(at, all.end());
    }
    // The user picks `item` of `combo`.
    void Choose(QComboBox* combo, int item)
    {
        Main.Relay.ClearTranscript();
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }

    int FIndex = 0;
};

const std::vector<tExchange> kRange = {{"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}};

std::vector<tExchange> Plus(std::vector<tExchange> a, const std::vector<tExchange>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every switch of the family: the one-character answer to its query selects an item (or, naming
// none, leaves the form's choice) and the value range is read again in every case.
TEST_F(SwitchedSensorsTest, EachAnswerSelectsItsItemAndTheRangeIsReadAgain)
{
    const std::vector<tExchange> v657 = {{"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}};
    struct tCase {
        const char* Class;
        const char* Code;
        const char* Combo;
        QByteArray Query;
        QByteArray Answer;
        int Item; // the selected item afterwards
        std::vector<tExchange> Requeries;
    } cases[] = {
        {"TfmD757", "D757", "cbMeasure", "MEASURE=?", "R", 1, kRange},
        {"TfmD757", "D757", "cbMeasure", "MEASURE=?", "X", 0, kRange},
        {"TfmD757", "D757", "cbMeasure", "MEASURE=?", "", 0, kRange},
        {"TfmD757", "D757", "cbMeasure", "MEASURE=?", "RR", 0, kRange},
        {"TfmD957", "D957", "cbSensor", "SENSOR=?", "E", 1, kRange},
        {"TfmD957", "D957", "cbSensor", "SENSOR=?", "X", 0, kRange},
        {"TfmG757", "G757", "cbMeasure", "MEASURE=?", "G", 1, kRange},
        {"TfmV657", "V657", "cbMode", "6", "\xEC", 1, v657},
        {"TfmV657", "V857", "cbMode", "6", "\xAC", 0, v657},
        {"TfmV657", "V657", "cbMode", "6", QByteArray(1, '\0'), 0, v657},
        {"TfmV6XX", "V676", "cbVoltage", "VOLTAGE=?", "A", 1, kRange},
        {"TfmV6XX", "V676", "cbVoltage", "VOLTAGE=?", "", 0, kRange},
        {"TfmQ057", "Q057", "cbScope", "SCOPE=?", "2", 2, Plus(kRange, {{"EXT_TEMP=?", 39}})},
        {"TfmQ057", "Q059", "cbScope", "SCOPE=?", "3", -1, Plus(kRange, {{"EXT_TEMP=?", 39}})},
        {"TfmQ057", "Q057", "cbScope", "SCOPE=?", "X", -1, Plus(kRange, {{"EXT_TEMP=?", 39}})},
        {"TfmZ353", "Z353", "cbRange", "RANGE=?", "1", 1, kRange},
        {"TfmZ353", "Z353", "cbRange", "RANGE=?", "x", 0, kRange}, // no digit reads as range 0
        {"TfmZ353", "Z353", "cbRange", "RANGE=?", "", -1, kRange},
        {"TfmV653", "V653", "cbRange", "RANGE=?", "1", 1, kRange},
        {"TfmV653", "V653", "cbRange", "RANGE=?", "7", 0, kRange},
        {"TfmV653", "V653", "cbVoltage", "VOLTAGE=?", "A", 1, kRange},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + c.Query.toStdString() + " <- " + c.Answer.toHex().toStdString());
        Main.Relay.ClearTranscript();
        Main.Relay.Answer(c.Query, c.Answer);
        TfmCalibratedSensor* w = Open(c.Class, c.Code);
        ASSERT_NE(w, nullptr);
        const std::vector<tExchange> sent = From(c.Query);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].AnswerLength, 1);
        EXPECT_EQ(std::vector<tExchange>(sent.begin() + 1, sent.begin() + 1 + std::min(sent.size() - 1, c.Requeries.size())),
                  c.Requeries);
        EXPECT_EQ(Combo(w, c.Combo)->currentIndex(), c.Item);
        EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
        Main.Relay.Answer(c.Query, QByteArray());
    }
}

// A choice sends the item's setting without waiting for an answer; the hub's acknowledgement comes
// back to the switch, which reads the range again once.
TEST_F(SwitchedSensorsTest, AChoiceSendsTheSettingAndItsAnswerRereadsTheRangeOnce)
{
    const std::vector<tExchange> v657 = {{"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}};
    struct tCase {
        const char* Class;
        const char* Code;
        const char* Combo;
        int Item;
        std::vector<tExchange> Sent;
    } cases[] = {
        {"TfmD757", "D757", "cbMeasure", 1, Plus({{"MEASURE=R", 0}}, kRange)},
        {"TfmD957", "D957", "cbSensor", 1, Plus({{"SENSOR=E", 0}}, kRange)},
        {"TfmG757", "G757", "cbMeasure", 1, Plus({{"MEASURE=G", 0}}, kRange)},
        {"TfmV657", "V657", "cbMode", 1, Plus({{"1", 0}}, v657)},
        {"TfmV6XX", "V633", "cbVoltage", 1, Plus({{"VOLTAGE=A", 0}}, kRange)},
        {"TfmQ057", "Q057", "cbScope", 2, Plus(Plus({{"SCOPE=2", 0}}, kRange), {{"EXT_TEMP=?", 39}})},
        {"TfmZ353", "Z353", "cbRange", 0, Plus({{"RANGE=0", 0}}, kRange)},
        {"TfmV653", "V653", "cbRange", 1, Plus({{"RANGE=1", 0}}, kRange)},
        {"TfmV653", "V653", "cbVoltage", 0, Plus({{"VOLTAGE=D", 0}}, kRange)},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + c.Combo);
        TfmCalibratedSensor* w = Open(c.Class, c.Code);
        ASSERT_NE(w, nullptr);
        Choose(Combo(w, c.Combo), c.Item);
        EXPECT_EQ(Main.Relay.Transcript(), c.Sent);
        EXPECT_EQ(Combo(w, c.Combo)->currentIndex(), c.Item);
    }
}

// V657's settings are bare commands: only the hub's "CONNECT: Ok." brings the re-queries.
TEST_F(SwitchedSensorsTest, V657ReadsAgainOnlyAfterAnAcknowledgedSetting)
{
    auto* w = qobject_cast<TfmV657*>(Open("TfmV657", "V657"));
    ASSERT_NE(w, nullptr);
    Main.Relay.Answer("0", QByteArray());
    Choose(w->cbMode, 0);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<tExchange>{{"0", 0}}));
}

TEST_F(SwitchedSensorsTest, TheRunLocksEverySwitch)
{
    const std::pair<const char*, const char*> windows[] = {
        {"TfmD757", "D757"}, {"TfmD957", "D957"}, {"TfmG757", "G757"}, {"TfmV657", "V657"},
        {"TfmV6XX", "V677"}, {"TfmQ057", "Q057"}, {"TfmZ353", "Z353"}, {"TfmV653", "V653"},
    };
    for (const auto& [className, code] : windows) {
        SCOPED_TRACE(code);
        TfmCalibratedSensor* w = Open(className, code);
        ASSERT_NE(w, nullptr);
        QList<QWidget*> switches;
        for (QComboBox* combo : w->findChildren<QComboBox*>())
            if (combo->objectName() != QLatin1String("cbInterpol") && combo->parentWidget() == w->cbMDI)
                switches.append(combo);
        for (const char* button : {"sbZero", "sbTemp"})
            if (QToolButton* b = w->findChild<QToolButton*>(QLatin1String(button)))
                switches.append(b);
        ASSERT_FALSE(switches.isEmpty());
        StartRun(w);
        for (QWidget* s : switches)
            EXPECT_FALSE(s->isEnabled()) << s->objectName().toStdString();
        StopRun(w);
        for (QWidget* s : switches)
            EXPECT_TRUE(s->isEnabled()) << s->objectName().toStdString();
    }
}

// In raw ADC codes the unit setting means nothing: D757 and G757 do not ask it.
TEST_F(SwitchedSensorsTest, RawCodesAskNoMeasure)
{
    Main.Relay.Answer("MODE=?", "A");
    for (const auto& [className, code] : {std::pair{"TfmD757", "D757"}, std::pair{"TfmG757", "G757"}}) {
        Main.Relay.ClearTranscript();
        ASSERT_NE(Open(className, code), nullptr);
        EXPECT_FALSE(Main.Relay.Requests().contains("MEASURE=?")) << code;
    }
}

TEST_F(SwitchedSensorsTest, G757NamesTheQuantityOfItsUnitAndTakesItFromTheExperiment)
{
    Main.Relay.Answer("MEASURE=?", "G");
    auto* w = qobject_cast<TfmG757*>(Open("TfmG757", "G757"));
    ASSERT_NE(w, nullptr);
    const chart::Axis& left = w->Plot0->leftAxis();
    EXPECT_EQ(left.caption(), QStringLiteral("m, г"));
    Choose(w->cbMeasure, 0);
    EXPECT_EQ(left.caption(), QStringLiteral("F, Н"));

    struct tCase {
        const char* Param; // the "_Params" line, or none
        int Item;
        QByteArray Setting;
        QString Caption;
    } cases[] = {
        {nullptr, 0, "MEASURE=N", QStringLiteral("F, Н")},
        {"Newtons=1", 0, "MEASURE=N", QStringLiteral("F, Н")},
        {"Newtons=0", 1, "MEASURE=G", QStringLiteral("m, г")},
        {"Newtons=2", 1, "MEASURE=G", QStringLiteral("m, г")},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Param ? c.Param : "none");
        tMySensor sensor;
        sensor.Name = QStringLiteral("G757");
        sensor.Min = 0;
        sensor.Max = 40;
        if (c.Param)
            sensor.Params << QLatin1String(c.Param);
        Main.Relay.ClearTranscript();
        w->InitExperiment(sensor);
        EXPECT_EQ(w->cbMeasure->currentIndex(), c.Item);
        EXPECT_EQ(left.caption(), c.Caption);
        const std::vector<tExchange>& sent = Main.Relay.Transcript();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0], (tExchange{c.Setting, 0}));
        // The decimal-stream step: the experiment's range, no interpolation mode sent.
        EXPECT_FALSE(Main.Relay.Requests().contains("MODE=L"));
        EXPECT_EQ(left.max(), 40);
    }
}

// The axis of V657 follows the newest point only to the right; a point left of the maximum (a
// continued run's page, or a zoomed view) leaves it.
TEST_F(SwitchedSensorsTest, V657HidesCalibrationAndMovesItsTimeAxisOnlyForward)
{
    auto* w = qobject_cast<TfmV657*>(Open("TfmV657", "V657"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->tlbCalibrate->isHidden());
    EXPECT_TRUE(w->cbInterpol->isHidden());
    // Init sent the converter queries itself and none of the calibrated base's.
    const QList<QByteArray> requests = Main.Relay.Requests();
    EXPECT_TRUE(requests.contains("ADC_REF"));
    EXPECT_FALSE(requests.contains("MODE=?"));
    EXPECT_FALSE(requests.contains("TABLE=?"));

    chart::Axis& x = w->Plot0->bottomAxis();
    x.setMinMax(10, 30);
    w->AutoScaleX(w->Line0, 5);
    EXPECT_EQ(x.min(), 10);
    EXPECT_EQ(x.max(), 30);
    w->AutoScaleX(w->Line0, 29.9);
    EXPECT_EQ(x.max(), 30);
    w->AutoScaleX(w->Line0, 31);
    EXPECT_GT(x.max(), 31);
}

TEST_F(SwitchedSensorsTest, V6XXNamesItsAxisByCodeAndRefusesUnknownModes)
{
    for (const auto& [code, caption] : {std::pair{"V673", "U, В"}, std::pair{"V677", "U, мВ"}, std::pair{"V637", "I, мА"},
                                        std::pair{"V633", "I, А"}, std::pair{"V676", "T, °C"}}) {
        TfmCalibratedSensor* w = Open("TfmV6XX", code);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QString::fromUtf8(caption)) << code;
    }

    // A mode the window does not know is reported; the combo stays and the range is not read.
    Main.Relay.Answer("VOLTAGE=?", "Z");
    Main.Relay.ClearTranscript();
    Prompts.AnswerMessage(mbOK);
    auto* w = qobject_cast<TfmV6XX*>(Open("TfmV6XX", "V678"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbVoltage->currentIndex(), 0);
    EXPECT_EQ(From("VOLTAGE=?").size(), 1u);
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("Invalid voltage response")});

    w->cbVoltage->setCurrentIndex(-1);
    Main.Relay.ClearTranscript();
    try {
        w->cbVoltageChange();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid voltage index"));
    }
    EXPECT_TRUE(Main.Relay.Transcript().empty());
}

// The room temperature is typed with either separator, refused outside 10..40 °C, and sent with
// '.' whatever the program's separator.
TEST_F(SwitchedSensorsTest, Q057SendsTheRoomTemperatureWithAPoint)
{
    tSeparatorScope comma(u',');
    Main.Relay.Answer("EXT_TEMP=?", tFakeRelay::Padded("22.0"));
    auto* w = qobject_cast<TfmQ057*>(Open("TfmQ057", "Q057"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sbTemp->text(), QStringLiteral("To=22.0"));
    EXPECT_EQ(w->cbScope->currentIndex(), -1);

    const QString range = QStringLiteral("Комнатная температура должна лежать в пределах от 10 до 40 °C.");
    struct tCase {
        QStringList Typed; // the texts typed one after the other; the last one is then cancelled
        bool Cancel;
        QStringList Warnings;
        QByteArray Sent;   // empty: nothing
    } cases[] = {
        {{QStringLiteral("25,5")}, false, {}, "EXT_TEMP=25.5"},
        {{QStringLiteral("40")}, false, {}, "EXT_TEMP=40.0"},
        {{QStringLiteral("10.04")}, false, {}, "EXT_TEMP=10.0"},
        {{QStringLiteral("9.9"), QStringLiteral("40.1"), QStringLiteral("abc"), QStringLiteral("30")}, false,
         {range, range, LoadStr(1010)}, "EXT_TEMP=30.0"},
        {{QStringLiteral("50")}, true, {range}, ""},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Typed.join(u' ').toStdString());
        Prompts.Clear();
        Main.Relay.ClearTranscript();
        const QString before = w->sbTemp->text();
        for (qsizetype i = 0; i < c.Typed.size(); ++i) {
            Prompts.AnswerInput(c.Typed[i]);
            if (i < c.Warnings.size())
                Prompts.AnswerMessage(mbOK);
        }
        if (c.Cancel)
            Prompts.AnswerInput(std::nullopt);
        QTest::mouseClick(w->sbTemp, Qt::LeftButton);
        EXPECT_EQ(Prompts.MessageTexts(), c.Warnings);
        if (c.Sent.isEmpty()) {
            EXPECT_TRUE(Main.Relay.Transcript().empty());
            EXPECT_EQ(w->sbTemp->text(), before);
        } else {
            EXPECT_EQ(Main.Relay.Transcript(), (std::vector<tExchange>{{c.Sent, 0}}));
            EXPECT_EQ(w->sbTemp->text(), QStringLiteral("To=") + QString::fromLatin1(c.Sent.mid(9)));
        }
    }
    // The box offers what the button shows and asks the documented question.
    Prompts.Clear();
    Prompts.AnswerInput(std::nullopt);
    QTest::mouseClick(w->sbTemp, Qt::LeftButton);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите комнатную температуру, °C:"));
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("30.0"));
}

} // namespace

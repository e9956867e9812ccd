/*
 * Runs the service commands of a sensor window against a fake relay and scripted dialogs: the
 * sampling period, the configurator, the parameter list, the serial number and the gain
 * calculator. A test queues the dialog answers first, then executes the window's action, and
 * finally compares the relay transcript, the posted bus messages and the recorded prompts. Each
 * transcript entry pairs a request with a reply length, which is 0 for a setting and 39 or -1 for
 * the queries here. Posted messages reach the bus only after FlushPostedEvents, so the tests flush
 * before looking at it.
 */
#include "support/WindowProbe.h"
#include "platform/Action.h"
#include "platform/ValueListEditor.h"
#include "device/ServiceText.h"
#include "services/AppBus.h"
#include "windows/GainFM.h"
#include "windows/SetFreqFM.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

using Ex = tFakeRelay::tExchange;

class ServiceCommandsTest : public tWindowTest {
protected:
    // A started window whose transcript holds only what the command under test sends.
    tProbeWindow* Window(const QString& code = QStringLiteral("Q717"))
    {
        tProbeWindow* w = Open(1, code);
        // Flushing comes before the clearing. Otherwise messages still queued from opening the
        // window would arrive later and be counted as the command's own.
        FlushPostedEvents();
        Main.Relay.ClearTranscript();
        Bus.Clear();
        return w;
    }
    // Queries fail unless scripted; settings are acknowledged.
    void OnlyScriptedKeys()
    {
        // A reply length of 0 marks a setting. Keys given to Answer take precedence over this
        // fallback, so a test scripts just the queries that should succeed.
        Main.Relay.Otherwise(
            [](const QByteArray&, int length) { return length == 0 ? tFakeRelay::Ok() : tFakeRelay::Error(); });
    }

    // Two parameters A=1 and B=2; `duringFirstWrite` runs on the window's thread while A=1 is sent.
    void ScriptTwoParameters(tProbeWindow* w, std::function<void(tProbeWindow*)> duringFirstWrite)
    {
        // The window has to be visible first, or the hide in one of the tests would change
        // nothing.
        w->show();
        OnlyScriptedKeys();
        Main.Relay.Answer("PARAM_COUNT", tFakeRelay::Padded("2"))
            .Answer("PARAM=0", tFakeRelay::Padded("A"))
            .Answer("PARAM=1", tFakeRelay::Padded("B"))
            .Answer("A=?", QByteArray("1"))
            .Answer("B=?", QByteArray("2"))
            .Answer("A=1", [w, duringFirstWrite](const QByteArray&, int) {
                // The zero timer queues the action on the window's thread, so it runs once events
                // are processed and not inside the relay's reply. With the window as its context
                // it is dropped if the window is destroyed first.
                QTimer::singleShot(0, w, [w, duringFirstWrite] { duringFirstWrite(w); });
                return tFakeRelay::Ok();
            });
    }
};

TEST_F(ServiceCommandsTest, SamplingPeriodIsSentOrPostedOnOkOnly)
{
    tProbeWindow* w = Window(); // limits 200 .. 500000, period 1000
    Prompts.AnswerDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<TfmSetFreq&>(d);
        // The dialog shows thousandths of the stored period: the limits 200 and 500000 bound the
        // list at 0.2 and 500, and the period 1000 appears as 1.
        EXPECT_EQ(dialog.cbTimeout->itemText(0), "0.2");
        EXPECT_EQ(dialog.cbTimeout->itemText(dialog.cbTimeout->count() - 1), "500");
        EXPECT_EQ(dialog.cbTimeout->currentText(), "1");
        dialog.cbTimeout->setCurrentText("10");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(w->acToolsFreq->Execute());
    // The chosen 10 is multiplied back by 1000, and the same number goes out in the request.
    EXPECT_EQ(w->FFreq, 10000);
    EXPECT_EQ(Main.Relay.Transcript(), std::vector<Ex>({{"FREQ=10000", 0}}));

    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog([](QDialog& d) {
        dynamic_cast<TfmSetFreq&>(d).cbTimeout->setCurrentText("50");
        return int(QDialog::Rejected);
    });
    w->acToolsFreq->Execute();
    EXPECT_EQ(w->FFreq, 10000);
    EXPECT_TRUE(Main.Relay.Transcript().empty());

    // OK without a choice keeps the period: nothing shown, nothing changed, nothing sent.
    Prompts.AnswerDialog([](QDialog& d) {
        dynamic_cast<TfmSetFreq&>(d).cbTimeout->setCurrentIndex(-1);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(w->acToolsFreq->Execute());
    // The last record is the period dialog itself, which means no message box followed it.
    EXPECT_EQ(Prompts.Records().last().Type, tPromptRecord::tType::Dialog);
    EXPECT_EQ(w->FFreq, 10000);
    EXPECT_TRUE(Main.Relay.Transcript().empty());
}

// The window shows and uses the period its sensor has: one the relay refused (no device, or one
// that is measuring) or the sensor answered with an error is not adopted.
TEST_F(ServiceCommandsTest, APeriodTheSensorDidNotTakeIsNeitherShownNorUsed)
{
    tProbeWindow* w = Window(); // period 1000
    const struct {
        const char* Name;
        bool Device;
        QByteArray Answer;
        int Period;
    } cases[] = {
        {"acknowledged", true, tFakeRelay::Ok(), 2000},
        {"the relay refused", false, {}, 1000},
        {"the sensor refused", true, tFakeRelay::Error(), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts again from 1000, so a period adopted in the case before cannot pass for
        // this one's result.
        w->FFreq = 1000;
        Main.Relay.SetDevice(c.Device);
        Main.Relay.Answer("FREQ=2000", c.Answer);
        Prompts.Clear();
        Prompts.AnswerDialog([](QDialog& d) {
            dynamic_cast<TfmSetFreq&>(d).cbTimeout->setCurrentText("2");
            return int(QDialog::Accepted);
        });
        // The error box is cancelled: OK would silence later boxes of every window.
        if (c.Answer.startsWith("CONNECT: Error"))
            Prompts.AnswerMessage(mbCancel);
        ASSERT_TRUE(w->acToolsFreq->Execute());
        EXPECT_EQ(w->FFreq, c.Period);
        // The period dialog shows it too.
        Prompts.AnswerDialog([&c](QDialog& d) {
            // Reopening the dialog checks the displayed value separately from the field, since the
            // two could drift apart.
            EXPECT_EQ(dynamic_cast<TfmSetFreq&>(d).GetFreq(), c.Period);
            return int(QDialog::Rejected);
        });
        w->acToolsFreq->Execute();
    }
    Main.Relay.SetDevice(true);
}

// For this sensor code the period goes out as a bus message instead of a relay request, and the
// window takes it over without waiting for an acknowledgement.
TEST_F(ServiceCommandsTest, MainSetPeriodCodePostsAndSendsNothing)
{
    tProbeWindow* w = Window(QStringLiteral("R756"));
    Prompts.AnswerDialog([](QDialog& d) {
        dynamic_cast<TfmSetFreq&>(d).cbTimeout->setCurrentText("2");
        return int(QDialog::Accepted);
    });
    w->acToolsFreq->Execute();
    FlushPostedEvents();
    EXPECT_TRUE(Main.Relay.Transcript().empty());
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SET_FREQUENCY}));
    EXPECT_EQ(Bus.Messages()[0].WParam, 1);
    EXPECT_EQ(Bus.Messages()[0].LParam, 2000);
    EXPECT_EQ(w->FFreq, 2000);
}

TEST_F(ServiceCommandsTest, ConfiguratorShowsOnlyAnsweredKeysAndSendsThemOnOk)
{
    tProbeWindow* w = Window();
    OnlyScriptedKeys();
    // NOISE answers with padding alone. That still counts as an answer, so its row appears, with a
    // single space as its value, while keys answered with an error get no row.
    Main.Relay.Answer("ID=?", tFakeRelay::Padded("17")).Answer("NOISE=?", tFakeRelay::Padded(""));
    Prompts.AnswerDialog([w](QDialog& d) {
        // The window points to the dialog while it is open and must drop the pointer afterwards,
        // because the dialog is gone once the command returns.
        EXPECT_EQ(w->FCorrector, &d);
        auto& list = *dynamic_cast<TfmCorrector&>(d).vleData;
        EXPECT_EQ(list.Strings(), QStringList({"ID=17", "NOISE= "}));
        list.SetValues("ID", "18");
        return int(QDialog::Accepted);
    });
    w->acCorrector->Execute();

    const char* keys[] = {"ID",          "GAIN_ST1",     "GAIN_ST2",      "OUT_OFFSET",   "NOISE",
                          "MATERIAL",    "CALIBR",       "CORRECTOR_1",   "CORRECTOR_2",  "CORRECTOR_5",
                          "CORRECTOR_10", "CORRECTOR_20", "CORRECTOR_50", "CORRECTOR_100", "PRECISION",
                          "FILTER",      "LIMIT",        "HALL",          "STEPS",        "SPEED",
                          "SECTORS",     "MAXIMUM",      "ZERO",          "SLOPE",        "SRC_ID",
                          "SRC_CH",      "RECV_PACKETS", "LOST_PACKETS"};
    std::vector<Ex> expected;
    for (const char* key : keys)
        expected.push_back({QByteArray(key) + "=?", 39});
    // OK sends each row shown, not just the edited one: NOISE goes out unchanged after ID=18. The
    // queries come first, in the order of the key list.
    expected.push_back({"ID=18", 0});
    expected.push_back({"NOISE= ", 0});
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(w->FCorrector, nullptr);
    EXPECT_EQ(Prompts.Records().size(), 1) << "failed keys show no error box";

    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(QDialog::Rejected);
    w->acCorrector->Execute();
    EXPECT_EQ(Main.Relay.Transcript().size(), std::size(keys)) << "Cancel sends nothing";
    EXPECT_EQ(w->FCorrector, nullptr);
}

TEST_F(ServiceCommandsTest, ParametersAreEnumeratedQueriedAndWrittenWithPauses)
{
    tProbeWindow* w = Window();
    OnlyScriptedKeys();
    // The parameters are found in three steps: the count, then a name for each index, then a value
    // for each name. MODE has a name but no scripted value, so it is queried and then left out of
    // the list and the writes.
    Main.Relay.Answer("PARAM_COUNT", tFakeRelay::Padded("3"))
        .Answer("PARAM=0", tFakeRelay::Padded("GAIN"))
        .Answer("PARAM=1", tFakeRelay::Padded("MODE"))
        .Answer("PARAM=2", tFakeRelay::Padded("RATE"))
        .Answer("GAIN=?", QByteArray("5"))
        .Answer("RATE=?", QByteArray("12 "));
    // The command runs twice on one window because its answer handlers stay registered. A second
    // run must not apply an answer twice or show a row twice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Main.Relay.ClearTranscript();
        Prompts.AnswerDialog([](QDialog& d) {
            auto& list = *dynamic_cast<TfmCorrector&>(d).vleData;
            // The trailing space of "12 " is trimmed. The second round shows 12 again because the
            // fake relay repeats its script and does not store the 13 written before.
            EXPECT_EQ(list.Strings(), QStringList({"GAIN=5", "RATE=12"})) << "answers applied once";
            list.SetValues("RATE", "13");
            return int(QDialog::Accepted);
        });
        QElapsedTimer clock;
        clock.start();
        w->acParams->Execute();
        // Two parameters are written with a pause of 200 ms for each, so the whole command takes
        // at least 400 ms.
        EXPECT_GE(clock.elapsed(), 2 * 200) << "the sensor gets time to store each parameter";
        EXPECT_EQ(Main.Relay.Transcript(), std::vector<Ex>({{"PARAM_COUNT", 39},
                                                            {"PARAM=0", 39},
                                                            {"PARAM=1", 39},
                                                            {"PARAM=2", 39},
                                                            {"GAIN=?", -1},
                                                            {"MODE=?", -1},
                                                            {"RATE=?", -1},
                                                            {"GAIN=5", 0},
                                                            {"RATE=13", 0}}));
        EXPECT_EQ(w->FCorrector, nullptr);
        EXPECT_EQ(w->Handlers().ExactCount("GAIN=?"), round + 1) << "registrations stay";
    }

    // A count that is no number gives an empty dialog; Cancel sends nothing more.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("PARAM_COUNT", tFakeRelay::Padded("many"));
    Prompts.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TfmCorrector&>(d).vleData->RowCount(), 0);
        return int(QDialog::Rejected);
    });
    w->acParams->Execute();
    // With no usable count neither names nor values are asked for, so the single count query is
    // the whole exchange.
    EXPECT_EQ(Main.Relay.Transcript(), std::vector<Ex>({{"PARAM_COUNT", 39}}));
}

TEST_F(ServiceCommandsTest, ParameterWritingStopsWhenTheWindowCloses)
{
    tProbeWindow* w = Window();
    // The window closes after A=1 has been sent, during the pause before B=2. The write loop has
    // to notice this when it resumes.
    ScriptTwoParameters(w, [](tProbeWindow* window) { window->close(); });
    // The second answer is for the warning box that follows the interrupted writing.
    Prompts.AnswerDialog(QDialog::Accepted).AnswerMessage(mbOK);
    // Closing may destroy the window while the command is still running, so the test looks at its
    // field only if the guarded pointer is still set.
    QPointer<tProbeWindow> alive(w);
    w->acParams->Execute();
    const QList<QByteArray> requests = Main.Relay.Requests();
    EXPECT_TRUE(requests.contains("A=1"));
    EXPECT_FALSE(requests.contains("B=2"));
    // The user is told what was not written.
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].Kind, tMsgKind::Warning);
    EXPECT_TRUE(Prompts.Records()[1].Text.endsWith(QStringLiteral("B=2"))) << Prompts.Records()[1].Text.toStdString();
    if (alive) {
        EXPECT_EQ(w->FCorrector, nullptr);
    }
}

TEST_F(ServiceCommandsTest, ParameterWritingGoesOnWhileTheWindowIsMinimised)
{
    tProbeWindow* w = Window();
    // A minimised or shaded MDI child hides its form.
    ScriptTwoParameters(w, [](tProbeWindow* window) { window->hide(); });
    Prompts.AnswerDialog(QDialog::Accepted);
    w->acParams->Execute();
    const QList<QByteArray> requests = Main.Relay.Requests();
    EXPECT_TRUE(requests.contains("A=1"));
    EXPECT_TRUE(requests.contains("B=2"));
    // Just the parameter dialog is recorded: hiding the window neither stops the writing nor
    // brings up the warning. The loop must therefore tell a closed window from one that is merely
    // not visible.
    EXPECT_EQ(Prompts.Records().size(), 1);
}

TEST_F(ServiceCommandsTest, CyrillicParameterNamesRoundTrip)
{
    tProbeWindow* w = Window();
    OnlyScriptedKeys();
    // The name is turned into the device's own bytes, and the fake relay matches requests on
    // exactly these. A name converted differently on the way back would miss the script and leave
    // the list empty.
    const QByteArray name = DeviceBytes(QStringLiteral("Усиление"));
    Main.Relay.Answer("PARAM_COUNT", tFakeRelay::Padded("1"))
        .Answer("PARAM=0", tFakeRelay::Padded(name))
        .Answer(name + "=?", QByteArray("4"));
    Prompts.AnswerDialog([](QDialog& d) {
        auto& list = *dynamic_cast<TfmCorrector&>(d).vleData;
        EXPECT_EQ(list.Strings(), QStringList({QStringLiteral("Усиление=4")}));
        list.SetValues(QStringLiteral("Усиление"), QStringLiteral("7"));
        return int(QDialog::Accepted);
    });
    w->acParams->Execute();
    // The edited row returns as the same name bytes followed by the new value.
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{name + "=7", 0}));
}

TEST_F(ServiceCommandsTest, AnErrorBoxShowsTheAnswerUpToItsPadding)
{
    tProbeWindow* w = Window();
    // The first box must be cancelled, because OK would silence the later ones and the second
    // message would never be recorded.
    Prompts.AnswerMessage(mbCancel).AnswerMessage(mbOK);
    // The text has 22 characters and 17 zero bytes, 39 in all, the reply length used for queries.
    // Neither box may show the zeros.
    w->DeliverAnswer("MIN_FREQ=?", QByteArray("CONNECT: Error unknown") + QByteArray(17, '\0'));
    // A number handler's own complaint names the answer the same way.
    w->DeliverAnswer("FREQ=?", QByteArray("ab") + QByteArray(37, '\0'));
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Ошибка: \r\n ->MIN_FREQ=?\r\n <-CONNECT: Error unknown"));
    EXPECT_TRUE(Prompts.Records()[1].Text.endsWith(QStringLiteral("<- \"ab\""))) << Prompts.Records()[1].Text.toStdString();
}

TEST_F(ServiceCommandsTest, SerialNumberIsPostedOnlyWhenChanged)
{
    tProbeWindow* w = Window(); // serial number "001"
    // Three runs in order: the number unchanged, the input cancelled, and a new number. The last
    // alone may post a message.
    Prompts.AnswerInput(QStringLiteral("001")).AnswerInput(std::nullopt).AnswerInput(QStringLiteral("002"));
    w->acSetNumber->Execute();
    w->acSetNumber->Execute();
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty());
    w->acSetNumber->Execute();
    FlushPostedEvents();

    ASSERT_EQ(Prompts.Records().size(), 3);
    EXPECT_EQ(Prompts.Records()[0].Caption, "Ввод данных");
    EXPECT_EQ(Prompts.Records()[0].Text, "Введите серийный номер устройства:");
    EXPECT_EQ(Prompts.Records()[0].Initial, "001");
    EXPECT_EQ(w->GetSerialNumber(), "002");
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SET_SERIAL_NUMBER}));
    // The message carries the window itself, so a receiver can tell whose number changed.
    EXPECT_EQ(Bus.Messages()[0].Object.data(), w);
    EXPECT_TRUE(Main.Relay.Transcript().empty());
}

class CorrectorCalcTest : public tUiFixture {
protected:
    TfmCorrector corrector;
};

TEST_F(CorrectorCalcTest, AmplifierButtonOnlyForSensorsWithAnAmplifier)
{
    const struct {
        QStringList Rows;
        bool Shown;
    } cases[] = {{{"ID=1", "NOISE=2"}, false}, {{"ID=1", "OUT_OFFSET=3"}, true}, {{"GAIN_ST2=1"}, true}};
    // Either the offset row or a gain row is enough to bring up the button. The form is hidden
    // after each case so that the next one goes through a fresh show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rows.join(' ').toStdString());
        corrector.vleData->SetStrings(c.Rows);
        corrector.show();
        EXPECT_EQ(corrector.sbCalc->isVisible(), c.Shown);
        corrector.hide();
    }
}

TEST_F(CorrectorCalcTest, GainDialogStartsFromTheRowsAndWritesBackExistingRowsOnly)
{
    corrector.vleData->SetStrings({"ID=4", "GAIN_ST1=16", "GAIN_ST2=3", "OUT_OFFSET=7"});
    Prompts.AnswerDialog([](QDialog& d) {
        auto& gain = dynamic_cast<TfmGain&>(d);
        // The rows hold indexes, not gains: 16 selects 4.244 and 3 selects 50, whose product 4.244
        // * 50 = 212.200 is the starting coefficient.
        EXPECT_EQ(gain.cbFirstGain->currentText(), "4.244");
        EXPECT_EQ(gain.cbSecondGain->currentText(), "50");
        EXPECT_EQ(gain.lbeCoeff->text(), "212.200");
        EXPECT_EQ(gain.edError->text(), "212.200 (Error=0.000)");
        EXPECT_EQ(gain.lbeOffset->text(), "7");
        gain.lbeCoeff->setText("500");
        gain.lbeOffset->setValue(9);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(corrector.sbCalc, Qt::LeftButton);
    // The expected indexes come from the same search the dialog relies on, so this checks that the
    // pair is passed back to the rows, not which pair is best for 500.
    const tGainPair best = BestGainPair(500);
    EXPECT_EQ(corrector.vleData->Strings(),
              QStringList({"ID=4", "GAIN_ST1=" + QString::number(best.First), "GAIN_ST2=" + QString::number(best.Second),
                           "OUT_OFFSET=9"}));

    // Missing rows default to 0 and are not added; Cancel writes nothing.
    corrector.vleData->SetStrings({"GAIN_ST2=x"});
    Prompts.AnswerDialog([](QDialog& d) {
        auto& gain = dynamic_cast<TfmGain&>(d);
        // The text "x" is no number and counts as 0, as does the missing first gain. Index 0 in
        // both lists gives a total of 70.000.
        EXPECT_EQ(gain.edError->text(), "70.000 (Error=0.000)");
        EXPECT_EQ(gain.lbeOffset->text(), "0");
        return int(QDialog::Accepted);
    });
    corrector.sbCalcClick();
    // The unreadable value is replaced by 0, while GAIN_ST1 and OUT_OFFSET, absent before, stay
    // absent.
    EXPECT_EQ(corrector.vleData->Strings(), QStringList({"GAIN_ST2=0"}));

    corrector.vleData->SetStrings({"GAIN_ST1=5"});
    Prompts.AnswerDialog([](QDialog& d) {
        dynamic_cast<TfmGain&>(d).lbeCoeff->setText("1280");
        return int(QDialog::Rejected);
    });
    corrector.sbCalcClick();
    // The coefficient typed before Cancel is discarded and the row keeps its 5.
    EXPECT_EQ(corrector.vleData->Strings(), QStringList({"GAIN_ST1=5"}));
}

} // namespace

/*
 * Drives the window of a sensor that stores its own calibration tables, and compares the requests
 * it sends and the state it ends in. A simulated sensor answers through Main.Relay, whose
 * transcript Window() clears after opening. The tests follow three flows: choosing a table,
 * editing one in a dialog that downloads and uploads its points, and copying one into FCalibration
 * when item 3 of the interpolation list is chosen. Once OPEN has been sent, CLOSE must follow,
 * also after a failure or a cancel. Answers to messages and dialogs are queued before the action
 * that needs them.
 */
#include "TableSensor.h"
#include "support/WindowProbe.h"
#include "platform/Action.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "windows/CalibrateFM.h"
#include "windows/CalibrationSession.h"
#include "windows/DatCMeasureMDIFM.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {

using Ex = tFakeRelay::tExchange;

// Opens the protected calibration state, so the tests can check what a copy or an experiment left
// in it.
class tCalWindow : public TfmDatCMeasureMDI {
public:
    using TfmDatCMeasureMDI::TfmDatCMeasureMDI;
    using TfmDatCMeasureMDI::FAdcDrop;
    using TfmDatCMeasureMDI::FAdcRef;
    using TfmDatCMeasureMDI::FCalibration;
    using TfmDatCMeasureMDI::FDeflection;
    using TfmDatCMeasureMDI::FMaxY;
    using TfmDatCMeasureMDI::FMinY;
    using TfmDatCMeasureMDI::FPacketCount;
    using TfmDatCMeasureMDI::FTable;
    using TfmDatCMeasureMDI::FTableMax;
    using TfmDatCMeasureMDI::FTableMin;
    using TfmDatCMeasureMDI::FTimeout;
};

class DatCMeasureMDITest : public tWindowTest {
protected:
    DatCMeasureMDITest()
    {
        // The pause is static and so shared by the windows of this class. With 0 the copies run
        // without it, and the destructor puts 1000 back for tests that run later in the same
        // process.
        TfmDatCMeasureMDI::CopyPauseMs = 0;
        Sensor.Install(Main.Relay);
    }
    ~DatCMeasureMDITest() override { TfmDatCMeasureMDI::CopyPauseMs = 1000; }

    // The form of the date matters: a dated row with dots marks a sensor whose table keys are
    // codes, one without dots a sensor whose keys are volts.
    tCalWindow* Window(bool dotted = false)
    {
        Main.SetRow(0, QStringLiteral("X123"), dotted ? QStringLiteral("01.02.2020") : QStringLiteral("010220"));
        auto* w = Make<tCalWindow>();
        Main.Windows[0] = w;
        w->Start({QStringLiteral("0 : X123"), QStringLiteral("001"), 0, dotted});
        Main.Relay.ClearTranscript();
        return w;
    }
    // The requests sent since the last ClearTranscript, without the raw readings (their number
    // depends on time).
    QList<QByteArray> Sent() const
    {
        QList<QByteArray> out = Main.Relay.Requests();
        out.removeAll("RAW");
        return out;
    }
    static void Choose(QComboBox* combo, int item)
    {
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is
        // sent by hand to reach the handler that a user would.
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    // The edit dialog as a user works it: wait for the points, check them, then confirm.
    static int Confirm(QDialog& d, std::function<void(TfmCalibrate&)> edit = {})
    {
        auto& dialog = static_cast<TfmCalibrate&>(d);
        // The buttons stay hidden while the points are being read, so their appearance marks the
        // end of the download. A timeout is recorded as a failure but does not return, so the
        // dialog is still worked to its end.
        if (!WaitUntil([&] { return !dialog.pnButtons->isHidden(); }, 3000))
            ADD_FAILURE() << "the points never came";
        if (edit)
            edit(dialog);
        dialog.bbOk->click();
        return dialog.result();
    }

    tTableSensor Sensor;
};

TEST_F(DatCMeasureMDITest, InitAsksForConvertersModeAndTable)
{
    Sensor.Mode = "S";
    Sensor.Table = "U";
    Main.SetRow(0, QStringLiteral("X123"));
    auto* w = Make<tCalWindow>();
    w->Start({QStringLiteral("0 : X123"), QStringLiteral("001"), 0, false});
    const QList<QByteArray> sent = Main.Relay.Requests();
    // What comes before ADC_REF belongs to the general opening, so the comparison starts there.
    const qsizetype adc = sent.indexOf("ADC_REF");
    ASSERT_GE(adc, 0);
    // "S" selects the spline without sending a mode, then the seven values are asked again.
    EXPECT_EQ(sent.mid(adc), QList<QByteArray>({"ADC_REF", "ADC_DROP", "MODE=?", "CAPTION=?", "UNITS=?", "MIN_VALUE=?",
                                                "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", "TABLE=?"}));
    // MODE=? is the third request from ADC_REF, hence the offset of 2.
    EXPECT_EQ(Main.Relay.Transcript()[size_t(adc) + 2], (Ex{"MODE=?", 1}));
    EXPECT_EQ(w->cbInterpol->currentIndex(), 1);
    EXPECT_EQ(w->FTable, 'U');
    EXPECT_TRUE(w->acTableUser->Checked());
    EXPECT_FALSE(w->acTableBase->Checked());
    EXPECT_EQ(w->FMinY, -10);
    EXPECT_EQ(w->FMaxY, 10);
}

TEST_F(DatCMeasureMDITest, BadConverterAnswersAreReportedAndTheSequenceGoesOn)
{
    // A decimal comma is accepted, so this gives 3.0. The word in the next answer is not a number:
    // FAdcDrop stays at 4096 and one message appears.
    Sensor.AdcRef = "3,0";
    Sensor.AdcDrop = "lots";
    Sensor.Table = "UB"; // not one letter: the table is unknown, the buttons stay
    Main.SetRow(0, QStringLiteral("X123"));
    Prompts.AnswerMessage(mbOK);
    auto* w = Make<tCalWindow>();
    w->Start({QStringLiteral("0 : X123"), QStringLiteral("001"), 0, false});
    EXPECT_EQ(w->FAdcRef, 3.0);
    EXPECT_EQ(w->FAdcDrop, 4096.0);
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    // The text shows the answer with its padding, "lots" and 28 blanks, 32 characters in all.
    EXPECT_EQ(Prompts.MessageTexts()[0],
              QStringLiteral("TfmDatCMeasureMDI::OnGetAdcDrop:\r\n -> \"ADC_DROP\"\r\n <- \"lots") + QString(28, QLatin1Char(' ')) + QStringLiteral("\""));
    EXPECT_TRUE(Main.Relay.Requests().contains("TABLE=?"));
    // The answer "UB" leaves the table marked as unknown, while the base button stays checked.
    EXPECT_EQ(w->FTable, '?');
    EXPECT_TRUE(w->acTableBase->Checked());
    EXPECT_FALSE(w->acTableUser->Checked());
}

TEST_F(DatCMeasureMDITest, TableChoiceSwitchesTheSensorAndTakesItsRange)
{
    tCalWindow* w = Window();
    Sensor.User.Min = "5";
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acTableUser")));
    // The table is switched before the range is asked for, so the answers belong to the new
    // choice.
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<Ex>{{"TABLE=U", 0}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}}));
    EXPECT_EQ(w->FTable, 'U');
    EXPECT_TRUE(w->acTableUser->Checked());
    EXPECT_FALSE(w->acTableBase->Checked());
    EXPECT_EQ(w->FMinY, -10);
    EXPECT_EQ(w->FMaxY, 10);
}

TEST_F(DatCMeasureMDITest, EditReadsTheTableAndWritesItBackInOrder)
{
    tCalWindow* w = Window();
    // Yes picks the user table, which is why the dialog reports 'U' and the first request is OPEN
    // U.
    Prompts.AnswerMessage(mbYes);
    Prompts.AnswerDialog([&](QDialog& d) {
        return Confirm(d, [&](TfmCalibrate& dialog) {
            EXPECT_EQ(dialog.vleData->Strings(), QStringList({"1000=10", "2000=20"}));
            EXPECT_EQ(dialog.lbeMin->text(), QStringLiteral("0"));
            EXPECT_EQ(dialog.lbeMax->text(), QStringLiteral("50"));
            EXPECT_EQ(dialog.Table(), 'U');
            // The raw reading arrives on its own some time after the points, and the new point
            // takes its key from it, so the click has to wait for it.
            EXPECT_TRUE(WaitUntil([&] { return !dialog.lbeCurrent->text().isEmpty(); }, 2000)) << "no raw reading";
            EXPECT_EQ(dialog.lbeCurrent->text(), QStringLiteral("1.234"));
            // Queued before the click, because the click opens the prompt. The comma must not
            // survive into the request, where POINT uses one to separate key and value.
            Prompts.AnswerInput(QStringLiteral("12,5"));
            dialog.sbAddPoint->click();
            dialog.lbeMax->setText(QStringLiteral("60"));
        });
    });
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acCalibrateTable")));
    // Download and upload share one open session. LENGTH tells how many GET requests follow, here
    // two. The upload starts with CLEAR, then sends the range, then the rows in table order with
    // the added one last.
    EXPECT_EQ(Sent(), QList<QByteArray>({"OPEN U", "LENGTH", "MIN_VALUE=?", "MAX_VALUE=?", "GET 1", "GET 2", "CLEAR",
                                         "MIN_VALUE=0", "MAX_VALUE=60", "POINT=1000,10", "POINT=2000,20",
                                         "POINT=1.234,12.5", "CLOSE"}));
    EXPECT_EQ(Main.Relay.Transcript()[1], (Ex{"LENGTH", 1}));
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Внимание"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Изменить пользовательскую таблицу?"));
    // The window takes over the maximum edited in the dialog, 60 in place of the table's 50.
    EXPECT_EQ(w->FMaxY, 60);
    EXPECT_EQ(Sensor.User.Points.size(), 3);
    EXPECT_EQ(w->CalibrationDialog(), nullptr);
    // A timer still running after the dialog is gone would go on asking for raw readings.
    EXPECT_FALSE(w->tmCalibrate->isActive());
}

TEST_F(DatCMeasureMDITest, CancelSendsNothingOrOnlyTheClose)
{
    tCalWindow* w = Window();
    Prompts.AnswerMessage(mbCancel);
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acCalibrateTable")));
    // The question was cancelled before OPEN, so no CLOSE is due either.
    EXPECT_TRUE(Main.Relay.Requests().isEmpty());
    EXPECT_EQ(w->FTable, 'B');

    // "No" edits the base table; a cancelled dialog writes nothing back.
    Prompts.AnswerMessage(mbNo);
    Prompts.AnswerDialog([](QDialog& d) {
        auto& dialog = static_cast<TfmCalibrate&>(d);
        EXPECT_TRUE(WaitUntil([&] { return !dialog.pnButtons->isHidden(); }, 3000));
        dialog.bbCancel->click();
        return dialog.result();
    });
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acCalibrateTable")));
    EXPECT_EQ(Sent(), QList<QByteArray>({"OPEN B", "LENGTH", "MIN_VALUE=?", "MAX_VALUE=?", "GET 1", "GET 2", "CLOSE"}));
    // The base table keeps its two points, as no CLEAR was sent.
    EXPECT_EQ(Sensor.Base.Points.size(), 2);
}

TEST_F(DatCMeasureMDITest, UploadChecksTheRangeFirstUnlessTheSensorSendsCodes)
{
    struct tCase {
        int Item;
        bool Sent;
    } cases[] = {{0, false}, {2, true}};
    // With item 0 the range must be a number, so "low" is refused before CLEAR and the sensor's
    // table stays whole. With item 2 the text is not checked and goes out as MIN_VALUE=low.
    for (const tCase& c : cases) {
        tCalWindow* w = Window();
        w->cbInterpol->setCurrentIndex(c.Item);
        Sensor.User = {};
        Prompts.Clear();
        Prompts.AnswerMessage(mbYes);
        Prompts.AnswerDialog([&](QDialog& d) {
            auto& dialog = static_cast<TfmCalibrate&>(d);
            EXPECT_TRUE(WaitUntil([&] { return !dialog.pnButtons->isHidden(); }, 3000));
            dialog.lbeMin->setText(QStringLiteral("low"));
            // A message appears in the refused case alone, and its answer has to be waiting before
            // OK is clicked.
            if (!c.Sent)
                Prompts.AnswerMessage(mbOK);
            dialog.bbOk->click();
            // Refused: the user is back at the buttons with the table.
            EXPECT_EQ(dialog.result(), c.Sent ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(dialog.pnButtons->isHidden(), c.Sent);
            return dialog.result();
        });
        ExecuteAction(w, QStringLiteral("acCalibrateTable"));
        EXPECT_EQ(Sent().contains("CLEAR"), c.Sent) << c.Item;
        EXPECT_EQ(Sent().contains("MIN_VALUE=low"), c.Sent) << c.Item;
        EXPECT_EQ(Sent().back(), "CLOSE");
        if (!c.Sent) {
            EXPECT_EQ(Prompts.MessageTexts().back(), QStringLiteral("Введите вещественное число."));
        }
        w->close();
    }
}

TEST_F(DatCMeasureMDITest, CopyTurnsTheSensorsTableIntoCodesBetweenBusyMessages)
{
    // The rows are out of order and two of them collide. 0.5 V gives 0.5 / 3.3 * 4096 = 620.6,
    // rounded to 621, and must come first in the result; 1.6502 V gives 2048.2 and falls on the
    // same code as 1.65 V.
    Sensor.Base.Points = {{"1.65", "20"}, {"0.5", "5"}, {"1.6502", "99"}};
    tCalWindow* w = Window();
    Bus.Clear();
    Choose(w->cbInterpol, 3);
    // The mode is switched first. ADC_REF and ADC_DROP are asked again before OPEN, because
    // turning volts into codes depends on both.
    EXPECT_EQ(Sent(), QList<QByteArray>({"MODE=A", "CAPTION=?", "UNITS=?", "MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?",
                                         "MAX_FREQ=?", "FREQ=?", "ADC_REF", "ADC_DROP", "OPEN B", "MIN_VALUE=?",
                                         "MAX_VALUE=?", "LENGTH", "GET 1", "GET 2", "GET 3", "CLOSE"}));
    // 1.65 V of 3.3 V is code 2048; the later row with the same code is dropped.
    EXPECT_EQ(w->FCalibration, (tCalibrationTable{{621, 5}, {2048, 20}}));
    EXPECT_EQ(w->FTableMin, 0);
    EXPECT_EQ(w->FTableMax, 50);
    // A tenth of the table's range: (50 - 0) / 10 = 5.
    EXPECT_EQ(w->FDeflection, 5);
    EXPECT_EQ(w->FMaxY, 50);
    EXPECT_EQ(w->CalibrationDialog(), nullptr);
    // Both ends of the busy state are delivered before the copy returns: what its caller does
    // next must not find the program's commands suspended.
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SET_BUSY, WM_SET_BUSY}));
    FlushPostedEvents();
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SET_BUSY, WM_SET_BUSY}));
    // LParam 1 begins the busy state and 0 ends it.
    EXPECT_EQ(Bus.Messages()[0].LParam, 1);
    EXPECT_EQ(Bus.Messages()[1].LParam, 0);
    EXPECT_TRUE(Prompts.Records().isEmpty());

    // A sensor dated with a '.' keeps codes as keys.
    tCalWindow* dotted = Window(true);
    // These keys are used as they are; taken as volts, 2048 would be far beyond the 3.3 V
    // reference.
    Sensor.Base.Points = {{"2048", "20"}, {"4095", "40"}};
    Choose(dotted->cbInterpol, 3);
    EXPECT_EQ(dotted->FCalibration, (tCalibrationTable{{2048, 20}, {4095, 40}}));
}

TEST_F(DatCMeasureMDITest, FailedCopiesCleanUpAndSayWhy)
{
    struct tCase {
        const char* Name;
        // Replaces the sensor's LENGTH answer: an empty array is an answer without a byte, and 200
        // is sent as one raw byte. With nullopt the sensor answers as usual.
        std::optional<QByteArray> Length;
        QByteArray Key;
        const char* Message; // null: none
    } cases[] = {
        {"no LENGTH answer", QByteArray(), "1000", "Не удалось прочитать калибровочную таблицу."},
        {"LENGTH of 200", QByteArray(1, char(200)), "1000", nullptr},
        {"a key that is no number", std::nullopt, "x1", "'x1' не является правильным вещественным числом"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Sensor.Length = c.Length;
        Sensor.Base.Points = {{c.Key, "10"}, {"2000", "20"}};
        tCalWindow* w = Window();
        w->FCalibration = {{1, 1}, {2, 2}};
        Bus.Clear();
        Prompts.Clear();
        if (c.Message)
            Prompts.AnswerMessage(mbOK);
        Choose(w->cbInterpol, 3);
        // With a replaced LENGTH no point may be requested. The nullopt case is exempt, because
        // there the points are read and the fault lies in a key.
        EXPECT_FALSE(Sent().contains("GET 1") && c.Length);
        EXPECT_EQ(Sent().back(), "CLOSE");
        FlushPostedEvents();
        // The pair has to be complete on failure too, or the program would stay busy.
        ASSERT_EQ(Bus.Ids(), QList<int>({WM_SET_BUSY, WM_SET_BUSY}));
        EXPECT_EQ(Bus.Messages()[1].LParam, 0);
        EXPECT_EQ(w->CalibrationDialog(), nullptr);
        if (c.Message) {
            ASSERT_EQ(Prompts.MessageTexts().size(), 1);
            EXPECT_TRUE(Prompts.MessageTexts()[0].startsWith(QString::fromUtf8(c.Message))) << Prompts.MessageTexts()[0].toStdString();
        }
        w->close();
        // Delivers what closing posted now, so that it cannot turn up among the messages of the
        // next case.
        FlushPostedEvents();
    }
}

TEST_F(DatCMeasureMDITest, AWindowClosedDuringTheCopyIsLeftAlone)
{
    tCalWindow* w = Window();
    // Becomes null when the window is destroyed, which the plain pointer w would not show.
    QPointer<tCalWindow> alive(w);
    w->show();
    // Runs when LENGTH is requested. The zero timer puts the close off until events are next
    // processed, so the window is not closed from inside the request itself.
    Sensor.OnLength = [&] {
        // The points never come: the window is closed while the copy waits for them.
        QTimer::singleShot(0, [alive] {
            if (alive) {
                // With tmGet stopped the copy goes on waiting, so the close is sure to fall within
                // that wait.
                alive->tmGet->stop();
                alive->close();
            }
        });
    };
    Bus.Clear();
    Choose(w->cbInterpol, 3);
    FlushPostedEvents();
    // The window is destroyed by a deferred delete, which has to be carried out before the pointer
    // is checked.
    FlushDeferredDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Main.Relay.Requests().back(), "CLOSE");
    // The closing message lies between the two busy ones: the copy ends the busy state, and sends
    // CLOSE, even though its window has closed meanwhile.
    EXPECT_EQ(Bus.Ids(), QList<int>({WM_SET_BUSY, WM_SENSOR_WINDOW_CLOSED, WM_SET_BUSY}));
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(DatCMeasureMDITest, ExperimentChoosesTheInterpolation)
{
    // Mode=7 ends on item 0 with MODE=L, whereas Mode=4 clears the selection and sends no mode. In
    // the last case 2,5 is read with its comma, and a packet count of 0 is raised to 1.
    struct tCase {
        QStringList Params;
        int Item;
        const char* Mode; // the mode sent; null: none
    } cases[] = {
        {{"Mode=1"}, 1, "MODE=S"},
        {{"Mode=7"}, 0, "MODE=L"},
        {{"Mode=4"}, -1, nullptr},
        {{"Mode=3", "Deflection=2,5", "Timeout=0.1", "PacketCount=0"}, 3, "MODE=A"},
    };
    for (const tCase& c : cases) {
        tCalWindow* w = Window();
        tMySensor sensor;
        sensor.Params = c.Params;
        w->InitExperiment(sensor);
        EXPECT_EQ(w->cbInterpol->currentIndex(), c.Item) << c.Params.join(' ').toStdString();
        const QList<QByteArray> sent = Sent();
        const bool anyMode = std::any_of(sent.begin(), sent.end(), [](const QByteArray& r) {
            // MODE=? asks for the mode and does not set one, so it is not counted.
            return r.startsWith("MODE=") && r != "MODE=?";
        });
        EXPECT_EQ(anyMode, c.Mode != nullptr);
        if (c.Mode) {
            // The mode goes out before other requests, so what is asked afterwards is answered in
            // the new mode.
            EXPECT_EQ(sent[0], c.Mode);
        }
        if (c.Item == 3) {
            // The copy set a tenth of the range; the experiment's values come after it.
            EXPECT_EQ(w->FDeflection, 2.5);
            EXPECT_EQ(w->FTimeout, 0.1);
            EXPECT_EQ(w->FPacketCount, 1);
        }
        w->close();
    }
}

TEST_F(DatCMeasureMDITest, ARunLocksTheInterpolation)
{
    tCalWindow* w = Window();
    w->OnStart();
    // A new choice would send a mode to the sensor and could start a table copy, so the list is
    // closed from OnStart until OnStop.
    EXPECT_FALSE(w->cbInterpol->isEnabled());
    w->OnStop();
    EXPECT_TRUE(w->cbInterpol->isEnabled());
}

} // namespace

/*
 * Drives the main window against simulated hubs and checks how its sensor list, sensor windows,
 * question boxes and run control behave together. Rows are numbered across the hubs in connection
 * order, so a row index has to be turned into a device and a port on it, and a sensor window
 * carries its row as its tag. A case connects the window, scripts the answers to expected
 * questions, then executes actions, checks rows or sends messages. Answers must be scripted before
 * the step that asks, because the question is put inside that call. The outcome is read from the
 * window and its prompts, and from the records the simulated hub keeps of what reached it.
 */
#include "platform/WaitUntil.h"
#include <QTimer>
#include "platform/PanelStatusBar.h"
#include "device/DeviceEnum.h"
#include "hubsim/PtyHub.h"
#include "main/ExperimentKit.h"
#include "main/HubMainFixture.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "main/PlainSensorFM.h"
#include "main/SensorFactory.h"
#include "services/StringTable.h"
#include "device/Device.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "services/AppBus.h"
#include "support/UiFixture.h"
#include "windows/DatChartMDIFM.h"
#include "windows/MeasureMDIFM.h"
#include "platform/chart/Series.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTreeWidget>
#include <memory>
#include <optional>

namespace {
class SensorListTest : public tHubMainFixture {};
} // namespace

// Covers the life of a row: listed on connection, opened with a window if its port has a sensor,
// closed from either side, and kept when reconnection is declined.
TEST_F(SensorListTest, ConnectListsEveryPortAndOpensAWindowPerUsableRow)
{
    // The first hub has four ports and the second has one, so the rows run from 0 to 4 and V253 is
    // row 4.
    auto window = Connect({{"Q717", "D357", "NULL", "O757"}, {"V253"}});
    EXPECT_EQ(Column(*window, 0), QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(Column(*window, 1), QStringList({"Q717", "D357", "NULL", "O757", "V253"}));
    // Row 2 is left out because its port is empty (NULL) and gets no window.
    for (int row : {0, 1, 3, 4}) {
        TfmMeasureMDI* sensor = window->FindSensorWindow(row);
        ASSERT_NE(sensor, nullptr) << row;
        EXPECT_EQ(sensor->Tag(), row);
        EXPECT_EQ(sensor->Caption(), QString::number(row) + " : " + window->SensorRowField(row, 0));
    }
    // The empty port stays unchecked, and a check from code is refused too.
    EXPECT_EQ(window->FindSensorWindow(2), nullptr);
    window->SetRowChecked(2, true);
    EXPECT_EQ(window->lvSensors->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->FindSensorWindow(2), nullptr);

    // The second hub's sensor is its port 0, and the windows' Init queries reached the sensors.
    int port = -1;
    EXPECT_NE(window->GetDevice(4, &port), nullptr);
    EXPECT_EQ(port, 0);
    // Five rows end at index 4, so 5 is the first index past the end.
    EXPECT_EQ(window->GetDevice(5), nullptr);
    EXPECT_EQ(window->GetDevice(-1), nullptr);
    // The hub receives over its own link, so the first record is awaited before the records are
    // read.
    EXPECT_TRUE(Hubs[1]->WaitForRecords(1, 1000));
    bool captionAsked = false;
    for (const auto& record : Hubs[1]->Records())
        captionAsked = captionAsked || record.Text().contains("CAPTION=?");
    EXPECT_TRUE(captionAsked);

    // Unchecking closes the window; closing a window unchecks its row.
    window->SetRowChecked(0, false);
    EXPECT_EQ(window->FindSensorWindow(0), nullptr);
    window->FindSensorWindow(1)->close();
    // Closing the window reports to the list by a posted message. Until it is delivered the row
    // would still be checked, whereas unchecking a row takes effect within the call.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->lvSensors->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->FindSensorWindow(1), nullptr);

    // No to the reconnection question changes nothing.
    Prompts.AnswerMessage(mbNo);
    window->acMeasureConnect->Execute();
    // Row 3 is used because rows 0 and 1 were closed above and row 2 never had a window.
    EXPECT_NE(window->FindSensorWindow(3), nullptr);
    EXPECT_EQ(window->lvSensors->topLevelItemCount(), 5);
}

// Asks to reconnect twice, before and after a short run, and answers No both times. The warning
// about losing data must appear only the second time, and the measured points must survive.
TEST_F(SensorListTest, TheReconnectionQuestionSaysWhenWindowsDataWouldBeCleared)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717"});
    // A short frame period lets the three points needed below arrive quickly.
    config.FramePeriodMs = 5;
    auto window = ConnectTo({config});
    ShowConnected(*window);
    auto* sensor = qobject_cast<TfmDatChartMDI*>(window->FindSensorWindow(0));
    ASSERT_NE(sensor, nullptr);
    // Nothing measured yet: the question as it stands.
    Prompts.AnswerMessage(mbNo);
    window->acMeasureConnect->Execute();
    ASSERT_EQ(Prompts.Records().size(), 1);
    // Kept whole because the later question must be exactly this text with the warning appended,
    // port names included.
    const QString question = Prompts.Records()[0].Text;
    EXPECT_TRUE(question.startsWith(QStringLiteral("Вы уже подключены к измерительным устройствам. Порты: '")));
    EXPECT_TRUE(question.endsWith(QStringLiteral("'\r\nНеобходимо переподключение?")));

    window->alMain->UpdateAll();
    window->acMeasureStart->Execute();
    ASSERT_TRUE(WaitUntil([&] { return sensor->Line0->count() >= 3; }, 15000, window.get()));
    window->acMeasureStop->Execute();
    // Counted after the stop, so the comparison at the end is with a series that no longer grows.
    const int points = sensor->Line0->count();
    Prompts.AnswerMessage(mbNo);
    window->acMeasureConnect->Execute();
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].Text, question + QStringLiteral("\r\n\r\nОкна датчиков будут закрыты, а полученные в них "
                                                                   "данные удалены. Чтобы сохранить данные, ответьте "
                                                                   "«Нет» и сначала экспортируйте их."));
    EXPECT_EQ(Prompts.Records()[1].Kind, tMsgKind::Confirmation);
    EXPECT_EQ(sensor->Line0->count(), points);
}

TEST_F(SensorListTest, TheNumberColumnShowsTwoDigitNumbersWhole)
{
    // Three hubs of four ports give rows 0 to 11, so rows 10 and 11 carry two-digit numbers. One
    // real sensor at the very end is enough, since empty ports are listed too.
    auto window = Connect({{"NULL", "NULL", "NULL", "NULL"}, {"NULL", "NULL", "NULL", "NULL"}, {"NULL", "NULL", "NULL", "Q717"}});
    ShowConnected(*window);
    // Lets pending layout work finish before column widths are measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(window->lvSensors->topLevelItemCount(), 12);
    QTreeWidget& list = *window->lvSensors;
    // The widest number with its check box fits its column.
    for (int row : {9, 10, 11})
        EXPECT_GE(list.header()->sectionSize(0), list.sizeHintForIndex(list.model()->index(row, 0)).width()) << row;
    // A second lower bound that does not rely on the item's own size hint: the check box indicator
    // plus the drawn width of "11".
    EXPECT_GE(list.header()->sectionSize(0),
              list.style()->pixelMetric(QStyle::PM_IndicatorWidth) + list.fontMetrics().horizontalAdvance(QStringLiteral("11")));
}

// Reopens row 1 in a large and then in a small main window. In the first the form must keep its
// designed size; in the second, staying fully visible takes precedence over that size.
TEST_F(SensorListTest, AWindowOpenedLaterHasItsDesignedSizeWithinTheClientArea)
{
    auto window = Connect({{"Q717", "D357"}});
    window->setGeometry(0, 0, 1280, 900);
    ShowConnected(*window);
    const auto reopen = [&] {
        window->SetRowChecked(1, false);
        // The closed window's message is handled before the row is checked again.
        QCoreApplication::sendPostedEvents();
        window->SetRowChecked(1, true);
        QCoreApplication::processEvents();
        return window->FindSensorWindow(1);
    };
    TfmMeasureMDI* sensor = reopen();
    ASSERT_NE(sensor, nullptr);
    // The form sits inside an MDI subwindow, and it is that frame, title bar included, which must
    // fit the client area. The size checks below are on the form itself.
    auto* sub = qobject_cast<QMdiSubWindow*>(sensor->parentWidget());
    ASSERT_NE(sub, nullptr);
    // Subwindow geometry is given in the viewport's coordinates, so the two rectangles can be
    // compared directly.
    const QRect room = window->ClientArea()->viewport()->rect();
    EXPECT_GE(sensor->width(), 600);
    EXPECT_GE(sensor->height(), 420);
    EXPECT_GT(sensor->findChild<QWidget*>(QStringLiteral("Plot0"))->height(), 200);
    EXPECT_TRUE(room.contains(sub->geometry())) << room.height() << " " << sub->geometry().bottom();

    // A client area smaller than the form keeps the whole window in view.
    window->setGeometry(0, 0, 520, 400);
    QCoreApplication::processEvents();
    // Both pointers are taken anew, since reopening closes the window that the old ones referred
    // to.
    sensor = reopen();
    ASSERT_NE(sensor, nullptr);
    sub = qobject_cast<QMdiSubWindow*>(sensor->parentWidget());
    EXPECT_TRUE(window->ClientArea()->viewport()->rect().contains(sub->geometry()));
}

// A command is relayed only for a window that belongs to a row. A null sender and a window made
// outside the list are refused, and a listed window gets false as well when the exchange fails.
TEST_F(SensorListTest, TheRelayRefusesStrangersAndStillAnswersAFailedExchange)
{
    auto window = Connect({{"Q717"}});
    TfmMeasureMDI stranger(window.get());
    EXPECT_FALSE(window->RelayCommand(&stranger, "CAPTION=?", 39));
    EXPECT_FALSE(window->RelayCommand(nullptr, "CAPTION=?", 39));
    // The fault is added after connecting, so the exchanges that set up the list and the window
    // are not disturbed by it.
    Hubs[0]->AddFault({hubsim::tFault::eKind::Drop, "CONNECT"});
    TfmMeasureMDI* sensor = window->FindSensorWindow(0);
    ASSERT_NE(sensor, nullptr);
    EXPECT_FALSE(window->RelayCommand(sensor, "CAPTION=?", 39));
}

// An exchange that failed on the link reaches the window as the link's error text, never as an
// answer of the sensor: not as the empty text by which a directly attached sensor acknowledges a
// setting, nor as a hub's bare "CONNECT: Ok.". The acknowledgements themselves and a hub's own
// refusal reach it as they came.
TEST_F(SensorListTest, TheRelayTellsAFailedExchangeFromAnEmptyAcknowledgement)
{
    using Kind = hubsim::tFault::eKind;
    // Each row pairs a link fault with the text the user must see. Faults are matched by the start
    // of the command, which is "CONNECT" through a hub and "C " for a directly attached sensor. A
    // refusal by the hub is shown in its own words, "CONNECT: Error.", while a dropped or
    // shortened answer becomes "CONNECT: Error #14".
    const struct {
        const char* Name;
        bool Direct;
        std::optional<hubsim::tFault> Fault;
        const char* Shown; // the answer the error box shows; null: the sensor took the period
    } rows[] = {
        {"hub, acknowledged", false, std::nullopt, nullptr},
        {"hub, no answer", false, hubsim::tFault(Kind::Drop, "CONNECT"), "CONNECT: Error #14"},
        {"hub, a short answer", false, hubsim::tFault(Kind::Short, "CONNECT", 0, 10), "CONNECT: Error #14"},
        {"hub, refused", false, hubsim::tFault(Kind::Refuse, "CONNECT", 0, 0, "CONNECT: Error."), "CONNECT: Error."},
        {"direct, acknowledged with nothing", true, std::nullopt, nullptr},
        {"direct, no status", true, hubsim::tFault(Kind::NoStatus, "C "), "CONNECT: Error #14"},
        {"direct, the status and no length", true, hubsim::tFault(Kind::Short, "C ", 0, 1), "CONNECT: Error #14"},
        {"direct, refused", true, hubsim::tFault(Kind::Refuse, "C ", 0, 3), "CONNECT: Error #18(003)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Drops the previous row's hub and prompts, so that Hubs[0] and the prompt count below
        // belong to this row alone.
        Hubs.clear();
        Prompts.Clear();
        // A pseudo-terminal has no carrier line: a directly attached sensor is told by IgnoreCD.
        Home.Write(QStringLiteral("veltrana.cfg"), "UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nTimeout=0\r\n"
                                                       + QByteArray(row.Direct ? "IgnoreCD=1\r\n" : ""));
        auto window = ConnectTo({hubsim::MakeConfig({"Q717"}, row.Direct)});
        TfmMeasureMDI* sensor = window->FindSensorWindow(0);
        ASSERT_NE(sensor, nullptr);
        const int before = sensor->GetFreqValue();
        // If the period were already 50000, the check after the command could not tell an accepted
        // setting from a rejected one.
        ASSERT_NE(before, 50000);
        // Added once the window is open and has its starting period, so that only what follows
        // meets the fault.
        if (row.Fault)
            Hubs[0]->AddFault(*row.Fault);
        if (row.Shown)
            Prompts.AnswerMessage(mbCancel);
        sensor->SendCommand("FREQ=50000", 0);
        Hubs[0]->ClearFaults();
        // The window may adopt the period only if the sensor took it. For "hub, refused" the value
        // stays at what it was before, and for "direct, acknowledged with nothing" it becomes
        // 50000.
        EXPECT_EQ(sensor->GetFreqValue(), row.Shown ? before : 50000);
        // An accepted setting must also be silent, so any box here is a failure, and there is no
        // text left to compare.
        if (!row.Shown) {
            EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
            continue;
        }
        ASSERT_EQ(Prompts.MessageTexts().size(), 1);
        // Shown up to the blanks that fill out a link text.
        EXPECT_EQ(Prompts.MessageTexts()[0].trimmed(), QStringLiteral("Ошибка: \r\n ->FREQ=50000\r\n <-") + QLatin1String(row.Shown));
    }
}

// Late or stray messages must be harmless when no measurement is running: they open no box and
// close no window.
TEST_F(SensorListTest, MessagesAboutClosedWindowsAndDisconnectionsOutsideARun)
{
    auto window = Connect({{"Q717"}});
    // Outside a run nothing is shown (a scripted box would be missing).
    AppBus::Post(WM_SENSOR_DISCONNECTED, 0);
    // Posting only queues the message. All four are handled in one go by the sendPostedEvents call
    // below.
    AppBus::Post(WM_MEASURE_RECV_ERROR, 1);
    AppBus::Post(WM_SENSOR_WINDOW_CLOSED, 7);  // no such row
    AppBus::Post(WM_SENSOR_WINDOW_CLOSED, -1); // the camera window
    QCoreApplication::sendPostedEvents();
    // Neither the unknown row 7 nor the camera's -1 may be mistaken for the one open row, 0.
    EXPECT_NE(window->FindSensorWindow(0), nullptr);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

// Checks the choice of a window class from the sensor's code, its date and the name of its hub,
// then what the factory makes of a chosen name.
TEST(SensorFactoryTest, TheTableChoosesTheClassByCodeDateAndHub)
{
    // Rows sharing a code show what decides. N065 gives TfmN68X with the date "01.09.2020" but
    // TfmN065 with "010920". D657 gives TfmDatAMeasureMDI on the acquisition hub and its own class
    // on another hub. D687-1 is known only on that hub and is TfmUnknown elsewhere, although plain
    // D687 has a class. The code is case-sensitive, so q717 is unknown.
    struct tCase {
        const char* Code;
        const char* Date;
        QByteArray Device;
        const char* Class;
    } cases[] = {
        {"Q717", "", "", "TfmQ717"},
        {"ZZ57", "", "", "TfmMeasureMDI"},
        {"N065", "01.09.2020", "", "TfmN68X"},
        {"N065", "010920", "", "TfmN065"},
        {"D657", "", kAcquisitionHubName, "TfmDatAMeasureMDI"},
        {"D657", "", "OtherHub", "TfmD657"},
        {"D687-1", "", kAcquisitionHubName, "TfmDatAMeasureMDI"},
        {"D687-1", "", "", "TfmUnknown"},
        {"D687", "", "", "TfmD687"},
        {"D959", "", "", "TfmMagnetSensor"},
        {"ZZ12", "", "", "TfmUnknown"},
        {"q717", "", "", "TfmUnknown"},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(SensorWindowClassFor({QString::fromLatin1(c.Code), QString::fromLatin1(c.Date), c.Device}),
                  QString::fromLatin1(c.Class))
            << c.Code << " " << c.Date;
    // A class name without a creator still yields a window: a placeholder that remembers the name
    // it stands for, so the caller does not get null.
    auto plain = MakeSensorWindow(QStringLiteral("TfmNotBuiltYet"), nullptr);
    auto* placeholder = qobject_cast<TfmPlainSensor*>(plain.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->StandsFor(), QStringLiteral("TfmNotBuiltYet"));
    EXPECT_EQ(MakeSensorWindow(QStringLiteral("TfmMeasureMDI"), nullptr)->metaObject()->className(),
              QStringLiteral("TfmMeasureMDI"));
}

// Follows one run from start to stop, checking the controls, the data timer and the state of the
// hub at both ends.
TEST_F(SensorListTest, StartStreamsToTheWindowsAndStopEndsTheRun)
{
    auto window = Connect({{"Q717", "NULL"}});
    ASSERT_NE(window->FindSensorWindow(0), nullptr);
    // Refreshes the actions by hand, so that the enabled state tested next reflects the new
    // connection.
    window->alMain->UpdateAll();
    ASSERT_TRUE(window->acMeasureStart->Enabled());
    window->acMeasureStart->Execute();
    EXPECT_TRUE(window->acMeasureStop->Enabled());
    // The list is locked for the length of the run, so rows cannot be checked or unchecked by the
    // user while frames arrive.
    EXPECT_FALSE(window->lvSensors->isEnabled());
    // The first frame's message switches the data timer on.
    EXPECT_TRUE(WaitUntil([&] { return window->tmStartTime->isActive(); }, 3000, window.get()));
    EXPECT_TRUE(Hubs[0]->IsStreaming());
    // The data timer's ticks drain the frames and move the elapsed time on.
    EXPECT_TRUE(WaitUntil([&] { return window->stbMain->PanelText(window->ElapsedPanel()) != "00:00.0"; }, 3000, window.get()));
    window->acMeasureStop->Execute();
    EXPECT_FALSE(window->tmStartTime->isActive());
    EXPECT_TRUE(window->lvSensors->isEnabled());
    // The window's own state changes within the stop action, but the hub learns of it over the
    // link and so is given time.
    EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsStreaming(); }, 2000, window.get()));
}

// The program closed in the middle of a run, by its user or by going away without a close: the
// hub is told to stop, or it streams on and the next start finds it deaf.
TEST_F(SensorListTest, LeavingDuringARunStopsTheDevices)
{
    // Looks for a lone FF byte, the stop command, received after a START. Records of FF, START, FF
    // give true, while FF, START gives false, so a stop sent before the run does not count. The
    // last hub is read because the case connects twice.
    const auto stoppedAfterStart = [this] {
        bool started = false, stopped = false;
        for (const hubsim::tRecord& record : Hubs.back()->Records()) {
            started = started || record.Text().startsWith("START");
            stopped = stopped || (started && record.Bytes == QByteArray(1, '\xFF'));
        }
        return stopped;
    };
    auto window = Connect({{"Q717", "NULL"}});
    ShowConnected(*window);
    window->alMain->UpdateAll();
    window->acMeasureStart->Execute();
    ASSERT_TRUE(WaitUntil([&] { return window->tmStartTime->isActive(); }, 3000, window.get()));
    // Closing in the middle of a run asks first, and Yes lets the close go on.
    Prompts.AnswerMessage(mbYes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->IsMeasuring());
    // Not awaited, unlike after an ordinary stop: the hub must already be quiet when close
    // returns, since the program may end right there.
    EXPECT_FALSE(Hubs[0]->IsStreaming());
    EXPECT_TRUE(stoppedAfterStart());

    window = Connect({{"Q717", "NULL"}});
    ShowConnected(*window);
    window->alMain->UpdateAll();
    window->acMeasureStart->Execute();
    ASSERT_TRUE(WaitUntil([&] { return window->tmStartTime->isActive(); }, 3000, window.get()));
    // Destroys the window without closing it, so no question is asked and none is scripted. The
    // stop must then come from the destruction itself.
    window.reset();
    EXPECT_FALSE(Hubs.back()->IsStreaming());
    EXPECT_TRUE(stoppedAfterStart());
}

namespace {
class DeviceListTest : public tMainHubFixture {};
} // namespace

// With two hubs and the first refusing the reset, the work must end there: the user sees an error,
// and rows, windows and check marks stay as they were.
TEST_F(DeviceListTest, AFailedResetStopsAtTheFailingHubAndLeavesTheListAndWindowsAsTheyWere)
{
    auto main = Connect({{"X001"}, {"X001"}});
    ASSERT_EQ(main->lvSensors->topLevelItemCount(), 2);
    // QPointer turns null when its window is destroyed. The comparisons below therefore also catch
    // a window that was closed and made again, even at the same address.
    const QPointer<TfmMeasureMDI> windows[] = {main->FindSensorWindow(0), main->FindSensorWindow(1)};
    ASSERT_TRUE(windows[0] && windows[1]);
    Hubs[0]->AddFault({hubsim::tFault::eKind::Refuse, "RESET", 0, 0, "RESET: Error."});
    // Forgets the traffic of connecting, so that whatever is recorded from here on was caused by
    // the reset.
    Hubs[1]->ClearRecords();
    // Two boxes come in this order: the reset question, answered Yes, and then the error message.
    Prompts.AnswerMessage(mbYes).AnswerMessage(mbOK);
    main->acMeasureReset->Execute();
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].Text, LoadStr(15003));
    EXPECT_EQ(Prompts.Records()[1].CaptionId, 20002);
    EXPECT_EQ(Column(*main, 1), QStringList({"X001", "X001"}));
    EXPECT_EQ(main->FindSensorWindow(0), windows[0]);
    EXPECT_EQ(main->FindSensorWindow(1), windows[1]);
    EXPECT_EQ(main->lvSensors->topLevelItem(1)->checkState(0), Qt::Checked);
    // The hub after the failing one is neither stopped nor reset.
    for (const auto& record : Hubs[1]->Records())
        EXPECT_TRUE(!record.Text().startsWith("RESET") && record.Bytes != QByteArray(1, '\xFF')) << record.Bytes.toHex(' ').constData();
}

// The reset counterpart of the reconnection question: the bare text before any data, the same text
// with the warning once points exist, and nothing lost on No.
TEST_F(DeviceListTest, TheResetQuestionSaysWhenWindowsDataWouldBeCleared)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717"});
    config.FramePeriodMs = 5;
    auto main = ConnectTo({config});
    ShowConnected(*main);
    auto* sensor = qobject_cast<TfmDatChartMDI*>(main->FindSensorWindow(0));
    ASSERT_NE(sensor, nullptr);
    Prompts.AnswerMessage(mbNo);
    main->acMeasureReset->Execute();
    ASSERT_EQ(Prompts.Records().size(), 1);
    // No points have been measured yet, so the question carries no warning.
    EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(15001));

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(WaitUntil([&] { return sensor->Line0->count() >= 3; }, 15000, main.get()));
    main->acMeasureStop->Execute();
    const int points = sensor->Line0->count();
    Prompts.AnswerMessage(mbNo);
    main->acMeasureReset->Execute();
    ASSERT_EQ(Prompts.Records().size(), 2);
    const tPromptRecord& question = Prompts.Records()[1];
    EXPECT_EQ(question.Text, LoadStr(15001) + QStringLiteral("\r\n\r\nОкна датчиков будут закрыты, а полученные в них "
                                                             "данные удалены. Чтобы сохранить данные, ответьте "
                                                             "«Нет» и сначала экспортируйте их."));
    EXPECT_EQ(question.Kind, tMsgKind::Confirmation);
    EXPECT_EQ(question.CaptionId, 20003);
    // The warning lengthens the text but must leave the preselected button as it was in the bare
    // question.
    EXPECT_EQ(question.DefaultButton, Prompts.Records()[0].DefaultButton);
    EXPECT_EQ(main->FindSensorWindow(0), sensor);
    EXPECT_EQ(sensor->Line0->count(), points);
    // Both questions were answered No, so no reset may have reached the hub at any time since
    // connecting.
    for (const auto& record : Hubs[0]->Records())
        EXPECT_FALSE(record.Text().startsWith("RESET"));
}

// Checks how a row index is turned into a device and a port when the hubs differ in size, and how
// the port names are shown.
TEST_F(DeviceListTest, GetDeviceWalksThePortCountsAndShowPortsJoinsThePortNames)
{
    // Port counts of 4, 1 and 4 give rows 0 to 8. Row 5 is past the first two hubs (5 - 4 - 1 = 0)
    // and so is port 0 of the third, row 8 is its port 3, and row 9 is past the end.
    auto main = Connect({{"X001", "NULL", "NULL", "NULL"}, {"NULL"}, {"NULL", "NULL", "NULL", "X001"}});
    ASSERT_EQ(main->FDevices.size(), 3u);
    struct tCase {
        int Index;
        int Device; // -1: none
        int Port;
    } cases[] = {{0, 0, 0}, {3, 0, 3}, {4, 1, 0}, {5, 2, 0}, {8, 2, 3}, {9, -1, 0}, {-1, -1, 0}};
    for (const tCase& c : cases) {
        // Starts at a value that is no port, so a lookup that finds the device but leaves the port
        // unwritten is caught.
        int port = -7;
        tDevice* device = main->GetDevice(c.Index, &port);
        EXPECT_EQ(device, c.Device < 0 ? nullptr : main->FDevices[static_cast<size_t>(c.Device)].get()) << c.Index;
        // Where no device is found the port is not examined, so callers should not read it then.
        if (c.Device >= 0) {
            EXPECT_EQ(port, c.Port) << c.Index;
        }
    }
    EXPECT_EQ(main->stbMain->PanelText(main->PortsPanel()),
              Hubs[0]->SlavePath() + "," + Hubs[1]->SlavePath() + "," + Hubs[2]->SlavePath());

    // A window that was never connected has no ports to join and must show an empty panel.
    auto empty = Make();
    empty->ShowPorts();
    EXPECT_EQ(empty->stbMain->PanelText(empty->PortsPanel()), QString());
}

// The close message is shared by several kinds of window and told apart by its tag: -1 is the
// camera, 3 a sensor row and -2 the dependency plot. Only the last may clear the stored pointer.
TEST_F(DeviceListTest, OnlyTheDependencyPlotsCloseMessageForgetsIt)
{
    auto main = Make();
    // Lives on the stack, so the handler may drop its pointer but must not delete the widget.
    QWidget plot;
    for (int tag : {-1, 3, -2}) {
        // Set again on each pass, so that no tag's result depends on the one before it.
        main->FPreProcessForm = &plot;
        main->aeMainMessage({WM_SENSOR_WINDOW_CLOSED, tag, 0, {}, nullptr});
        EXPECT_EQ(main->FPreProcessForm.data(), tag == -2 ? nullptr : &plot) << tag;
    }
}

// Losing a sensor in the middle of a run must stop the measurement and tell the user once which
// sensor it was.
TEST_F(DeviceListTest, ADisconnectionDuringARunStopsItAndNamesTheRowsSensorAndPort)
{
    // The first hub's four empty ports take rows 0 to 3, so V253 on port 1 of the second hub is
    // row 5. The message names that row number, 5, and not the port on its hub.
    auto main = Connect({{"NULL", "NULL", "NULL", "NULL"}, {"NULL", "V253"}});
    ASSERT_NE(main->FindSensorWindow(5), nullptr);
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->acMeasureStop->Enabled());
    Prompts.AnswerMessage(mbOK);
    // The handler is called directly, without the message queue, so the stop and the box are
    // complete when it returns.
    main->aeMainMessage({WM_SENSOR_DISCONNECTED, 5, 0, {}, nullptr});
    EXPECT_FALSE(main->acMeasureStop->Enabled());
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_EQ(Prompts.Records()[0].Text,
              QStringLiteral("Внимание! Измерения были остановлены.\r\nДатчик V253, подключенный к порту 5, был "
                             "отключен в процессе проведения измерений."));
}

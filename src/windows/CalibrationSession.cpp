/*
 * Drives a calibration table exchange between a window and its sensor, from opening the table to
 * closing it. Requests leave through FSend, while the answers come in through the Take methods and
 * are kept in the dialog's own fields and rows, which Upload later reads back. Sending can process
 * messages, so the dialog or the session itself may disappear during a send; the long loops hold
 * QPointers and test them after it. FOpen is kept apart from the dialog's existence, so the table
 * is still closed when the dialog went first.
 */
#include "windows/CalibrationSession.h"
#include "platform/ValueListEditor.h"
#include "windows/DeviceText.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace {

QTimer* MakeTimer(QWidget& window, const char* name, int interval)
{
    auto* timer = new QTimer(&window);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

// Enabling a timer starts it only when it is not running: a restart would put its tick off.
void Enable(QTimer* timer)
{
    if (!timer->isActive())
        timer->start();
}

void Advance(QProgressBar* gauge)
{
    gauge->setValue(gauge->value() + 1);
}

} // namespace

// The timers are created stopped and with no slot connected here; each one runs only after Enable.
tCalibrationSession::tCalibrationSession(QWidget& window, tSend send, tCalibrationDialect dialect)
    : QObject(&window), tmCalibrate(MakeTimer(window, "tmCalibrate", 250)), tmGet(MakeTimer(window, "tmGet", 100)),
      tmSet(MakeTimer(window, "tmSet", 100)), FWindow(&window), FSend(std::move(send)), FDialect(std::move(dialect))
{
}

tCalibrationSession::~tCalibrationSession()
{
    // The window is going: nothing more is sent, only the hidden copy dialog needs freeing.
    FreeDialog();
}

TfmCalibrate* tCalibrationSession::Begin(char Table, bool Shown)
{
    // FOpen is tested too because the dialog can be destroyed on its own, leaving a table that
    // still needs its closing request.
    if (IsOpen() || FOpen)
        End();
    FCount = 0;
    FReadStarted = false;
    FPointsRead = false;
    FUploading = false;
    FDialog = new TfmCalibrate(Shown ? FWindow.data() : nullptr, Table, this);
    FOpen = true;
    return FDialog;
}

void tCalibrationSession::RequestOpen()
{
    // The table letter is kept only in the dialog, so Begin must come first; without a dialog
    // nothing is sent.
    if (FDialog)
        FSend(FDialect.OpenRequest(FDialog->Table()), 0);
}

void tCalibrationSession::RequestLength()
{
    FSend(FDialect.Length, 1);
}

void tCalibrationSession::RequestRange()
{
    FSend(FDialect.MinQuery, 39);
    FSend(FDialect.MaxQuery, 39);
}

bool tCalibrationSession::TakeLength(const QByteArray& Answer)
{
    // Only a lone byte is a count; anything else (an acknowledgement, an empty answer) starts
    // no read-out.
    if (!FDialog || Answer.size() != 1)
        return false;
    // A byte of 128 or more counts as negative: no point is asked for.
    FCount = static_cast<signed char>(Answer[0]);
    // One step more than the count, because the gauge starts at 1 and advances after each point: 3
    // points give the range 1..4 and end at 4.
    FDialog->Gauge->setRange(1, FCount + 1);
    FDialog->Gauge->setValue(1);
    FDialog->lbeCount->setText(QString::number(FCount));
    FReadStarted = true;
    Enable(tmGet);
    return true;
}

bool tCalibrationSession::TakePoint(const QByteArray& Answer, bool Pump)
{
    if (!FDialog)
        return false;
    const QString text = DeviceText(Answer);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    // Splits at the first comma only: "12,3,5" gives key 12 and value "3,5".
    FDialog->vleData->InsertRow(text.left(comma), text.mid(comma + 1), true);
    FDialog->UpdateButtons();
    // Keep the gauge moving; input waits until the table is in.
    if (Pump)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool tCalibrationSession::TakeRaw(const QByteArray& Answer)
{
    if (!FDialog)
        return false;
    FDialog->lbeCurrent->setText(DeviceText(Answer));
    return true;
}

bool tCalibrationSession::TakeMin(const QByteArray& Answer)
{
    if (!FDialog)
        return false;
    // The session keeps no other copy of the limit: Upload sends whatever text this field holds by
    // then.
    FDialog->lbeMin->setText(DeviceText(Answer));
    return true;
}

bool tCalibrationSession::TakeMax(const QByteArray& Answer)
{
    if (!FDialog)
        return false;
    FDialog->lbeMax->setText(DeviceText(Answer));
    return true;
}

void tCalibrationSession::ReadPoints()
{
    // Stopped before the first request, so that a further tick cannot start a second read-out
    // while the loop is still waiting for answers.
    tmGet->stop();
    QPointer<tCalibrationSession> self(this);
    QPointer<TfmCalibrate> dialog = FDialog;
    if (!dialog)
        return;
    for (int i = 1; i <= FCount; ++i) {
        FSend(FDialect.Get + QByteArray::number(i), 39);
        // The answer's message processing may have ended the exchange or the window.
        if (!self || !dialog || dialog != FDialog)
            return;
        Advance(dialog->Gauge);
    }
    dialog->ShowProgress(false);
    dialog->UpdateButtons();
    // Set only after the whole loop, so an abandoned read-out never counts as complete. A zero or
    // negative count skips the loop and gets here at once.
    FPointsRead = true;
    tmCalibrate->setInterval(250);
    Enable(tmCalibrate);
}

void tCalibrationSession::PollRaw()
{
    if (FDialog)
        FSend(FDialect.Raw, 39);
}

void tCalibrationSession::StartUpload()
{
    // The flag goes up before the timer starts, so UploadPending is already true when this
    // returns; the writing itself waits for the tick of tmSet.
    FUploading = true;
    Enable(tmSet);
}

void tCalibrationSession::Upload()
{
    // The running timer is the permission to write: a call after StopTimers, or a second one for
    // the same OK, does nothing.
    if (!tmSet->isActive())
        return;
    tmSet->stop();
    // Raw polling stops as well, so that no RAW request falls between the commands of the upload.
    tmCalibrate->stop();
    QPointer<tCalibrationSession> self(this);
    // However the upload ends, the dialog's wait for it ends too.
    tScopeExit done([self] {
        if (self)
            self->FUploading = false;
    });
    QPointer<TfmCalibrate> dialog = FDialog;
    if (!dialog)
        return;
    // Both limits are copied before anything is sent, so the check, the commands and ApplyRange
    // work with the same texts even if the dialog goes meanwhile.
    const QString min = dialog->lbeMin->text();
    const QString max = dialog->lbeMax->text();
    if (CheckRange && !CheckRange(min, max))
        return;
    // CLEAR has to precede the points, otherwise it would wipe the rows just written.
    FSend(FDialect.Clear, 0);
    FSend(FDialect.MinSet + DeviceBytes(min), 0);
    FSend(FDialect.MaxSet + DeviceBytes(max), 0);
    if (!self)
        return;
    if (ApplyRange)
        ApplyRange(min, max);
    // Both pointers are tested again for each row, since ApplyRange or the previous send may have
    // destroyed either.
    for (int row = 0; self && dialog && row < dialog->RowCount(); ++row) {
        const QString point = dialog->vleData->Key(row) + QLatin1Char(',') + dialog->vleData->Value(row);
        FSend(FDialect.Point + DeviceBytes(point), 0);
        if (dialog)
            Advance(dialog->Gauge);
    }
}

void tCalibrationSession::StopTimers()
{
    tmCalibrate->stop();
    tmGet->stop();
    tmSet->stop();
    FUploading = false;
}

void tCalibrationSession::FreeDialog()
{
    // A dialog already deleted with its parent window has left the QPointer null, and deleting
    // null does nothing.
    delete FDialog.data();
    FDialog = nullptr;
}

void tCalibrationSession::End()
{
    StopTimers();
    FreeDialog();
    if (!FOpen)
        return;
    // Cleared before the send, so that an End reached again from within it does not send CLOSE
    // twice. The dialog is gone by now, so late answers are refused by the Take methods.
    FOpen = false;
    FSend(FDialect.Close, 0);
}

/*
 * Runs the dialog that shows live X, Y and Z readings beside an editable list of zero levels.
 * Execute creates the dialog, queries the stored levels, sends them back, then shows the dialog
 * while a timer runs; if it is accepted, the edited rows are sent. StoreZero puts answers into the
 * list and ShowReading puts them into the reading fields, while SendReadings asks for the current
 * values. Window and dialog may both disappear during a command or the modal loop, so they are
 * checked again after such calls.
 */
#include "windows/SetZeroFM.h"
#include "device/ServiceText.h"
#include "platform/EnableTimer.h"
#include "platform/Guard.h"
#include "platform/ValueListEditor.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/DeviceText.h"
#include "windows/MeasureMDIFM.h"

#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

TfmSetZero::TfmSetZero(QWidget* owner) : TfmCorrector(owner)
{
    setObjectName(QStringLiteral("fmSetZero"));
    setWindowTitle(QStringLiteral("Установка уровней"));
    setSizeGripEnabled(false);

    auto* form = new QFormLayout;
    const auto makeEdit = [this, form](const char* name, const char* label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        edit->setPalette(palette);
        // The filter lets this dialog see double clicks on the edits without a QLineEdit subclass.
        edit->installEventFilter(this);
        form->addRow(QString::fromUtf8(label), edit);
        return edit;
    };
    ZERO_X = makeEdit("ZERO_X", "X: ");
    ZERO_Y = makeEdit("ZERO_Y", "Y: ");
    ZERO_Z = makeEdit("ZERO_Z", "Z: ");
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout()))
        layout->insertLayout(0, form);
    // Wide enough for both list columns without a scroll bar.
    resize(350, 380);
}

// Looks for the axis suffix anywhere in the request, so "CURRENT_X=?" and "ZERO_X=?" both lead to
// the X edit. A request without a suffix gives null.
QLineEdit* TfmSetZero::ReadingEdit(const QByteArray& Request) const
{
    if (Request.contains("_X"))
        return ZERO_X;
    if (Request.contains("_Y"))
        return ZERO_Y;
    if (Request.contains("_Z"))
        return ZERO_Z;
    return nullptr;
}

void TfmSetZero::ZERO_XDblClick(QObject* Sender)
{
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    if (edit != ZERO_X && edit != ZERO_Y && edit != ZERO_Z)
        return;
    // The object name, such as "ZERO_X", is also the key StoreZero uses, so the reading is entered
    // as the level of the same axis.
    vleData->SetValues(edit->objectName(), edit->text());
}

bool TfmSetZero::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == ZERO_X || watched == ZERO_Y || watched == ZERO_Z))
        Guard([this, watched] { ZERO_XDblClick(watched); });
    // The event goes on to the base class even after a double click was handled.
    return TfmCorrector::eventFilter(watched, event);
}

namespace {
QByteArray RowText(const tValueListEditor& list, int row)
{
    return DeviceBytes(list.Key(row)) + '=' + DeviceBytes(list.Value(row));
}
} // namespace

void tZeroLevelCommand::Execute(TfmMeasureMDI& Window, TfmSetZero*& Field, QTimer& tmZero,
                                const std::function<void()>& Tick)
{
    const QPointer<TfmMeasureMDI> window(&Window);
    const QPointer<TfmSetZero> dialog(new TfmSetZero(&Window));
    // Freed and forgotten however the command ends; the timer stops with the dialog.
    struct tEnd {
        // The guard is declared after both QPointers, so its destructor runs while they still
        // exist. Field and Timer are touched only while the window lives; deleting a dialog
        // already gone deletes null, which does nothing.
        const QPointer<TfmMeasureMDI>& Window;
        const QPointer<TfmSetZero>& Dialog;
        TfmSetZero*& Field;
        QTimer& Timer;
        ~tEnd()
        {
            if (Window) {
                Timer.stop();
                Field = nullptr;
            }
            delete Dialog.data();
        }
    } end{window, dialog, Field, tmZero};
    // Set before the first query, so the dialog can already be reached through Field while the
    // answers come in.
    Field = dialog;
    dialog->vleData->Clear();

    const auto alive = [&] { return window && dialog; };
    for (const char* query : {"ZERO_X=?", "ZERO_Y=?", "ZERO_Z=?"}) {
        if (!alive())
            return;
        Window.SendCommand(query, 39);
    }
    // The rows go back to the sensor as they came (text answers), before the dialog shows.
    for (int row = 0; alive() && row < dialog->vleData->RowCount(); ++row)
        Window.SendCommand(RowText(*dialog->vleData, row), 39);
    if (!alive())
        return;
    // One tick by hand requests readings at once instead of after the first timer interval.
    Tick();
    if (!alive())
        return;
    EnableTimer(tmZero);
    const int result = Prompts().ExecDialog(*dialog);
    // The timer stops before the rows are sent, so no further tick falls among them.
    if (window)
        tmZero.stop();
    if (result != QDialog::Accepted || !alive())
        return;
    // The rows are copied out, so the loop needs only the window to survive, not the dialog.
    const QStringList rows = dialog->vleData->Strings();
    for (const QString& row : rows) {
        if (!window)
            return;
        Window.SendCommand(DeviceBytes(row), 0);
    }
}

void tZeroLevelCommand::SendReadings(TfmMeasureMDI& Window, bool& Busy)
{
    // A call that arrives while an earlier one is still sending, such as another timer tick, is
    // dropped rather than nested.
    if (Busy)
        return;
    const QPointer<TfmMeasureMDI> window(&Window);
    // The flag is the window's: cleared on every way out, unless the window ended meanwhile.
    struct tBusy {
        const QPointer<TfmMeasureMDI>& Window;
        bool& Flag;
        ~tBusy()
        {
            if (Window)
                Flag = false;
        }
    } busy{window, Busy};
    Busy = true;
    for (const char* query : {"CURRENT_X=?", "CURRENT_Y=?", "CURRENT_Z=?"}) {
        if (!window)
            return;
        Window.SendCommand(query, 39);
    }
}

bool tZeroLevelCommand::ShowReading(TfmSetZero* Dialog, const QByteArray& Request, const QByteArray& Answer)
{
    if (!Dialog)
        return false;
    QLineEdit* edit = Dialog->ReadingEdit(Request);
    if (!edit)
        return false;
    edit->setText(Trim(DeviceText(Answer)));
    return true;
}

bool tZeroLevelCommand::StoreZero(TfmSetZero* Dialog, const QByteArray& Request, const QByteArray& Answer)
{
    if (!Dialog || !Request.contains("=?"))
        return false;
    // Cuts the two characters "=?" off the end, so "ZERO_X=?" is stored under "ZERO_X".
    Dialog->vleData->SetValues(DeviceText(Request.left(Request.size() - 2)), Trim(DeviceText(Answer)));
    return true;
}

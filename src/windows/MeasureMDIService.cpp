// The service commands every sensor window inherits: sampling period, configuration keys,
// sensor-enumerated parameters and serial number.
#include "windows/MeasureMDIFM.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "services/LogFile.h"
#include "services/UiPrompts.h"
#include "windows/CorrectorFM.h"
#include "windows/DeviceText.h"
#include "windows/SetFreqFM.h"
#include "windows/WindowMessages.h"

#include <QPointer>

namespace {

// The configuration keys a sensor may know, in the order the configurator asks them.
const char* const CorrectorKeys[] = {
    "ID",          "GAIN_ST1",      "GAIN_ST2",       "OUT_OFFSET",   "NOISE",        "MATERIAL", "CALIBR",
    "CORRECTOR_1", "CORRECTOR_2",   "CORRECTOR_5",    "CORRECTOR_10", "CORRECTOR_20", "CORRECTOR_50",
    "CORRECTOR_100", "PRECISION",   "FILTER",         "LIMIT",        "HALL",         "STEPS",    "SPEED",
    "SECTORS",     "MAXIMUM",       "ZERO",           "SLOPE",        "SRC_ID",       "SRC_CH",   "RECV_PACKETS",
    "LOST_PACKETS"};

// The pause after each parameter written, so the sensor can store it.
constexpr int ParamWritePauseMs = 200;

// A dialog owned by its window for the length of one command: freed on every path, and gone with
// the window should the window end while the dialog is open.
template <class D>
struct tCommandDialog {
    QPointer<D> Dialog;
    explicit tCommandDialog(D* dialog) : Dialog(dialog) {}
    ~tCommandDialog() { delete Dialog.data(); }
    tCommandDialog(const tCommandDialog&) = delete;
    tCommandDialog& operator=(const tCommandDialog&) = delete;
};

// The request of a row: key, "=", value.
QByteArray RowRequest(const tValueListEditor& list, int row)
{
    return DeviceBytes(list.Key(row)) + '=' + DeviceBytes(list.Value(row));
}

// Rows still "?" are keys this sensor did not answer.
void DeleteUnanswered(tValueListEditor& list)
{
    for (int row = list.RowCount() - 1; row >= 0; --row)
        if (list.Value(row) == QLatin1String("?"))
            list.DeleteRow(row);
}

// The parameter dialog of one command: FCorrector points to it while it lives, and it is freed
// with FCorrector cleared on every path. It goes with its window should the window end meanwhile.
class tParameterDialog {
public:
    tParameterDialog(TfmMeasureMDI* window, TfmCorrector*& field)
        : FWindow(window), FField(field), FDialog(new TfmCorrector(window))
    {
        FField = FDialog;
        FDialog->vleData->Clear();
    }
    ~tParameterDialog()
    {
        if (FWindow)
            FField = nullptr;
        delete FDialog.data();
    }
    tParameterDialog(const tParameterDialog&) = delete;
    tParameterDialog& operator=(const tParameterDialog&) = delete;

    // False once the window or the dialog is gone: the command ends.
    bool Alive() const { return FWindow && FDialog; }
    tValueListEditor& List() const { return *FDialog->vleData; }

    // Sends every row's request in list order; false when the window went meanwhile.
    bool SendRows(int answerLength)
    {
        for (int row = 0; Alive() && row < List().RowCount(); ++row)
            FWindow->SendCommand(RowRequest(List(), row), answerLength);
        return Alive();
    }
    // Drops the unanswered rows and shows the dialog; true on OK with window and dialog alive.
    bool Exec()
    {
        DeleteUnanswered(List());
        return Prompts().ExecDialog(*FDialog) == QDialog::Accepted && Alive();
    }

private:
    QPointer<TfmMeasureMDI> FWindow;
    TfmCorrector*& FField;
    QPointer<TfmCorrector> FDialog;
};

} // namespace

void TfmMeasureMDI::acToolsFreqExecute(QObject*)
{
    const QPointer<TfmMeasureMDI> self(this);
    tCommandDialog<TfmSetFreq> dialog(new TfmSetFreq(this, FMinFreq, FMaxFreq, FFreq));
    if (Prompts().ExecDialog(*dialog.Dialog) != QDialog::Accepted || !self || !dialog.Dialog
        || !dialog.Dialog->Chosen())
        return;
    const int period = dialog.Dialog->GetFreq();
    // A sensor's own period is taken from its acknowledgement (OnSetFreq): one the sensor or the
    // relay refused is neither shown nor used. The hub sets the period of the others itself.
    if (IsMainSetFrequency())
        FFreq = period;
    ApplyFrequency(period);
}

void TfmMeasureMDI::acCorrectorExecute(QObject*)
{
    tParameterDialog dialog(this, FCorrector);
    for (const char* key : CorrectorKeys)
        dialog.List().InsertRow(QLatin1String(key), QStringLiteral("?"), true);
    if (dialog.SendRows(39) && dialog.Exec())
        dialog.SendRows(0);
}

void TfmMeasureMDI::acParamsExecute(QObject*)
{
    const QPointer<TfmMeasureMDI> self(this);
    tParameterDialog dialog(this, FCorrector);
    // The answer handlers add a row per parameter name the sensor gives.
    SendCommand("PARAM_COUNT", 39);
    if (!dialog.Alive() || !dialog.SendRows(-1) || !dialog.Exec())
        return;
    const QStringList rows = dialog.List().Strings();
    auto closing = [&self] { return !self || self->IsTornDown(); };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Only the window's end stops the writing: a minimised or shaded window is still there.
        if (closing()) {
            const QString unwritten = rows.mid(i).join(QStringLiteral(", "));
            LogWrite(QStringLiteral("Parameters not written, the window closed: ") + unwritten);
            Prompts().Warning(QStringLiteral("Запись параметров датчика прервана: окно датчика закрыто.\r\nНе записаны: ")
                              + unwritten);
            return;
        }
        SendCommand(DeviceBytes(rows[i]), 0);
        // The sensor stores the parameter meanwhile; events keep flowing.
        WaitUntil(closing, ParamWritePauseMs);
    }
}

void TfmMeasureMDI::acSetNumberExecute(QObject*)
{
    const QPointer<TfmMeasureMDI> self(this);
    const std::optional<QString> number = Prompts().InputBox(
        QStringLiteral("Ввод данных"), QStringLiteral("Введите серийный номер устройства:"), FSerialNumber);
    if (!self || !number || *number == FSerialNumber)
        return;
    FSerialNumber = *number;
    PostSetSerialNumber(this);
}

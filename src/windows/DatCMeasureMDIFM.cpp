/*
 * Drives a sensor's calibration table and interpolation mode from the window's control bar.
 * Commands go out through SendCommand and their answers come back later to the registered
 * handlers, which offer range, length, raw and point answers to FSession first and use a range for
 * the window only when the session declines it. Editing a table and copying one both open an
 * exchange with Begin and close it with End through a scope guard, so the early returns close it
 * too. Both can outlive the window while events run, which is why a QPointer is tested after each
 * such stretch.
 */
#include "windows/DatCMeasureMDIFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "services/AppBus.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/AnswerDispatcher.h"
#include "windows/CalibrationSession.h"
#include "windows/DeviceText.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace {

// Items of cbInterpol and the sensor's mode letter of the first three.
const char kModeLetters[] = {'L', 'S', 'A'};

// The place in kModeLetters is also the item index in cbInterpol, so the two lists must keep the
// same order: 'S' gives 1. A letter not in the table gives -1.
int ItemOfMode(char letter)
{
    for (int i = 0; i < 3; ++i)
        if (kModeLetters[i] == letter)
            return i;
    return -1;
}

// Reads a number of the sensor's ('.' or ','), raising the answer-format error of Name.
double AnswerNumber(const char* name, const QByteArray& Request, const QByteArray& Answer)
{
    double value = 0;
    if (!TryStrToFloatEx(DeviceText(Answer), value))
        throw AnswerFormatError(QLatin1String(name), Request, Answer);
    return value;
}

} // namespace

// The session is built in the initialiser list because the body takes its timers from it at once.
// It has no sender of its own: its commands leave through this window's SendCommand.
TfmDatCMeasureMDI::TfmDatCMeasureMDI(IMainServices* mainServices, QWidget* parent)
    : TfmDatMeasureMDI(mainServices, parent),
      FSession(new tCalibrationSession(*this, [this](const QByteArray& command, int length) {
          SendCommand(command, length);
      }))
{
    tmCalibrate = FSession->tmCalibrate;
    tmGet = FSession->tmGet;
    tmSet = FSession->tmSet;
    // The session asks the window through these two callbacks, since only the window knows which
    // interpolation item is selected and owns the Y range.
    FSession->CheckRange = [this](const QString& min, const QString& max) { return CheckUploadRange(min, max); };
    FSession->ApplyRange = [this](const QString& min, const QString& max) { ApplyUploadRange(min, max); };
    connect(tmCalibrate, &QTimer::timeout, this, GuardedSlot([this] { tmCalibrateTimer(); }));
    connect(tmGet, &QTimer::timeout, this, GuardedSlot([this] { tmGetTimer(); }));
    connect(tmSet, &QTimer::timeout, this, GuardedSlot([this] { tmSetTimer(); }));

    cbInterpol = new tChoiceCombo(cbMDI);
    cbInterpol->setObjectName(QStringLiteral("cbInterpol"));
    cbInterpol->addItems({QStringLiteral("Линейная"), QStringLiteral("Сплайн"), QStringLiteral("АЦП"),
                          QStringLiteral("АЦП (с калибровкой)")});
    cbInterpol->setCurrentIndex(0);
    // QComboBox emits activated only for a choice made by the user. Selecting an item from code,
    // as OnMode and InitExperiment do, therefore sends no command by itself.
    connect(cbInterpol, &QComboBox::activated, this, GuardedSlot([this](int) { cbInterpolChange(); }));
    AddBand(cbInterpol);

    alCalibrate = new tActionList(this, QStringLiteral("alCalibrate"));
    auto add = [this](const char* name, const QString& caption, const QString& hint,
                      void (TfmDatCMeasureMDI::*handler)(QObject*)) {
        tAction* a = alCalibrate->Add(QLatin1String(name), caption, hint);
        // The call goes through a member pointer to a virtual method, so a derived window's
        // override of the handler runs without registering anything again.
        a->OnExecute = [this, handler](QObject* sender) { (this->*handler)(sender); };
        return a;
    };
    acCalibrateTable = add("acCalibrateTable", QStringLiteral("&Калибровка..."),
                           QStringLiteral("Изменение калибровочной таблицы"), &TfmDatCMeasureMDI::acCalibrateTableExecute);
    acTableUser = add("acTableUser", QStringLiteral("&Пользовательская калибровка"),
                      QStringLiteral("Использовать пользовательскую калибровочную таблицу"),
                      &TfmDatCMeasureMDI::acTableUserExecute);
    acTableBase = add("acTableBase", QStringLiteral("&Базовая калибровка"),
                      QStringLiteral("Использовать базовую калибровочную таблицу"), &TfmDatCMeasureMDI::acTableBaseExecute);
    // Matches the initial 'B' in FTable until the sensor's answer to "TABLE=?" arrives.
    acTableBase->SetChecked(true);
    acTableUser->SetChecked(false);

    tlbCalibrate = new QToolBar(cbMDI);
    tlbCalibrate->setObjectName(QStringLiteral("tlbCalibrate"));
    tlbCalibrate->addAction(acCalibrateTable);
    tlbCalibrate->addSeparator();
    tlbCalibrate->addAction(acTableBase);
    tlbCalibrate->addAction(acTableUser);
    const std::pair<tAction*, const char*> buttons[] = {
        {acCalibrateTable, "tbCalibrateTable"}, {acTableBase, "tbTableBase"}, {acTableUser, "tbTableUser"}};
    // The tool bar creates the buttons itself when an action is added, so they can be named only
    // afterwards, by looking each one up from its action.
    for (const auto& [action, name] : buttons)
        if (QWidget* button = tlbCalibrate->widgetForAction(action))
            button->setObjectName(QLatin1String(name));
    AddBand(tlbCalibrate);

    // Behind the framework's entries; the repeated keys reach the same overrides through them.
    using W = TfmDatCMeasureMDI;
    RegisterExact("MIN_VALUE=?", &W::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &W::OnGetMaxValue);
    RegisterExact("ADC_REF", &W::OnGetAdcRef);
    RegisterExact("ADC_DROP", &W::OnGetAdcDrop);
    RegisterExact("LENGTH", &W::OnGetLength);
    RegisterExact("RAW", &W::OnGetRaw);
    RegisterExact("TABLE=?", &W::OnGetTable);
    RegisterExact("CAPTION=?", &W::OnGetCaption);
    RegisterExact("UNITS=?", &W::OnGetUnits);
    RegisterPrefix("GET", &W::OnGetPoint);
    // The prefix covers both the question "MODE=?" and the settings such as "MODE=L", so OnMode
    // sees the answers to both.
    RegisterPrefix("MODE", &W::OnMode);
    RegisterPrefix("TABLE", &W::OnSetTable);
}

TfmDatCMeasureMDI::~TfmDatCMeasureMDI() = default;

TfmCalibrate* TfmDatCMeasureMDI::CalibrationDialog() const
{
    return FSession->Dialog();
}

// --- answers ------------------------------------------------------------------------------------

void TfmDatCMeasureMDI::SetValueRange(const QByteArray& Answer, bool Max)
{
    const double value = StrToFloatEx(DeviceText(Answer));
    (Max ? FMaxY : FMinY) = value;
    // Each answer carries one end only, so the other end keeps its last value: with a range of
    // 0..100, a minimum of -5 gives -5..100 until the maximum is answered.
    SetYRange(FMinY, FMaxY);
}

void TfmDatCMeasureMDI::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // A true result means that the open exchange has taken the value for its table, and the
    // window's own range must then stay as it is.
    if (!FSession->TakeMin(Answer))
        SetValueRange(Answer, false);
    Handled = true;
}

void TfmDatCMeasureMDI::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (!FSession->TakeMax(Answer))
        SetValueRange(Answer, true);
    Handled = true;
}

void TfmDatCMeasureMDI::OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // AnswerNumber throws on unreadable text before the assignment, so the previous reference
    // value stays and Handled is not set.
    FAdcRef = AnswerNumber("TfmDatCMeasureMDI::OnGetAdcRef", Request, Answer);
    Handled = true;
}

void TfmDatCMeasureMDI::OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcDrop = AnswerNumber("TfmDatCMeasureMDI::OnGetAdcDrop", Request, Answer);
    Handled = true;
}

void TfmDatCMeasureMDI::OnGetLength(const QByteArray&, const QByteArray& Answer, bool&)
{
    // Left unhandled, as the sensor's windows have always done.
    FSession->TakeLength(Answer);
}

void TfmDatCMeasureMDI::OnGetRaw(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Handled is left untouched when the session does not take the answer, so the answer is not
    // marked as consumed here.
    if (FSession->TakeRaw(Answer))
        Handled = true;
}

void TfmDatCMeasureMDI::OnGetPoint(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (FSession->TakePoint(Answer))
        Handled = true;
}

void TfmDatCMeasureMDI::OnGetTable(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Anything but one letter goes on to OnSetTable, which marks the table unknown.
    if (Answer.size() != 1)
        return;
    FTable = Answer[0];
    CheckTable(FTable);
    Handled = true;
}

void TfmDatCMeasureMDI::OnSetTable(const QByteArray& Request, const QByteArray&, bool& Handled)
{
    // The letter is read from the request, not the answer: in "TABLE=U" the first six characters
    // are "TABLE=" and index 6 is 'U'. A "TABLE=?" passed on by OnGetTable yields '?', which
    // CheckTable ignores, so the check marks stay.
    FTable = Request.size() > 6 ? Request[6] : '?';
    CheckTable(FTable);
    Handled = true;
}

void TfmDatCMeasureMDI::OnMode(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // An answer that is longer, empty or an unknown letter keeps the current selection. Item 3 has
    // no letter, so no answer can select it.
    if (Answer.size() == 1) {
        const int item = ItemOfMode(Answer[0]);
        if (item >= 0)
            cbInterpol->setCurrentIndex(item);
    }
    Handled = true;
    // Runs for every mode answer, recognised or not, because caption, units and range may differ
    // between modes.
    RequeryValues();
}

void TfmDatCMeasureMDI::RequeryValues()
{
    for (const char* query : {"CAPTION=?", "UNITS=?", "MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"})
        SendCommand(query, 39);
}

void TfmDatCMeasureMDI::CheckTable(char Table)
{
    if (Table != 'U' && Table != 'B')
        return;
    acTableUser->SetChecked(Table == 'U');
    acTableBase->SetChecked(Table == 'B');
}

// --- window operations --------------------------------------------------------------------------

void TfmDatCMeasureMDI::Init()
{
    LogWrite(QStringLiteral("TfmDatCMeasureMDI::Init Start"));
    TfmDatMeasureMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    // The answer reaches OnMode, which asks for caption, units, range and period again, so these
    // values follow the mode the sensor reports.
    SendCommand("MODE=?", 1);
    SendCommand("TABLE=?", 1);
    LogWrite(QStringLiteral("TfmDatCMeasureMDI::Init Stop"));
}

void TfmDatCMeasureMDI::OnStart()
{
    TfmDatMeasureMDI::OnStart();
    // Locked for the length of the run: changing the mode would change what the incoming values
    // mean, and item 3 would start a table copy in the middle of it.
    cbInterpol->setEnabled(false);
}

void TfmDatCMeasureMDI::OnStop()
{
    cbInterpol->setEnabled(true);
    TfmDatMeasureMDI::OnStop();
}

void TfmDatCMeasureMDI::InitExperiment(const tMySensor& Sensor)
{
    LogWrite(QStringLiteral("TfmDatCMeasureMDI::InitExperiment Start"));
    // A missing or out-of-range setting falls back to item 0, so 7 becomes 0, while 4 is let
    // through and handled below.
    int mode = Sensor.ParamInt(QStringLiteral("Mode"), 0);
    if (mode < 0 || mode > 4)
        mode = 0;
    // An index without an item (4 in the full list) leaves the list without a selection.
    cbInterpol->setCurrentIndex(mode < cbInterpol->count() ? mode : -1);
    // Called directly because setCurrentIndex does not raise activated. For item 3 this runs the
    // whole table copy, including its wait, before the next line.
    cbInterpolChange();
    // Must follow the copy: CopyTable sets FDeflection to a tenth of the table's range, and the
    // saved value, if readable, has to replace that. Unreadable text leaves the deflection or
    // timeout unchanged.
    if (cbInterpol->currentIndex() == 3) {
        double value = 0;
        if (TryStrToFloatEx(Sensor.Param(QStringLiteral("Deflection")), value))
            FDeflection = value;
        if (TryStrToFloatEx(Sensor.Param(QStringLiteral("Timeout")), value))
            FTimeout = value;
        const int count = Sensor.ParamInt(QStringLiteral("PacketCount"), 0);
        FPacketCount = count > 0 ? count : 1;
    }
    TfmDatMeasureMDI::InitExperiment(Sensor);
    LogWrite(QStringLiteral("TfmDatCMeasureMDI::InitExperiment Stop"));
}

// --- commands -----------------------------------------------------------------------------------

void TfmDatCMeasureMDI::acTableUserExecute(QObject*)
{
    UseTable('U');
}

void TfmDatCMeasureMDI::acTableBaseExecute(QObject*)
{
    UseTable('B');
}

void TfmDatCMeasureMDI::UseTable(char Table)
{
    // The check marks and FTable change at once, without waiting for the sensor. FTable also
    // decides which table the next exchange opens.
    CheckTable(Table);
    FTable = Table;
    SendCommand(QByteArray("TABLE=") + Table, 0);
    // Each table has its own range, so both ends are asked for after the switch.
    SendCommand("MIN_VALUE=?", 39);
    SendCommand("MAX_VALUE=?", 39);
}

void TfmDatCMeasureMDI::cbInterpolChange()
{
    const int item = cbInterpol->currentIndex();
    // Items 0 to 2 are modes the sensor carries out itself. Item 3 needs the table on this side,
    // and -1, no selection, sends nothing.
    if (item >= 0 && item < 3)
        SendCommand(QByteArray("MODE=") + kModeLetters[item], 0);
    else if (item == 3)
        CopyTable();
}

void TfmDatCMeasureMDI::tmCalibrateTimer()
{
    FSession->PollRaw();
}

void TfmDatCMeasureMDI::tmGetTimer()
{
    FSession->ReadPoints();
}

void TfmDatCMeasureMDI::tmSetTimer()
{
    FSession->Upload();
}

void TfmDatCMeasureMDI::acCalibrateTableExecute(QObject*)
{
    // Yes opens the user table and No the base table; only Cancel leaves without starting an
    // exchange.
    const tMsgButton answer = Prompts().Message(tMsgKind::Confirmation, 20001,
                                                QStringLiteral("Изменить пользовательскую таблицу?"),
                                                mbYes | mbNo | mbCancel);
    if (answer == mbYes)
        FTable = 'U';
    else if (answer == mbNo)
        FTable = 'B';
    else
        return;
    // Becomes null if the window is destroyed while the dialog below runs its own event loop;
    // members must not be touched after that.
    QPointer<TfmDatCMeasureMDI> self(this);
    TfmCalibrate* dialog = FSession->Begin(FTable, true);
    // Whatever happens from here on, the table is closed and the dialog freed.
    tScopeExit close([self] {
        if (self)
            self->FSession->End();
    });
    FSession->RequestOpen();
    FSession->RequestLength();
    FSession->RequestRange();
    // The exchange may have ended or been replaced during the requests, and the pointer from Begin
    // would then no longer be the session's dialog.
    if (!self || dialog != FSession->Dialog())
        return;
    const int result = Prompts().ExecDialog(*dialog);
    if (!self)
        return;
    // A table confirmed before tmSet ticked (no rows to wait for) is written now.
    if (result == QDialog::Accepted)
        tmSetTimer();
}

bool TfmDatCMeasureMDI::CheckUploadRange(const QString& Min, const QString& Max)
{
    // With raw ADC codes shown, the window's axis does not use the table's range, so the two texts
    // are not checked here.
    if (cbInterpol->currentIndex() == 2)
        return true;
    double value = 0;
    if (TryStrToFloatEx(Trim(Min), value) && TryStrToFloatEx(Trim(Max), value))
        return true;
    // Checked before anything is sent: the sensor's table stays as it was.
    Prompts().Error(LoadStr(1010));
    return false;
}

void TfmDatCMeasureMDI::ApplyUploadRange(const QString& Min, const QString& Max)
{
    // Uses the same exception as CheckUploadRange, so the texts converted here are those that
    // passed its check.
    if (cbInterpol->currentIndex() != 2)
        SetYRange(StrToFloatEx(Trim(Min)), StrToFloatEx(Trim(Max)));
}

void TfmDatCMeasureMDI::CopyTable()
{
    // The sensor has to send raw codes from now on, since the conversion is done here with
    // FCalibration.
    SendCommand("MODE=A", 0);
    QPointer<TfmDatCMeasureMDI> self(this);
    if (!self)
        return;
    // Until a copy succeeds the window keeps its own range.
    if (FCalibration.empty()) {
        // Once a copy has succeeded these fields hold its range, so a later failed copy falls back
        // to that table's range rather than the window's current one.
        FTableMin = FMinY;
        FTableMax = FMaxY;
    }
    FSession->Begin(FTable, false);
    // Kept as a local because the busy state must be ended even if the window is gone by then.
    const int tag = Tag();
    AppBus::Post(WM_SET_BUSY, tag, 1);
    // Declared ahead of the guard, which holds a reference to it and reads it while the function
    // is being left.
    bool unread = false;
    tScopeExit finish([self, tag, &unread] {
        // Comes before the busy state ends, so the closing of the table and the pause in
        // FinishCopy still count as busy.
        if (self)
            self->FinishCopy();
        AppBus::Post(WM_SET_BUSY, tag, 0);
        // The wait let the main window take the busy state; the end must reach it before the
        // caller goes on, or commands the caller runs next (the window tiling after the sensor
        // list was read) find every action still suspended.
        QCoreApplication::sendPostedEvents(nullptr, tAppBusReceiver::EventType());
        // A window closed meanwhile has nobody left to tell.
        if (unread && self && !self->IsTornDown())
            Prompts().Warning(QStringLiteral("Не удалось прочитать калибровочную таблицу."));
    });
    // Asked for again ahead of the table because the conversion of the row keys below depends on
    // both values.
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    FSession->RequestOpen();
    FSession->RequestRange();
    FSession->RequestLength();
    // No usable "LENGTH" answer: no point will come, so nothing is waited for. A wait that
    // cannot run (another one is pumping) or that runs out counts as failed as well.
    const bool read = self && FSession->ReadStarted()
                      && WaitUntil([&] { return !self || !FSession->IsOpen() || FSession->PointsRead(); },
                                   CopyWaitMs, QPointer<QObject>(this))
                      && self && FSession->PointsRead();
    if (!self)
        return;
    if (!read) {
        // Only noted here; the guard shows the warning after the exchange is closed and the busy
        // state has been lifted.
        unread = true;
        return;
    }
    const TfmCalibrate* dialog = FSession->Dialog();
    FTableMin = StrToFloatEx(Trim(dialog->lbeMin->text()));
    FTableMax = StrToFloatEx(Trim(dialog->lbeMax->text()));
    // A tenth of the table's span: a range of 0..50 gives a deflection of 5.
    FDeflection = (FTableMax - FTableMin) * 0.1;
    FCalibration.clear();
    // Sensors dated with a '.' keep ADC codes as keys; the others keep voltages.
    const double factor = FDottedDate ? 1.0 : FAdcDrop / FAdcRef;
    // Filled separately and moved into FCalibration only after the last row, so a partly read
    // table is never in use.
    tCalibrationTable table;
    for (int row = 0; row < dialog->RowCount(); ++row) {
        // With 4096 codes over 3.3 V a key of 1.65 becomes code 2048; with a factor of 1 a key of
        // 2048 stays 2048.
        const int code = RoundValue(StrToFloatEx(Trim(dialog->vleData->Key(row))) * factor);
        const double value = StrToFloatEx(Trim(dialog->vleData->Value(row)));
        table.emplace(code, value); // of two rows with one code the first stays
    }
    FCalibration = std::move(table);
}

void TfmDatCMeasureMDI::FinishCopy()
{
    QPointer<TfmDatCMeasureMDI> self(this);
    FSession->End();
    if (!self)
        return;
    // After a successful copy this is the new table's range; after a failed one it is the range
    // kept from before.
    SetYRange(FTableMin, FTableMax);
    // The sensor gets a moment after its table closed before the run may start.
    if (CopyPauseMs > 0)
        WaitUntil([] { return false; }, CopyPauseMs, QPointer<QObject>(this));
}

/*
 * Shows a sensor's signal as whole sweeps, each replacing the last on a time axis in milliseconds.
 * AddValues collects samples in FSweep until a sweep is complete; its length comes from the dialog
 * FParams and its period from FFreq, and SetSweepRange fits the axis to both. Requests go out
 * through SendCommand, and the handlers registered by key put the answers into cbScope, FParams or
 * the open parameter dialog. The command methods watch the window through a QPointer, because it
 * may be destroyed while a request or a dialog is running.
 */
#include "sensors/decimal/O757FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "sensors/decimal/O757_ParamsFM.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/AnswerDispatcher.h"
#include "windows/CorrectorFM.h"
#include "windows/DeviceText.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <cstring>

namespace {

const tSensorWindowRegistration registration("TfmO757", [](IMainServices* main) {
    return std::make_unique<TfmO757>(main);
});

// The sweep length the window always asks the sensor for.
constexpr int DefaultSamples = 100;
// At most this many sweeps wait in FSweep.
constexpr size_t MaxWaitingSweeps = 3;

// The sensor's stored constants, in the order the parameter dialog lists them.
const char* const CorrectorRows[] = {"ZERO",  "LIMIT_0", "LIMIT_1", "LIMIT_2", "LIMIT_3", "LIMIT_4",
                                     "LIMIT_5", "LIMIT_6", "LIMIT_7", "ADC_0", "ADC_1",  "ADC_2",
                                     "ADC_3", "ADC_4",   "ADC_5",   "ADC_6",   "ADC_7"};

// cbVoltPerDiv's items are the sensor's ranges 0, 1, 4 and 7.
const char* const ScopeSettings[] = {"SCOPE=0", "SCOPE=1", "SCOPE=4", "SCOPE=7"};
// cbMode's items are the trigger modes N, W and O.
const char* const ModeSettings[] = {"MODE=N", "MODE=W", "MODE=O"};
// cbFreq's items by the sensor's period in µs.
const std::pair<int, int> FreqItems[] = {{20, 0}, {50, 1}, {100, 2}, {200, 3}, {500, 4}, {1000, 5}, {2000, 6}, {5000, 7}};

// The combo item a letter answer stands for, or -1 (no selection).
int LetterIndex(const QByteArray& answer, const char* letters)
{
    // QByteArray::at needs a valid index, so an empty answer is turned away first.
    if (answer.isEmpty())
        return -1;
    // strchr also finds the terminating zero, so an answer byte of 0 would seem to match; testing
    // *at rejects it. In "NWO", "W" gives 1 and "A" gives -1.
    const char* at = std::strchr(letters, answer.at(0));
    return at && *at ? int(at - letters) : -1;
}

// The request of a row: key, "=", value.
QByteArray RowRequest(const tValueListEditor& list, int row)
{
    // One form serves both directions: a row "ZERO" holding "?" gives the query "ZERO=?", and the
    // same row holding a number gives the setting.
    return DeviceBytes(list.Key(row)) + '=' + DeviceBytes(list.Value(row));
}

} // namespace

TfmO757::TfmO757(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    FMinX = 0;
    FMaxX = 20;
    FMinY = -25;
    FMaxY = 25;
    FAutoTransfer = true;
    FTakesValueRange = true;
    FMarkerButton = true;

    BuildChart(QStringLiteral("U, B"), QStringLiteral("t, мс"));
    Line0->setPointShape(chart::PointShape::DiagCross);
    Line0->setPointsVisible(true);
    ZeroLine = &Plot0->addMarker(QStringLiteral("ZeroLine"), chart::Orientation::Horizontal,
                                 chart::MarkerRole::LevelStatic);
    ZeroLine->setPen(QPen(Qt::gray));
    // Drawn beneath the curve, so the zero line does not cover the signal.
    ZeroLine->setDrawnAfterSeries(false);
    ZeroLine->setPosition(0);
    ZeroLine->setVisible(true);

    sbMarker->show();
    FRunMarkers = {hLineMarker0, hStaticMarker0};
    SetMouseForm(std::make_unique<tScopeMouseForm>());
    // The button writes both level markers and tells no other window.
    disconnect(bb0, &QToolButton::clicked, Markers, nullptr);
    connect(bb0, &QToolButton::clicked, this, GuardedSlot([this] { bb0Click(); }));

    cbScope = new QComboBox(cbMDI);
    cbScope->setObjectName(QStringLiteral("cbScope"));
    cbScope->setEnabled(false);
    AddBand(cbScope);
    // The signal activated comes only from the user, so the selection made in OnGetScope does not
    // send a SCOPE request back to the sensor.
    connect(cbScope, &QComboBox::activated, this, GuardedSlot([this] { cbScopeChange(); }));

    // Ctrl+Alt+Y opens this window's own parameter dialog: the inherited configurator gives the key up.
    acCorrector->SetShortCuts({});
    acSetCorrector = alTools->Add(QStringLiteral("acSetCorrector"), QStringLiteral("Параметры..."), QString(),
                                  {QStringLiteral("Ctrl+Alt+Y")});
    acSetCorrector->OnExecute = [this](QObject* sender) { acSetCorrectorExecute(sender); };
    acSetParams = alTools->Add(QStringLiteral("acSetParams"), QStringLiteral("&Параметры"),
                               QStringLiteral("Установить параметры датчика"));
    acSetParams->OnExecute = [this](QObject* sender) { acSetParamsExecute(sender); };
    tbSetParams = PutFirstInToolBar(acSetParams, QStringLiteral("tbSetParams"));
    for (tAction* a : {acFixMinX, acFixMaxX, acFixMinY, acFixMaxY})
        a->SetVisible(false);

    // Must exist before the first answer arrives: handlers such as OnGetMode and OnGetThreshold
    // use it without a test. It lives until Cleanup.
    FParams = new TfmO757_Params(this);

    RegisterExact("MIN_VALUE=?", &TfmO757::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &TfmO757::OnGetMaxValue);
    RegisterExact("ADC_REF", &TfmO757::OnGetAdcRef);
    RegisterExact("ADC_DROP", &TfmO757::OnGetAdcDrop);
    RegisterExact("MODE=?", &TfmO757::OnGetMode);
    RegisterExact("THRESHOLD=?", &TfmO757::OnGetThreshold);
    RegisterExact("DIRECTION=?", &TfmO757::OnGetDirection);
    RegisterExact("SAMPLE=?", &TfmO757::OnGetSample);
    RegisterExact("HISTORY=?", &TfmO757::OnGetHistory);
    RegisterExact("SCOPE=?", &TfmO757::OnGetScope);
    RegisterExact("FREQ=?", &TfmO757::OnGetFreq);
    // One handler serves all the constants; it finds the row to fill from the request's own text.
    for (const char* key : CorrectorRows)
        RegisterExact(QByteArray(key) + "=?", &TfmO757::OnGetParamValue);
    // Matched by prefix because the range number follows the key, "MINMAX 0" to "MINMAX 7".
    RegisterPrefix("MINMAX", &TfmO757::OnMinMax);
}

void TfmO757::Cleanup()
{
    // The pointers are cleared as well as deleted, since SampleCount and OnGetParamValue test them
    // for null. A parameter dialog still running in acSetCorrectorExecute is noticed there through
    // its QPointer.
    delete FCorrectorForm;
    FCorrectorForm = nullptr;
    delete FParams;
    FParams = nullptr;
    TfmDatChartMDI::Cleanup();
}

void TfmO757::Init()
{
    TfmDatChartMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    // The length is set before "SAMPLE=?" below asks for it, so the answer reports the new
    // setting.
    SendCommand("SAMPLE=100", 0);
    RequestScopeRanges();
    SendCommand("MODE=?", 1);
    SendCommand("THRESHOLD=?", 39);
    SendCommand("DIRECTION=?", 1);
    SendCommand("SAMPLE=?", 39);
}

void TfmO757::RequestScopeRanges()
{
    // The list is rebuilt from the answers: each MINMAX answer with limits adds one item. SCOPE is
    // asked last because OnGetScope can select only an item that is already there.
    cbScope->clear();
    for (int range = 0; range <= 7; ++range)
        SendCommand("MINMAX " + QByteArray::number(range), 39);
    SendCommand("SCOPE=?", 1);
}

int TfmO757::SampleCount() const
{
    // An answer that matched no item leaves no selection; the sensor then still sweeps the
    // length this window set.
    if (!FParams || FParams->cbSample->currentIndex() < 0)
        return DefaultSamples;
    // Text that does not read as a whole number also falls back to 100.
    return StrToIntDef(FParams->cbSample->currentText(), DefaultSamples);
}

void TfmO757::SetSweepRange()
{
    FMinX = 0;
    // Samples times microseconds, scaled to milliseconds: 100 samples at 200 µs give 100 · 200 ·
    // 0.001 = 20 ms.
    FMaxX = SampleCount() * FFreq * 0.001;
    if (Line0)
        Line0->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmO757::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel != 0 || !Line0)
        return;
    const double p = FFreq * 0.001;
    FSweep.insert(FSweep.end(), Values.begin(), Values.end());
    // One point more than the sample count, so that the last one falls on the end of the axis: 100
    // steps need the points 0 to 100.
    const size_t n = size_t(SampleCount()) + 1;
    // A backlog is dropped in whole sweeps, so the next sweep shown starts where a sweep starts.
    while (FSweep.size() > MaxWaitingSweeps * n)
        FSweep.erase(FSweep.begin(), FSweep.begin() + std::ptrdiff_t(n));
    // At most one sweep is shown per block and the rest wait for the next call. With n = 101 and
    // 310 samples waiting, the loop above drops 101, this step shows 101 and 108 remain.
    if (FSweep.size() >= n) {
        std::vector<double> xs(n);
        for (size_t k = 0; k < n; ++k)
            xs[k] = double(k) * p;
        const std::vector<double> ys(FSweep.begin(), FSweep.begin() + std::ptrdiff_t(n));
        FSweep.erase(FSweep.begin(), FSweep.begin() + std::ptrdiff_t(n));
        // The curve is replaced, not extended. Until a new sweep is complete the previous one
        // stays on screen.
        Line0->clear();
        Line0->addXY(xs, ys);
    }
    // Before the first complete sweep there is no last point, and y(count - 1) would be read at
    // index -1.
    if (Line0->count() == 0)
        return;
    AfterBlock();
    AutoScaleY(Line0, Line0->y(Line0->count() - 1));
}

void TfmO757::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\t") + YCaption());
}

void TfmO757::OnStart()
{
    TfmDatChartMDI::OnStart();
    for (chart::LineMarker* m : {LineMarker0, hLineMarker0, StaticMarker0, hStaticMarker0}) {
        // The cursors of the previous run are hidden and sent back to the origin, position and
        // index alike.
        m->setVisible(false);
        m->setPosition(0);
        m->setTag(0);
    }
    // Repeated at each start, after the inherited step, so the axis matches the present length and
    // period.
    SetSweepRange();
    cbScope->setEnabled(false);
}

void TfmO757::OnStop()
{
    // A partly filled sweep is discarded; left in place, its samples would become the beginning of
    // the next run's first sweep and shift all that follow.
    FSweep.clear();
    TfmDatChartMDI::OnStop();
}

// --- answers ------------------------------------------------------------------------------------

double TfmO757::ReadAdcAnswer(const char* Name, const QByteArray& Request, const QByteArray& Answer) const
{
    double value = 0;
    // The callers assign only after this method returns, so an unreadable answer leaves the stored
    // value and Handled as they were.
    if (!TryStrToFloatEx(DeviceText(Answer), value))
        throw AnswerFormatError(QStringLiteral("TfmO757::") + QLatin1String(Name), Request, Answer);
    return value;
}

void TfmO757::OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcRef = ReadAdcAnswer("OnGetAdcRef", Request, Answer);
    Handled = true;
}

void TfmO757::OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcDrop = ReadAdcAnswer("OnGetAdcDrop", Request, Answer);
    Handled = true;
}

// The letters stand in the order of the combo's items, which is also the order of ModeSettings;
// all three have to change together.
void TfmO757::OnGetMode(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // "A" has no item in the dialog: it shows as no selection.
    FParams->cbMode->setCurrentIndex(LetterIndex(Answer, "NWO"));
    Handled = true;
}

void TfmO757::OnGetThreshold(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FParams->edLevel->setText(DeviceText(Answer));
    Handled = true;
}

// "U" selects item 0 and "D" item 1, matching the test for index 1 in SendSweepSettings.
void TfmO757::OnGetDirection(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FParams->cbDirection->setCurrentIndex(LetterIndex(Answer, "UD"));
    Handled = true;
}

void TfmO757::OnGetSample(const QByteArray&, const QByteArray& Answer, bool&)
{
    QComboBox* combo = FParams->cbSample;
    const QString text = DeviceText(Answer);
    // Cleared first, so an answer that equals no item leaves no selection and SampleCount returns
    // its default.
    combo->setCurrentIndex(-1);
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            break;
        }
    // The length may have changed, and the time axis depends on it.
    SetSweepRange();
}

void TfmO757::OnGetHistory(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FParams->edHistory->setText(DeviceText(Answer));
    Handled = true;
}

void TfmO757::OnGetScope(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Items look like "4: [...]", so the answer "4" is matched against their beginning. The ranges
    // asked for are 0 to 7, one digit each, so no number begins another.
    const QString range = DeviceText(Answer);
    // An empty answer names no range (every item would begin with it).
    if (!range.isEmpty())
        for (int i = cbScope->count() - 1; i >= 0; --i)
            if (cbScope->itemText(i).startsWith(range)) {
                cbScope->setCurrentIndex(i);
                break;
            }
    if (!range.isEmpty()) {
        // The position in this string is the dialog's item: "4" is at 2, the entry "SCOPE=4" in
        // ScopeSettings. Range 2 is not in it, and the dialog's selection stays.
        const int item = QStringLiteral("0147").indexOf(range.at(0));
        if (item >= 0)
            FParams->cbVoltPerDiv->setCurrentIndex(item);
    }
    Handled = true;
}

void TfmO757::OnMinMax(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    const QString limits = DeviceText(Answer);
    // This answer is accepted but adds no item, so the list can hold fewer than eight ranges.
    if (limits == QLatin1String("None.")) {
        Handled = true;
        return;
    }
    // Text without a comma is not a pair of limits and is left unhandled.
    if (!limits.contains(QLatin1Char(',')))
        return;
    const qsizetype blank = Request.indexOf(' ');
    const QString range = blank >= 0 && blank + 1 < Request.size() ? QString(QLatin1Char(Request.at(blank + 1))) : QString();
    // For "MINMAX 4" the blank is at index 6 and the digit after it is taken, so the limits "-5,5"
    // give "4: [-5,5]". OnGetScope and cbScopeChange both rely on the number standing first,
    // before the colon.
    cbScope->addItem(range + QStringLiteral(": [") + limits + QLatin1Char(']'));
    Handled = true;
}

void TfmO757::OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    TfmDatChartMDI::OnGetFreq(Request, Answer, Handled);
    // Only a full hub text is the sensor's own period; anything else leaves the dialog and the axis.
    if (Answer.size() != 39)
        return;
    const int period = StrToIntDef(Trim(Answer), 0);
    // A period of 200 selects item 3. One that is not in the table, or text that does not read and
    // so counts as 0, leaves the selection alone.
    for (const auto& [value, item] : FreqItems)
        if (value == period)
            FParams->cbFreq->setCurrentIndex(item);
    SetSweepRange();
}

void TfmO757::OnGetParamValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // Answers have a place to go only while the parameter dialog exists. The size test keeps
    // chopped(2) within the request.
    if (!FCorrectorForm || Request.size() < 2)
        return;
    // Dropping the closing "=?" leaves the row's key: "LIMIT_0=?" becomes "LIMIT_0".
    FCorrectorForm->vleData->SetValues(DecodeDeviceText(Request.chopped(2)), DeviceText(Answer));
    Handled = true;
}

// --- commands -----------------------------------------------------------------------------------

void TfmO757::acSetParamsExecute(QObject*)
{
    const QPointer<TfmO757> self(this);
    // The present settings are asked for first so that the dialog can open with them. The window
    // is tested before each request, since the one before may have outlived it.
    for (const auto& [query, length] : {std::pair{"MODE=?", 1}, {"THRESHOLD=?", 39}, {"DIRECTION=?", 1},
                                        {"SAMPLE=?", 39}, {"HISTORY=?", 39}, {"SCOPE=?", 1}, {"FREQ=?", 39}}) {
        if (!self)
            return;
        SendCommand(query, length);
    }
    // The order matters: self is tested before the member FParams is read, and again after the
    // dialog, whose event loop may have seen the window close.
    if (!self || !FParams || Prompts().ExecDialog(*FParams) != QDialog::Accepted || !self)
        return;
    SendSweepSettings();
}

void TfmO757::SendSweepSettings()
{
    const TfmO757_Params& fm = *FParams;
    // No selection is -1, so the index is checked before it is used in the table; without a choice
    // no SCOPE setting is sent.
    const int range = fm.cbVoltPerDiv->currentIndex();
    if (range >= 0 && range < int(std::size(ScopeSettings)))
        SendCommand(ScopeSettings[range], 0);
    // The limits are asked for again because they belong to the range just set.
    SendCommand("MIN_VALUE=?", 39);
    SendCommand("MAX_VALUE=?", 39);

    const int mode = fm.cbMode->currentIndex();
    if (mode >= 0 && mode < int(std::size(ModeSettings))) {
        SendCommand(ModeSettings[mode], 0);
        // The ranges are read afresh after each mode setting, which also renews the selection in
        // cbScope.
        RequestScopeRanges();
    }

    // Only item 1 means down; item 0 and no selection both send up.
    SendCommand(fm.cbDirection->currentIndex() == 1 ? "DIRECTION=D" : "DIRECTION=U", 0);

    // The sensor is told the chosen count and then the 100 this window always uses.
    const QByteArray samples = fm.cbSample->currentIndex() < 0 ? QByteArray::number(DefaultSamples)
                                                                : DeviceBytes(fm.cbSample->currentText());
    SendCommand("SAMPLE=" + samples, 0);
    SendCommand("SAMPLE=100", 0);
    SendCommand("SAMPLE=?", 39);

    // ms per division · 100 samples / 10 divisions = µs per sample.
    FFreq = int(std::trunc(StrToFloatEx(fm.cbFreq->currentText()) * 100));
    // FFreq is already updated here, so the request and the axis agree: 0.2 ms per division gives
    // "FREQ=20", and 100 samples then span 2 ms.
    SendCommand("FREQ=" + QByteArray::number(FFreq), 0);
    SetSweepRange();

    double level = 0;
    // The number is parsed only as a check; the sensor receives the text as typed. A level that
    // does not read is not sent.
    if (TryStrToFloatEx(fm.edLevel->text(), level))
        SendCommand("THRESHOLD=" + DeviceBytes(fm.edLevel->text()), 0);

    SendCommand("HISTORY=" + DeviceBytes(fm.edHistory->text()), 0);
}

void TfmO757::acSetCorrectorExecute(QObject*)
{
    const QPointer<TfmO757> self(this);
    const QPointer<TfmCorrector> dialog(new TfmCorrector(this));
    // Set before the queries go out, because OnGetParamValue writes the answers into this dialog.
    FCorrectorForm = dialog;
    // Freed on every path; the field is cleared while the window is still there.
    struct tRelease {
        const QPointer<TfmO757>& Self;
        const QPointer<TfmCorrector>& Dialog;
        ~tRelease()
        {
            // The window may have gone before this runs, so the member is touched only while it
            // lives. If the dialog went with it, the QPointer is null and the delete does nothing.
            // The guard is declared after both pointers, so it is destroyed before them and its
            // references still hold.
            if (Self)
                Self->FCorrectorForm = nullptr;
            delete Dialog.data();
        }
    } release{self, dialog};

    tValueListEditor& list = *dialog->vleData;
    list.Clear();
    // Each row starts as "?", which makes its request a query; a constant that gets no answer
    // keeps the "?".
    for (const char* key : CorrectorRows)
        list.InsertRow(QLatin1String(key), QStringLiteral("?"), true);
    for (int row = 0; row < list.RowCount(); ++row) {
        SendCommand(RowRequest(list, row), 39);
        // Either object may vanish during a request, and list refers into the dialog, so both are
        // tested before the next row is read.
        if (!self || !dialog)
            return;
    }
    if (Prompts().ExecDialog(*dialog) != QDialog::Accepted || !self || !dialog)
        return;
    // Every row goes back as shown, "?" included.
    for (int row = 0; row < list.RowCount(); ++row) {
        SendCommand(RowRequest(list, row), 0);
        if (!self || !dialog)
            return;
    }
}

void TfmO757::cbScopeChange()
{
    // The part before the colon is the range number: "4: [-5,5]" sends "SCOPE=4". With no
    // selection no range is sent, but the limits are still asked for.
    if (cbScope->currentIndex() >= 0)
        SendCommand("SCOPE=" + DeviceBytes(cbScope->currentText().section(QLatin1Char(':'), 0, 0)), 0);
    SendCommand("MIN_VALUE=?", 39);
    SendCommand("MAX_VALUE=?", 39);
}

void TfmO757::acToolsFreqExecute(QObject* Sender)
{
    const QPointer<TfmO757> self(this);
    TfmDatChartMDI::acToolsFreqExecute(Sender);
    // The axis is computed from the period, so it is fitted again once the inherited command is
    // done, provided the window survived it.
    if (self)
        SetSweepRange();
}

// Takes the place of the inherited button action that the constructor disconnects. The two time
// cursors supply readings on Line0 and the two level markers supply their own positions.
void TfmO757::bb0Click()
{
    // Both level markers count, shown or not.
    WriteMarkerReadings(tMarkerSet::ValueOf(*LineMarker0), tMarkerSet::ValueOf(*StaticMarker0),
                        tChartSeriesView(*Line0), true, hLineMarker0->position(), hStaticMarker0->position());
}

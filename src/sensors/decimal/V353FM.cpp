/*
 * Runs a two-channel oscilloscope window with a second view that shows mean voltages as numbers.
 * Settings travel from the dialog FParams through ApplyParams to the sensor, while the answers to
 * queries fill a separate dialog, FScopeParams. Incoming blocks go through FFramer, which cuts
 * them into sweeps for the chart or packets for the indicator. The curves hold display units, not
 * volts: tV353Channel maps ADC codes to the screen and back, and markers, export and peak values
 * go through it to get volts.
 */
#include "sensors/decimal/V353FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/O753FM.h"
#include "sensors/decimal/O753_ParamsFM.h"
#include "sensors/decimal/V353_ParamsFM.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/MainServices.h"
#include "windows/ProcessWindow.h"
#include "windows/RememberedControls.h"
#include "windows/ScenarioKeys.h"
#include "windows/ScopeReadout.h"
#include "windows/ScopeScreen.h"
#include "windows/ScopeSweep.h"
#include "windows/SensorWindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

const tSensorWindowRegistration registration("TfmV353", [](IMainServices* main) {
    return std::make_unique<TfmV353>(main);
});

constexpr double MiddleCode = 2048;
constexpr double MaxCode = 4095;
// 0.3 V per division over ±1.65 V: 931 codes fill 1024 display units.
constexpr double Stretch = 1.099892588614393;
// The inverse of Stretch, 931/1024 against 1024/931, so that CodeOf undoes PlotOf. Change the two
// together.
constexpr double Shrink = 0.9091796875;

// The row number is the item index of the sensitivity combos in FParams, so the rows must keep the
// order of those items. The number after the caption is what goes out in GAIN: item 1, 0.4 V per
// division, sends 3. Just the first row is drawn stretched.
const tV353Sensitivity Sensitivities[] = {
    {"0.3", 5, AdcToVolts165, VoltsToAdc165, true},
    {"0.4", 3, AdcToVolts2, VoltsToAdc2, false},
    {"1", 2, AdcToVolts5, VoltsToAdc5, false},
    {"5", 1, AdcToVolts25, VoltsToAdc25, false},
    {"20", 0, AdcToVolts100, VoltsToAdc100, false},
};

// The device dialog numbers its ranges the other way round: item i is the device's gain i.
double DeviceGainVolts(int Item, double Code)
{
    static double (*const volts[])(const double&) = {AdcToVolts100, AdcToVolts25, AdcToVolts5, AdcToVolts2};
    return volts[Item](Code);
}
// The reverse of DeviceGainVolts; both tables must list the ranges in the same order.
int DeviceGainCode(int Item, double Volts)
{
    static int (*const codes[])(const double&) = {VoltsToAdc100, VoltsToAdc25, VoltsToAdc5, VoltsToAdc2};
    return codes[Item](Volts);
}
// The two functions above index their four-entry tables unchecked, so callers test the item here
// first. A combo without a selection gives -1 and fails the test.
bool IsDeviceGain(int Item) { return Item >= 0 && Item < 4; }

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    // The three keep one checked between them by hand: a scenario may also clear one.
    radio->setAutoExclusive(false);
    radio->setChecked(checked);
    radio->hide();
    return radio;
}

// A read-only labelled edit of the indicator view, its label on the left.
QLineEdit* AddIndicatorRow(QGridLayout* grid, const char* name, const QString& caption)
{
    QWidget* parent = grid->parentWidget();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    // Read from across the room: three times the form's letters.
    QFont font = edit->font();
    font.setPixelSize(QFontInfo(font).pixelSize() * 3);
    edit->setFont(font);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-000.000")) + 16);
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    label->setFont(font);
    label->setBuddy(edit);
    // An empty grid already counts one row, so the first read-out lands in row 1 and the second in
    // row 2. Row 0 stays free for the stretch that BuildIndicator puts above them.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

// --- the sensitivity table and the screen's arithmetic -------------------------------------------

const tV353Sensitivity* V353Sensitivity(int Index)
{
    // Null for an index outside the table, such as the -1 of a combo without a selection; callers
    // have to test for it.
    return Index >= 0 && Index < int(std::size(Sensitivities)) ? &Sensitivities[Index] : nullptr;
}

// One code is 3.3/4095 V. Code 0 gives -1.65 V and 4095 gives 1.65 V, so the middle code 2048
// reads about 0.0004 V rather than exactly zero.
double AdcToVolts165(const double& Code) { return Code * 0.0008058608058608059 - 1.65; }

int VoltsToAdc165(const double& Volts)
{
    // The factor is 4095/3.3, codes per volt. The fraction is cut off, not rounded: 1 V gives
    // 3288.4 and so code 3288, which reads back as 0.9997 V. Voltages beyond the range end at code
    // 0 or 4095.
    const double t = (Volts + 1.65) * 1240.909090909091;
    // Compare before converting: a cast of a value outside int (or of NaN) is undefined.
    if (!(t >= 0))
        return 0;
    if (t >= MaxCode)
        return int(MaxCode);
    return int(std::trunc(t));
}

// Places a code on the screen so that code 2048 falls on the channel's zero line. With Zero at
// 2048, code 2979 is drawn at 3072 when stretched (931 codes become 1024 units) and at 2979
// otherwise. Without a sensitivity the unstretched form applies.
double tV353Channel::PlotOf(double Code) const
{
    const tV353Sensitivity* s = V353Sensitivity(Sensitivity);
    return s && s->Stretched ? Zero + (Code - MiddleCode) * Stretch : Code + Zero - MiddleCode;
}

// Must stay the exact reverse of PlotOf, for the curves keep just the plotted value: 3072 with
// Zero at 2048 goes back to code 2979 on the stretched range.
double tV353Channel::CodeOf(double Plotted) const
{
    const tV353Sensitivity* s = V353Sensitivity(Sensitivity);
    return s && s->Stretched ? (Plotted - Zero) * Shrink + MiddleCode : Plotted - Zero + MiddleCode;
}

double tV353Channel::VoltsOfCode(double Code) const
{
    // Without a selected sensitivity there is no scale, and the result is 0 V.
    const tV353Sensitivity* s = V353Sensitivity(Sensitivity);
    return s ? s->ToVolts(Code) : 0;
}

double tV353Channel::VoltsOf(double Plotted) const { return VoltsOfCode(CodeOf(Plotted)); }

// Item 0 is the top of the screen at 4096, item 5 the middle at 2048 and item 10 the bottom at 0.
// The division is an integer one: item 1 takes off 409, not 409.6, and gives 3687.
int V353ZeroPosition(int Item) { return 4096 - (Item * 40960) / 100; }

// Rounding absorbs the fraction lost in V353ZeroPosition: 3687 gives 409/409.6, about 0.9985, and
// so item 1 again.
int V353ZeroItem(double Position) { return RoundValue((4096 - Position) / 409.6); }

// Returns the code to send together with the voltage which that code really stands for, so the
// user sees the level the converter can represent instead of the one typed. Without a sensitivity
// there is no code and the text comes back unchanged.
tV353Level V353TriggerLevel(const QString& Typed, int Sensitivity)
{
    const double volts = StrToFloatEx(Typed);
    const tV353Sensitivity* s = V353Sensitivity(Sensitivity);
    if (!s)
        return {std::nullopt, Typed};
    const int code = s->ToCode(volts);
    // As many decimals as were typed after the separator; a whole number gets as many as it has
    // digits.
    const int decimals = int(Typed.length()) - int(Typed.indexOf(DecimalSeparator()) + 1);
    // "0.500" has three decimals. On the 0.3 V range it becomes code 2667, which is 0.49923 V, and
    // the text returned is "0.499"; typed as "0.50" it would stay "0.50". "12" has no separator
    // and gets two decimals.
    const QString pattern = QStringLiteral("0.") + QString(decimals, u'0');
    return {code, FormatFloat(pattern, s->ToVolts(code))};
}

// Averages the lowest codes of the falls below the middle. A rise, or a code of 2048 and above,
// ends a fall and counts its minimum: 2100, 2000, 1900, 1950, 1800, 2100 has the minima 1900 and
// 1800, mean 1850. A flat bottom counts once. The first code serves just for comparison, and a
// fall still open at the end of the sweep is left out; with no finished fall there is no value.
std::optional<double> V353NegativePeakMean(std::span<const double> Codes)
{
    if (Codes.empty())
        return std::nullopt;
    double prev = Codes[0], m = 4096, sum = 0;
    int n = 0;
    bool open = false;
    for (size_t j = 1; j < Codes.size(); ++j) {
        const double c = Codes[j];
        if (c - prev > 0 || c >= MiddleCode) {
            if (open) {
                sum += m;
                ++n;
                open = false;
                m = 4096;
            }
        } else if (c < m) {
            m = c;
            open = true;
        }
        prev = c;
    }
    return n > 0 ? std::optional<double>(sum / n) : std::nullopt;
}

// The mirror image for climbs above the middle: 2000, 2100, 2300, 2200, 2400, 2000 has the maxima
// 2300 and 2400, mean 2350. A drop, or a code of 2048 and below, ends a climb, and a climb cut off
// by the end of the sweep isn't counted.
std::optional<double> V353PositivePeakMean(std::span<const double> Codes)
{
    if (Codes.empty())
        return std::nullopt;
    double prev = Codes[0], m = 0, sum = 0;
    int n = 0;
    bool open = false;
    for (size_t j = 1; j < Codes.size(); ++j) {
        const double c = Codes[j];
        if (c - prev >= 0 && c > MiddleCode) {
            if (c > m) {
                m = c;
                open = true;
            }
        } else if (open) {
            sum += m;
            ++n;
            open = false;
            m = 0;
        }
        prev = c;
    }
    return n > 0 ? std::optional<double>(sum / n) : std::nullopt;
}

// --- the window -----------------------------------------------------------------------------------

TfmV353::TfmV353(IMainServices* mainServices, QWidget* parent)
    : TfmDatMeasureMDI(mainServices, parent),
      FChannels(*this, AnswerRegistration(false), AnswerRegistration(true))
{
    FMaxY = MaxCode;
    FMinY = 0;
    BuildChart();
    BuildIndicator();

    tbXAxis->hide();
    tbYAxis->hide();
    edAVG->hide();

    acToolsDumbProperties = AddScopeParamsAction(*alTools);
    acToolsDumbProperties->OnExecute = [this](QObject* sender) { acToolsDumbPropertiesExecute(sender); };
    PutFirstInToolBar(acToolsDumbProperties, QStringLiteral("ToolButton1"));
    // The sensor's own settings, read back into their dialog; no button shows it.
    acProperties = alTools->Add(QStringLiteral("acProperties"), QStringLiteral("&Настройка..."),
                                QStringLiteral("Настройка параметров осциллографа"));
    acProperties->OnExecute = [this](QObject* sender) { acPropertiesExecute(sender); };
    acProperties->SetVisible(false);

    cbView = new QComboBox(cbMDI);
    cbView->setObjectName(QStringLiteral("cbView"));
    cbView->addItems({QStringLiteral("Осциллограмма"), QStringLiteral("Цифровой индикатор")});
    cbView->setCurrentIndex(0);
    cbView->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AddBand(cbView);
    connect(cbView, &QComboBox::activated, this, GuardedSlot([this](int) { cbViewChange(); }));

    chChannel0 = MakeRadio(this, "chChannel0", QStringLiteral("Канал №1"), true);
    chChannel1 = MakeRadio(this, "chChannel1", QStringLiteral("Канал №2"), false);
    chTime = MakeRadio(this, "chTime", QStringLiteral("Время"), false);

    // Two dialogs with different roles: FScopeParams takes what the sensor answers, FParams holds
    // the window's own settings that ApplyParams sends. Their items are numbered differently, so
    // an index must not be carried from one to the other.
    FScopeParams = new TfmO753_Params(this);
    FParams = new TfmV353_Params(this);

    RegisterExact("MIN_VALUE0=?", &TfmV353::OnGetMinValue0);
    RegisterExact("MAX_VALUE0=?", &TfmV353::OnGetMaxValue0);
    RegisterExact("MIN_VALUE1=?", &TfmV353::OnGetMinValue1);
    RegisterExact("MAX_VALUE1=?", &TfmV353::OnGetMaxValue1);
    RegisterExact("GAIN0=?", &TfmV353::OnGetGain0);
    RegisterExact("GAIN1=?", &TfmV353::OnGetGain1);
    RegisterExact("CHANNEL0=?", &TfmV353::OnGetChannel0);
    RegisterExact("CHANNEL1=?", &TfmV353::OnGetChannel1);
    RegisterExact("DIRECTION=?", &TfmV353::OnGetDirection);
    RegisterExact("PACKET_SIZE=?", &TfmV353::OnGetPacketSize);
    RegisterExact("HISTORY_SIZE=?", &TfmV353::OnGetHistorySize);
    RegisterExact("START_LEVEL=?", &TfmV353::OnGetStartLevel);
    RegisterExact("START_CHANNEL=?", &TfmV353::OnGetStartChannel);
    RegisterExact("FREQ=?", &TfmV353::OnGetFreq);
    // The channel mask: the query's answer and every setting's reach it by the prefix.
    tModeSwitchRow channels;
    channels.Query = "CHANNELS=?";
    channels.QueryLength = 1;
    channels.Prefix = true;
    channels.RequeryAfterAnswer = true;
    channels.Requeries = {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"};
    channels.RequeryLength = 39;
    channels.TakeAnswer = [this](const QByteArray& answer) { return TakeChannels(answer); };
    FChannels.Add(channels);

    // Hidden and shown again, so the control bar lays it out anew.
    sbMarker->hide();
    sbMarker->show();
}

TfmV353::~TfmV353() = default;

void TfmV353::BuildChart()
{
    // The window is itself a tScopeChart, so this one assignment fills the fields of that base. It
    // has to come before the marker set, which is given Plot0 and Line0 by reference.
    static_cast<tScopeChart&>(*this) = BuildScopeChart(*this, *ClientLayout(), 0, MaxCode, MiddleCode);

    FMarkers = new tMarkerSet(*this, *Plot0, *Line0, stbData);
    AdoptMarkerParts(*FMarkers);
    // The window's markers are its own: clicks read both channels in volts, the marker button
    // writes without asking the other windows.
    Plot0->setOnMouseUp([this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) { Plot0MouseUp(b, m, p); });
    // Removes the marker set's own handling of bb0; left connected, it would run on a click in
    // addition to bb0Click.
    disconnect(bb0, &QToolButton::clicked, FMarkers, nullptr);
    connect(bb0, &QToolButton::clicked, this, GuardedSlot([this](bool) { bb0Click(); }));
    bb1 = MakeMarkerButton(*this, QStringLiteral("bb1"));
    connect(bb1, &QToolButton::clicked, this, GuardedSlot([this](bool) { bb1Click(); }));
    bb2 = MakeMarkerButton(*this, QStringLiteral("bb2"));
    connect(bb2, &QToolButton::clicked, this, GuardedSlot([this](bool) { bb2Click(); }));
}

void TfmV353::BuildIndicator()
{
    FIndicator = new QWidget(this);
    FIndicator->setObjectName(QStringLiteral("pnIndicator"));
    auto* grid = new QGridLayout(FIndicator);
    grid->setVerticalSpacing(10);
    // The read-outs stand in the middle of the client area, whatever its size.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    lbeCh0 = AddIndicatorRow(grid, "lbeCh0", QStringLiteral("Канал 1, В : "));
    lbeCh1 = AddIndicatorRow(grid, "lbeCh1", QStringLiteral("Канал 2, В : "));
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(2, 1);
    ClientLayout()->addWidget(FIndicator, 1);
    FIndicator->hide();
    lbeCh0->clear();
    lbeCh1->clear();
    lbeCh0->hide();
    lbeCh1->hide();
}

void TfmV353::Cleanup()
{
    // Deleting the dialog also takes it out of the window's children, so Qt doesn't delete it
    // again. The answer handlers write through FScopeParams without a test, so none of this
    // window's queries may be answered after this point. FParams stays and goes with the window.
    delete FScopeParams;
    FScopeParams = nullptr;
    TfmDatMeasureMDI::Cleanup();
}

// --- set-up -------------------------------------------------------------------------------------

void TfmV353::Init()
{
    LogWrite(QStringLiteral("TfmV353::Init Start"));
    SendCommand("GAIN0=?", 1);
    SendCommand("GAIN1=?", 1);
    SendCommand("PACKET_SIZE=?", 39);
    TfmDatMeasureMDI::Init();
    AskScopeTrigger(*this);
    for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"})
        SendCommand(query, 39);
    SendCommand("CHANNEL0=?", 1);
    SendCommand("CHANNEL1=?", 1);
    SendCommand("PACKET_SIZE=?", 39);
    SendCommand("HISTORY_SIZE=?", 39);
    // The trigger channel has to be known before the level is asked for: OnGetStartLevel picks the
    // range by the channel and gain already stored in FScopeParams, the gains having been read at
    // the top.
    SendCommand("START_CHANNEL=?", 1);
    SendCommand("START_LEVEL=?", 39);
    SendCommand("CHANNELS=?", 1);
    if (FModelCode == QLatin1String("O357") || FModelCode == QLatin1String("V357"))
        SetUpSingleChannel();
    SendScopeStartUp(*this);
    // The window's settings win in the end: the queries above just fill FScopeParams, whereas this
    // sends the controls of FParams. It follows SetUpSingleChannel so that the controls changed
    // there are what is sent.
    ApplyParams();
    LogWrite(QStringLiteral("TfmV353::Init Stop"));
}

void TfmV353::SetUpSingleChannel()
{
    for (const char* setting : {"CHANNELS=1", "HISTORY_SIZE=0", "START_CHANNEL=0", "START_LEVEL=2048", "PACKET_SIZE=250"})
        SendCommand(setting, 0);
    for (QWidget* control : std::initializer_list<QWidget*>{FScopeParams->cbGain1, FScopeParams->cbChannel1,
                                                            FScopeParams->chChannel1, FScopeParams->cbChannel0})
        control->setEnabled(false);
    TfmV353_Params& fm = *FParams;
    fm.chChannel1->setChecked(true);
    fm.chChannel1->setEnabled(false);
    for (QCheckBox* check : {fm.chDrawSignal1, fm.chDrawZeroLine1}) {
        check->setChecked(false);
        check->setEnabled(false);
    }
    for (QComboBox* combo : {fm.cbGain1, fm.cbSignalType1, fm.cbZeroPosition1}) {
        combo->setEnabled(false);
        // The editable field's background takes the button colour, so that the blocked combos also
        // look blocked.
        QPalette palette = combo->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        combo->setPalette(palette);
    }
    // Takes the last trigger source out of the list and selects item 0, whose level ApplyParams
    // converts with the first channel's sensitivity. Each call removes one more item, so this
    // method must run once per window.
    fm.cbChStartup->removeItem(fm.cbChStartup->count() - 1);
    fm.cbChStartup->setCurrentIndex(0);
}

void TfmV353::ApplyParams()
{
    const TfmV353_Params& fm = *FParams;
    // Whether both channels are in use affects the sweep that can be set, so the channels are
    // applied first and the result is handed to SendScopeSweep.
    const bool both = ApplyScopeChannels(*this, fm, *this, V353ZeroPosition);
    const tScopeSweep sweep = SendScopeSweep(*this, fm, both, *this);
    // Packet size and period are kept from the sweep as it was settled, not from the controls: the
    // time axis, the framer and the trigger time are all computed from these two fields.
    FPacketSize = sweep.PacketSize();
    FFreq = sweep.Period;

    // Item 0 is D and item 1 is A in this dialog. The combos in FScopeParams have them the other
    // way round, as CouplingItem shows.
    const char* const couplings[] = {"D", "A"};
    QComboBox* const coupling[] = {fm.cbSignalType0, fm.cbSignalType1};
    QComboBox* const gain[] = {fm.cbGain0, fm.cbGain1};
    for (int c = 0; c < 2; ++c) {
        const int item = coupling[c]->currentIndex();
        if (item == 0 || item == 1)
            SendCommand("CHANNEL" + QByteArray::number(c) + '=' + couplings[item], 0);
    }
    for (int c = 0; c < 2; ++c)
        if (const tV353Sensitivity* s = V353Sensitivity(gain[c]->currentIndex()))
            SendCommand("GAIN" + QByteArray::number(c) + '=' + QByteArray::number(s->Sent), 0);

    // Without a history value no trigger level is sent either, and the trigger point falls to the
    // start of the sweep because FHistorySize becomes 0.
    const std::optional<int> history = SendScopeTrigger(*this, fm, sweep);
    FHistorySize = history.value_or(0);
    if (!history)
        return;
    const int trigger = fm.cbChStartup->currentIndex();
    // A code means a different voltage on each range, so the level is converted with the
    // sensitivity of the channel that triggers. The combo then shows the voltage of the code sent.
    const tV353Level level =
        V353TriggerLevel(fm.cbStartupLevel->currentText(), (trigger == 0 ? fm.cbGain0 : fm.cbGain1)->currentIndex());
    fm.cbStartupLevel->setEditText(level.Text);
    SendCommand("START_LEVEL=" + (level.Code ? QByteArray::number(*level.Code) : QByteArray()), 0);
}

void TfmV353::UpdateTimeAxis()
{
    FMinX = 0;
    // The period is in microseconds and the axis in milliseconds. The first sample stands at 0, so
    // n samples span n - 1 periods: 250 samples 100 µs apart end at 24.9 ms.
    FMaxX = (FPacketSize - 1) * double(FFreq) / 1000;
    Line0->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmV353::SetXRange(double Min, double Max)
{
    TfmDatMeasureMDI::SetXRange(Min, Max);
    Line0->xAxis().setMinMax(FMinX, FMaxX);
}

// Deliberately without effect: the vertical axis carries display units from 0 to 4095, so a range
// in other units must not rescale it. OnStart sets the axis directly.
void TfmV353::SetYRange(double, double) {}

std::vector<tScenarioKey> TfmV353::RadioKeys()
{
    using K = tScenarioKey::tKind;
    // InitExperiment picks these entries by position, so the order time, first channel, second
    // channel must stay.
    return {{QStringLiteral("CheckedTime"), K::Check, chTime, 1},
            {QStringLiteral("Checked0"), K::Check, chChannel0, 1},
            {QStringLiteral("Checked1"), K::Check, chChannel1, 1}};
}

void TfmV353::InitExperiment(const tMySensor& Sensor)
{
    TfmDatMeasureMDI::InitExperiment(Sensor);
    ReadScenarioKeys(ScopeScenarioKeys(*FParams), Sensor);
    ApplyParams();
    // As radio buttons: checking one clears the others; chChannel0 is read last.
    std::vector<tScenarioKey> radios = RadioKeys();
    // The last key that isn't 0 wins. With no keys at all each counts as 1, and the first channel
    // ends up checked; with Checked0=0 and the others at 1, the second channel has cleared the
    // time button and stays checked.
    for (const tScenarioKey& k : {radios[0], radios[2], radios[1]}) {
        auto* radio = static_cast<QRadioButton*>(k.Control);
        if (Sensor.ParamInt(k.Key, k.Default) == 0) {
            radio->setChecked(false);
            continue;
        }
        for (QRadioButton* other : {chTime, chChannel0, chChannel1})
            other->setChecked(other == radio);
    }
    sbMarker->hide();
    sbMarker->show();
}

void TfmV353::SaveExperiment(tIniFile& Ini, const QString& Section)
{
    TfmDatMeasureMDI::SaveExperiment(Ini, Section);
    // The oscilloscope's keys go into a section of their own beside the window's. Saving also
    // talks to the sensor, since ApplyParams sends the settings again.
    const QString params = Section + QStringLiteral("_Params");
    WriteScenarioKeys(ScopeScenarioKeys(*FParams), Ini, params);
    ApplyParams();
    WriteScenarioKeys(RadioKeys(), Ini, params);
}

void TfmV353::acToolsDumbPropertiesExecute(QObject*)
{
    // V353ZeroItem goes along with the zero lines because it turns a line's position back into an
    // item. A cancelled dialog sends nothing.
    const tScopeScreen screen{{ZeroLine0, ZeroLine1}, {Line0, Line1}, V353ZeroItem};
    if (ExecScopeParams(*FParams, screen))
        ApplyParams();
}

void TfmV353::acPropertiesExecute(QObject*)
{
    TfmO753_Params& fm = *FScopeParams;
    tRememberedControls kept;
    kept.Text(fm.lbePacketSize).Text(fm.lbeHistory).Text(fm.lbeStartLevel);
    kept.Index(fm.cbDirection).Index(fm.cbStartChannel).Index(fm.cbGain0).Index(fm.cbGain1);
    kept.Index(fm.cbChannel0).Index(fm.cbChannel1).Checked(fm.chChannel0).Checked(fm.chChannel1);
    if (!kept.ExecDialog(fm))
        return;
    SendCommand("PACKET_SIZE=" + fm.lbePacketSize->text().toLatin1(), 0);
    SendCommand("HISTORY_SIZE=" + fm.lbeHistory->text().toLatin1(), 0);
    const int trigger = fm.cbStartChannel->currentIndex();
    // Item 2 means no trigger channel, in line with the letters 01N that OnGetStartChannel reads.
    // There is then no level to convert, and none is sent.
    if (trigger > 1) {
        SendCommand("START_CHANNEL=N", 0);
    } else {
        SendCommand("START_CHANNEL=" + QByteArray::number(trigger), 0);
        const int gain = (trigger == 1 ? fm.cbGain1 : fm.cbGain0)->currentIndex();
        QByteArray code;
        if (IsDeviceGain(gain)) {
            // The typed voltage becomes a code, and the edit is rewritten from that code, so it
            // shows the level actually sent.
            const int c = DeviceGainCode(gain, StrToFloatEx(fm.lbeStartLevel->text()));
            fm.lbeStartLevel->setText(FormatFloat(QStringLiteral("0.0000"), DeviceGainVolts(gain, c)));
            code = QByteArray::number(c);
        }
        SendCommand("START_LEVEL=" + code, 0);
    }
    SendCommand(fm.cbDirection->currentIndex() != 0 ? "DIRECTION=D" : "DIRECTION=U", 0);
    // The item goes out as it is, because this dialog counts ranges as the device does.
    // ApplyParams has to translate its items through the sensitivity table instead.
    SendCommand("GAIN0=" + QByteArray::number(fm.cbGain0->currentIndex()), 0);
    SendCommand("GAIN1=" + QByteArray::number(fm.cbGain1->currentIndex()), 0);
    QComboBox* const coupling[] = {fm.cbChannel0, fm.cbChannel1};
    for (int c = 0; c < 2; ++c)
        SendCommand("CHANNEL" + QByteArray::number(c) + (coupling[c]->currentIndex() == 0 ? "=A" : "=D"), 0);
    Line0->setShown(fm.chChannel0->isChecked());
    Line1->setShown(fm.chChannel1->isChecked());
    // Bit 0 is the first channel and bit 1 the second: both shown send 3, the second alone sends
    // 2. The answer comes back through TakeChannels, which reads the same bits.
    SendCommand("CHANNELS=" + QByteArray::number(2 * int(Line1->shown()) + int(Line0->shown())), 0);
    for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "MIN_VALUE0=?", "MAX_VALUE0=?", "MIN_VALUE1=?", "MAX_VALUE1=?"})
        SendCommand(query, 39);
}

void TfmV353::cbViewChange()
{
    if (cbView->currentIndex() == 1) {
        Plot0->hide();
        bb0->hide();
        // The indicator averages free-running packets of direct voltage.
        FParams->cbMode->setCurrentIndex(0);
        SendCommand("START_CHANNEL=N", 0);
        FParams->cbSignalType0->setCurrentIndex(0);
        SendCommand("CHANNEL0=D", 0);
        FParams->cbSignalType1->setCurrentIndex(0);
        SendCommand("CHANNEL1=D", 0);
        lbeCh0->clear();
        lbeCh1->clear();
    } else {
        // The way back restores the chart alone: mode 0 and direct coupling stay selected as the
        // indicator set them.
        Plot0->show();
        bb0->setVisible(Line0->count() > 0 || Line1->count() > 0);
    }
    // isHidden reports the explicit hide above, even while the whole window isn't on screen yet;
    // isVisible would be false in that case and mix up the two views.
    const bool indicator = Plot0->isHidden();
    FIndicator->setVisible(indicator);
    for (QWidget* w : {static_cast<QWidget*>(lbeCh0), static_cast<QWidget*>(lbeCh1)}) {
        w->setVisible(indicator);
        if (QWidget* label = FIndicator->findChild<QLabel*>(w->objectName() + QStringLiteral("Label")))
            label->setVisible(indicator);
    }
    FormResize();
}

// --- answers ------------------------------------------------------------------------------------

void TfmV353::OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // The base handler goes first, so the axis is computed from the period as it stands after this
    // answer.
    TfmDatMeasureMDI::OnGetFreq(Request, Answer, Handled);
    UpdateTimeAxis();
}

void TfmV353::OnGetValueLimit(bool& Handled)
{
    // The limits in the answer are ignored, as the chart is drawn in codes. The answer is still
    // marked as handled so that it isn't treated as an open one.
    FMinY = 0;
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmV353::OnGetMinValue0(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }
void TfmV353::OnGetMaxValue0(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }
void TfmV353::OnGetMinValue1(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }
void TfmV353::OnGetMaxValue1(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }

void TfmV353::OnGetGain0(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // An answer that isn't a number clears the selection with -1. The trigger level then has no
    // range to be converted with, and OnGetStartLevel leaves its edit empty.
    FScopeParams->cbGain0->setCurrentIndex(StrToIntDef(Trim(Answer), -1));
    Handled = true;
}

void TfmV353::OnGetGain1(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FScopeParams->cbGain1->setCurrentIndex(StrToIntDef(Trim(Answer), -1));
    Handled = true;
}

namespace {

int CouplingItem(const QByteArray& Answer)
{
    const QByteArray text = Trim(Answer);
    return text == "A" ? 0 : text == "D" ? 1 : -1;
}

// The item an answer's first character names among Letters; -1 for none.
int LetterItem(const QByteArray& Answer, const char* Letters)
{
    if (Answer.isEmpty())
        return -1;
    const char* at = std::strchr(Letters, Answer[0]);
    // strchr also finds the zero that closes the string, so a zero byte in the answer would
    // otherwise name an item past the last letter, 2 for "UD".
    return at && Answer[0] != '\0' ? int(at - Letters) : -1;
}

} // namespace

void TfmV353::OnGetChannel0(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FScopeParams->cbChannel0->setCurrentIndex(CouplingItem(Answer));
    Handled = true;
}

void TfmV353::OnGetChannel1(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FScopeParams->cbChannel1->setCurrentIndex(CouplingItem(Answer));
    Handled = true;
}

void TfmV353::OnGetDirection(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FScopeParams->cbDirection->setCurrentIndex(LetterItem(Answer, "UD"));
    Handled = true;
}

void TfmV353::OnGetPacketSize(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FScopeParams->lbePacketSize->setText(QString::fromLatin1(Trim(Answer)));
    Handled = true;
}

void TfmV353::OnGetHistorySize(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FScopeParams->lbeHistory->setText(QString::fromLatin1(Trim(Answer)));
    Handled = true;
}

void TfmV353::OnGetStartChannel(const QByteArray&, const QByteArray& Answer, bool&)
{
    // Read, but left to whoever else takes the answer.
    FScopeParams->cbStartChannel->setCurrentIndex(LetterItem(Answer, "01N"));
}

void TfmV353::OnGetStartLevel(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    TfmO753_Params& fm = *FScopeParams;
    const int trigger = fm.cbStartChannel->currentIndex();
    // Without a trigger channel no range applies: the edit shows 0, and the answer isn't marked as
    // handled here.
    if (trigger != 0 && trigger != 1) {
        fm.lbeStartLevel->setText(QStringLiteral("0"));
        return;
    }
    const int gain = (trigger == 0 ? fm.cbGain0 : fm.cbGain1)->currentIndex();
    const int code = StrToIntDef(Trim(Answer), 0);
    fm.lbeStartLevel->setText(IsDeviceGain(gain) ? FormatFloat(QStringLiteral("0.0000"), DeviceGainVolts(gain, code))
                                                 : QString());
    Handled = true;
}

bool TfmV353::TakeChannels(const QByteArray& Answer)
{
    // An answer of another length carries no mask; it counts as taken and changes nothing. A
    // single byte of 128 or more is turned down. Of the rest bits 0 and 1 count: 2 shows just the
    // second curve.
    if (Answer.size() != 1)
        return true;
    const auto mask = static_cast<unsigned char>(Answer[0]);
    if (mask >= 128)
        return false;
    FScopeParams->chChannel0->setChecked(mask & 1);
    FScopeParams->chChannel1->setChecked(mask & 2);
    Line0->setShown(mask & 1);
    Line1->setShown(mask & 2);
    return true;
}

// --- runs ---------------------------------------------------------------------------------------

void TfmV353::OnStart()
{
    TfmDatMeasureMDI::OnStart();
    SetActionsEnabled(false);
    Line0->clear();
    Line1->clear();
    UpdateTimeAxis();
    Line0->yAxis().setMinMax(FMinY, FMaxY);
    ScopeRunStarted(*this, *Plot0);
    // The view is fixed during a run because AddValues asks it for every block, and a change would
    // send trigger and coupling commands to the measuring sensor.
    cbView->setEnabled(false);
    for (QToolButton* b : {bb0, bb1, bb2})
        b->hide();
    // Drops values left from an earlier run, so the first sweep starts with this run's first
    // value.
    FFramer.Restart();
}

void TfmV353::OnStop()
{
    SetActionsEnabled(true);
    // The fixed marker marks the trigger point of the sweep on the screen.
    ScopeRunStopped(*this, *Plot0, FHistorySize, FHistorySize * FFreq * 0.001);
    // Hidden and shown again for the control bar's layout.
    sbMarker->hide();
    sbMarker->show();
    FFramer.Restart();
    cbView->setEnabled(true);
    bb1->show();
    bb2->show();
    // After a run the buttons of the two channels, which write volts, take the place of bb0, which
    // writes plotted values. FormResize follows because it puts them in position.
    bb0->hide();
    FormResize();
    TfmDatMeasureMDI::OnStop();
}

// Combines the selected sensitivity with where the zero line stands now. Plotted values turn back
// into the right volts just with the sensitivity and zero position they were drawn with, so
// neither may change without the curve being redrawn or converted.
tV353Channel TfmV353::ChannelScreen(int Channel) const
{
    if (Channel == 0)
        return {FParams->cbGain0->currentIndex(), ZeroLine0->position()};
    return {FParams->cbGain1->currentIndex(), ZeroLine1->position()};
}

void TfmV353::AddValues(std::vector<double>& Values, int Channel, int)
{
    if ((Channel != 0 && Channel != 1) || !FParams)
        return;
    const bool indicator = cbView->currentIndex() == 1;
    const bool singleShot = !indicator && FParams->cbMode->currentIndex() == ScopeSingleShotMode;
    // A hidden curve never counts as full; a shown one does once it holds a whole packet. After
    // that a single shot throws away each further block, framer contents included.
    const auto full = [this](const chart::Series* line) { return line->shown() && line->count() >= FPacketSize; };
    // The single shot keeps its first sweep until the next run.
    if (singleShot && (full(Line0) || full(Line1))) {
        FFramer.Restart();
        return;
    }
    // The framer gets its settings again with every block, since an answer about the channels may
    // show or hide a curve during a run. The lower bound of 1 keeps packets from being empty,
    // which the mean in ShowPacketMeans relies on.
    FFramer.SetSweepLength(size_t(std::max(1, FPacketSize)));
    FFramer.SetActive(Line0->shown(), Line1->shown());
    FFramer.SetSingleShot(singleShot);
    FFramer.Append(Channel, Values);
    if (indicator) {
        ShowPacketMeans();
        return;
    }
    // The block's redraw is held until its end, so only its newest sweep is ever seen.
    tSweepFramer::tSweep sweep;
    if (FFramer.Newest(sweep)) {
        const tV353Channel screens[] = {ChannelScreen(0), ChannelScreen(1)};
        DrawScopeSweep(sweep, *this, FFreq * 0.001,
                       [&screens](int channel, double code) { return screens[channel].PlotOf(code); });
    }
}

void TfmV353::ShowPacketMeans()
{
    QLineEdit* const edits[] = {lbeCh0, lbeCh1};
    std::vector<double> codes;
    for (int c = 0; c < 2; ++c) {
        // Takes out all waiting packets of the channel. Each one overwrites the edit, so the mean
        // of the newest complete packet remains; an incomplete one waits for the next block.
        while (FFramer.NextPacket(c, codes)) {
            double sum = 0;
            for (double code : codes)
                sum += code;
            // These are raw codes that never went through PlotOf, hence VoltsOfCode and not
            // VoltsOf. The mean is formed in codes and converted once.
            edits[c]->setText(FormatFloat(FFormatY, ChannelScreen(c).VoltsOfCode(sum / double(codes.size()))));
        }
    }
}

// --- read-outs ----------------------------------------------------------------------------------

tScopeReadout TfmV353::Readout() const
{
    tScopeReadout r;
    const chart::Series* lines[] = {Line0, Line1};
    for (int c = 0; c < 2; ++c) {
        tScopeReadout::tChannel& channel = r.Channels[size_t(c)];
        channel.Active = lines[c]->shown();
        // The read-outs write the unit with the Latin B, the export with the Cyrillic В.
        channel.Label = QStringLiteral("U%1, B").arg(c + 1);
        const tV353Channel screen = ChannelScreen(c);
        // The channel's mapping is captured by value: the function is called after this loop, when
        // the local variable no longer exists.
        channel.Value = [screen](double y) { return screen.VoltsOf(y); };
    }
    r.FormatX = FFormatX;
    r.FormatY = FFormatY;
    // The samples before the trigger times the period: 50 samples at 100 µs put the trigger at 5
    // ms. OnStop computes the same figure for the fixed marker, so change both together.
    r.TriggerTime = FHistorySize * FFreq * 0.001;
    return r;
}

void TfmV353::Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint Pos)
{
    if (Button != Qt::LeftButton && Button != Qt::RightButton)
        return;
    const double x = Line0->xAxis().valueAtPixel(Pos.x());
    const double y = Line0->yAxis().valueAtPixel(Pos.y());
    if (sbMarker->isChecked()) {
        chart::LineMarker* placed = Button == Qt::LeftButton ? hLineMarker0 : hStaticMarker0;
        const chart::LineMarker* other = Button == Qt::LeftButton ? hStaticMarker0 : hLineMarker0;
        placed->setPosition(y);
        placed->setVisible(true);
        // Level markers are read on the first channel's scale, whichever curve they were put on.
        const tV353Channel screen = ChannelScreen(0);
        const tReadout readout{Line0->xAxis().caption(), QStringLiteral("U, B"), FFormatX, FFormatY};
        // The marker just placed already has its new position, so the difference is moving minus
        // fixed for either button. On the 0.3 V range with zero at 2048, markers at 3072 and 2048
        // are 931 codes apart and read 0.750 V.
        FMarkers->SetLabel(other->visible() ? readout.LevelDifferenceText(screen.VoltsOf(hLineMarker0->position())
                                                                          - screen.VoltsOf(hStaticMarker0->position()))
                                            : readout.LevelText(screen.VoltsOf(y)));
        stbData->clearMessage();
        FMarkers->SetStatus(readout.StatusText(screen.VoltsOf(y)));
        return;
    }
    // A click that yields no reading leaves label and status as they were.
    if (const std::optional<tScopeClick> click =
            ScopeMarkerClick(Readout(), *Line0, *Line1, Button, x, *LineMarker0, *StaticMarker0))
        ShowScopeClick(*FMarkers, *stbData, *click);
}

void TfmV353::ExportData(QStringList& Lines)
{
    // The longer curve sets the number of rows, so an empty or shorter channel doesn't cut off the
    // other one's points.
    const std::vector<int> rows = SelectExportRows(FMarkedPoints, tMarkerSet::ValueOf(*StaticMarker0),
                                                   tMarkerSet::ValueOf(*LineMarker0),
                                                   std::max(Line0->count(), Line1->count()));
    ExportScopeCurves(Readout(), *Line0, *Line1, Lines, QStringLiteral("t, мс\tU1, В\tU2, В"), rows);
}

void TfmV353::bb0Click()
{
    // Channel 1's plotted values, with both level markers as they stand.
    WriteMarkerReadings(tMarkerSet::ValueOf(*LineMarker0), tMarkerSet::ValueOf(*StaticMarker0),
                        tChartSeriesView(*Line0), true, hLineMarker0->position(), hStaticMarker0->position());
}

void TfmV353::WriteChannelReadings(int Channel)
{
    const chart::Series& line = Channel == 0 ? *Line0 : *Line1;
    if (line.count() == 0)
        return;
    const tV353Channel screen = ChannelScreen(Channel);
    // The curve is copied into volts first, because the series itself holds display units.
    std::vector<double> xs(size_t(line.count())), volts(size_t(line.count()));
    for (int i = 0; i < line.count(); ++i) {
        xs[size_t(i)] = line.x(i);
        volts[size_t(i)] = screen.VoltsOf(line.y(i));
    }
    // A hidden level marker gives no value instead of its leftover position.
    const auto level = [&screen](const chart::LineMarker* m) {
        return m->visible() ? std::optional<double>(screen.VoltsOf(m->position())) : std::nullopt;
    };
    // Tag 1 or 2: the columns carry the channel's suffix.
    const tVectorSeriesView voltsLine(std::move(xs), std::move(volts), Channel + 1);
    WriteMarkerReadings(tMarkerSet::ValueOf(*LineMarker0), tMarkerSet::ValueOf(*StaticMarker0), voltsLine, true,
                        level(hLineMarker0), level(hStaticMarker0));
}

void TfmV353::bb1Click() { WriteChannelReadings(0); }
void TfmV353::bb2Click() { WriteChannelReadings(1); }

// Goes back from display units to codes, because the peak functions compare with code 2048, which
// on the screen lies wherever the zero line was put. A hidden or empty curve, or one without a
// finished peak, gives 0, so a caller can't tell these cases from a true 0 V.
double TfmV353::PeakMean(int Channel, bool Positive) const
{
    const chart::Series& line = Channel == 0 ? *Line0 : *Line1;
    if (!line.shown() || line.count() == 0)
        return 0;
    const tV353Channel screen = ChannelScreen(Channel);
    std::vector<double> codes(size_t(line.count()));
    for (int i = 0; i < line.count(); ++i)
        codes[size_t(i)] = screen.CodeOf(line.y(i));
    const std::optional<double> mean = Positive ? V353PositivePeakMean(codes) : V353NegativePeakMean(codes);
    return mean ? screen.VoltsOfCode(*mean) : 0;
}

double TfmV353::GetNegativePeak1() { return PeakMean(1, false); }
double TfmV353::GetPositivePeak1() { return PeakMean(1, true); }
double TfmV353::GetNegativePeak0() { return PeakMean(0, false); }
double TfmV353::GetPositivePeak0() { return PeakMean(0, true); }

void TfmV353::WriteAmplitude(const QString& Name, double a, double b)
{
    IProcessWindow* process = OpenProcessWindow(MainServices());
    if (!process)
        return;
    // The visible level markers are just a condition here; the amplitude written is the difference
    // of the two arguments.
    if (!hStaticMarker0->visible() || !hLineMarker0->visible()) {
        // The message's spelling is the one the users know.
        Prompts().Warning(QStringLiteral("Установите горизонтальные маркеры соответствующие амплитуде сигнала."));
        return;
    }
    tMemTable& table = process->Table();
    tField* field = table.FindField(Name);
    if (!field)
        throw Exception(QStringLiteral("В таблице обработки нет столбца \"%1\".").arg(Name));
    // An empty cell in the current record is filled in place, while a filled one leads to a new
    // record, so repeated writes don't overwrite earlier amplitudes.
    if (field->IsNull())
        table.Edit();
    else
        table.Append();
    field->SetAsFloat(a - b);
    table.Post();
}

void TfmV353::FormResize()
{
    TfmDatMeasureMDI::FormResize();
    // A resize can come before BuildChart has made the markers and buttons, so there may be
    // nothing to place yet.
    if (!FMarkers || !Plot0 || !bb1 || !bb2)
        return;
    FMarkers->FormResize();
    PlaceMarkerButton(*bb2, *this, cbMDI, *Plot0);
    PlaceMarkerButton(*bb1, *this, cbMDI, *Plot0);
    // Both buttons were put in the same place; this one moves left by its own width and a gap of
    // 5. At x = 700 with a width of 60 it ends at 635.
    bb1->move(bb1->x() - bb1->width() - 5, bb1->y());
}

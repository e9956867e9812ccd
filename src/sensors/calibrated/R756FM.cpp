/*
 * Charts the states of up to four inputs as step lines and steers the device's settings. Clicks
 * and Init send commands; the answers reach the handlers registered in the constructor, which
 * bring the controls into line. tb0Click toggles one input's line, button and plot together, and
 * FormResize then shares the window among the plots still shown. tbCooperative decides how
 * DecoderOptions has the stream read and how ExportData writes it, so it has to agree with the
 * device's mode. OnStart and OnStop bracket a run and lock the setting controls between them,
 * while AddValues feeds the gates.
 */
#include "sensors/calibrated/R756FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/GateChart.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {
const tSensorWindowRegistration registration("TfmR756", [](IMainServices* main) {
    return std::make_unique<TfmR756>(main);
});

// The index of the first point of `line` at or after t (count() when none): the times of a
// step line never go down.
int FirstPointFrom(const chart::Series& line, double t)
{
    // Points before low are earlier than t, points from high on are not. For times 0, 2, 2, 5 and
    // t = 2, high drops to 2, then to 1, and low rises to 1: the first of equal times wins.
    int low = 0;
    int high = line.count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (line.x(mid) < t)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
} // namespace

TfmR756::TfmR756(IMainServices* mainServices, QWidget* parent) : TfmBinMeasureMDI(mainServices, parent)
{
    setObjectName(QStringLiteral("fmR756"));
    SetDefaultPeriod(500);
    FMinFreq = 500;
    FMaxFreq = 100000;

    tbCharts = AddButtonBand(QStringLiteral("tbCharts"));
    for (int i = 0; i < InputCount; ++i) {
        tGateChart* gate = new tGateChart(*this, i, FFormatX, tStepSeries::tStart::TwoSamples);
        FGates[size_t(i)] = gate;
        gate->LabelPrefix = QLatin1Char(' ') + QString::number(i) + QStringLiteral(" :");
        // The second input's label copies on a single click, the others on a double one.
        gate->CopyOnClick = i == 1;
        gate->Plot->leftAxis().setCaption(QString::number(i));
        gate->Plot->bottomAxis().setMinMax(FMinX, FMaxX);
        gate->Plot->setZoom(chart::ZoomPan::None);
        gate->Plot->setPan(chart::ZoomPan::None);

        const QByteArray name = "tb" + QByteArray::number(i);
        QToolButton* button =
            AddTextButton(*tbCharts, name.constData(), QStringLiteral("  %1  ").arg(i), true);
        button->setChecked(true);
        tb[size_t(i)] = button;
        // A toolbar shows or hides an embedded widget through the action that wraps it, not
        // through the widget itself, so HideSwitch needs this action.
        for (QAction* action : tbCharts->actions())
            if (tbCharts->widgetForAction(action) == button)
                FSwitchActions[size_t(i)] = action;
        // setChecked does not emit clicked, so tb0Click can set the button without being called
        // again.
        connect(button, &QToolButton::clicked, this, GuardedSlot([this, i](bool) { tb0Click(i); }));
    }

    tlbCoop = AddButtonBand(QStringLiteral("tlbCoop"));
    tbCooperative = AddTextButton(*tlbCoop, "tbCooperative", QStringLiteral("  C  "), true);
    tbCooperative->setToolTip(QStringLiteral("Установить/снять совместный режим работы"));
    connect(tbCooperative, &QToolButton::clicked, this, GuardedSlot([this](bool) { tbCooperativeClick(); }));

    alPower = new tActionList(this, QStringLiteral("alPower"));
    acPower = alPower->Add(QStringLiteral("acPower"), QStringLiteral("Магнит"), QStringLiteral("Включить/Выключить магнит"));
    acPower->SetAutoCheck(true);
    acPower->OnExecute = [this](QObject* sender) { acPowerExecute(sender); };
    tlbPower = AddButtonBand(QStringLiteral("tlbPower"));
    tbPower = new QToolButton(tlbPower);
    tbPower->setObjectName(QStringLiteral("tbPower"));
    tbPower->setDefaultAction(acPower);
    tbPower->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tlbPower->addWidget(tbPower);

    sbSignal = MakeViewSwitch(cbMDI);
    AddBand(sbSignal);
    connect(sbSignal, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbSignalClick(); }));

    cbSensorType = new QComboBox(cbMDI);
    cbSensorType->setObjectName(QStringLiteral("cbSensorType"));
    cbSensorType->setToolTip(QStringLiteral("Выбор типа подключенных датчиков"));
    cbSensorType->addItems({QStringLiteral("Оптопара"), QStringLiteral("Геркон")});
    cbSensorType->setCurrentIndex(0);
    AddBand(cbSensorType);
    // activated comes from the user's choice only, so setting the index from a device answer sends
    // no command back.
    connect(cbSensorType, &QComboBox::activated, this, GuardedSlot([this](int) { cbSensorTypeChange(); }));

    for (tGateChart* gate : FGates) {
        AddBand(gate->lbX);
        gate->LineMarker->setVisible(false);
    }

    // Queries are matched whole, settings by their beginning, because the value varies: OnPower
    // serves POWER=0 and POWER=1 alike.
    RegisterExact("SENSORS=?", &TfmR756::OnGetSensors);
    RegisterExact("SENSOR_TYPE=?", &TfmR756::OnGetSensorType);
    RegisterExact("POWER=?", &TfmR756::OnGetPower);
    RegisterExact("AUTO_POWER=?", &TfmR756::OnGetAutoPower);
    RegisterExact("COOPERATIVE=?", &TfmR756::OnGetCooperative);
    RegisterPrefix("AUTO_POWER", &TfmR756::OnAutoPower);
    RegisterPrefix("POWER", &TfmR756::OnPower);
    RegisterPrefix("VIEW", &TfmR756::OnView);
    RegisterPrefix("COOPERATIVE", &TfmR756::OnCooperative);
    RegisterPrefix("SENSOR_TYPE", &TfmR756::OnSensorType);
}

tBitStreamDecoder::tOptions TfmR756::DecoderOptions() const
{
    // The button itself holds the mode, with no separate field, so it must not stay on a setting
    // the device refused.
    if (tbCooperative->isChecked())
        return {tBitStreamDecoder::tMode::Joint, 7, FFreq};
    return {tBitStreamDecoder::tMode::Pairs, 7, FFreq};
}

void TfmR756::Init()
{
    TfmBinMeasureMDI::Init();
    // SENSORS goes before COOPERATIVE: a joint answer leaves only input 0 shown, and a SENSORS
    // answer handled after it could open the others again.
    for (const char* query : {"SENSORS=?", "POWER=?", "COOPERATIVE=?", "VIEW=?", "SENSOR_TYPE=?"})
        SendCommand(query, 1);
}

// --- answers -----------------------------------------------------------------------------------

void TfmR756::OnGetSensors(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (Answer.size() != 1)
        return;
    // Bit i: input i is connected. The two-input variant has inputs 0 and 1 whatever it says.
    const int mask = FModelCode == QLatin1String("R753") ? 3 : uchar(Answer[0]);
    // tb0Click toggles, so it is called just for inputs whose state differs. With mask 5 (binary
    // 101) inputs 0 and 2 end up shown, 1 and 3 hidden.
    for (int i = 0; i < InputCount; ++i)
        if (bool(mask & (1 << i)) != Gate(i).Line->shown())
            tb0Click(i);
    Handled = true;
}

void TfmR756::OnSensorType(const QByteArray&, const QByteArray&, bool& Handled)
{
    Handled = true;
}

void TfmR756::OnGetSensorType(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (Answer.size() != 1)
        return;
    const int index = Answer[0] - '0';
    // A type the list does not hold leaves no selection rather than a wrong one.
    cbSensorType->setCurrentIndex(index >= 0 && index < cbSensorType->count() ? index : -1);
    Handled = true;
}

void TfmR756::OnGetPower(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (Answer.size() != 1)
        return;
    acPower->SetChecked(Answer[0] == '1');
    Handled = true;
}

void TfmR756::OnGetAutoPower(const QByteArray&, const QByteArray&, bool& Handled)
{
    Handled = true;
}

void TfmR756::OnGetCooperative(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (Answer.size() != 1 || (Answer[0] != 'A' && Answer[0] != 'B'))
        return;
    tbCooperative->setChecked(Answer[0] == 'A');
    if (Answer[0] == 'A')
        EnterJoint();
    else
        LeaveJoint();
    Handled = true;
    // The calls above show or hide the tbCharts band and may toggle no input at all, so the plots
    // are laid out again here.
    FormResize();
}

void TfmR756::OnAutoPower(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    OnPower(Request, Answer, Handled);
}

void TfmR756::OnPower(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Handled = true;
    // The magnet's own switch is left as the user set it: the box says the sensor did not follow.
    if (!Answer.isEmpty() && !Answer.contains("CONNECT: Ok."))
        Prompts().Warning(LoadStr(1012));
}

void TfmR756::OnView(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (ApplyViewAnswer(*sbSignal, Request, Answer, true))
        Handled = true;
}

void TfmR756::OnCooperative(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // An empty answer counts as consent. A text with another beginning returns with
    // FCooperativeConfirmed still false, which makes tbCooperativeClick put the button back.
    if (!Answer.isEmpty() && !Answer.startsWith("CONNECT: Ok."))
        return;
    if (Request == "COOPERATIVE=B")
        LeaveJoint();
    else if (Request == "COOPERATIVE=A")
        EnterJoint();
    else
        return;
    FCooperativeConfirmed = true;
    Handled = true;
    FormResize();
}

void TfmR756::EnterJoint()
{
    tbCharts->hide();
    SendCommand("MIN_FREQ=?", 39);
    SendCommand("MAX_FREQ=?", 39);
    // Input 0 is opened before the others close. If only input 2 were shown and it closed first,
    // no button would be checked and tb0Click would shrink the window to its control bar.
    if (!Gate(0).Line->shown())
        tb0Click(0);
    for (int i = 1; i < InputCount; ++i)
        if (Gate(i).Line->shown())
            tb0Click(i);
}

void TfmR756::LeaveJoint()
{
    tbCharts->show();
    SendCommand("MIN_FREQ=?", 39);
    SendCommand("MAX_FREQ=?", 39);
    // The set of inputs that EnterJoint closed is not remembered; the answer to this query opens
    // the connected ones through OnGetSensors.
    SendCommand("SENSORS=?", 1);
}

// --- controls ----------------------------------------------------------------------------------

void TfmR756::tb0Click(int input)
{
    tGateChart& gate = Gate(input);
    // The line's state decides, not the button's: a user's click has already flipped the button,
    // while a call from an answer handler has not. Setting the button below makes both cases
    // agree.
    const bool on = !gate.Line->shown();
    gate.Line->setShown(on);
    tb[size_t(input)]->setChecked(on);
    gate.Plot->setVisible(on);
    // The marker buttons belong to the time between runs.
    gate.bb->setVisible(on && !FRunning);
    const bool any = std::any_of(tb.begin(), tb.end(), [](QToolButton* b) { return b->isChecked(); });
    // Half the main area while an input is on, say 450 of 900 pixels, otherwise just the bar.
    // FormResize is called as well because SetClientHeight does nothing when the height already
    // fits.
    SetClientHeight(any ? MainClientHeight() / 2 : ControlBarBottom());
    FormResize();
}

void TfmR756::tbCooperativeClick()
{
    // The mode changes with the sensor's confirmation only; a refused or lost setting puts the
    // switch back, or the stream would be read in a mode the sensor is not in.
    FCooperativeConfirmed = false;
    // OnCooperative has to run before this returns, since the flag is tested next. The button
    // already shows the wanted mode when this is reached.
    SendCommand(tbCooperative->isChecked() ? "COOPERATIVE=A" : "COOPERATIVE=B", 0);
    if (!FCooperativeConfirmed)
        tbCooperative->setChecked(!tbCooperative->isChecked());
}

void TfmR756::acPowerExecute(QObject*)
{
    SendCommand(acPower->Checked() ? "POWER=1" : "POWER=0", 0);
}

void TfmR756::sbSignalClick()
{
    SendCommand(ViewSetting(*sbSignal), 0);
}

// The list index is the digit sent, the same coding OnGetSensorType reads: the second item sends
// SENSOR_TYPE=1.
void TfmR756::cbSensorTypeChange()
{
    SendCommand("SENSOR_TYPE=" + QByteArray::number(cbSensorType->currentIndex()), 0);
}

// --- runs ----------------------------------------------------------------------------------------

void TfmR756::OnStart()
{
    TfmBinMeasureMDI::OnStart();
    SetActionsEnabled(false);
    FRunning = true;
    SendCommand("AUTO_POWER=0", 0);
    acPower->SetChecked(false);
    for (tGateChart* gate : FGates)
        gate->RunStarted(FMinX, FMaxX);
    // A mode change during a run would alter what DecoderOptions and ExportData make of the data.
    // The input buttons are not in this list.
    for (QWidget* w : std::initializer_list<QWidget*>{tbCooperative, tbPower, sbSignal, cbSensorType})
        w->setEnabled(false);
}

void TfmR756::OnStop()
{
    SetActionsEnabled(true);
    FRunning = false;
    // isHidden tells a plot that was switched off from one that is merely off screen along with
    // its window; isVisible would not.
    for (tGateChart* gate : FGates)
        gate->RunStopped(chart::ZoomPan::Both, chart::ZoomPan::Horizontal, !gate->Plot->isHidden());
    for (QWidget* w : std::initializer_list<QWidget*>{tbCooperative, tbPower, sbSignal, cbSensorType})
        w->setEnabled(true);
    FormResize();
    TfmBinMeasureMDI::OnStop();
}

void TfmR756::InitExperiment(const tMySensor& Sensor)
{
    const bool joint = Sensor.ParamInt(QStringLiteral("Cooperative"), 0) == 1;
    if (tbCooperative->isChecked() != joint) {
        // setChecked emits no click, so the command is sent by calling the handler, which expects
        // the button to show the wanted mode already.
        tbCooperative->setChecked(joint);
        tbCooperativeClick();
    }
    TfmBinMeasureMDI::InitExperiment(Sensor);
}

void TfmR756::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel < 0 || Channel >= InputCount)
        return;
    Gate(Channel).AddBlock(Values, FFreq * 0.001 * 0.001);
}

void TfmR756::SetXRange(double Min, double Max)
{
    TfmBinMeasureMDI::SetXRange(Min, Max);
    // The stored limits are used, not the arguments, so the base call has to come first.
    for (tGateChart* gate : FGates)
        gate->Line->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmR756::ExportData(QStringList& Lines)
{
    const chart::Series& first = *Gate(0).Line;
    const auto point = [this](double x, double y) {
        return FormatFloat(FFormatX, x) + QLatin1Char('\t') + FormatFloat(FFormatY, y);
    };
    if (tbCooperative->isChecked()) {
        Lines << QStringLiteral("t, с\tСостояние");
        for (int i = 0; i < first.count(); ++i)
            Lines << point(first.x(i), first.y(i));
        return;
    }
    Lines << QStringLiteral("t, с\tДатчик №1\tДатчик №2\tДатчик №3\tДатчик №4");
    if (first.count() == 0)
        return;
    // Every line has a field per input; an input without a point at or after the line's time
    // (an empty line, or one that ended earlier) leaves its field empty.
    const auto row = [this](double t, const std::function<int(const chart::Series&)>& pick) {
        QString text = FormatFloat(FFormatX, t);
        for (tGateChart* gate : FGates) {
            const chart::Series& line = *gate->Line;
            // An empty line gives -1, and FirstPointFrom gives count() when a line ended before t;
            // the bounds test below leaves the field blank for both.
            const int i = line.count() > 0 ? pick(line) : -1;
            text += QLatin1Char('\t');
            if (i >= 0 && i < line.count())
                text += FormatFloat(FFormatY, line.y(i));
        }
        return text;
    };
    Lines << row(first.x(0), [](const chart::Series&) { return 0; });
    std::vector<double> edges;
    for (tGateChart* gate : FGates) {
        const chart::Series& line = *gate->Line;
        // First and last points are left to the outer rows, so only changes in between count.
        // Levels 0, 0, 1, 1, 0 give one edge, at index 2; lines of two points or fewer give none.
        for (int i = 1; i <= line.count() - 2; ++i)
            if (line.y(i) != line.y(i - 1))
                edges.push_back(line.x(i));
    }
    std::sort(edges.begin(), edges.end());
    for (double t : edges)
        Lines << row(t, [t](const chart::Series& line) { return FirstPointFrom(line, t); });
    Lines << row(first.x(first.count() - 1), [](const chart::Series& line) { return line.count() - 1; });
}

// --- layout --------------------------------------------------------------------------------------

int TfmR756::ControlBarBottom() const
{
    return cbMDI->isHidden() ? 0 : cbMDI->y() + cbMDI->height();
}

int TfmR756::MainClientHeight() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (QMdiArea* area = sub->mdiArea())
            return area->viewport()->height();
    // A window of its own (no main window around it) measures against its screen.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().height() : height();
}

void TfmR756::SetClientHeight(int h)
{
    if (h == height())
        return;
    // The subwindow is taller than its content by its frame, and that difference is kept: 330
    // outside, 300 inside and h = 450 give 480.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->resize(sub->width(), sub->height() - height() + h);
    else
        resize(width(), h);
}

bool TfmR756::SwitchShown(int input) const
{
    return FSwitchActions.at(size_t(input))->isVisible();
}

void TfmR756::HideSwitch(int input)
{
    FSwitchActions.at(size_t(input))->setVisible(false);
}

void TfmR756::FormShow()
{
    FormResize();
}

void TfmR756::FormResize()
{
    if (FLayingOut)
        return;
    // A resize done below may lead back into this method; the flag stops that and is restored on
    // each return path.
    const QScopedValueRollback<bool> guard(FLayingOut, true);
    int k = 0;
    // Inputs whose switch was hidden do not count even while their button is checked. A count of
    // zero returns below before anything is divided by k.
    for (int i = 0; i < InputCount; ++i)
        k += tb[size_t(i)]->isChecked() && SwitchShown(i);
    const int bar = ControlBarBottom();
    if (k == 0) {
        SetClientHeight(bar);
        return;
    }
    // One above the other as built; side by side, each the whole height below the bar, where that
    // leaves a chart cramped or the window is low (tiled with others, or dragged low) and they read
    // better so.
    chart::Plot::tReadability arrangements[2];
    for (int i = 0; i < InputCount; ++i)
        if (const chart::Plot& plot = *Gate(i).Plot; !plot.isHidden()) {
            arrangements[0] += plot.readabilityAt(QSize(width(), (height() - bar) / k));
            arrangements[1] += plot.readabilityAt(QSize(width() / k, height() - bar));
        }
    if (chart::Plot::mostReadable(arrangements, IsCompact()) == 1) {
        const int w = width() / k;
        int left = 0;
        // Runs from the highest input down, so input 0 ends up rightmost: at width 800 with inputs
        // 0 and 1 on, input 1 starts at 0 and input 0 at 400.
        for (int i = InputCount - 1; i >= 0; --i) {
            tGateChart& gate = Gate(i);
            if (gate.Plot->isHidden())
                continue;
            gate.Plot->setGeometry(left, bar, w, height() - bar);
            gate.PlaceButton(bar + 5);
            left += w;
        }
        return;
    }
    // Whole pixels only: height 641, bar 40 and two plots give 300 each, at tops 40 and 340, with
    // one pixel left over.
    const int h = (height() - bar) / k;
    int top = bar;
    for (int i = InputCount - 1; i >= 0; --i) {
        tGateChart& gate = Gate(i);
        if (gate.Plot->isHidden())
            continue;
        gate.Plot->setGeometry(0, top, width(), h);
        gate.PlaceButton(top + 5);
        top += h;
    }
}

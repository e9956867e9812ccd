/*
 * Connects a current-voltage window to a range dialog that it owns. Choices travel from the
 * dialog's button groups through SendGains to the sensor, as a sub-channel selection followed by a
 * range command. Answers return through the handlers, which use FSubChannel to decide which group
 * or axis they concern, so a selection has to precede the queries and commands meant for it.
 * FParams is created in the constructor and becomes null in Cleanup, which is why the methods that
 * reach for the dialog test it first.
 */
#include "sensors/calibrated/V333FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/IniFile.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/V333_ParamsFM.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "windows/DeviceText.h"
#include "windows/MySensor.h"
#include "windows/RememberedControls.h"
#include "windows/SensorWindowRegistry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPointer>
#include <QStackedWidget>
#include <QToolBar>

namespace {

// A range number as the experiment keeps it: 0 when absent, no number or no range of the five.
int RangeParam(const tMySensor& Sensor, const QString& Name)
{
    // With five ranges a stored 4 passes, while 5 or -1 falls back to 0, so InitExperiment never
    // asks for a button the dialog does not have.
    const int value = Sensor.ParamInt(Name, 0);
    return value >= 0 && value < TfmV333_Params::RangeCount ? value : 0;
}

} // namespace

const tTwoChannelDesign& TfmV333::FormDesign()
{
    // Built on the first call and kept for the life of the program. The base constructor receives
    // it by reference before the members of this class exist, so nothing in it may depend on the
    // window object.
    static const tTwoChannelDesign design = [] {
        const tTwoChannelAxis current{QStringLiteral("I, мкА"), -3, 3, 0, QStringLiteral("###0.##")};
        const tTwoChannelAxis voltage{QStringLiteral("U, В"), -10, 10, 0, QStringLiteral("###0.0#")};
        const tTwoChannelAxis time{QStringLiteral("t, с"), 0, 20};
        tTwoChannelDesign s;
        s.SelectWord = "SUB_CHANNEL";
        s.Views = tTwoChannelDesign::tViews::XYNotebook;
        s.Plots = {{QStringLiteral("PlotFX"), QStringLiteral("LineFX"), QStringLiteral("FX"), current, voltage},
                   {QStringLiteral("PlotF"), QStringLiteral("LineF"), QStringLiteral("F"), current, time},
                   {QStringLiteral("PlotX"), QStringLiteral("LineX"), QStringLiteral("X"), voltage, time}};
        s.PageCaptions = {QStringLiteral("I(U)"), QStringLiteral("I(t); U(t)")};
        s.ChannelItems = {QStringLiteral("Ток"), QStringLiteral("Напряжение")};
        s.ChannelItem = 1;
        s.Channel1Format = QStringLiteral("0.###");
        s.ButtonAction = tTwoChannelDesign::tButton::WriteXY;
        s.PostMarkersSync = true;
        return s;
    }();
    return design;
}

TfmV333::TfmV333(IMainServices* mainServices, QWidget* parent) : TfmTwoChannelMDI(FormDesign(), mainServices, parent)
{
    setObjectName(QStringLiteral("fmV333"));
    // These repeat the limits in FormDesign: -3..3 for the current, -10..10 for the voltage and
    // 0..20 for the time. Change both places together, or the window's stored ranges and its axes
    // start out different.
    FMinY = -3.0;
    FMaxY = 3.0;
    FChannel1Min = -10.0;
    FChannel1Max = 10.0;
    FMinX = 0;
    FMaxX = 20.0;
    FFormatY = QStringLiteral("0.###");

    FParams = new TfmV333_Params(this);
    acToolsParams = alTools->Add(QStringLiteral("acToolsParams"), QStringLiteral("&Настройка..."),
                                 QStringLiteral("Настроить параметры датчика"));
    acToolsParams->OnExecute = [this](QObject* sender) { acToolsParamsExecute(sender); };
    tbMDI->addAction(acToolsParams);
    // The tool bar has a button for the action only after addAction, so the lookup has to follow
    // it.
    if (QWidget* button = tbMDI->widgetForAction(acToolsParams))
        button->setObjectName(QStringLiteral("tbToolsParams"));

    RegisterExact("GAIN=?", &TfmV333::OnGetGain);
}

TfmV333::~TfmV333() = default;

QButtonGroup* TfmV333::rgbCh0() const
{
    return FParams ? FParams->rgbCh0 : nullptr;
}

QButtonGroup* TfmV333::rgbCh1() const
{
    return FParams ? FParams->rgbCh1 : nullptr;
}

void TfmV333::Cleanup()
{
    // Deleting the dialog takes it off the window's list of children, so Qt does not delete it
    // again later. With the pointer cleared, an answer that arrives during the base's cleanup
    // finds no group to touch.
    delete FParams;
    FParams = nullptr;
    TfmTwoChannelMDI::Cleanup();
}

void TfmV333::SubChannelQueries()
{
    SendCommand("GAIN=?", 1);
    // CAPTION has to be answered before UNITS, because OnGetUnits composes the axis title from the
    // caption stored by then.
    SendCommand("CAPTION=?", 39);
    SendCommand("UNITS=?", 39);
}

void TfmV333::cbChannelChange()
{
    // The selection goes first: the mode, the limits and the table asked for below are those of
    // the sub-channel the sensor has selected.
    SelectSubChannel(cbChannel->currentIndex());
    SendCommand("MODE=?", 1);
    ReadRange();
    SendCommand("TABLE=?", 1);
}

void TfmV333::OnGetCaption(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FCaption = DeviceText(Answer);
    Handled = true;
}

void TfmV333::OnGetUnits(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FUnits = DeviceText(Answer);
    Handled = true;
    chart::Plot* plot = FSubChannel == 0 ? Plot0 : FSubChannel == 1 ? Plot1 : nullptr;
    if (plot)
        plot->leftAxis().setCaption(FUnits.isEmpty() ? FCaption : FCaption + QStringLiteral(", ") + FUnits);
    // The characteristic names its axes as the time plots do.
    PlotXY->leftAxis().setCaption(Plot0->leftAxis().caption());
    PlotXY->bottomAxis().setCaption(Plot1->leftAxis().caption());
}

void TfmV333::OnGetGain(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // An answer of any other length, or one that comes after Cleanup, is left unhandled.
    if (Answer.size() != 1 || !FParams)
        return;
    Handled = true;
    // A range the dialog does not list selects nothing.
    QButtonGroup* group = FSubChannel == 0 ? rgbCh0() : rgbCh1();
    // The distance from '0' is the button id: '3' gives 3, the button captioned "Диапазон 4".
    const int range = Answer.at(0) - '0';
    if (range >= 0 && range < TfmV333_Params::RangeCount)
        SetCheckedId(*group, range);
}

void TfmV333::SendGains(bool WithLimits)
{
    // Becomes null if the window is destroyed while a command is being sent. It is tested before
    // each channel, together with FParams, which Cleanup may have cleared in the meantime.
    const QPointer<TfmV333> self(this);
    for (int channel : {0, 1}) {
        if (!self || !FParams)
            return;
        // A group without a choice (the sensor never said its range) leaves that range alone.
        const int range = (channel == 0 ? rgbCh0() : rgbCh1())->checkedId();
        SelectSubChannel(channel);
        if (range >= 0)
            SendCommand("GAIN=" + QByteArray::number(range), 0);
        // Has to stay inside the loop and after the range command, while this channel is still the
        // selected one. After the loop channel 1 remains selected, whatever was selected before.
        if (WithLimits)
            ReadRange();
    }
}

void TfmV333::acToolsParamsExecute(QObject*)
{
    if (!FParams)
        return;
    const QPointer<TfmV333> self(this);
    tRememberedControls kept;
    kept.Index(rgbCh0()).Index(rgbCh1());
    // The dialog runs an event loop of its own, so the window may be gone when it returns; self is
    // tested before a member is used again.
    if (!kept.ExecDialog(*FParams) || !self)
        return;
    SendGains(true);
}

void TfmV333::InitExperiment(const tMySensor& Sensor)
{
    LogWrite(QStringLiteral("TfmV333::InitExperiment Start"));
    if (!FParams)
        return;
    SetCheckedId(*rgbCh0(), RangeParam(Sensor, QStringLiteral("Gain0")));
    SetCheckedId(*rgbCh1(), RangeParam(Sensor, QStringLiteral("Gain1")));
    SendGains(false);
    const auto [low, high] = ExperimentChannel1Limits(Sensor, -10.0, 10.0);
    TakeChannel1Format(Sensor);
    // The experiment's time range goes to the time plots.
    ShowPage(1);
    FNotebookTag = 0;
    TfmDatCMeasureMDI::InitExperiment(Sensor);
    // The interpolation that step sends has the sensor's ranges read again, and they go onto the
    // axes: the experiment's voltage limits come after it, onto the voltage axes only (the
    // voltage range stays the sensor's).
    ShowChannel1Limits(low, high);
    cbView->setCurrentIndex(Sensor.ParamInt(QStringLiteral("Page"), 0));
    // The explicit call makes the page follow the restored index and replaces the time page shown
    // for the base's step.
    cbViewChange();
    LogWrite(QStringLiteral("TfmV333::InitExperiment Stop"));
}

void TfmV333::SaveExperiment(tIniFile& Ini, const QString& Section)
{
    TfmDatMeasureMDI::SaveExperiment(Ini, Section);
    const QString params = Section + QStringLiteral("_Params");
    Ini.WriteInteger(params, QStringLiteral("Page"), nb->currentIndex());
    // With no button checked checkedId is -1, and that is what gets written; RangeParam reads it
    // back as 0.
    Ini.WriteInteger(params, QStringLiteral("Gain0"), FParams ? rgbCh0()->checkedId() : 0);
    Ini.WriteInteger(params, QStringLiteral("Gain1"), FParams ? rgbCh1()->checkedId() : 0);
    Ini.WriteString(params, QStringLiteral("X_MIN"), FloatToStr(FChannel1Min));
    Ini.WriteString(params, QStringLiteral("X_MAX"), FloatToStr(FChannel1Max));
}

namespace {
const tSensorWindowRegistration registration("TfmV333", [](IMainServices* main) {
    return std::make_unique<TfmV333>(main);
});
} // namespace

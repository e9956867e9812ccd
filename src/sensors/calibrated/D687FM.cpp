/*
 * Describes a volume and temperature window as a design table for the two-channel base class, and
 * adds an optional volume zero, the readiness question and markers that follow moves reported from
 * elsewhere. PairValues shifts the volume of a measured pair, using the still empty Line0 to
 * recognise the start of a run. Both marker methods go through NearestPoint, so a reported
 * position is first turned into a point of this window's own curve.
 */
#include "sensors/calibrated/D687FM.h"
#include "platform/chart/Series.h"
#include "services/LogFile.h"
#include "windows/MarkerReadout.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolButton>

const tTwoChannelDesign& TfmD687::FormDesign()
{
    // Built on the first call and shared by all windows of the class. It has to be static because
    // the base constructor receives it before this object's members exist.
    static const tTwoChannelDesign design = [] {
        const tTwoChannelAxis volume{QStringLiteral("V, мл"), 0, 700};
        const tTwoChannelAxis temperature{QStringLiteral("T, °C"), 0, 100, 0, QStringLiteral("###0.0#")};
        const tTwoChannelAxis temperatureOverTime{QStringLiteral("T,  °C"), 0, 100, 0, QStringLiteral("###0.0#")};
        const tTwoChannelAxis time{QStringLiteral("t, с"), 0, 20};
        tTwoChannelDesign s;
        s.SelectWord = "SRC_CHANNEL";
        s.Views = tTwoChannelDesign::tViews::XYNotebook;
        s.Plots = {{QStringLiteral("PlotFX"), QStringLiteral("LineFX"), QStringLiteral("FX"), volume, temperature},
                   {QStringLiteral("PlotF"), QStringLiteral("LineF"), QStringLiteral("F"), volume, time},
                   {QStringLiteral("PlotX"), QStringLiteral("LineX"), QStringLiteral("X"), temperatureOverTime, time}};
        s.PageCaptions = {QStringLiteral("V(T)"), QStringLiteral("V(t); T(t)")};
        // The time page at the start; InitExperiment later selects the sensor's "Page", or page 0
        // when it has none.
        s.FirstPage = 1;
        s.ChannelItems = {QStringLiteral("Объем"), QStringLiteral("Температура")};
        s.ChannelItem = 0;
        s.Channel1Format = QStringLiteral("0.0#");
        s.AnnounceMarkers = true;
        s.ButtonAction = tTwoChannelDesign::tButton::WriteXY;
        s.PostMarkersSync = true;
        return s;
    }();
    return design;
}

TfmD687::TfmD687(IMainServices* mainServices, QWidget* parent) : TfmTwoChannelMDI(FormDesign(), mainServices, parent)
{
    setObjectName(QStringLiteral("fmD687"));
    sbZero = new QToolButton(cbMDI);
    sbZero->setObjectName(QStringLiteral("sbZero"));
    sbZero->setText(QStringLiteral("> 0 <"));
    sbZero->setToolTip(QStringLiteral("Принять первое значение за ноль"));
    sbZero->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbZero->setCheckable(true);
    AddBand(sbZero, 0);
    // The zero is chosen between runs only.
    FRunControls.append(sbZero);

    RegisterExact("READY=?", &TfmD687::OnGetReady);
}

void TfmD687::Init()
{
    TfmTwoChannelMDI::Init();
    // Hidden and left unchecked, the button makes PairValues pass volumes through as measured.
    if (FModelCode == QLatin1String("D687"))
        sbZero->hide();
}

bool TfmD687::IsReady()
{
    return AskReady();
}

void TfmD687::PairValues(double& M0, double&)
{
    if (!sbZero->isChecked())
        return;
    // An empty curve means this is the run's first pair, so the call has to come before the point
    // is added. With first volumes 120 and 135 the results are 0 and 15; the temperature is
    // untouched.
    if (Line0->count() == 0)
        FZeroValue = M0;
    M0 -= FZeroValue;
}

std::optional<int> TfmD687::NearestPoint(double Position) const
{
    return NearestIndex(*Line0, Position);
}

void TfmD687::SyncStaticMarker(const tMarkerMoved& Source)
{
    // Matched by position, not by index, because the sending window may hold other points. The
    // right button stands for the static marker here, the left one for the moving marker in
    // SyncLineMarker.
    const std::optional<int> g = NearestPoint(Source.Position);
    if (!g)
        return;
    PlaceMarkers(*g, Qt::RightButton);
    ShowReadout(*g, Qt::RightButton);
}

void TfmD687::SyncLineMarker(const tMarkerMoved& Source)
{
    const std::optional<int> g = NearestPoint(Source.Position);
    if (!g)
        return;
    PlaceMarkers(*g, Qt::LeftButton);
    ShowReadout(*g, Qt::LeftButton);
}

void TfmD687::SyncMarkerButton()
{
    // isHidden tells whether the button itself was hidden, so the reading is still written when
    // only a parent window is out of sight.
    if (bb0->isHidden())
        return;
    WriteButtonReading(bb0);
}

void TfmD687::InitExperiment(const tMySensor& Sensor)
{
    LogWrite(QStringLiteral("TfmD687::InitExperiment Start"));
    const auto [low, high] = ExperimentChannel1Limits(Sensor, 0, 15.0);
    TakeChannel1Format(Sensor);
    // The limits are stored and shown before the base class initialises, and the page is chosen
    // after it.
    FChannel1Min = low;
    FChannel1Max = high;
    ShowChannel1Limits(low, high);
    TfmDatMeasureMDI::InitExperiment(Sensor);
    cbView->setCurrentIndex(Sensor.ParamInt(QStringLiteral("Page"), 0));
    // Called directly because setCurrentIndex sends no signal when the index does not change.
    cbViewChange();
    LogWrite(QStringLiteral("TfmD687::InitExperiment Stop"));
}

namespace {
const tSensorWindowRegistration registration("TfmD687", [](IMainServices* main) {
    return std::make_unique<TfmD687>(main);
});
} // namespace

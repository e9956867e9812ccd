#include "sensors/decimal/J853FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/J853_ParamsFM.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include "windows/AnswerDispatcher.h"
#include "device/ServiceText.h"
#include "windows/MarkerSet.h"
#include "windows/RememberedControls.h"
#include "windows/ScenarioKeys.h"
#include "windows/ScopeReadout.h"
#include "windows/ScopeSweep.h"
#include "windows/SensorWindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const tSensorWindowRegistration registration("TfmJ853", [](IMainServices* main) {
    return std::make_unique<TfmJ853>(main);
});

// The screen: ten divisions of 0.1 from -0.5 to 0.5.
constexpr double ScreenMin = -0.5;
constexpr double ScreenMax = 0.5;
constexpr double CodeSpan = 4095.0;

// Where a channel's zero line stands for its item "5" .. "-5".
double ZeroPosition(const QComboBox* combo)
{
    return (5 - combo->currentIndex()) * 0.1;
}

chart::LineMarker& AddZeroLine(chart::Plot& plot, const char* name, const QColor& colour)
{
    chart::LineMarker& line = plot.addMarker(QLatin1String(name), chart::Orientation::Horizontal,
                                             chart::MarkerRole::LevelStatic);
    line.setPen(QPen(colour));
    line.setDrawnAfterSeries(false);
    line.setPosition(0);
    line.setVisible(true);
    return line;
}

chart::Series& AddCurve(chart::Plot& plot, const char* name, const QColor& colour)
{
    chart::Series& line = plot.addSeries(QLatin1String(name));
    line.setPen(QPen(colour, 2));
    line.setPointsVisible(false);
    return line;
}

} // namespace

TfmJ853::TfmJ853(IMainServices* mainServices, QWidget* parent) : TfmDatMeasureMDI(mainServices, parent)
{
    FMinY = ScreenMin;
    FMaxY = ScreenMax;
    BuildChart();

    tbXAxis->hide();
    tbYAxis->hide();
    edAVG->hide();

    acToolsDumbProperties = alTools->Add(QStringLiteral("acToolsDumbProperties"), QStringLiteral("&Настройка..."),
                                         QStringLiteral("Настройка параметров осциллографа"));
    acToolsDumbProperties->OnExecute = [this](QObject* sender) { acToolsDumbPropertiesExecute(sender); };
    PutFirstInToolBar(acToolsDumbProperties, QStringLiteral("ToolButton1"));

    FParams = new TfmJ853_Params(this);

    RegisterExact("MIN_VALUE0=?", &TfmJ853::OnGetMinValue0);
    RegisterExact("MAX_VALUE0=?", &TfmJ853::OnGetMaxValue0);
    RegisterExact("MIN_VALUE1=?", &TfmJ853::OnGetMinValue1);
    RegisterExact("MAX_VALUE1=?", &TfmJ853::OnGetMaxValue1);
    RegisterExact("FREQ=?", &TfmJ853::OnGetFreq);
    sbMarker->hide();
}

TfmJ853::~TfmJ853() = default;

void TfmJ853::BuildChart()
{
    Plot0 = new chart::Plot(this);
    Plot0->setObjectName(QStringLiteral("Plot0"));
    ClientLayout()->addWidget(Plot0, 1);
    chart::Axis& left = Plot0->leftAxis();
    left.setMinMax(ScreenMin, ScreenMax);
    left.setTickCount(11);
    chart::Axis& bottom = Plot0->bottomAxis();
    bottom.setMinMax(0, 20);
    bottom.setTickCount(11);
    Plot0->rightAxis().setMinMax(0, CodeSpan);
    for (chart::Axis* a : {&left, &bottom, &Plot0->rightAxis(), &Plot0->topAxis()})
        a->setLabelFormat(QStringLiteral("###0.##"));
    // Only the grid marks the divisions; the values are read with the markers.
    for (chart::Axis* a : {&left, &bottom}) {
        a->setLabelsVisible(false);
        a->setGridVisible(true);
        a->setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    }

    // Zero lines first: they lie under the curves.
    ZeroLine0 = &AddZeroLine(*Plot0, "ZeroLine0", Qt::red);
    ZeroLine1 = &AddZeroLine(*Plot0, "ZeroLine1", QColor(0, 0, 128));
    Line0 = &AddCurve(*Plot0, "Line0", Qt::red);
    Line1 = &AddCurve(*Plot0, "Line1", QColor(0, 0, 128));

    FMarkers = new tMarkerSet(*this, *Plot0, *Line0, stbData);
    AdoptMarkerParts(*FMarkers);
    // Clicks read both channels; the marker set keeps the zoom, the button and its placement.
    Plot0->setOnMouseUp([this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) { Plot0MouseUp(b, m, p); });
}

void TfmJ853::Cleanup()
{
    delete FParams;
    FParams = nullptr;
    TfmDatMeasureMDI::Cleanup();
}

// --- set-up -------------------------------------------------------------------------------------

void TfmJ853::Init()
{
    LogWrite(QStringLiteral("TfmJ853::Init Start"));
    SendCommand("PACKET_SIZE=?", 39);
    TfmDatMeasureMDI::Init();
    for (const char* query : {"MIN_VALUE0=?", "MAX_VALUE0=?", "MIN_VALUE1=?", "MAX_VALUE1=?", "HISTORY_SIZE=?"})
        SendCommand(query, 39);
    SendCommand("START_CHANNEL=?", 1);
    SendCommand("START_LEVEL=?", 39);
    SendCommand("DIRECTION=?", 1);
    for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", "PACKET_SIZE=?", "HISTORY_SIZE=?"})
        SendCommand(query, 39);
    SendCommand("START_CHANNEL=?", 1);
    SendCommand("START_LEVEL=?", 39);
    SendCommand("CHANNELS=?", 1);
    for (const char* setting : {"CHANNELS=3", "PACKET_SIZE=101", "START_CHANNEL=N", "HISTORY_SIZE=0"})
        SendCommand(setting, 0);
    ApplySettings();
    LogWrite(QStringLiteral("TfmJ853::Init Stop"));
}

void TfmJ853::ApplySettings()
{
    const TfmJ853_Params& fm = *FParams;
    ZeroLine0->setPosition(ZeroPosition(fm.cbZeroPosition0));
    ZeroLine1->setPosition(ZeroPosition(fm.cbZeroPosition1));
    Line0->setLineVisible(fm.chDrawSignal0->isChecked());
    Line1->setLineVisible(fm.chDrawSignal1->isChecked());
    Line0->setShown(fm.chChannel0->isChecked());
    Line1->setShown(fm.chChannel1->isChecked());
    // A zero line without its channel would mark nothing.
    ZeroLine0->setVisible(fm.chDrawZeroLine0->isChecked() && Line0->shown());
    ZeroLine1->setVisible(fm.chDrawZeroLine1->isChecked() && Line1->shown());
    const bool both = Line0->shown() && Line1->shown();
    SendCommand("CHANNELS=" + QByteArray::number(2 * int(Line1->shown()) + int(Line0->shown())), 0);

    const int mode = fm.cbMode->currentIndex();
    const tScopeSweep sweep = ScopeSweep(fm.cbFreq->currentIndex(), fm.cbFreq->currentText(), both, mode);
    FPacketSize = unsigned(sweep.PacketSize());
    SendCommand("FREQ=" + QByteArray::number(sweep.Period), 0);
    SendCommand("PACKET_SIZE=" + QByteArray::number(sweep.PacketSize()), 0);
    FFreq = sweep.Period;
    Line0->xAxis().setMinMax(0, (FPacketSize - 1) * sweep.Period * 0.001);

    if (mode == 0) {
        SendCommand("START_CHANNEL=N", 0);
        SendCommand("HISTORY_SIZE=0", 0);
        FTriggerOffset = 0;
        return;
    }
    FTriggerOffset = sweep.History(fm.cbStartupPos->currentIndex());
    SendCommand("HISTORY_SIZE=" + QByteArray::number(FTriggerOffset), 0);
    SendCommand("START_CHANNEL=" + QByteArray::number(fm.cbChStartup->currentIndex()), 0);
    SendCommand(fm.cbSignalType->currentIndex() == 0 ? "DIRECTION=U" : "DIRECTION=D", 0);
    // The level is a converter code (2048 the middle), sent as typed.
    const int level = StrToIntDef(fm.cbStartupLevel->currentText(), 2048);
    fm.cbStartupLevel->setEditText(QString::number(level));
    SendCommand("START_LEVEL=" + QByteArray::number(level), 0);
}

void TfmJ853::SetTimeAxis()
{
    FMinX = 0;
    FMaxX = (FPacketSize - 1) * FFreq * 0.001;
    Line0->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmJ853::SetXRange(double Min, double Max)
{
    TfmDatMeasureMDI::SetXRange(Min, Max);
    Line0->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmJ853::SetYRange(double, double) {}

void TfmJ853::InitExperiment(const tMySensor& Sensor)
{
    TfmDatMeasureMDI::InitExperiment(Sensor);
    ReadScenarioKeys(ScopeScenarioKeys(*FParams), Sensor);
    ApplySettings();
    sbMarker->hide();
}

void TfmJ853::acToolsDumbPropertiesExecute(QObject*)
{
    TfmJ853_Params& fm = *FParams;
    // The display rows show the screen as it is.
    fm.chDrawZeroLine0->setChecked(ZeroLine0->visible());
    fm.chDrawZeroLine1->setChecked(ZeroLine1->visible());
    fm.cbZeroPosition0->setCurrentIndex(fm.cbZeroPosition0->findText(QString::number(qRound(ZeroLine0->position() * 10))));
    fm.cbZeroPosition1->setCurrentIndex(fm.cbZeroPosition1->findText(QString::number(qRound(ZeroLine1->position() * 10))));
    fm.chDrawSignal0->setChecked(Line0->lineVisible());
    fm.chDrawSignal1->setChecked(Line1->lineVisible());
    fm.chChannel0->setChecked(Line0->shown());
    fm.chChannel1->setChecked(Line1->shown());

    tRememberedControls kept;
    kept.Index(fm.cbMode).Index(fm.cbSignalType).Index(fm.cbChStartup).Index(fm.cbStartupPos).Index(fm.cbFreq);
    kept.Text(fm.cbStartupLevel);
    if (kept.ExecDialog(fm))
        ApplySettings();
}

// --- answers ------------------------------------------------------------------------------------

void TfmJ853::OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    TfmDatMeasureMDI::OnGetFreq(Request, Answer, Handled);
    SetTimeAxis();
}

void TfmJ853::OnSetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    const int period = StrToIntDef(Trim(Request.mid(5)), -1);
    const bool acknowledged = IsHubAcknowledgement(Answer);
    if (!acknowledged && (!Answer.isEmpty() || period == -1))
        throw AnswerFormatError(QStringLiteral("TfmJ853::OnSetFreq"), Request, Answer);
    if (acknowledged)
        LogWrite(QStringLiteral("TfmJ853::OnSetFreq: the sensor took the period \"%1\"").arg(ShownDeviceText(Request.mid(5))));
    // An acknowledged request whose period cannot be read leaves the period as it was: a negative
    // one would turn every time axis round.
    if (period == -1) {
        LogWrite(QStringLiteral("TfmJ853::OnSetFreq: unreadable period, %1 us kept").arg(FFreq));
        Handled = true;
        return;
    }
    FFreq = period;
    Handled = true;
}

void TfmJ853::OnGetValueLimit(bool& Handled)
{
    FMinY = ScreenMin;
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmJ853::OnGetMinValue0(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }
void TfmJ853::OnGetMaxValue0(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }
void TfmJ853::OnGetMinValue1(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }
void TfmJ853::OnGetMaxValue1(const QByteArray&, const QByteArray&, bool& Handled) { OnGetValueLimit(Handled); }

// --- runs ---------------------------------------------------------------------------------------

void TfmJ853::LogAxis(int Step)
{
    const chart::Axis& axis = Line0->yAxis();
    LogWrite(QStringLiteral("AxisMin%1 : ").arg(Step) + FormatFloat(QStringLiteral("0.00"), axis.min()));
    LogWrite(QStringLiteral("AxisMax%1 : ").arg(Step) + FormatFloat(QStringLiteral("0.00"), axis.max()));
}

void TfmJ853::OnStart()
{
    LogAxis(0);
    TfmDatMeasureMDI::OnStart();
    SetActionsEnabled(false);
    Line0->clear();
    Line1->clear();
    for (chart::LineMarker* m : {LineMarker0, hLineMarker0}) {
        m->setVisible(false);
        m->setPosition(0);
        m->setTag(0);
    }
    SetTimeAxis();
    LogAxis(2);
    Line0->yAxis().setMinMax(ScreenMin, ScreenMax);
    LogAxis(3);
    for (chart::LineMarker* m : {StaticMarker0, hStaticMarker0}) {
        m->setVisible(false);
        m->setPosition(0);
        m->setTag(0);
    }
    Plot0->setZoom(chart::ZoomPan::None);
    Plot0->setPan(chart::ZoomPan::None);
    sbMarker->setEnabled(false);
    bb0->hide();
    FFramer.Restart();
    LogAxis(1);
}

void TfmJ853::OnStop()
{
    SetActionsEnabled(true);
    Plot0->setZoom(chart::ZoomPan::Both);
    Plot0->setPan(chart::ZoomPan::Both);
    // The fixed marker marks the trigger point of the frame on the screen.
    StaticMarker0->setPosition(FTriggerOffset * FFreq * 0.001);
    StaticMarker0->setTag(FTriggerOffset);
    StaticMarker0->setVisible(true);
    sbMarker->hide();
    sbMarker->setEnabled(true);
    FFramer.Restart();
    bb0->show();
    FMarkers->FormResize();
    TfmDatMeasureMDI::OnStop();
}

void TfmJ853::AddValues(std::vector<double>& Values, int Channel, int)
{
    if ((Channel != 0 && Channel != 1) || !FParams)
        return;
    const bool singleShot = FParams->cbMode->currentIndex() == ScopeSingleShotMode;
    // The single shot keeps its first frame until the next run.
    if (singleShot && (Line0->count() > 0 || Line1->count() > 0))
        return;
    FFramer.SetSweepLength(FPacketSize);
    FFramer.SetActive(Line0->shown(), Line1->shown());
    FFramer.SetSingleShot(singleShot);
    FFramer.Append(Channel, Values);
    // The block's redraw is held until its end, so only its newest frame is ever seen.
    tSweepFramer::tSweep sweep;
    bool any = false;
    while (FFramer.Next(sweep))
        any = true;
    if (any)
        DrawSweep(sweep);
}

void TfmJ853::DrawSweep(const tSweepFramer::tSweep& Sweep)
{
    const double period = FFreq * 0.001;
    const std::pair<chart::Series*, chart::LineMarker*> curves[] = {{Line0, ZeroLine0}, {Line1, ZeroLine1}};
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<double>& codes = Sweep.Codes[c];
        if (codes.empty())
            continue;
        const auto [line, zero] = curves[c];
        std::vector<double> xs(codes.size()), ys(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            xs[i] = double(i) * period;
            ys[i] = codes[i] / CodeSpan - 0.5 + zero->position();
        }
        line->clear();
        line->addXY(xs, ys);
    }
}

// --- read-outs ----------------------------------------------------------------------------------

tScopeReadout TfmJ853::Readout() const
{
    tScopeReadout r;
    const chart::LineMarker* zeros[] = {ZeroLine0, ZeroLine1};
    const chart::Series* lines[] = {Line0, Line1};
    for (size_t c = 0; c < 2; ++c) {
        r.Channels[c].Active = lines[c]->shown();
        r.Channels[c].Label = QStringLiteral("Канал%1").arg(c + 1);
        const chart::LineMarker* zero = zeros[c];
        r.Channels[c].Value = [zero](double y) { return y - zero->position(); };
    }
    r.FormatX = FFormatX;
    r.FormatY = FFormatY;
    r.TriggerTime = FTriggerOffset * FFreq * 0.001;
    return r;
}

void TfmJ853::Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint Pos)
{
    if (Line0->count() == 0 && Line1->count() == 0)
        return;
    tScopeReadout r = Readout();
    const tChartSeriesView view0(*Line0), view1(*Line1);
    r.Channels[0].Line = &view0;
    r.Channels[1].Line = &view1;
    const std::optional<tScopeClick> click =
        ScopeMarkerClick(r, Button, Line0->xAxis().valueAtPixel(Pos.x()), *LineMarker0, *StaticMarker0);
    if (!click)
        return;
    FMarkers->SetLabel(click->Label);
    if (click->Status) {
        stbData->clearMessage();
        FMarkers->SetStatus(*click->Status);
    }
}

void TfmJ853::ExportData(QStringList& Lines)
{
    tScopeReadout r = Readout();
    const tChartSeriesView view0(*Line0), view1(*Line1);
    r.Channels[0].Line = &view0;
    r.Channels[1].Line = &view1;
    std::vector<int> rows(size_t(std::max(Line0->count(), Line1->count())));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    r.Export(Lines, QStringLiteral("t, мс\tКанал1\tКанал2"), rows);
}

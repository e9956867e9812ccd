/*
 * Runs a two-channel oscilloscope window: settings go from the dialog to the sensor, and converter
 * codes come back as frames drawn about each channel's zero line. ApplySettings is the single path
 * for the set-up, used at start-up, by scenarios and after the dialog, and it keeps FPacketSize,
 * FFreq and FTriggerOffset in step with what was sent. AddValues passes blocks through the framer
 * and draws the newest complete frame with those values. The marker read-outs and the export take
 * the drawn curves and undo the zero line shift through Readout.
 */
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
#include "windows/ScenarioKeys.h"
#include "windows/ScopeReadout.h"
#include "windows/ScopeScreen.h"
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
double ZeroPosition(int Item)
{
    // Item 5 gives 0, the middle of the screen; item 0 gives 0.5, the top, and item 10 gives -0.5,
    // the bottom.
    return (5 - Item) * 0.1;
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

    acToolsDumbProperties = AddScopeParamsAction(*alTools);
    acToolsDumbProperties->OnExecute = [this](QObject* sender) { acToolsDumbPropertiesExecute(sender); };
    PutFirstInToolBar(acToolsDumbProperties, QStringLiteral("ToolButton1"));

    // The window is the parent, yet Cleanup deletes the dialog earlier and sets the pointer to
    // null; code that can run after that has to test it.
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
    // The cast makes the assignment fill just the tScopeChart part of the window. It has to come
    // first, because the axes and the marker set below work on the plot and line it delivers.
    static_cast<tScopeChart&>(*this) = BuildScopeChart(*this, *ClientLayout(), ScreenMin, ScreenMax, 0);
    Plot0->rightAxis().setMinMax(0, CodeSpan);
    // Only the grid marks the divisions; the values are read with the markers.
    Plot0->leftAxis().setLabelsVisible(false);
    Plot0->bottomAxis().setLabelsVisible(false);

    FMarkers = new tMarkerSet(*this, *Plot0, *Line0, stbData);
    AdoptMarkerParts(*FMarkers);
    // Clicks read both channels; the marker set keeps the zoom, the button and its placement.
    Plot0->setOnMouseUp([this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) { Plot0MouseUp(b, m, p); });
}

void TfmJ853::Cleanup()
{
    // The pointer is cleared at once, so that AddValues ignores a late block and a repeated
    // Cleanup deletes nothing.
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
    AskScopeTrigger(*this);
    for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", "PACKET_SIZE=?", "HISTORY_SIZE=?"})
        SendCommand(query, 39);
    SendCommand("START_CHANNEL=?", 1);
    SendCommand("START_LEVEL=?", 39);
    SendCommand("CHANNELS=?", 1);
    SendScopeStartUp(*this);
    // Comes after the queries, so the set-up held by the dialog is what the sensor was told last.
    ApplySettings();
    LogWrite(QStringLiteral("TfmJ853::Init Stop"));
}

void TfmJ853::ApplySettings()
{
    const TfmJ853_Params& fm = *FParams;
    const bool both = ApplyScopeChannels(*this, fm, *this, ZeroPosition);
    const tScopeSweep sweep = SendScopeSweep(*this, fm, both, *this);
    // The frame length and period are taken from the sweep just sent, because the framer and the
    // time axis must count in the same units as the sensor.
    FPacketSize = unsigned(sweep.PacketSize());
    FFreq = sweep.Period;
    const std::optional<int> history = SendScopeTrigger(*this, fm, sweep);
    // Without a history value the trigger point is the start of the frame, and no start level is
    // sent.
    FTriggerOffset = history.value_or(0);
    if (!history)
        return;
    // The level is a converter code (2048 the middle), sent as typed.
    const int level = StrToIntDef(fm.cbStartupLevel->currentText(), 2048);
    // Text that is no number has become 2048 by now; writing it back makes the dialog show the
    // level that is sent.
    fm.cbStartupLevel->setEditText(QString::number(level));
    SendCommand("START_LEVEL=" + QByteArray::number(level), 0);
}

void TfmJ853::SetTimeAxis()
{
    FMinX = 0;
    // The axis ends at the last sample, not one period after it: 1024 samples of 100 us give 1023
    // * 100 * 0.001 = 102.3 ms. FPacketSize is unsigned, so it must be at least 1 here.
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
    // The keys must be in the dialog before ApplySettings runs, which takes the whole set-up from
    // there.
    ReadScenarioKeys(ScopeScenarioKeys(*FParams), Sensor);
    ApplySettings();
    sbMarker->hide();
}

// The function given to the screen reverses ZeroPosition: position 0.2 gives item 5 - 2 = 3, and
// (5 - 3) * 0.1 is 0.2 again. It rounds because multiples of 0.1 are not exact in binary, and
// cutting off could land on the neighbouring item.
void TfmJ853::acToolsDumbPropertiesExecute(QObject*)
{
    // The zero-position items run from "5" down to "-5", a tenth of the screen apart.
    const tScopeScreen screen{{ZeroLine0, ZeroLine1}, {Line0, Line1},
                              [](double position) { return 5 - qRound(position * 10); }};
    if (ExecScopeParams(*FParams, screen))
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
    // The first five characters are "FREQ=", so "FREQ=250" yields 250; -1 stands for a period that
    // cannot be read.
    const int period = StrToIntDef(Trim(Request.mid(5)), -1);
    const bool acknowledged = IsHubAcknowledgement(Answer);
    // An acknowledgement passes with any period, an empty answer only with a readable one; every
    // other answer raises the error before FFreq is touched.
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
    // The answer's text is not used, as the screen does not follow the sensor's limits. SetYRange
    // is virtual: it does nothing in this class, but a derived window can show the range.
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
    // Step only labels the log lines. OnStart passes 0, 2, 3 and 1 in that order, so the numbers
    // do not give the sequence.
    const chart::Axis& axis = Line0->yAxis();
    LogWrite(QStringLiteral("AxisMin%1 : ").arg(Step) + FormatFloat(QStringLiteral("0.00"), axis.min()));
    LogWrite(QStringLiteral("AxisMax%1 : ").arg(Step) + FormatFloat(QStringLiteral("0.00"), axis.max()));
}

void TfmJ853::OnStart()
{
    LogAxis(0);
    // The axes are set after the inherited start, so that the screen's limits hold whatever it did
    // to them.
    TfmDatMeasureMDI::OnStart();
    SetActionsEnabled(false);
    Line0->clear();
    Line1->clear();
    SetTimeAxis();
    LogAxis(2);
    Line0->yAxis().setMinMax(ScreenMin, ScreenMax);
    LogAxis(3);
    ScopeRunStarted(*this, *Plot0);
    bb0->hide();
    // Restarted here and in OnStop, so that codes waiting from one run are not joined to the first
    // frame of the next.
    FFramer.Restart();
    LogAxis(1);
}

void TfmJ853::OnStop()
{
    SetActionsEnabled(true);
    // The fixed marker marks the trigger point of the frame on the screen.
    ScopeRunStopped(*this, *Plot0, FTriggerOffset, FTriggerOffset * FFreq * 0.001);
    sbMarker->hide();
    FFramer.Restart();
    bb0->show();
    // Placed again once bb0 is visible, since it was hidden for the run.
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
    // Handed over with each block and before Append, so that a new frame length or a channel
    // switched on or off counts from the next block on.
    FFramer.SetSweepLength(FPacketSize);
    FFramer.SetActive(Line0->shown(), Line1->shown());
    FFramer.SetSingleShot(singleShot);
    FFramer.Append(Channel, Values);
    // The block's redraw is held until its end, so only its newest frame is ever seen.
    tSweepFramer::tSweep sweep;
    // Without a complete frame nothing is drawn and the previous one stays. FFreq * 0.001 is the
    // time between samples in milliseconds.
    if (FFramer.Newest(sweep))
        DrawScopeSweep(sweep, *this, FFreq * 0.001, [this](int channel, double code) {
            // With the zero line at 0.2, code 0 lands at -0.3 and code 4095 at 0.7, so a shifted
            // curve can leave the screen.
            return code / CodeSpan - 0.5 + (channel == 0 ? ZeroLine0 : ZeroLine1)->position();
        });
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
        // Takes the zero line's shift off again: a height of 0.35 over a zero line at 0.2 reads
        // 0.15. The marker is captured, not its position, so a line moved later is followed, but
        // the marker must outlive the read-out.
        r.Channels[c].Value = [zero](double y) { return y - zero->position(); };
    }
    r.FormatX = FFormatX;
    r.FormatY = FFormatY;
    // For example, 100 samples before the trigger at 50 us each make 5 ms.
    r.TriggerTime = FTriggerOffset * FFreq * 0.001;
    return r;
}

void TfmJ853::Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint Pos)
{
    if (Line0->count() == 0 && Line1->count() == 0)
        return;
    if (const std::optional<tScopeClick> click = ScopeMarkerClick(
            Readout(), *Line0, *Line1, Button, Line0->xAxis().valueAtPixel(Pos.x()), *LineMarker0, *StaticMarker0))
        ShowScopeClick(*FMarkers, *stbData, *click);
}

void TfmJ853::ExportData(QStringList& Lines)
{
    // The longer curve sets the number of rows, so nothing is lost when one channel is empty or
    // shorter. The rows are simply all indexes from 0.
    std::vector<int> rows(size_t(std::max(Line0->count(), Line1->count())));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    ExportScopeCurves(Readout(), *Line0, *Line1, Lines, QStringLiteral("t, мс\tКанал1\tКанал2"), rows);
}

/*
 * Runs the window of a one-quantity sensor, where incoming samples become points on the single
 * curve Line0. AddValues sends each sample of channel 0 either through calibration and packet
 * gathering or through averaging. After the block it moves the marker, offers the newest reading
 * for transfer, lets the axes follow, and passes new points on to a two-thermometer window if one
 * is open. The axis limits live in FMinX to FMaxY, and each run starts from them, so code that
 * changes an axis for good has to change these fields too. Overrides of the start, stop and range
 * methods lean on the base class having done its part first.
 */
#include "windows/CalibratedSensorFM.h"
#include "platform/Exception.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/AppParams.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "windows/ChartPoints.h"
#include "windows/DependencyWindow.h"
#include "windows/MainServices.h"
#include "windows/MarkerSet.h"
#include "windows/StreamDecoders.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The left axis of a sensor that names neither its quantity nor its units.
QString CaptionOfCode(const QString& code)
{
    // Codes must match a row exactly. One that is not listed yields an empty string, which Init
    // takes as "keep the caption the axis has".
    static const std::pair<const char*, const char*> captions[] = {
        {"Q757", "t, °C"},
        {"Q957", "t, °C"},
        {"Q987", "t, °C"},
        {"V657", "U, В"},
        {"D959", "B, мТл"},
        {"V673", "I, мА"},
        {"V677", "U, мВ"},
        {"V977", "Активность хлорид-ионов"},
        {"V937", "Активность нитрат-ионов"},
        {"V257", "Y, м"},
        {"S877", "P-P0, кПа"},
        {"S837", "Qv, см^3/с"},
    };
    for (const auto& [codes, caption] : captions)
        if (code == QLatin1String(codes))
            return QString::fromUtf8(caption);
    return QString();
}

// The item of cbInterpol whose values the computer converts with its copy of the table.
constexpr int kCalibratedItem = 3;

} // namespace

TfmCalibratedSensor::TfmCalibratedSensor(IMainServices* mainServices, QWidget* parent)
    : TfmDatCMeasureMDI(mainServices, parent),
      FSwitches(*this, AnswerRegistration(false), AnswerRegistration(true))
{
    setObjectName(QStringLiteral("fmCalibratedSensor"));
    FPacket.Restart(FPacketCount);
    SetDefaultPeriod(20000);
    FMinFreq = 20000;
    FMaxFreq = 1000000;
    FMinY = 0;
    FMaxY = 3600.0;
    // Comes after the limits are set, because the left axis is built from FMinY and FMaxY.
    BuildChart();
}

TfmCalibratedSensor::~TfmCalibratedSensor() = default;

void TfmCalibratedSensor::BuildChart()
{
    Plot0 = new chart::Plot(this);
    Plot0->setObjectName(QStringLiteral("Plot0"));
    ClientLayout()->addWidget(Plot0, 1);
    Line0 = &Plot0->addSeries(QStringLiteral("Line0"));
    Line0->setPen(QPen(Qt::red, 2));
    Line0->setPointPen(QPen(Qt::red));
    Line0->setPointBrush(QBrush(Qt::red));
    Line0->setPointShape(chart::PointShape::Ellipse);
    Line0->setPointsVisible(false);

    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("a, °"));
    left.setTickCount(10);
    left.setMinMax(FMinY, FMaxY);
    chart::Axis& bottom = Plot0->bottomAxis();
    bottom.setCaption(QStringLiteral("t, c"));
    bottom.setTickCount(11);
    bottom.setMinMax(FMinX, FMaxX);
    for (chart::Axis* axis : {&left, &bottom}) {
        axis->setLabelFormat(QStringLiteral("###0.##"));
        axis->setGridVisible(true);
        axis->setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    }

    // Made last, as it takes references to the finished plot and curve. Until this line FMarkers
    // is null, so methods that forward to it need BuildChart to have run.
    FMarkers = new tMarkerSet(*this, *Plot0, *Line0, stbData);
    AdoptMarkerParts(*FMarkers);
}

QComboBox* TfmCalibratedSensor::AddSwitchCombo(const char* Name, const QStringList& Items, int Selected)
{
    auto* combo = new QComboBox(cbMDI);
    combo->setObjectName(QString::fromLatin1(Name));
    combo->addItems(Items);
    // The choice is made before the caller gets the combo and can connect to it, so setting it up
    // triggers no handler of the caller's.
    combo->setCurrentIndex(Selected);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AddBand(combo);
    return combo;
}

void TfmCalibratedSensor::SetValueAxis(const QString& Caption, double Min, double Max, int Ticks)
{
    // The fields are set along with the axis because OnStart applies them again; an axis changed
    // alone would fall back to the old range at the next run.
    FMinY = Min;
    FMaxY = Max;
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(Caption);
    left.setTickCount(Ticks);
    left.setMinMax(Min, Max);
}

void TfmCalibratedSensor::Init()
{
    LogWrite(QStringLiteral("TfmCalibratedSensor::Init Start"));
    TfmDatCMeasureMDI::Init();
    // The table of captions is a fallback: a sensor that names its quantity or its units keeps the
    // caption it already has.
    if (FCaption.isEmpty() && FUnits.isEmpty()) {
        const QString caption = CaptionOfCode(FModelCode);
        if (!caption.isEmpty())
            Plot0->leftAxis().setCaption(caption);
    }
    if (FModelCode == QLatin1String("V257") || FModelCode == QLatin1String("L757"))
        sbMarker->show();
    // This model gets a short time axis of 0 to 5 unless the program was started with the switch
    // J957. The fields are changed as well, since OnStart hands them to StartRunXAxis.
    if (FModelCode == QLatin1String("J957") && !FindCmdLineSwitch(QStringLiteral("J957"))) {
        Plot0->bottomAxis().setMinMax(0, 5);
        FMinX = 0;
        FMaxX = 5.0;
    }
    LogWrite(QStringLiteral("TfmCalibratedSensor::Init Stop"));
}

void TfmCalibratedSensor::OnStart()
{
    TfmDatCMeasureMDI::OnStart();
    SetActionsEnabled(false);
    FMarkers->RunStarted();
    StartRunXAxis(*Line0, MainServices()->IsContinueChecked(), FMinX, FMaxX);
    Line0->yAxis().setMinMax(FMinY, FMaxY);
    // Starts the run with a fresh packet, so samples gathered before it do not mix with the new
    // ones.
    FPacket.Restart(FPacketCount);
}

void TfmCalibratedSensor::OnStop()
{
    SetActionsEnabled(true);
    FMarkers->RunStopped();
    // The base runs before bb0 is hidden below, so nothing it does to that button can undo the
    // hiding.
    TfmDatCMeasureMDI::OnStop();
    // The two-thermometer window writes this thermometer's readings with its own button.
    if (ThermometerWindow())
        bb0->hide();
}

IDependencyWindow* TfmCalibratedSensor::ThermometerWindow() const
{
    IDependencyWindow* window = MainServices() ? MainServices()->DependencyWindow() : nullptr;
    if (!window || window->Kind() != tDependencyKind::TT || !Caption().contains(QLatin1String("Q757")))
        return nullptr;
    return window;
}

void TfmCalibratedSensor::FeedThermometerWindow()
{
    IDependencyWindow* window = ThermometerWindow();
    chart::Series* target = window ? window->ThermometerCurve(Tag() == 0 ? 0 : 1) : nullptr;
    if (!target)
        return;
    chart::LineMarker* marker = window->ThermometerMarker();
    // The number of points already in the target serves as the index of the first one to copy:
    // with 10 there and 13 on Line0, points 10, 11 and 12 follow. This holds only while the target
    // is filled from this curve alone, in the same order.
    for (int i = target->count(); i < Line0->count(); ++i) {
        target->addXY(Line0->x(i), Line0->y(i));
        if (marker) {
            marker->setPosition(Line0->x(i));
            marker->setTag(i);
        }
        window->UpdateLegends();
    }
    // With no point copied yet, the last index below would be -1.
    if (target->count() == 0)
        return;
    const int last = target->count() - 1;
    AutoScaleX(target, target->x(last));
    AutoScaleY(target, target->y(last));
}

void TfmCalibratedSensor::SyncStaticMarker(const tMarkerMoved& Source)
{
    FMarkers->SyncStaticMarker(Source);
}

void TfmCalibratedSensor::SyncLineMarker(const tMarkerMoved& Source)
{
    FMarkers->SyncLineMarker(Source);
}

void TfmCalibratedSensor::SyncMarkerButton()
{
    FMarkers->SyncMarkerButton();
}

void TfmCalibratedSensor::FormResize()
{
    TfmDatCMeasureMDI::FormResize();
    // Guards against a resize that arrives before BuildChart has made the markers.
    if (FMarkers)
        FMarkers->FormResize();
}

double TfmCalibratedSensor::Calibrate(double Raw) const
{
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function.
    return ::Calibrate(FCalibration, Raw, FTableMin, FTableMax);
}

QString TfmCalibratedSensor::StatusText(double Y) const
{
    return Line0->yAxis().caption() + QStringLiteral(" = ") + FormatFloat(FFormatY, Y);
}

bool TfmCalibratedSensor::PacketStep(double Raw, bool Status)
{
    const tPacketSettings settings{Period(), FTimeout, FDeflection, FPacketCount};
    // The time of the newest point lets the packet's points be placed after it; an empty curve
    // passes no time at all.
    const std::optional<double> lastX =
        Line0->count() > 0 ? std::optional<double>(Line0->x(Line0->count() - 1)) : std::nullopt;
    std::vector<QPointF> points;
    // Each sample is converted before it is gathered, so FPacket works with values of the quantity
    // and not with ADC codes. While the packet is open, nothing is drawn and the status bar stays
    // as it is.
    if (!FPacket.Add(Calibrate(Raw), settings, lastX, points))
        return false;
    for (const QPointF& p : points)
        Line0->addXY(p.x(), p.y());
    if (Status && Line0->count() > 0)
        stbData->showMessage(StatusText(Line0->y(Line0->count() - 1)));
    return true;
}

std::optional<QPointF> TfmCalibratedSensor::AverageGroup(double Value)
{
    // FAvgCount counts down the values the open group still needs, and FAvgSum gathers them. With
    // 3 in edAVG throughout, the values 1 and 2 return nothing, and 6 completes the group with 9 /
    // 3 = 3.
    FAvgSum += Value;
    if (--FAvgCount != 0)
        return std::nullopt;
    FAvgCount = AverageCount();
    const int n = FAvgCount;
    // The time is worked out from the number of points on Line0. A caller that does not add the
    // returned point to the curve gets the same time again for the next group of that size.
    const QPointF p(tAveraging::MidGroupTime(Line0->count(), n, Period()), FAvgSum / n);
    FAvgSum = 0;
    return p;
}

bool TfmCalibratedSensor::AverageStep(double Value)
{
    const std::optional<QPointF> p = AverageGroup(Value);
    if (!p)
        return false;
    PlaceByMeasuringMode(*MainServices(), Tag(), *Line0, p->x(), p->y());
    MainServices()->DependencySetY(p->y());
    // Shows the mean itself and not the last point of Line0, because the measuring mode decides
    // how the point is placed on the curve.
    stbData->showMessage(StatusText(p->y()));
    return true;
}

void TfmCalibratedSensor::AddValues(std::vector<double>& Values, int Channel, int)
{
    // The window has one quantity, so blocks of other channels are dropped whole.
    if (Channel != 0)
        return;
    // The mode is read once per block, so all values of a block take the same path.
    const bool packets = cbInterpol->currentIndex() == kCalibratedItem;
    for (double v : Values) {
        if (packets)
            PacketStep(v);
        else
            AverageStep(v);
    }
    AfterBlock();
    FeedThermometerWindow();
}

void TfmCalibratedSensor::AfterBlock()
{
    if (Line0->count() == 0)
        return;
    const int last = Line0->count() - 1;
    // The tag is the index of the marked point. It is set before the marker's value is looked up
    // for the transfer on the next line.
    LineMarker0->setTag(last);
    TransferNewestReading(*this, tMarkerSet::ValueOf(*LineMarker0), tMarkerSet::ValueOf(*StaticMarker0), *Line0);
    AutoScaleX(Line0, Line0->x(last));
    AutoScaleY(Line0, Line0->y(last));
}

bool TfmCalibratedSensor::GetValue(int Channel, double& Value)
{
    // On a false return Value is left as the caller set it.
    if (Channel != 0 || Line0->count() == 0)
        return false;
    Value = Line0->y(Line0->count() - 1);
    return true;
}

void TfmCalibratedSensor::ExportData(QStringList& Lines)
{
    Lines.append(Line0->xAxis().caption() + QLatin1Char('\t') + Line0->yAxis().caption());
    // The rows come from the marker set as indices into Line0, so the markers decide which part of
    // the curve is exported. Columns are separated by a tab, as in the caption line.
    for (int i : FMarkers->ExportRows())
        Lines.append(FormatFloat(FFormatX, Line0->x(i)) + QLatin1Char('\t') + FormatFloat(FFormatY, Line0->y(i)));
}

void TfmCalibratedSensor::SetXRange(double Min, double Max)
{
    TfmDatCMeasureMDI::SetXRange(Min, Max);
    // Uses the fields as the base left them and not the arguments, so the axis agrees with the
    // limits the next run starts from.
    Line0->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmCalibratedSensor::SetYRange(double Min, double Max)
{
    TfmDatCMeasureMDI::SetYRange(Min, Max);
    Line0->yAxis().setMinMax(FMinY, FMaxY);
}

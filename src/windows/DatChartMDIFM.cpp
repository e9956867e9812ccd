/*
 * Builds a measuring window's chart, turns a run's readings into points on it and lets the user
 * read them back with markers between runs. AddValues averages channel 0 into groups, places them
 * through PlacePoint, then scrolls the axes and runs AfterBlock. Clicks pass through Plot0MouseUp,
 * which turns pixels into axis values for the window's mouse form or, without one, the marker set.
 * Plot0, Line0 and Markers stay null until BuildChart runs, which is why many methods test them.
 */
#include "windows/DatChartMDIFM.h"
#include "windows/ChartPoints.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/MemTable.h"
#include "platform/chart/Plot.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include "windows/MainServices.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"
#include "windows/ProcessWindow.h"
#include "windows/StreamDecoders.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

void tLeftButtonReadout::MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double)
{
    if (Button != Qt::LeftButton || !Window.Line0)
        return;
    // The search goes by X alone, so a click far above or below the curve still picks a point; the
    // texts show that point's own values, not the clicked ones.
    const std::optional<int> i = NearestIndex(*Window.Line0, X);
    if (!i)
        return;
    const double x = Window.Line0->x(*i);
    const double y = Window.Line0->y(*i);
    Window.LineMarker0->setPosition(x);
    Window.LineMarker0->setVisible(true);
    Window.Markers->SetLabel(QStringLiteral(" ") + Window.XCaption() + QStringLiteral(" = ") + Window.XText(x)
                             + QStringLiteral("\r\n ") + Window.StatusText(y));
    Window.Markers->SetStatus(Window.StatusText(y));
}

// A returned index means that the left button put the moving marker on that point. A right click
// returns nothing although it moved the fixed marker, so callers skip their own read-out for it.
// Line0 must exist here; Plot0MouseUp tests it before it calls a form.
std::optional<int> tChartMouseForm::PlaceMarkers(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, bool PostStatic)
{
    if (Button != Qt::LeftButton && Button != Qt::RightButton)
        return std::nullopt;
    const std::optional<int> k = NearestIndex(*Window.Line0, X);
    if (!k)
        return std::nullopt;
    if (Button == Qt::RightButton) {
        Window.Markers->MoveStaticMarkerTo(*k, PostStatic);
        return std::nullopt;
    }
    Window.Markers->PutLineMarker(*k);
    return k;
}

void tTwoMarkerReadout::MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double)
{
    tMarkerSet* markers = Window.Markers;
    if (!markers || markers->bb0->isHidden())
        return;
    if (const std::optional<int> k = PlaceMarkers(Window, Button, X, true))
        markers->MoveLineMarkerTo(*k, true);
}

void tScopeMouseForm::MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y)
{
    tMarkerSet& markers = *Window.Markers;
    // During a run (no marker button) the chart reads nothing.
    if (markers.bb0->isHidden())
        return;
    // A level is read off the axis, sweep or no sweep.
    if (markers.sbMarker->isChecked()) {
        markers.HandlePlotClick(Button, X, Y);
        return;
    }
    const std::optional<int> k = PlaceMarkers(Window, Button, X, false);
    if (!k)
        return;
    const double x = Window.Line0->x(*k);
    const double y = Window.Line0->y(*k);
    // The X shown is the signed distance from the fixed marker: with that marker at 0.010 and the
    // picked point at 0.035 it is 0.025, and the other way round -0.025. Y stays the point's own
    // value.
    markers.SetLabel(QStringLiteral(" ") + Window.XCaption() + QStringLiteral(" = ")
                     + Window.XText(x - markers.StaticMarker0->position()) + QStringLiteral("\r\n ")
                     + Window.StatusText(y));
    markers.SetStatus(Window.StatusText(y));
}

TfmDatChartMDI::TfmDatChartMDI(IMainServices* mainServices, QWidget* parent)
    : TfmDatMeasureMDI(mainServices, parent),
      FModeSwitches(*this, AnswerRegistration(false), AnswerRegistration(true))
{
}

void TfmDatChartMDI::Init()
{
    TfmDatMeasureMDI::Init();
    if (!FOwnModeQuery)
        FModeSwitches.Query();
}

TfmDatChartMDI::~TfmDatChartMDI() = default;

// Stores the Y range without touching an axis. Call it before BuildChart, which copies the range
// to the chart, and before Init, which falls back on these values for missing settings.
void TfmDatChartMDI::SetDefaults(int Freq, int MinFreq, int MaxFreq, double MinY, double MaxY)
{
    SetDefaultPeriod(Freq);
    FMinFreq = MinFreq;
    FMaxFreq = MaxFreq;
    FMinY = MinY;
    FMaxY = MaxY;
}

void TfmDatChartMDI::BuildChart(const QString& YCaption, const QString& XCaption)
{
    Plot0 = new chart::Plot(this);
    Plot0->setObjectName(QStringLiteral("Plot0"));
    Plot0->setZoomShiftKeys(Qt::AltModifier);
    ClientLayout()->addWidget(Plot0, 1);
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(YCaption);
    left.setMinMax(FMinY, FMaxY);
    left.setTickCount(11);
    chart::Axis& bottom = Plot0->bottomAxis();
    bottom.setCaption(XCaption);
    bottom.setMinMax(FMinX, FMaxX);
    for (chart::Axis* a : {&left, &bottom, &Plot0->rightAxis(), &Plot0->topAxis()})
        a->setLabelFormat(QStringLiteral("###0.##"));

    Line0 = &Plot0->addSeries(QStringLiteral("Line0"));
    Line0->setPen(QPen(Qt::red, 2));
    Line0->setPointPen(QPen(Qt::red));
    Line0->setPointBrush(QBrush(Qt::red));
    Line0->setPointsVisible(false);

    Markers = new tMarkerSet(*this, *Plot0, *Line0, stbData);
    AdoptMarkerParts(*Markers);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    font.setBold(true);
    lbData->setFont(font);
    lbData->setAlignment(Qt::AlignCenter);
    // One entry for clicks: the window's own form, else the marker set's.
    Plot0->setOnMouseUp([this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) { Plot0MouseUp(b, m, p); });
}

QString TfmDatChartMDI::XCaption() const
{
    return Line0 ? Line0->xAxis().caption() : QString();
}

QString TfmDatChartMDI::YCaption() const
{
    return Line0 ? Line0->yAxis().caption() : QString();
}

QString TfmDatChartMDI::XText(double X) const
{
    return FormatFloat(FFormatX, X);
}

QString TfmDatChartMDI::StatusText(double Y) const
{
    return YCaption() + QStringLiteral(" = ") + FormatFloat(FFormatY, Y);
}

void TfmDatChartMDI::OnStart()
{
    // The base goes first because it parses edAVG and can throw EConvertError; the markers, axes
    // and zoom have not been changed by this method at that point.
    TfmDatMeasureMDI::OnStart();
    SetActionsEnabled(false);
    for (chart::LineMarker* m : FRunMarkers) {
        m->setVisible(false);
        if (!FKeepMarkerTags)
            m->setTag(0);
    }
    if (FMarkerButton && Markers)
        Markers->RunStarted();
    if (Line0) {
        const bool goOn = FContinuePaging && MainServices() && MainServices()->IsContinueChecked();
        StartRunXAxis(*Line0, goOn, FMinX, FMaxX);
        Line0->yAxis().setMinMax(FMinY, FMaxY);
    }
    if (Plot0) {
        Plot0->setZoom(chart::ZoomPan::None);
        Plot0->setPan(chart::ZoomPan::None);
    }
    for (QWidget* w : FOwnControls)
        w->setEnabled(false);
    FModeSwitches.SetEnabled(false);
}

void TfmDatChartMDI::OnStop()
{
    SetActionsEnabled(true);
    if (Plot0) {
        Plot0->setZoom(chart::ZoomPan::Both);
        Plot0->setPan(chart::ZoomPan::Both);
    }
    if (FMarkerButton && Markers)
        Markers->RunStopped();
    for (QWidget* w : FOwnControls)
        w->setEnabled(true);
    FModeSwitches.SetEnabled(true);
    TfmDatMeasureMDI::OnStop();
}

// The present point count stands for the groups already placed, so this has to be called before
// the new point is added. With two points on the line, a count of 4 and a period of 0.001 s, the
// result is (2·4 + 4·0.5)·0.001 = 0.010 s.
double TfmDatChartMDI::GroupTime(int Count, double Period) const
{
    return tAveraging::MidGroupTime(Line0->count(), Count, Period);
}

// FAvgSum gathers the values while FAvgCount counts down, and both outlive the call, so a group
// may span blocks. With a count of 3, the values 1 and 2 in one block and 6 in the next give one
// mean of 3.
void TfmDatChartMDI::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel != 0 || !Line0)
        return;
    for (double v : Values) {
        FAvgSum += v;
        if (--FAvgCount != 0)
            continue;
        // edAVG is locked during a run, so this is the count read when the run started.
        FAvgCount = AverageCount();
        // FAvgCount has to be reloaded before this line: the countdown has just reached 0, and
        // both the division and PlacePoint need the full group size.
        const double y = GroupValue(FAvgSum / FAvgCount);
        PlacePoint(y);
        ShowGroupStatus(y);
        FAvgSum = 0;
    }
    // The test looks at the line, not at this block: once a point exists, a block that completes
    // no group still scales the axes and runs AfterBlock.
    if (Line0->count() == 0)
        return;
    if (FTransferBeforeScale) {
        AfterBlock();
        ScaleToNewestPoint();
        return;
    }
    ScaleToNewestPoint();
    AfterBlock();
}

void TfmDatChartMDI::ShowGroupStatus(double Y)
{
    stbData->showMessage(StatusText(Y));
}

void TfmDatChartMDI::ScaleToNewestPoint()
{
    const int last = Line0->count() - 1;
    AutoScaleX(Line0, Line0->x(last));
    AutoScaleY(Line0, Line0->y(last));
}

bool TfmDatChartMDI::PlacePoint(double Y)
{
    // FFreq is in microseconds and the two factors make it seconds: 500 gives 0.0005. The time is
    // worked out for both abscissa kinds, as the measuring-mode rule receives it too.
    const double p = FFreq * 0.001 * 0.001;
    const double x = GroupTime(FAvgCount, p);
    if (FAbscissa == tAbscissa::Time) {
        Line0->addXY(x, Y);
        return true;
    }
    return PlaceByMeasuringMode(*MainServices(), Tag(), *Line0, x, Y);
}

bool TfmDatChartMDI::NewestValue(double& Value) const
{
    if (!Line0 || Line0->count() == 0)
        return false;
    Value = Line0->y(Line0->count() - 1);
    return true;
}

void TfmDatChartMDI::AppendRow(QStringList& Lines, int Index) const
{
    Lines.append(FormatFloat(FFormatX, Line0->x(Index)) + QLatin1Char('\t') + FormatFloat(FFormatY, Line0->y(Index)));
}

void TfmDatChartMDI::ExportAllPoints(QStringList& Lines, const QString& Header) const
{
    Lines.append(Header);
    for (int i = 0; i < Line0->count(); ++i)
        AppendRow(Lines, i);
}

void TfmDatChartMDI::ExportMarkerRange(QStringList& Lines)
{
    Lines.append(XCaption() + QLatin1Char('\t') + YCaption());
    for (int i : Markers->ExportRows())
        AppendRow(Lines, i);
}

void TfmDatChartMDI::AfterBlock()
{
    if (!FAutoTransfer)
        return;
    // The tag is the index of the newest point and is set first, because TransferNewestPoint reads
    // LineMarker0 right after. AddValues gets here only with a point on the line, so the index is
    // not negative.
    LineMarker0->setTag(Line0->count() - 1);
    TransferNewestPoint();
}

void TfmDatChartMDI::TransferNewestPoint()
{
    TransferNewestReading(*this, tMarkerSet::ValueOf(*LineMarker0), tMarkerSet::ValueOf(*StaticMarker0), *Line0);
}

void TfmDatChartMDI::SetXRange(double Min, double Max)
{
    TfmDatMeasureMDI::SetXRange(Min, Max);
    if (Line0)
        Line0->xAxis().setMinMax(FMinX, FMaxX);
}

// The base calls this virtually, so restored settings, an experiment's limits and the limits
// dialog all reach the chart's axis through this override.
void TfmDatChartMDI::SetYRange(double Min, double Max)
{
    TfmDatMeasureMDI::SetYRange(Min, Max);
    if (Line0)
        Line0->yAxis().setMinMax(FMinY, FMaxY);
}

void TfmDatChartMDI::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (!FTakesValueRange)
        return;
    // The two limits come as separate answers, so each is applied at once with the other's current
    // value: at 0 to 100, the answer -20 gives -20 to 100.
    FMinY = StrToFloatEx(Trim(DeviceText(Answer)));
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmDatChartMDI::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (!FTakesValueRange)
        return;
    FMaxY = StrToFloatEx(Trim(DeviceText(Answer)));
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

// Takes ownership and destroys the form held before; a null form sends the clicks back to the
// marker set.
void TfmDatChartMDI::SetMouseForm(std::unique_ptr<tChartMouseForm> Form)
{
    FMouseForm = std::move(Form);
}

void TfmDatChartMDI::Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint Pos)
{
    if (!Line0)
        return;
    const double x = Line0->xAxis().valueAtPixel(Pos.x());
    const double y = Line0->yAxis().valueAtPixel(Pos.y());
    if (FMouseForm)
        FMouseForm->MouseUp(*this, Button, x, y);
    else
        Markers->HandlePlotClick(Button, x, y);
}

// A window that leaves FFollowMarkers off ignores this call and the next two.
void TfmDatChartMDI::SyncStaticMarker(const tMarkerMoved& Source)
{
    if (FFollowMarkers && Markers)
        Markers->SyncStaticMarker(Source);
}

void TfmDatChartMDI::SyncLineMarker(const tMarkerMoved& Source)
{
    if (FFollowMarkers && Markers)
        Markers->SyncLineMarker(Source);
}

void TfmDatChartMDI::SyncMarkerButton()
{
    if (FFollowMarkers && Markers)
        Markers->SyncMarkerButton();
}

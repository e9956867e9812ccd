/*
 * Averages the incoming codes in groups, converts each mean to pressure and plots it against the
 * run's first converted value, with an enlarged curve of the pulsations beside it. The window
 * consumes channel 0 itself and does not pass batches to the pressure window. Each new pressure
 * point may add one pulsation point, placed some points back so that the mean covers both its
 * sides. Since pulsation times are copied from pressure points, export and click read-out can
 * relate the two curves.
 */
#include "sensors/calibrated/S957FM.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "windows/CalibrationSession.h"
#include "windows/MarkerSet.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {
// cbInterpol's item whose raw codes the window converts with its copy of the table.
constexpr int kCalibratedItem = 3;
// The chart's fixed pressure range, mm Hg.
constexpr double kMinPressure = -30;
constexpr double kMaxPressure = 180;
// The pulsation starts once the time axis reaches this many seconds, over a mean of this many
// points, and lags the pressure by half of them.
constexpr double kPulsationStart = 10.0;
// With groups of 20 samples at 1 ms a point stands for 20 ms, so 50 points span one second and the
// lag of 25 is half a second.
constexpr int kPulsationMean = 50;
constexpr int kPulsationLag = 25;
constexpr double kPulsationGain = 10.0;
// Times of a pressure point and of a pulsation point that are this close are the same moment.
constexpr double kSameTime = 1e-6;
} // namespace

TfmS957::TfmS957(IMainServices* mainServices, QWidget* parent)
    : TfmS357(mainServices, parent)
{
    setObjectName(QStringLiteral("fmS957"));
    edAVG->setText(QStringLiteral("20"));
    edAVG->hide();
    cbInterpol->hide();
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("P, мм рт. ст."));
    left.setTickCount(8);
    FMinY = kMinPressure;
    FMaxY = kMaxPressure;
    left.setMinMax(FMinY, FMaxY);
    HideTools();
    // Plot0MouseUp runs the marker handling itself before it adds the pulsation read-out.
    Plot0->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) { Plot0MouseUp(button, pos); });
}

void TfmS957::HideTools()
{
    for (tAction* action : {acToolsFreq, acToolsHyperbol}) {
        action->SetVisible(false);
        action->SetEnabled(false);
    }
    tlbCalc->hide();
}

void TfmS957::Init()
{
    LogWrite(QStringLiteral("TfmS957::Init Start"));
    TfmS357::Init();
    SendCommand("FILTER=0", 0);
    // The computer converts every code itself: the copy of the table comes with the mode.
    cbInterpol->setCurrentIndex(kCalibratedItem);
    // Setting the index in code does not emit activated, so the change handler is called directly.
    cbInterpolChange();
    SetYRange(kMinPressure, kMaxPressure);
    FFreq = 1000;
    SendCommand("FREQ=1000", 0);
    HideTools();
    LogWrite(QStringLiteral("TfmS957::Init Stop"));
}

void TfmS957::OnStart()
{
    TfmS357::OnStart();
    FGroup.Start(AverageCount());
    FZero = 0;
}

void TfmS957::OnStop()
{
    TfmS357::OnStop();
    // The inherited stop shows the calculation band, so hiding must come after it.
    HideTools();
}

void TfmS957::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Session().TakeMin(Answer);
    // The answer goes to the calibration session, but the axis limit returns to the fixed one
    // whatever the device reports.
    FMinY = kMinPressure;
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmS957::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Session().TakeMax(Answer);
    FMaxY = kMaxPressure;
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmS957::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel != 0)
        return;
    const double p = Period();
    for (double value : Values) {
        // The size is read before Feed, which is handed a callback for the group size: n must
        // belong to the group being filled, because its middle time is computed from it below.
        const int n = FGroup.Count();
        double mean = 0;
        if (!FGroup.Feed(value, mean, [this] { return AverageCount(); }))
            continue;
        const double v = cbInterpol->currentIndex() == kCalibratedItem ? Calibrate(mean) : mean;
        if (Line0->count() == 0)
            FZero = v;
        Line0->addXY(tAveraging::MidGroupTime(Line0->count(), n, p), v - FZero);
        AddPulsation(n);
        stbData->showMessage(StatusText(v - FZero));
    }
    // A batch may be too short to complete the first group; then there is no last point to mark or
    // scale to.
    if (Line0->count() == 0)
        return;
    const int last = Line0->count() - 1;
    LineMarker0->setTag(last);
    AutoScaleX(Line0, Line0->x(last));
}

void TfmS957::AddPulsation(int N)
{
    // The new pressure point is already counted here, so the time tested next is that of the group
    // after it.
    const int count = Line0->count();
    if (tAveraging::MidGroupTime(count, N, Period()) < kPulsationStart)
        return;
    // Large groups reach 10 s with fewer points than the mean takes: the points there are do.
    const int first = std::max(0, count - kPulsationMean);
    // With 600 points the mean covers indices 550..599 and the pulsation belongs to point 575, in
    // the middle of them. With 40 points all of them are averaged and the point is 15. A pressure
    // of 102 over a mean of 100 is drawn as 20.
    double sum = 0;
    for (int i = first; i < count; ++i)
        sum += Line0->y(i);
    const double mean = sum / (count - first);
    const int j = std::max(0, count - kPulsationLag);
    Line1->addXY(Line0->x(j), (Line0->y(j) - mean) * kPulsationGain);
}

void TfmS957::ExportData(QStringList& Lines)
{
    Lines.append(QStringLiteral("t, с\t") + Line0->yAxis().caption() + QStringLiteral("\tdP, мм рт. ст."));
    // One pass serves both curves, since their times rise together: next moves on only when its
    // time matches the row. Rows without a pulsation, such as those at the start and in the last
    // half of the mean, keep an empty third column.
    int next = 0;
    for (int j = 0; j < Line0->count(); ++j) {
        const double x = Line0->x(j);
        QString line = FormatFloat(FFormatX, x) + QLatin1Char('\t') + FormatFloat(FFormatY, Line0->y(j)) + QLatin1Char('\t');
        if (next < Line1->count() && std::fabs(Line1->x(next) - x) < kSameTime)
            line += FormatFloat(FFormatY, Line1->y(next++));
        Lines.append(line);
    }
}

void TfmS957::Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos)
{
    // The marker handling must run first: the pulsation text is put in front of the label it
    // leaves.
    Markers().HandlePlotClick(Button, Line0->xAxis().valueAtPixel(Pos.x()), Line0->yAxis().valueAtPixel(Pos.y()));
    PulsationReadout(Button, Line1->xAxis().valueAtPixel(Pos.x()));
}

void TfmS957::PulsationReadout(Qt::MouseButton Button, double X)
{
    if (Button != Qt::LeftButton || bb0->isHidden())
        return;
    // No index comes back while the pulsation curve has no points, as after a run too short to
    // reach the pulsation start.
    const std::optional<int> k = NearestIndex(*Line1, X);
    if (!k)
        return;
    PostMarkerMoved(*LineMarker0);
    const QString text = QLatin1Char('d') + Line0->yAxis().caption() + QStringLiteral(" = ") +
                         FormatFloat(FFormatY, Line1->y(*k));
    Markers().SetLabel(text + QStringLiteral("\r\n") + Markers().LabelText());
    stbData->showMessage(text);
}

namespace {
const tSensorWindowRegistration registration("TfmS957", [](IMainServices* main) {
    return std::make_unique<TfmS957>(main);
});
} // namespace

/*
 * Draws sixteen channels of a sample stream as separate lines in one chart. AddValues averages a
 * channel's values and appends the means to its line; a point's time follows from how many points
 * that line already has, so the lines advance independently. OnStart must empty the lines and
 * restart the averagers together, or the times and groups of a new run would continue the old one.
 * ExportData later reads the same lines back as a table.
 */
#include "sensors/calibrated/H755FM.h"
#include "platform/ReadoutLabel.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "windows/SensorWindowRegistry.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Pen colours repeat every eight lines.
const QColor kLineColours[] = {Qt::red, Qt::green, Qt::yellow, Qt::blue, Qt::magenta, Qt::cyan, Qt::white, Qt::black};

// The line that collects and exports its points without being drawn.
constexpr int kHiddenLine = 14;

} // namespace

TfmH755::TfmH755(IMainServices* mainServices, QWidget* parent) : TfmDatCMeasureMDI(mainServices, parent)
{
    setObjectName(QStringLiteral("fmH755"));
    lbData = new tReadoutLabel(cbMDI);
    lbData->setObjectName(QStringLiteral("lbData"));
    lbData->hide();
    AddBand(lbData);
    BuildChart();
}

TfmH755::~TfmH755() = default;

void TfmH755::BuildChart()
{
    Plot0 = new chart::Plot(this);
    Plot0->setObjectName(QStringLiteral("Plot0"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    Plot0->setFont(font);
    ClientLayout()->addWidget(Plot0, 1);
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("F, Н"));
    left.setMinMax(0, 10);
    chart::Axis& bottom = Plot0->bottomAxis();
    bottom.setCaption(QStringLiteral("t, с"));
    bottom.setMinMax(0, 20);
    for (chart::Axis* axis : {&left, &bottom}) {
        axis->setLabelFormat(QStringLiteral("###0.##"));
        axis->setGridVisible(true);
        axis->setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    }

    for (int i = 0; i < LineCount; ++i) {
        chart::Series& line = Plot0->addSeries(QStringLiteral("Line") + QString::number(i));
        const QColor colour = kLineColours[i % 8];
        line.setPen(QPen(colour, i == 10 || i == 11 ? 1 : 2));
        line.setPointPen(QPen(colour));
        line.setPointBrush(QBrush(colour));
        line.setPointsVisible(false);
        FLines[size_t(i)] = &line;
    }
    FLines[kHiddenLine]->setShown(false);

    pV = &Plot0->addMarker(QStringLiteral("pV"), chart::Orientation::Vertical, chart::MarkerRole::Moving);
    pH = &Plot0->addMarker(QStringLiteral("pH"), chart::Orientation::Horizontal, chart::MarkerRole::LevelMoving);
    for (chart::LineMarker* marker : {pV, pH}) {
        marker->setPen(QPen(Qt::green, 2, Qt::DotLine));
        marker->setVisible(false);
    }

    Plot0->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) { Plot0MouseUp(button, pos); });
    KeepZoomHistory(*Plot0);
}

void TfmH755::Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos)
{
    if (Button != Qt::LeftButton)
        return;
    // The position comes from the axes and not from a line, which is why a click works on an empty
    // chart too.
    const double t = Plot0->bottomAxis().valueAtPixel(Pos.x());
    const double f = Plot0->leftAxis().valueAtPixel(Pos.y());
    FLabelText = QStringLiteral("F=") + FormatFloat(QStringLiteral("0.0"), f) + QStringLiteral("\r\nt=")
                 + FormatFloat(QStringLiteral("0.00"), t);
    // The label gets a copy without the CR, while FLabelText keeps it. A force of 3.26 at 1.5 s is
    // stored as "F=3.3\r\nt=1.50".
    lbData->setText(QString(FLabelText).remove(QLatin1Char('\r')));
    lbData->show();
    pV->setPosition(t);
    pV->setVisible(true);
    pH->setPosition(f);
    pH->setVisible(true);
}

void TfmH755::OnStart()
{
    SetActionsEnabled(false);
    pV->setVisible(false);
    pH->setVisible(false);
    Plot0->setZoom(chart::ZoomPan::None);
    Plot0->setPan(chart::ZoomPan::None);
    // Zooming changes the axes directly, so a run starts by putting them back to the window's own
    // ranges.
    Plot0->bottomAxis().setMinMax(FMinX, FMaxX);
    Plot0->leftAxis().setMinMax(FMinY, FMaxY);
    const int n = AverageCount();
    for (int i = 0; i < LineCount; ++i) {
        FLines[size_t(i)]->clear();
        FAveraging[size_t(i)].Start(n);
    }
    // Comes last: should data arrive as soon as the base starts the run, the lines are already
    // empty and the averagers ready.
    TfmDatCMeasureMDI::OnStart();
}

void TfmH755::OnStop()
{
    SetActionsEnabled(true);
    Plot0->setZoom(chart::ZoomPan::Both);
    Plot0->setPan(chart::ZoomPan::Both);
    TfmDatCMeasureMDI::OnStop();
}

void TfmH755::AddValues(std::vector<double>& Values, int Channel, int)
{
    // The check protects the array accesses below; a negative channel cast to size_t would become
    // a huge index.
    if (Channel < 0 || Channel >= LineCount)
        return;
    chart::Series& line = *FLines[size_t(Channel)];
    tAveraging& averaging = FAveraging[size_t(Channel)];
    // FFreq is a sampling period in microseconds, whatever its name says: 1000 becomes 0.001 s,
    // the unit of the time axis.
    const double period = FFreq * 0.001 * 0.001;
    for (double v : Values) {
        // Taken before Feed, which is handed a way to ask for a new count; the finished point must
        // be timed with the size its own group had.
        const int n = averaging.Count();
        double mean = 0;
        // True when a group is full. Values left over stay in the averager for the next block:
        // with groups of 4, ten values give two points and two values wait. At 0.001 s a sample
        // the third point falls between 0.008 and 0.012 s.
        if (averaging.Feed(v, mean, [this] { return AverageCount(); }))
            line.addXY(tAveraging::MidGroupTime(line.count(), n, period), mean);
    }
    if (line.count() > 0) {
        // Scaling is done once a block, with its last point, and not for each point added.
        const int last = line.count() - 1;
        AutoScaleX(&line, line.x(last));
        AutoScaleY(&line, line.y(last));
    }
}

void TfmH755::ExportData(QStringList& Lines)
{
    // The time column comes from the longest line; of equally long ones, the highest-numbered.
    int rows = 0;
    const chart::Series* times = nullptr;
    for (const chart::Series* line : FLines)
        if (line->count() > 0 && line->count() >= rows) {
            rows = line->count();
            times = line;
        }
    // Without a single point nothing is exported, not even the header.
    if (!times)
        return;
    // A Latin c, as the sensor's tables have always had.
    QString header = QStringLiteral("t, c");
    for (int i = 0; i < LineCount; ++i)
        header += QStringLiteral("\tF") + QString::number(i);
    Lines.append(header);
    for (int j = 0; j < rows; ++j) {
        QString row = FormatFloat(FFormatX, times->x(j));
        for (const chart::Series* line : FLines) {
            row += QLatin1Char('\t');
            // A shorter line leaves its cell empty, but the tab before it is still written, so the
            // columns to its right stay in place. With 3 and 2 points, the third row has a value
            // only for the first.
            if (j < line->count())
                row += FormatFloat(FFormatY, line->y(j));
        }
        Lines.append(row);
    }
}

void TfmH755::SetXRange(double Min, double Max)
{
    TfmDatCMeasureMDI::SetXRange(Min, Max);
    // Uses the stored limits and not the arguments, so the chart agrees with the range the base's
    // step kept; that step therefore comes first.
    FLines[0]->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmH755::SetYRange(double Min, double Max)
{
    TfmDatCMeasureMDI::SetYRange(Min, Max);
    FLines[0]->yAxis().setMinMax(FMinY, FMaxY);
}

namespace {
const tSensorWindowRegistration registration("TfmH755", [](IMainServices* main) {
    return std::make_unique<TfmH755>(main);
});
} // namespace

/*
 * Builds and runs a dependency window whose view, plain or percent, is stored only in whether the
 * left axis shows its tick labels. Curves and range labels are tied together by equal Tags alone,
 * and a label's text is parsed again at each use, so its wording is the source of names and
 * ranges. OnStart locks the mouse and the exports and OnStop releases them; between runs a mouse
 * release moves a marker and rewrites the legends. The moving marker's Tag is the point index that
 * the legends read in every curve.
 */
#include "scenarios/PreProcessTplFM.h"

#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "scenarios/RangeLabel.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "windows/MainServices.h"

#include <QHBoxLayout>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

QString Format3(double value)
{
    return FormatFloat(QStringLiteral("0.000"), value);
}

} // namespace

TfmPreProcessTpl::TfmPreProcessTpl(IMainServices* mainServices, QWidget* owner) : TfmPreProcess(mainServices, owner)
{
    setObjectName(QStringLiteral("fmPreProcessTpl"));
    SetLegendCorner(tLegendCorner::TopLeft);
    // Rearranges the frame that the base constructor has already built, so it relies on ToolBar1,
    // Plot0 and StatusBar1 being in the layout.
    SetUpForm();

    SetUpAxis(Plot0->leftAxis(), QString(), 15, 85, 11, true);
    SetUpAxis(Plot0->bottomAxis(), QStringLiteral("t, с"), 0, 600, 11, true);
    for (chart::Axis* axis : {&Plot0->rightAxis(), &Plot0->topAxis()})
        axis->setLabelFormat(QStringLiteral("###0.##"));

    // The points get the curve's colour but stay hidden, so showing them later takes only
    // setPointsVisible.
    const auto curve = [this](const char* name, const QColor& colour) {
        chart::Series& line = Plot0->addSeries(QLatin1String(name), chart::SeriesKind::Ordered);
        line.setPen(QPen(colour, 2));
        line.setPointShape(chart::PointShape::Ellipse);
        line.setPointPen(QPen(colour));
        line.setPointBrush(QBrush(colour));
        line.setPointsVisible(false);
    };
    curve("Line0", Qt::red);
    curve("Line1", Qt::blue);

    LineMarker0 = AddMomentMarker("LineMarker0", chart::MarkerRole::Moving, QColor(255, 255, 0));
    StaticMarker0 = AddMomentMarker("StaticMarker0", chart::MarkerRole::Static, QColor(0, 255, 0));

    // SetRunning uses both export buttons without a null test, so they must exist before the first
    // OnStart.
    AddExportButtons();
    PlaceOnOwner(520, 445);
}

TfmPreProcessTpl::~TfmPreProcessTpl() = default;

void TfmPreProcessTpl::SetUpForm()
{
    // The tool bar sits at the bottom edge above the status line, and the range labels stand in a
    // row at the left side of the plot.
    auto* frame = qobject_cast<QVBoxLayout*>(layout());
    frame->removeWidget(ToolBar1);
    // The index is taken after the removal, when the status bar has already moved up: from tool
    // bar 0, plot 1, status 2 it is now at 1, and inserting there gives plot, tool bar, status.
    frame->insertWidget(frame->indexOf(StatusBar1), ToolBar1);
    stb = StatusBar1;
    stb->setObjectName(QStringLiteral("stb"));

    // Read before the removal, because indexOf gives -1 for a widget that has left the layout; the
    // new row then takes the plot's old place and stretch.
    const int plotAt = frame->indexOf(Plot0);
    frame->removeWidget(Plot0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // A horizontal layout despite its name: each label is one narrow column, added to the right of
    // the last. While it is empty the plot has the whole width.
    FLabelColumn = new QHBoxLayout;
    FLabelColumn->setContentsMargins(0, 0, 0, 0);
    FLabelColumn->setSpacing(0);
    body->addLayout(FLabelColumn);
    body->addWidget(Plot0, 1);
    frame->insertLayout(plotAt, body, 1);
}

// Looked up by name at each call rather than kept, because a series can be removed from the plot;
// callers test the result for null.
chart::Series* TfmPreProcessTpl::Line0() const
{
    return Plot0->series(QStringLiteral("Line0"));
}

chart::Series* TfmPreProcessTpl::Line1() const
{
    return Plot0->series(QStringLiteral("Line1"));
}

bool TfmPreProcessTpl::PercentMode() const
{
    return !Plot0->leftAxis().labelsVisible();
}

// Switches the view only: points, axis range and labels stay as they are, so the caller must
// supply percentages and range labels to match.
void TfmPreProcessTpl::SetPercentMode(bool On)
{
    Plot0->leftAxis().setLabelsVisible(!On);
    Plot0->replot();
}

// The list is a copy but the labels are not: the pointers end with the next ClearRangeLabels.
std::vector<tVerticalLabel*> TfmPreProcessTpl::RangeLabels() const
{
    return FLabels;
}

void TfmPreProcessTpl::ClearRangeLabels()
{
    // The member list is emptied before the first delete, so nothing that runs during the
    // deletions finds a dead pointer in it.
    for (tVerticalLabel* label : std::exchange(FLabels, {})) {
        FLabelColumn->removeWidget(label);
        delete label;
    }
}

void TfmPreProcessTpl::AddRangeLabel(int SourceNumber, const QString& Text, const QColor& Colour)
{
    // The window is the parent, so labels never cleared are freed with it.
    auto* label = new tVerticalLabel(SourceNumber, Text, Colour, this);
    FLabelColumn->addWidget(label);
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    label->show();
    FLabels.push_back(label);
}

QString TfmPreProcessTpl::LeftCaption() const
{
    return Plot0->leftAxis().caption();
}

QString TfmPreProcessTpl::BottomCaption() const
{
    return Plot0->bottomAxis().caption();
}

std::vector<chart::Series*> TfmPreProcessTpl::CurvesOf(const tVerticalLabel& Label) const
{
    std::vector<chart::Series*> curves;
    for (const auto& series : Plot0->seriesList())
        if (series->tag() == Label.Tag())
            curves.push_back(series.get());
    return curves;
}

// With duplicate Tags the first label added wins here, whereas GetSeriesRange lets the last one
// decide.
const tVerticalLabel* TfmPreProcessTpl::FirstLabelOf(int Tag) const
{
    const auto found = std::find_if(FLabels.begin(), FLabels.end(), [Tag](const tVerticalLabel* label) {
        return label->Tag() == Tag;
    });
    return found == FLabels.end() ? nullptr : *found;
}

// False does not mean that nothing changed: for "T ( 20 .. abc )" Min becomes 20, Max keeps the
// caller's value and the result is false. Without a label of this Tag both ends stay as they were.
bool TfmPreProcessTpl::GetSeriesRange(int Tag, double& Min, double& Max)
{
    // Every label of the Tag is read in turn; the last one decides the result, and each changes
    // only the ends it could read (the maximum only after its minimum).
    bool result = false;
    for (const tVerticalLabel* label : FLabels) {
        if (label->Tag() != Tag)
            continue;
        const tRangeLabelWords words = ScanRangeLabel(label->Text());
        result = false;
        double low = 0;
        double high = 0;
        if (words.Count < 2 || !TryStrToFloatEx(words.Min, low))
            continue;
        Min = low;
        if (words.Count < 3 || !TryStrToFloatEx(words.Max, high))
            continue;
        Max = high;
        result = true;
    }
    return result;
}

// In the plain view every curve gets the left axis' whole caption. In the percent view it is the
// first word of the curve's label, or empty when no label has its Tag.
QString TfmPreProcessTpl::GetSeriesCaption(chart::Series* Line)
{
    if (!Line)
        return QString();
    if (!PercentMode())
        return LeftCaption();
    const tVerticalLabel* label = FirstLabelOf(Line->tag());
    return label ? ScanRangeLabel(label->Text()).Name : QString();
}

// A percentage is turned back into real units: with the label "P ( 20 .. 80 )" a point at 25 gives
// 20 + 25 * 60 * 0.01 = 35. A missing curve, point or label gives 0, which the caller cannot tell
// from a real zero.
double TfmPreProcessTpl::GetSeriesValue(chart::Series* Line, int Index)
{
    if (!Line || Index < 0 || Index >= Line->count())
        return 0;
    if (!PercentMode())
        return Line->y(Index);
    const tVerticalLabel* label = FirstLabelOf(Line->tag());
    return label ? ReadLabelRange(label->Text()).ValueOf(Line->y(Index)) : 0;
}

void TfmPreProcessTpl::SetRunning(bool Running)
{
    SetPlotInteraction(!Running);
    tbExportTable->setEnabled(!Running);
    tbExportPicture->setEnabled(!Running);
}

void TfmPreProcessTpl::OnStart()
{
    // Units are dropped from the legends: "t, с" is cut to "t" and gives "(t)", so a left caption
    // "U, В" makes "Зависимость U(t)".
    const QString abscissa = QLatin1Char('(') + ExtractSeriesName(BottomCaption()) + QLatin1Char(')');
    const bool percent = PercentMode();
    // Without main services the points are cleared.
    const bool keepPoints = MainServices() && MainServices()->IsContinueChecked();
    for (const auto& curve : Plot0->seriesList()) {
        if (!percent) {
            curve->setLegend(QStringLiteral("Зависимость ") + ExtractSeriesName(LeftCaption()) + abscissa);
        } else if (const tVerticalLabel* label = FirstLabelOf(curve->tag())) {
            curve->setLegend(QStringLiteral("Зависимость ") + ExtractSeriesName(label->Text()) + abscissa);
        }
        if (!keepPoints)
            curve->clear();
    }
    // The markers' Tags return to 0, which may be past the end of a curve just cleared;
    // UpdateLegends therefore checks the index against each curve.
    ResetForRun(*LineMarker0, *StaticMarker0);
    SetRunning(true);
    Plot0->replot();
}

void TfmPreProcessTpl::OnStop()
{
    SetRunning(false);
}

void TfmPreProcessTpl::Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos)
{
    // Line0 gives the time axis for picking in the percent view too. Legends are rewritten only
    // after a successful pick, so other buttons leave them alone.
    chart::Series* line0 = Line0();
    if (line0 && PickMoment(Button, Pos, *line0, *LineMarker0, *StaticMarker0))
        UpdateLegends();
}

void TfmPreProcessTpl::UpdateLegends()
{
    // The index was picked on Line0 and is applied to every curve, so the values belong to one
    // moment only while the curves have their points in step.
    const int i = LineMarker0->tag();
    // The distance between the markers: 12.5 against a reference at 10 shows 2.5. After a run's
    // start the reference stands at 0, so the moving marker's own position is shown until a
    // reference is picked.
    const QString dt = QStringLiteral("    ") + BottomCaption() + QLatin1Char('=')
                       + Format3(LineMarker0->position() - StaticMarker0->position());
    if (PercentMode()) {
        for (const tVerticalLabel* label : FLabels) {
            const QString name = ScanRangeLabel(label->Text()).Name;
            const tLabelRange range = ReadLabelRange(label->Text());
            for (chart::Series* curve : CurvesOf(*label))
                if (i >= 0 && i < curve->count())
                    curve->setLegend(name + QLatin1Char('=') + Format3(range.ValueOf(curve->y(i))) + dt);
        }
    } else if (chart::Series* line0 = Line0(); line0 && i >= 0 && i < line0->count()) {
        line0->setLegend(LeftCaption() + QLatin1Char('=') + Format3(line0->y(i)) + dt);
    }
    Plot0->replot();
}

// Shows the latest values: the abscissa is that of Line0's last point, while each curve gives its
// own last point. Without points in Line0 the old message stays.
void TfmPreProcessTpl::UpdateStatusBar()
{
    const chart::Series* line0 = Line0();
    if (!line0 || line0->count() == 0)
        return;
    const QString abscissa = BottomCaption() + QLatin1Char('=') + Format3(line0->x(line0->count() - 1));
    if (!PercentMode()) {
        stb->showMessage(abscissa + QLatin1Char(' ') + LeftCaption() + QLatin1Char('=')
                         + Format3(line0->y(line0->count() - 1)));
        return;
    }
    QString text;
    for (const tVerticalLabel* label : FLabels) {
        const QString name = ScanRangeLabel(label->Text()).Name;
        const tLabelRange range = ReadLabelRange(label->Text());
        for (const chart::Series* curve : CurvesOf(*label)) {
            if (curve->count() == 0)
                continue;
            // The abscissa is added only with the first value found; if no labelled curve has
            // points, the text stays empty and clears the status line.
            if (text.isEmpty())
                text = abscissa;
            text += QLatin1Char(' ') + name + QLatin1Char('=') + Format3(range.ValueOf(curve->y(curve->count() - 1)));
        }
    }
    stb->showMessage(text);
}

QStringList TfmPreProcessTpl::ExportLines() const
{
    const chart::Series* line0 = Line0();
    const int abscissae = line0 ? line0->count() : 0;
    if (!PercentMode()) {
        // Without Line0 the plain export is this header alone.
        QStringList lines{BottomCaption() + QLatin1Char('\t') + LeftCaption()};
        for (int r = 0; r < abscissae; ++r)
            lines << Format3(line0->x(r)) + QLatin1Char('\t') + Format3(line0->y(r));
        return lines;
    }
    struct tColumn {
        const chart::Series* Curve;
        tLabelRange Range;
    };
    std::vector<tColumn> columns;
    QString header = BottomCaption();
    for (const tVerticalLabel* label : FLabels) {
        const QString name = ScanRangeLabel(label->Text()).Name;
        for (const chart::Series* curve : CurvesOf(*label)) {
            // The size before the push is the column's number, counted from 0 across all labels:
            // two curves give "0:P" and "1:T" after the abscissa's caption. The number keeps
            // columns with equal names apart.
            header += QLatin1Char('\t') + QString::number(columns.size()) + QLatin1Char(':') + name;
            columns.push_back({curve, ReadLabelRange(label->Text())});
        }
    }
    QStringList lines{header};
    if (columns.empty())
        return lines;
    // Rows run while every column has a point, and while Line0 gives them their abscissa.
    int rows = abscissae;
    for (const tColumn& column : columns)
        rows = std::min(rows, column.Curve->count());
    // With 10 points in Line0 and columns of 10 and 8, 8 rows are written. Without Line0 the count
    // started at 0, so the null pointer is never read here.
    for (int r = 0; r < rows; ++r) {
        QString line = Format3(line0->x(r));
        for (const tColumn& column : columns)
            line += QLatin1Char('\t') + Format3(column.Range.ValueOf(column.Curve->y(r)));
        lines << line;
    }
    return lines;
}

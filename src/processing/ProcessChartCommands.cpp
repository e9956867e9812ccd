// The commands and plot hooks of the processing window's chart pages: the fit, the area and the
// statistics row from a page's results, the legend box, the read-out and the fit interval under
// the mouse, points with error bars, the axis limits and the plot's picture.

#include "platform/Action.h"
#include "platform/FormatSettings.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "processing/FitEngine.h"
#include "processing/ProcessFM.h"
#include "processing/core/FormulaEvaluator.h"
#include "processing/core/LeastSquares.h"
#include "windows/LegendBox.h"
#include "windows/LimitsFM.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>

#include <cmath>
#include <optional>

namespace {

std::vector<QPointF> PointsOf(const chart::Series& series)
{
    std::vector<QPointF> points;
    const int n = series.count();
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        points.emplace_back(series.x(i), series.y(i));
    return points;
}

void AddPoints(chart::Series& series, const std::vector<QPointF>& points)
{
    std::vector<double> xs, ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const QPointF& p : points) {
        xs.push_back(p.x());
        ys.push_back(p.y());
    }
    series.addXY(xs, ys);
}

// A hidden marker still has a position, but it must not limit the fit; nullopt tells FitInterval
// that this end is not set.
std::optional<double> PositionWhenVisible(const chart::LineMarker& marker)
{
    return marker.visible() ? std::optional<double>(marker.position()) : std::nullopt;
}

// The function chosen on a page, with its template values from the page's copy of the Process
// section.
tFitFunction ChosenFunction(const tChartPage& page)
{
    // The combo box index is the function's number in the template: page 1 with the third entry
    // chosen reads keys such as "Chart1_Function2_LineType". The entries must therefore stand in
    // template order.
    const QString prefix =
        QStringLiteral("Chart%1_Function%2_").arg(page.Index).arg(page.FuncType->currentIndex());
    const auto value = [&](const char* suffix) { return page.FuncHolder->Values(prefix + QLatin1String(suffix)); };
    tFitFunction f;
    f.Name = page.FuncType->currentText();
    f.LineType = value("LineType");
    f.InvX = value("InvX");
    f.InvY = value("InvY");
    f.Func = value("Func");
    f.FormatA = value("FormatA");
    f.FormatB = value("FormatB");
    f.InvA = value("InvA");
    f.InvB = value("InvB");
    return f;
}

// The page's result rows as variables "Chart<N>_<name>=<value>;".
QString CoefficientEntries(const tChartPage& page)
{
    // On page 1 the rows A=2 and B=3 give "Chart1_A=2;Chart1_B=3;". Each entry ends in a
    // semicolon, so the text can be appended to other entries, and a page without rows gives an
    // empty text.
    QString entries;
    for (const QString& row : page.CoeffHolder->Strings())
        entries += QStringLiteral("Chart%1_").arg(page.Index) + row + u';';
    return entries;
}

std::optional<double> Evaluate(const QString& formula, const QString& variables)
{
    return TryEvaluate(formula.toStdString(), variables.toStdString());
}

// Emptying the line also matters for the commands: the fit and area actions are enabled only while
// it has no points, and the statistics action only while it has some.
void ClearResult(chart::Series& line)
{
    line.clear();
    line.setLegend(QString());
}

// Code 0, which DrawLegend stores for a plot it has not met before, and unknown codes both mean
// the top left corner.
tLegendCorner CornerOf(int code)
{
    switch (code) {
    case 1:
        return tLegendCorner::TopRight;
    case 2:
        return tLegendCorner::BottomRight;
    case 3:
        return tLegendCorner::BottomLeft;
    default:
        return tLegendCorner::TopLeft;
    }
}

} // namespace

void TfmProcess::BindChartCommands()
{
    // Both helpers take a member function pointer and wrap it in a lambda that holds `this`, so
    // the window must outlive the handlers it gives to its actions.
    const auto execute = [this](tAction* action, void (TfmProcess::*handler)(QObject*)) {
        action->OnExecute = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    const auto update = [this](tAction* action, void (TfmProcess::*handler)(tAction*)) {
        action->OnUpdate = [this, handler](tAction* a) { (this->*handler)(a); };
    };
    execute(acChartCalcCoeff, &TfmProcess::acChartCalcCoeffExecute);
    update(acChartCalcCoeff, &TfmProcess::acChartCalcCoeffUpdate);
    execute(acChartCalcSum, &TfmProcess::acChartCalcSumExecute);
    update(acChartCalcSum, &TfmProcess::acChartCalcSumUpdate);
    execute(acChartAddStat, &TfmProcess::acChartAddStatExecute);
    update(acChartAddStat, &TfmProcess::acChartAddStatUpdate);
    execute(acChartX, &TfmProcess::acChartXExecute);
    execute(acChartY, &TfmProcess::acChartYExecute);
    execute(acChartExportPicture, &TfmProcess::acChartExportPictureExecute);
}

void TfmProcess::BindChartPage(tChartPage& page)
{
    // The hooks hold the plot and not the page; Plot0MouseUp finds the page again by the plot's
    // address at each click.
    chart::Plot* plot = page.Plot;
    plot->setOnDrawEnd([this, plot](QPainter& painter, QRect field) { Plot0DrawEnd(*plot, painter, field); });
    plot->setOnMouseUp([this, plot](Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
        Plot0MouseUp(*plot, button, keys, at.x(), at.y());
    });
}

void TfmProcess::BindErrorBars(tChartPage& page, bool on)
{
    // An empty function takes the hook off again, so the points are no longer drawn by
    // Points0DrawCustomPoint.
    if (!on) {
        page.Points->setOnDrawPoint({});
        return;
    }
    page.Points->setOnDrawPoint([this](QPainter& painter, const chart::Series& series, QPointF pixel, double x, double y) {
        Points0DrawCustomPoint(series, painter, pixel, x, y);
    });
}

tChartPage* TfmProcess::ChartPageOf(const chart::Plot& plot) const
{
    for (const auto& page : FChartPages)
        if (page->Plot == &plot)
            return page.get();
    return nullptr;
}

tChartPage* TfmProcess::ChartPageOf(const chart::Series& points) const
{
    for (const auto& page : FChartPages)
        if (page->Points == &points)
            return page.get();
    return nullptr;
}

// ---- enabling ---------------------------------------------------------------------------------

void TfmProcess::acChartCalcCoeffUpdate(tAction* action)
{
    if (!action)
        return;
    const tChartPage* page = ChartPage(ActiveChartIndex());
    // isHidden tells only whether the function box itself was hidden, so a page whose parent is
    // not shown at the moment still counts as having one. An existing result has to be cleared
    // before another can be calculated.
    action->SetEnabled(page && page->Line->count() == 0 && !page->FuncType->isHidden() && page->Points->count() > 1);
}

void TfmProcess::acChartCalcSumUpdate(tAction* action)
{
    if (!action)
        return;
    const tChartPage* page = ChartPage(ActiveChartIndex());
    action->SetEnabled(page && page->Line->count() == 0 && page->Points->count() > 1);
}

void TfmProcess::acChartAddStatUpdate(tAction* action)
{
    if (!action)
        return;
    const tChartPage* page = ChartPage(ActiveChartIndex());
    action->SetEnabled(page && page->Line->count() > 0);
}

// ---- fit, area, statistics row ----------------------------------------------------------------

void TfmProcess::acChartCalcCoeffExecute(QObject*)
{
    tChartPage* page = ChartPage(ActiveChartIndex());
    if (!page)
        return;
    // Runs on every way out, the warning and an exception included, because the number of points
    // on the line decides which commands are enabled.
    const auto refresh = qScopeGuard([this] { RefreshActions(); });
    const tFitFunction function = ChosenFunction(*page);
    QString V = FitVariables(GetSourceVariables() + GetStatFooterVariables() + GetTempVariables());

    const std::vector<QPointF> points = PointsOf(*page->Points);
    const auto [x0, x1] = FitInterval(points, PositionWhenVisible(*page->bMarker), PositionWhenVisible(*page->eMarker));
    const tFitPoints fit = CollectFitPoints(function, points, x0, x1, V);
    double A = 0, B = 0, dA = 0, dB = 0;
    // With too little data the old curve and its legend are removed as well, so that they cannot
    // be taken for the result of the present points.
    if (!CalcLeastSquares(fit.X, fit.Y, fit.LineType, A, B, dA, dB)) {
        ClearResult(*page->Line);
        Prompts().Warning(QStringLiteral("Невозможно вычислить коэффициенты кривой.\r\nПричина: Недостаточно данных."));
        return;
    }

    // The curve spans the axis as it stands with the old curve still on it.
    const double axisMin = page->Plot->bottomAxis().min();
    const double axisMax = page->Plot->bottomAxis().max();
    // Stays in force until the method returns, so the coefficient texts and the variable entries
    // built from them below are written with the same separator.
    const tScopedDecimalSeparator point;
    const tSeriesLock lock{page->Line};
    page->Line->clear();

    tFitTexts texts = FitTexts(function, A, dA, B, dB);
    if (!page->lbDelta->isHidden())
        page->lbDelta->setText(QStringLiteral(" dA=") + texts.dA + QStringLiteral(" dB=") + texts.dB);
    // The rows must be written before CoefficientEntries reads them below; otherwise the formulas
    // would work with the coefficients of the previous fit.
    page->CoeffHolder->SetValues(QStringLiteral("A"), texts.A);
    page->CoeffHolder->SetValues(QStringLiteral("dA"), texts.dA);
    page->CoeffHolder->SetValues(QStringLiteral("B"), texts.B);
    page->CoeffHolder->SetValues(QStringLiteral("dB"), texts.dB);

    // Joins the two lists with exactly one semicolon and turns the last one into a space: "k=1"
    // with the single row A=2 on page 0 becomes "k=1;Chart0_A=2 ". The index of the last character
    // relies on there being at least one result row.
    if (!V.isEmpty() && !V.endsWith(u';'))
        V += u';';
    V += CoefficientEntries(*page);
    V[V.size() - 1] = u' ';

    // The legend may show values derived from the fitted ones; the result rows keep the fit.
    if (!function.InvA.isEmpty())
        if (const std::optional<double> a = Evaluate(function.InvA, V))
            texts.A = FitTexts(function, *a, 0, 0, 0).A;
    // V was completed before either text was replaced, so this formula sees the fitted A and not
    // the converted one. If it cannot be evaluated, the fitted text stays. The zeros only fill the
    // places of values whose texts are not used.
    if (!function.InvB.isEmpty())
        if (const std::optional<double> b = Evaluate(function.InvB, V))
            texts.B = FitTexts(function, 0, 0, *b, 0).B;
    page->Line->setLegend(FitLegend(function.Name, texts.A, texts.B, V));
    // The curve is sampled from the fitted A and B, not from the converted values that the legend
    // may show, and over the axis limits taken before the line was cleared.
    AddPoints(*page->Line, CurveSamples(function, A, B, axisMin, axisMax, V));
}

void TfmProcess::acChartCalcSumExecute(QObject*)
{
    tChartPage* page = ChartPage(ActiveChartIndex());
    if (!page)
        return;
    const auto refresh = qScopeGuard([this] { RefreshActions(); });
    // The same limit as in acChartCalcSumUpdate, checked again because the handler can run without
    // its action having been updated first.
    if (page->Points->count() < 2) {
        ClearResult(*page->Line);
        Prompts().Warning(QStringLiteral("Невозможно вычислить площадь под кривой.\r\nПричина: Недостаточно данных."));
        return;
    }
    const std::vector<QPointF> points = PointsOf(*page->Points);
    const tSeriesLock lock{page->Line};
    page->Line->clear();
    // One text serves both the legend and the result row, so the area shown and the area later
    // used as a variable cannot differ by rounding.
    const QString sum = FormatSignificant(3, AreaSum(points));
    page->Line->setLegend(QStringLiteral("Площадь = ") + sum);
    page->CoeffHolder->SetValues(QStringLiteral("Sum"), sum);
    // The line now holds the shading in place of a fitted curve. Once it has points, the
    // statistics command becomes available and both calculations are blocked.
    AddPoints(*page->Line, ShadingPoints(points, acChartCalcSum->Tag()));
}

void TfmProcess::acChartAddStatExecute(QObject*)
{
    const tChartPage* page = ChartPage(ActiveChartIndex());
    if (!page || page->CoeffHolder->RowCount() == 0 || !jvmdStat.Active())
        return;
    const tScopedDecimalSeparator point;
    // All variables are gathered before the new row is appended, so they describe the tables as
    // they stood when the command was given.
    const QString V = GetSourceVariables() + GetStatFooterVariables() + GetTempVariables() + GetTableFooterVariables()
                      + CoefficientEntries(*page);
    {
        // The row is new: leaving the current one must not store or compute it the way the
        // user's scrolling does.
        const tDetachedEvent<tDataSetEvent> quiet(jvmdStat.BeforeScroll);
        // The inner block ends right after the Append, which puts the BeforeScroll handler back
        // before the row is filled and posted.
        jvmdStat.Append();
    }
    // Shared by the normal path and the exception path: the appended row is posted with whatever
    // was filled in, so the table is not left in the middle of an edit, and the statistics page is
    // shown.
    const auto finish = [this] {
        jvmdStat.Post();
        SetActivePage(tsStat);
    };
    try {
        // A statistics column's name is its formula; one that fails over these variables stays
        // empty.
        for (int f = 0; f < jvmdStat.FieldCount(); ++f) {
            tField& field = jvmdStat.Fields(f);
            // The field name is evaluated as it stands. Without a value the field is not touched,
            // so one bad formula does not stop the columns after it.
            if (const std::optional<double> value = Evaluate(field.FieldName(), V))
                field.SetAsFloat(*value);
        }
    } catch (...) {
        // An exception that gets past Evaluate, for instance from storing a value, still ends the
        // edit before it travels on to the caller.
        finish();
        throw;
    }
    finish();
}

// ---- axes and picture ---------------------------------------------------------------------------

void TfmProcess::AskAxisLimits(bool horizontal)
{
    tChartPage* page = ChartPage(ActiveChartIndex());
    if (!page)
        return;
    chart::Axis& axis = horizontal ? page->Plot->bottomAxis() : page->Plot->leftAxis();
    double low = axis.min();
    double high = axis.max();
    // Ask receives the present limits in `low` and `high` and hands the new ones back through
    // them; unless it returns true the axis keeps its limits.
    if (TfmLimits::Ask(this, horizontal ? QStringLiteral("X") : QStringLiteral("Y"), QStringLiteral("0.###"), low, high))
        axis.setMinMax(low, high);
}

void TfmProcess::acChartXExecute(QObject*)
{
    AskAxisLimits(true);
}

void TfmProcess::acChartYExecute(QObject*)
{
    AskAxisLimits(false);
}

void TfmProcess::acChartExportPictureExecute(QObject*)
{
    if (tChartPage* page = ChartPage(ActiveChartIndex()))
        ExportControlToBitmap(*page->Plot);
}

// ---- plot hooks ---------------------------------------------------------------------------------

void TfmProcess::Plot0DrawEnd(chart::Plot& Sender, QPainter& Painter, const QRect& Field)
{
    DrawLegend(Sender, Painter, Field);
}

void TfmProcess::DrawLegend(chart::Plot& plot, QPainter& painter, const QRect& field)
{
    // try_emplace adds code 0 only for a plot that has no entry yet and otherwise returns the
    // stored one, so drawing never resets a corner chosen earlier. The key is the plot's address.
    const int code = FLegendPositions.try_emplace(&plot, 0).first->second;
    tLegendOptions options;
    options.Corner = CornerOf(code);
    DrawLegendBox(plot, painter, field, options);
}

void TfmProcess::Plot0MouseUp(chart::Plot& Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    const tChartPage* page = ChartPageOf(Sender);
    if (!page || Button != Qt::LeftButton)
        return;
    const QToolButton* interval = page->IntervalButton();
    // A page without an interval button is always in read-out mode.
    const bool intervalMode = interval && interval->isChecked();
    const double xv = Sender.bottomAxis().valueAtPixel(X);
    const double yv = Sender.leftAxis().valueAtPixel(Y);
    if (!intervalMode) {
        chart::LineMarker& v = *page->vMarker;
        chart::LineMarker& h = *page->hMarker;
        if (!v.attached() || !h.attached())
            return;
        // The read-out is shown as the legend of the points, so it replaces the legend they had,
        // and it stays until something sets another one.
        page->Points->setLegend(Sender.bottomAxis().caption() + u'=' + FormatSignificant(3, xv) + QStringLiteral("     ")
                                + Sender.leftAxis().caption() + u'=' + FormatSignificant(3, yv));
        v.setVisible(true);
        h.setVisible(true);
        v.setPosition(xv);
        h.setPosition(yv);
        Sender.replot();
        return;
    }
    chart::LineMarker& b = *page->bMarker;
    chart::LineMarker& e = *page->eMarker;
    if (!b.attached() || !e.attached())
        return;
    // Showing the markers also makes them count: from now on acChartCalcCoeffExecute passes both
    // positions to FitInterval. With the markers at 2 and 8, a click at 4 moves the first one,
    // while a click at 5 is 3 away from both and moves the second.
    b.setVisible(true);
    e.setVisible(true);
    // At equal distance the end of the interval moves.
    if (std::abs(b.position() - xv) < std::abs(e.position() - xv))
        b.setPosition(xv);
    else
        e.setPosition(xv);
}

void TfmProcess::Points0DrawCustomPoint(const chart::Series& Sender, QPainter& Painter, QPointF Pixel, double x, double y)
{
    const int X = qRound(Pixel.x());
    const int Y = qRound(Pixel.y());
    const int size = chart::Series::pointSize();
    // The halves are whole numbers: sizes 6 and 7 both put the corners 3 pixels from the centre,
    // which keeps the circle symmetrical about the point.
    Painter.drawEllipse(QRect(QPoint(X - size / 2, Y - size / 2), QPoint(X + size / 2, Y + size / 2)));

    // The errors belong to the last point with these values: equal points share its bars.
    int index = -1;
    // The hook receives the values but not the point's number, so the number is found by comparing
    // within 1e-6 and searching from the end. If nothing matches, the index stays -1.
    for (int i = Sender.count() - 1; i >= 0; --i)
        if (std::abs(Sender.x(i) - x) < 1e-6 && std::abs(Sender.y(i) - y) < 1e-6) {
            index = i;
            break;
        }
    // The chart of the series' own page: a page drawn while another is active (a picture for the
    // report) shows its own errors.
    const tChartPage* page = ChartPageOf(Sender);
    // Without a page, a chart entry or an entry for the point, the errors stay 0 and both bars
    // shrink to no length.
    std::pair<double, double> errors{0, 0};
    if (page)
        if (const auto chart = FPointErrors.find(page->Index); chart != FPointErrors.end())
            if (const auto pair = chart->second.find(index); pair != chart->second.end())
                errors = pair->second;
    const auto [ex, ey] = errors;
    const chart::Axis& xAxis = Sender.xAxis();
    const chart::Axis& yAxis = Sender.yAxis();
    // The stored error is the full length of the bar: x = 10 with an error of 4 gives a bar from 8
    // to 12. Each end is converted by the axis on its own, so the bar follows the axis scale.
    Painter.drawLine(QPointF(xAxis.pixelOfValue(x - ex / 2), Y), QPointF(xAxis.pixelOfValue(x + ex / 2), Y));
    Painter.drawLine(QPointF(X, yAxis.pixelOfValue(y - ey / 2)), QPointF(X, yAxis.pixelOfValue(y + ey / 2)));
}

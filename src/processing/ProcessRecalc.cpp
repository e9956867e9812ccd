// The processing window's recalculation after a change of the processing table or of the
// statistics table: footers, the whole-table pass, check values and the chart points.

#include "platform/DataGrid.h"
#include "platform/FormatSettings.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "processing/ChartPoints.h"
#include "processing/ProcessFM.h"
#include "processing/ProcessVariables.h"
#include "processing/TableEvents.h"
#include "windows/MainServices.h"

#include <utility>
#include <vector>

namespace {

// Edits and posts every record, first to last, so that the post computes each one again.
void RepostEveryRecord(tMemTable& table)
{
    const tTableWalkGuard walk(table);
    const tKeptPostHandler handlers(table);
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            table.Post();
        }
    } catch (...) {
        // A record left in edit would be posted again by the walk's way back.
        table.Cancel();
        throw;
    }
}

} // namespace

void TfmProcess::jvmdTableAfterPostDelete(tMemTable& DataSet)
{
    if (&DataSet == &jvmdTable)
        RecalcFooters(*dbgeTable, DataSet);

    // Read on every run: the experiment may change between runs.
    const QString recalcTable = FMain ? FMain->ExperimentProcessValue(QStringLiteral("RecalcTable")) : QString();
    if (recalcTable.toUpper() == QLatin1String("TRUE") && DataSet.Active())
        RepostEveryRecord(DataSet);

    const QString base = GetSourceVariables() + GetStatFooterVariables() + GetTempVariables();

    if (!pnCheck->isHidden() && DataSet.Active()) {
        const tTableWalkGuard walk(DataSet);
        const tScopedDecimalSeparator point;
        QString variables = base + RecordVariables(DataSet, tRecordVariant::C);
        if (FTableMode == int(tTableWriteMode::Edit) && FTableRowLimit >= 2)
            variables += AllRowVariables(DataSet);
        variables += GetTableFooterVariables();
        UpdateCheckValues(variables);
    }

    for (int n = 0; n < ChartCount(); ++n)
        if (n != FChartRecalc)
            RebuildChartPoints(n, DataSet, false);

    SnapshotActivePage();
}

void TfmProcess::jvmdStatAfterPostDelete(tMemTable& DataSet)
{
    RecalcStatistics(DataSet);
    // Its walks passed every row, which now see the new footers.
    RecalcStatRowsLeft();
}

void TfmProcess::RecalcStatistics(tMemTable& DataSet)
{
    // The walks below end with a data-set change, which would store the current row again and
    // start this recalculation inside itself.
    const tDetachedEvent<tDataSetEvent> quiet(DataSet.OnDataSetChanged);
    QString variables = GetSourceVariables() + GetTempVariables();
    RecalcFooters(*dbgeStat, DataSet);
    variables += GetStatFooterVariables();

    if (jvmdTable.Active()) {
        const tTableWalkGuard walk(jvmdTable);
        const tScopedDecimalSeparator point;
        if (FTableMode == int(tTableWriteMode::Edit) && FTableRowLimit >= 2)
            variables += AllRowVariables(jvmdTable);
        else
            variables += RowVariables(jvmdTable);
    }

    const int n = FChartRecalc;
    // The walk only remembers the rows it passes (jvmdStatBeforeScroll): a row stored in the
    // middle of it would rebuild the chart inside this rebuild and give it every point twice.
    if (n >= 0 && FStartChartIndex <= n && n < ChartCount())
        RebuildChartPoints(n, DataSet, true);

    UpdateCheckValues(variables + GetTableFooterVariables());
    SnapshotActivePage();
}

void TfmProcess::RebuildChartPoints(int N, tMemTable& table, bool statisticsChart)
{
    const QString suffix = QString::number(N);
    for (const char* cursor : {"vMarker", "hMarker"})
        if (chart::LineMarker* marker = FindMarker(QLatin1String(cursor) + suffix))
            marker->setVisible(false);
    chart::Series* points = FindSeries(QStringLiteral("Points") + suffix);
    chart::Series* line = FindSeries(QStringLiteral("Line") + suffix);
    const tChartPage* page = ChartPage(N);
    if (!points || !line || !page)
        return;

    tChartPointSource source;
    source.Binding = page->Binding;
    if (!source.Binding.Bound()) {
        source.XExpression = page->PointsXText;
        source.YExpression = page->PointsYText;
        source.BaseVariables = GetSourceVariables() + GetStatFooterVariables() + GetTempVariables();
    }
    // Looked up, never added: a chart without error expressions keeps none.
    if (const auto errors = FErrorExpressions.find(N); errors != FErrorExpressions.end()) {
        source.XErrorExpression = errors->second.first;
        source.YErrorExpression = errors->second.second;
    }
    source.Variant = statisticsChart ? tRecordVariant::E : tRecordVariant::D;
    // The statistics chart sorts on any setting but 0, a negative one too.
    source.Sorted = statisticsChart ? page->Sort != 0 : page->Sort > 0;

    const tSeriesLock lock{points, line};
    points->clear();
    line->clear();
    const tChartPoints result = BuildChartPoints(table, source);
    std::vector<double> xs, ys;
    xs.reserve(result.Points.size());
    ys.reserve(result.Points.size());
    for (const auto& [x, y] : result.Points) {
        xs.push_back(x);
        ys.push_back(y);
    }
    points->addXY(xs, ys);
    // Overwritten point by point; pairs of points beyond this count stay from earlier runs.
    for (const auto& [p, pair] : result.Errors)
        FPointErrors[N][p] = pair;

    if (statisticsChart || points->count() == 0)
        return;
    chart::LineMarker* begin = FindMarker(QStringLiteral("bMarker") + suffix);
    chart::LineMarker* end = FindMarker(QStringLiteral("eMarker") + suffix);
    double low = 0, high = 0;
    if (begin && end && points->dataRange(true, low, high)) {
        begin->setPosition(low);
        end->setPosition(high);
    }
}

#include "processing/ChartPoints.h"

#include "platform/FormatSettings.h"
#include "platform/MemTable.h"
#include "processing/core/FormulaEvaluator.h"

#include <optional>
#include <string>

namespace {

struct tCollected {
    std::vector<double> X, Y, XErrors, YErrors;
};

// A cell as a number; none for an empty cell or a text that is no number.
std::optional<double> CellValue(const tMemTable& table, int field)
{
    if (field < 0 || field >= table.FieldCount())
        return std::nullopt;
    const tField& cell = table.Fields(field);
    if (cell.IsNull())
        return std::nullopt;
    try {
        return cell.AsFloat();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An error expression is evaluated without a check: empty or failing, it gives 0.
double ErrorValue(const QString& expression, const std::string& variables)
{
    if (expression.isEmpty())
        return 0;
    std::string formula = expression.toStdString();
    return EvalExpression(formula, variables);
}

void CollectBound(tMemTable& table, const tSeriesBinding& binding, tCollected& out)
{
    for (table.First(); !table.Eof(); table.Next()) {
        const std::optional<double> x = CellValue(table, binding.xField);
        const std::optional<double> y = CellValue(table, binding.yField);
        if (!x || !y)
            continue;
        out.X.push_back(*x);
        out.Y.push_back(*y);
    }
}

void CollectUnbound(tMemTable& table, const tChartPointSource& source, tCollected& out)
{
    const tScopedDecimalSeparator point;
    const std::string x = source.XExpression.toStdString();
    const std::string y = source.YExpression.toStdString();
    const bool errors = !source.XErrorExpression.isEmpty() || !source.YErrorExpression.isEmpty();
    for (table.First(); !table.Eof(); table.Next()) {
        const std::string variables = (source.BaseVariables + RecordVariables(table, source.Variant)).toStdString();
        const std::optional<double> xValue = TryEvaluate(x, variables);
        if (!xValue)
            continue;
        const std::optional<double> yValue = TryEvaluate(y, variables);
        if (!yValue)
            continue;
        out.X.push_back(*xValue);
        out.Y.push_back(*yValue);
        if (errors) {
            out.XErrors.push_back(ErrorValue(source.XErrorExpression, variables));
            out.YErrors.push_back(ErrorValue(source.YErrorExpression, variables));
        }
    }
}

void SwapInside(std::vector<double>& values, size_t i, size_t j)
{
    if (i < values.size() && j < values.size())
        std::swap(values[i], values[j]);
}

// Every pair of indices, both counted down, exchanged when the later-visited one is smaller; this
// ends ascending, and equal X values end in the order this exchange leaves them, which the drawn
// series (and the point each error bar belongs to) depends on.
void ExchangeSort(tCollected& c)
{
    const size_t n = c.X.size();
    for (size_t i = n; i-- > 0;)
        for (size_t j = n; j-- > 0;)
            if (c.X[j] < c.X[i]) {
                std::swap(c.X[i], c.X[j]);
                std::swap(c.Y[i], c.Y[j]);
                SwapInside(c.XErrors, i, j);
                SwapInside(c.YErrors, i, j);
            }
}

} // namespace

tChartPoints BuildChartPoints(tMemTable& table, const tChartPointSource& source)
{
    tCollected collected;
    if (table.Active()) {
        const tTableWalkGuard walk(table);
        if (source.Binding.Bound())
            CollectBound(table, source.Binding, collected);
        else
            CollectUnbound(table, source, collected);
    }
    if (source.Sorted)
        ExchangeSort(collected);

    tChartPoints result;
    const size_t n = collected.X.size();
    result.Points.reserve(n);
    for (size_t k = n; k-- > 0;) {
        const int p = int(result.Points.size());
        result.Points.emplace_back(collected.X[k], collected.Y[k]);
        if (k < collected.XErrors.size() && k < collected.YErrors.size())
            result.Errors[p] = {collected.XErrors[k], collected.YErrors[k]};
    }
    return result;
}

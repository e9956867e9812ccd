/*
 * Turns chart points into input for a straight-line fit and turns the resulting coefficients back
 * into texts, a legend and a curve. FitInterval gives the range, and CollectFitPoints filters the
 * points and transforms them so that the chosen function becomes linear in A and B. FitTexts,
 * FitLegend and CurveSamples then work from coefficients passed to them. The transform in
 * CollectFitPoints and the curve in BuiltInCurve are two halves of one rule and must change
 * together. AreaSum and ShadingPoints stand apart and need only the points.
 */
#include "processing/FitEngine.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "processing/ProcessTemplate.h"
#include "processing/core/FormulaEvaluator.h"
#include "processing/core/LeastSquares.h"
#include "services/FormatFloat.h"

#include <algorithm>
#include <cmath>

namespace {

// A run normally takes about a hundred steps, so this cap only bounds the loop in CurveSamples.
constexpr int kMaxCurvePoints = 1000;

std::optional<double> Evaluate(const QString& formula, const QString& variables)
{
    return TryEvaluate(formula.toStdString(), variables.toStdString());
}

bool ValidOrEmpty(const QString& formula, const QString& variables)
{
    // An empty formula passes because CollectByFormulas has a fallback for it.
    return formula.isEmpty() || Evaluate(formula, variables).has_value();
}

QString Fixed4(double value)
{
    return FormatFloat(QStringLiteral("0.0000"), value);
}

int LineTypeOf(const QString& text)
{
    // Without a value the type is 1; text that is not a whole number gives -1, which matches none
    // of the types 1 to 3 set for the built-in functions.
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int type = text.trimmed().toInt(&ok);
    return ok ? type : -1;
}

bool FormulaDriven(tBuiltInFunction kind)
{
    // The last two are built-in names whose points are nevertheless read through the template's
    // formulas.
    return kind == tBuiltInFunction::None || kind == tBuiltInFunction::ParabolaOffset
           || kind == tBuiltInFunction::CosineSquared;
}

// The points a formula-driven function fits: each point read as X and Y after the variables.
void CollectByFormulas(const tFitFunction& f, const std::vector<QPointF>& inside, const QString& variables,
                       tFitPoints& out)
{
    for (const QPointF& p : inside) {
        // The text is appended directly, so `variables` must be empty or end with ';', as
        // FitVariables leaves it. With "g=9.8 ;" the point (2, 6) reads "g=9.8
        // ;X=2.0000;Y=6.0000".
        const QString P = variables + QStringLiteral("X=") + Fixed4(p.x()) + QStringLiteral(";Y=") + Fixed4(p.y());
        // A point on which either formula fails is left out whole; this check is also what allows
        // the results to be dereferenced below.
        if (!ValidOrEmpty(f.InvX, P) || !ValidOrEmpty(f.InvY, P))
            continue;
        const double x = f.InvX.isEmpty() ? p.x() : *Evaluate(f.InvX, P);
        double y = 0;
        // Without InvY the parabola's rule applies, y/x against x, and points too near x = 0 to
        // divide by are skipped.
        if (!f.InvY.isEmpty())
            y = *Evaluate(f.InvY, P);
        else if (std::abs(p.x()) > 1e-6)
            y = p.y() / p.x();
        else
            continue;
        // Both values are added only once both are known, so X and Y keep the same length.
        out.X.push_back(x);
        out.Y.push_back(y);
    }
}

// Replaces the first `token` of `text` with `value`. A negative value takes the place of a '+'
// before the token and turns a '-' before it into '+' with the magnitude, so that the sign reads
// right; any other character stays.
void ReplaceSigned(QString& text, const QString& token, const QString& value)
{
    const qsizetype at = text.indexOf(token);
    if (at < 0)
        return;
    // At the very start of the text there is no sign to merge with, so a negative value goes in as
    // it is.
    if (value.startsWith(u'-') && at > 0) {
        const QChar before = text[at - 1];
        if (before == u'+') {
            text.replace(at - 1, token.size() + 1, value);
            return;
        }
        if (before == u'-') {
            text.replace(at - 1, token.size() + 1, u'+' + value.mid(1));
            return;
        }
    }
    text.replace(at, token.size(), value);
}

QString SourceValueText(const QString& name, const QString& variables)
{
    // The variable is read as a formula of one term, and a failed evaluation counts as 0.
    return FormatSignificant(3, Evaluate(QStringLiteral(":Source_") + name, variables).value_or(0));
}

// y of a built-in curve at x; none for a name that draws no curve of its own.
std::optional<double> BuiltInCurve(tBuiltInFunction kind, double A, double B, double x)
{
    switch (kind) {
    case tBuiltInFunction::Line:
        return A * x + B;
    case tBuiltInFunction::Proportional:
        return A * x;
    case tBuiltInFunction::Parabola:
    case tBuiltInFunction::ParabolaOffset:
    case tBuiltInFunction::CosineSquared:
        // The line fitted to y/x = A·x + B, multiplied by x. With A = 2, B = 1 and x = 3 this is
        // 18 + 3 = 21, and 21/3 = 7 = 2·3 + 1.
        return x * (A * x) + x * B;
    case tBuiltInFunction::Constant:
        return B;
    case tBuiltInFunction::SquareRoot:
        // A negative x gives NaN here, which CurveSamples drops.
        return std::sqrt(x) * A;
    case tBuiltInFunction::Square:
        return x * (A * x);
    case tBuiltInFunction::Harmonic:
    case tBuiltInFunction::None:
        break;
    }
    return std::nullopt;
}

} // namespace

std::pair<double, double> FitInterval(const std::vector<QPointF>& points, std::optional<double> begin,
                                      std::optional<double> end)
{
    double low = 0;
    double high = 0;
    if (!points.empty()) {
        // The points need not be sorted by x, so both ends are searched for.
        const auto [minIt, maxIt] = std::minmax_element(points.begin(), points.end(),
                                                        [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        low = minIt->x();
        high = maxIt->x();
    }
    double x0 = begin.value_or(low);
    double x1 = end.value_or(high);
    // Can happen with a single marker: a begin of 5 over points that end at 3 gives [3, 5].
    if (x0 > x1)
        std::swap(x0, x1);
    return {x0, x1};
}

QString FitVariables(QString variables)
{
    if (variables.isEmpty())
        return variables;
    // "a=1;b=2;" becomes "a=1;b=2 ;". The last character is overwritten whatever it is, so the
    // text is expected to end in a separator.
    variables[variables.size() - 1] = u' ';
    return variables + u';';
}

tFitPoints CollectFitPoints(const tFitFunction& f, const std::vector<QPointF>& points, double x0, double x1,
                            const QString& variables)
{
    const tBuiltInFunction kind = BuiltInFunctionOf(f.Name);
    // Only names that are not built in are checked, and before the points are looked at, so the
    // exception comes even for an empty interval.
    if (kind == tBuiltInFunction::None && (f.InvX.isEmpty() || f.InvY.isEmpty() || f.Func.isEmpty()))
        throw Exception(QStringLiteral("Неизвестный тип кривой."));
    std::vector<QPointF> inside;
    for (const QPointF& p : points)
        if (x0 <= p.x() && p.x() <= x1)
            inside.push_back(p);

    tFitPoints out;
    const auto add = [&out](double x, double y) {
        out.X.push_back(x);
        out.Y.push_back(y);
    };
    if (FormulaDriven(kind)) {
        out.LineType = LineTypeOf(f.LineType);
        // Has to live while numbers are written into the formula text and read back by the
        // evaluator.
        const tScopedDecimalSeparator point;
        CollectByFormulas(f, inside, variables, out);
        return out;
    }
    for (const QPointF& p : inside) {
        const double X = p.x();
        const double Y = p.y();
        switch (kind) {
        case tBuiltInFunction::Line:
        case tBuiltInFunction::Constant:
        case tBuiltInFunction::Proportional:
            add(X, Y);
            break;
        case tBuiltInFunction::Parabola:
            // Dividing by X makes Y = A·X² + B·X a line: (2, 10) is collected as (2, 5). Points at
            // or near zero cannot be divided and are left out.
            if (std::abs(X) > 1e-6)
                add(X, Y / X);
            break;
        case tBuiltInFunction::SquareRoot:
            if (X >= 0)
                add(std::sqrt(X), Y);
            break;
        case tBuiltInFunction::Square:
            if (Y >= 0)
                add(X * X, Y);
            break;
        default:
            break; // the harmonic name collects nothing
        }
    }
    // The type follows the coefficients that BuiltInCurve uses: 2 goes with curves of A alone, 3
    // with B alone and 1 with both.
    switch (kind) {
    case tBuiltInFunction::Proportional:
    case tBuiltInFunction::SquareRoot:
    case tBuiltInFunction::Square:
        out.LineType = 2;
        break;
    case tBuiltInFunction::Constant:
        out.LineType = 3;
        break;
    default:
        out.LineType = 1;
        break;
    }
    return out;
}

tFitTexts FitTexts(const tFitFunction& f, double A, double dA, double B, double dB)
{
    const tScopedDecimalSeparator point;
    const auto shown = [](const QString& format, double value) {
        return format.isEmpty() ? FormatSignificant(3, value) : FormatFloat(format, value);
    };
    // The braces fill tFitTexts by position, so this order must match its fields.
    return {shown(f.FormatA, A), FormatSignificant(3, dA), shown(f.FormatB, B), FormatSignificant(3, dB)};
}

QString FitLegend(const QString& name, const QString& aText, const QString& bText, const QString& variables)
{
    QString legend = name;
    // The A text goes in without any sign handling. "Y=A·X+B" with "2.00" and "-0.250" ends as
    // "Y=2.00·X-0.250".
    if (const qsizetype at = legend.indexOf(u'A'); at >= 0)
        legend.replace(at, 1, aText);
    ReplaceSigned(legend, QStringLiteral("B"), bText);
    // The check spares evaluating the variable for names that do not show it.
    if (legend.contains(QLatin1String("Yo")))
        ReplaceSigned(legend, QStringLiteral("Yo"), SourceValueText(QStringLiteral("Yo"), variables));
    if (legend.contains(QLatin1String("Wo")))
        ReplaceSigned(legend, QStringLiteral("Wo"), SourceValueText(QStringLiteral("Wo"), variables));
    return legend;
}

std::vector<QPointF> CurveSamples(const tFitFunction& f, double A, double B, double min, double max,
                                  const QString& variables)
{
    const tBuiltInFunction kind = BuiltInFunctionOf(f.Name);
    // A formula-driven function without Func falls back to BuiltInCurve, which draws the parabola
    // for the two built-in names and nothing for other names. The formula is not given A and B, so
    // a Func that uses them must find them in `variables`.
    const bool byFormula = FormulaDriven(kind) && !f.Func.isEmpty();
    QString V = variables;
    if (byFormula && !V.endsWith(u';'))
        V += u';';
    const tScopedDecimalSeparator point;
    std::vector<QPointF> curve;
    // From 0 to 10 the step is 0.1. If max is not above min, the loop does not run and the curve
    // is empty.
    const double step = (max - min) * 0.01;
    // A step too small to move x (a narrow span far from zero) ends the curve instead of looping.
    for (double x = min; x < max && int(curve.size()) < kMaxCurvePoints;) {
        const std::optional<double> y =
            byFormula ? Evaluate(f.Func, V + QStringLiteral("X=") + Fixed4(x)) : BuiltInCurve(kind, A, B, x);
        if (y && std::isfinite(*y))
            curve.emplace_back(x, *y);
        const double next = x + step;
        if (!(next > x))
            break;
        x = next;
    }
    return curve;
}

double AreaSum(const std::vector<QPointF>& points)
{
    // Fewer than two points give 0. For (0, 0) and (2, 4) the sum is 2 · 0.5 · 4 = 4.
    double sum = 0;
    for (size_t k = 1; k < points.size(); ++k)
        sum += std::abs(points[k].x() - points[k - 1].x()) * 0.5 * (points[k].y() + points[k - 1].y());
    return sum;
}

std::vector<QPointF> ShadingPoints(const std::vector<QPointF>& points, int count)
{
    const int c = count > 0 ? count : 5;
    std::vector<QPointF> strokes;
    for (size_t k = 1; k < points.size(); ++k) {
        const QPointF& a = points[k - 1];
        const QPointF& b = points[k];
        for (int j = 0; j < c; ++j) {
            // With c = 5, a segment from x = 0 to 10 gets strokes at 0, 2, 4, 6 and 8.
            const double x = a.x() + j * (b.x() - a.x()) / c;
            strokes.emplace_back(x, a.y() + j * (b.y() - a.y()) / c);
            strokes.emplace_back(x, 0.0);
        }
        // Closes the segment at its end, making 2c + 2 points per segment. An inner point's stroke
        // therefore appears twice, here and as the next segment's first.
        strokes.emplace_back(b.x(), b.y());
        strokes.emplace_back(b.x(), 0.0);
    }
    return strokes;
}

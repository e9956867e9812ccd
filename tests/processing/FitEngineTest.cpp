/*
 * Exercises curve fitting in the order a caller runs it: choose the interval, collect the points
 * transformed for a linear fit, solve for A and B by least squares, turn them into texts and a
 * legend, and sample the curve. The function's name selects a built-in transform; the template
 * function tested here brings its own formulas InvX, InvY and Func instead. Area and shading take
 * the points directly, without a fit.
 */
#include "platform/Exception.h"
#include "processing/FitEngine.h"
#include "processing/core/LeastSquares.h"

#include <gtest/gtest.h>

namespace {

tFitFunction Named(const QString& name)
{
    tFitFunction f;
    f.Name = name;
    return f;
}

std::vector<double> Xs(const std::vector<QPointF>& points)
{
    std::vector<double> xs;
    for (const QPointF& p : points)
        xs.push_back(p.x());
    return xs;
}

TEST(FitEngine, AStraightLineThroughThreePointsGivesItsTextsAndLegend)
{
    const std::vector<QPointF> points{{0, 1}, {1, 3}, {2, 5}};
    const tFitFunction line = Named(QStringLiteral("Y=A·X+B"));
    // With neither marker set the interval spans all the points, here 0 to 2.
    const auto [x0, x1] = FitInterval(points, std::nullopt, std::nullopt);
    const tFitPoints fit = CollectFitPoints(line, points, x0, x1, QString());
    ASSERT_EQ(fit.X.size(), 3u);
    double A = 0, B = 0, dA = 0, dB = 0;
    ASSERT_TRUE(CalcLeastSquares(fit.X, fit.Y, fit.LineType, A, B, dA, dB));
    const tFitTexts texts = FitTexts(line, A, dA, B, dB);
    EXPECT_EQ(texts.A, "2.00");
    EXPECT_EQ(texts.dA, "0");
    EXPECT_EQ(texts.B, "1.00");
    EXPECT_EQ(texts.dB, "0");
    EXPECT_EQ(FitLegend(line.Name, texts.A, texts.B, QString()), "Y=2.00·X+1.00");

    // Formats of the function's own win over the significant digits.
    tFitFunction formatted = line;
    formatted.FormatA = QStringLiteral("0.0");
    EXPECT_EQ(FitTexts(formatted, 2, 0, 1, 0).A, "2.0");
}

TEST(FitEngine, NegativeValuesTakeThePlaceOfTheSignBeforeTheirToken)
{
    // Yo and Wo in a legend are read from these Source_ variables and shown with three significant
    // digits, so -1.5 becomes -1.50. A minus before the token turns a negative value positive:
    // W-Wo with -0.5 gives W+0.500.
    const QString vars = QStringLiteral("Source_Yo=-1.5;Source_Wo=-0.5;");
    const struct {
        const char* name;
        const char* b;
        const char* legend;
    } cases[] = {
        {"Y=A·X+B", "-0.250", "Y=2.00·X-0.250"},
        {"Y=A·X+B", "0.250", "Y=2.00·X+0.250"},
        {"Y=B", "-0.250", "Y=-0.250"},
        {"Y=A·X^2+B·X+Yo", "-1.00", "Y=2.00·X^2-1.00·X-1.50"},
        {"Y=A·cos^2(W-Wo)", "1.00", "Y=2.00·cos^2(W+0.500)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitLegend(QString::fromUtf8(c.name), "2.00", c.b, vars), QString::fromUtf8(c.legend));
    }
    // No such variable reads as 0.
    EXPECT_EQ(FitLegend(QStringLiteral("Y=A·X^2+B·X+Yo"), "1", "2", QString()), "Y=1·X^2+2·X+0");
}

TEST(FitEngine, BuiltInFunctionsTakeTheirOwnPointsInsideTheInterval)
{
    const std::vector<QPointF> points{{-1, 4}, {0, 1}, {1, -2}, {2, 8}};
    // x and y are the transformed points. For Y=A·X^2+B·X, y is Y/X: 4/-1 = -4, -2/1 = -2, 8/2 =
    // 4, and x = 0 drops out. The root case drops x = -1. In the checked cases line type 1 goes
    // with A and B, 2 with A alone and 3 with B alone.
    const struct {
        const char* name;
        std::vector<double> x, y;
        int lineType;
    } cases[] = {
        {"Y=A·X", {-1, 0, 1, 2}, {4, 1, -2, 8}, 2},
        {"Y=A·X^2+B·X", {-1, 1, 2}, {-4, -2, 4}, 1},
        {"Y=A·X^0.5", {0, 1, std::sqrt(2.0)}, {1, -2, 8}, 2},
        {"Y=A·X^2", {1, 0, 4}, {4, 1, 8}, 2},
        {"Y=B", {-1, 0, 1, 2}, {4, 1, -2, 8}, 3},
        {"Y=A·cos(2п/T·t+B)", {}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tFitPoints fit = CollectFitPoints(Named(QString::fromUtf8(c.name)), points, -1, 2, QString());
        EXPECT_EQ(fit.X, c.x);
        EXPECT_EQ(fit.Y, c.y);
        // Without points there is nothing to fit, so the line type is not compared.
        if (!c.x.empty()) {
            EXPECT_EQ(fit.LineType, c.lineType);
        }
    }

    // Reversed markers are swapped; both ends belong to the interval.
    const auto [x0, x1] = FitInterval(points, 2.0, 1.0);
    EXPECT_EQ(std::pair(x0, x1), std::pair(1.0, 2.0));
    EXPECT_EQ(CollectFitPoints(Named(QStringLiteral("Y=A·X+B")), points, x0, x1, QString()).X,
              (std::vector<double>{1, 2}));
    // A missing left marker falls back to the smallest x, -1; the right one is taken as given.
    EXPECT_EQ(FitInterval(points, std::nullopt, 0.5), std::pair(-1.0, 0.5));
}

TEST(FitEngine, TemplateFunctionsFitByTheirFormulasAndNeedAllThree)
{
    tFitFunction f = Named(QStringLiteral("Y=k·X²"));
    f.InvX = QStringLiteral(":X*:X");
    f.InvY = QStringLiteral(":Y*:m");
    f.Func = QStringLiteral(":Chart0_A*:X*:X");
    const std::vector<QPointF> points{{1, 2}, {2, 8}, {3, 18}};
    const QString vars = FitVariables(QStringLiteral("m=2;"));
    EXPECT_EQ(vars, "m=2 ;");
    tFitPoints fit = CollectFitPoints(f, points, 1, 3, vars);
    // InvX squares x, giving 1, 4, 9; InvY multiplies y by m = 2, giving 4, 16, 36.
    EXPECT_EQ(fit.X, (std::vector<double>{1, 4, 9}));
    EXPECT_EQ(fit.Y, (std::vector<double>{4, 16, 36}));
    EXPECT_EQ(fit.LineType, 1);
    f.LineType = QStringLiteral("2");
    EXPECT_EQ(CollectFitPoints(f, points, 1, 3, vars).LineType, 2);
    // An empty LineType gave 1 above; a text that is no number gives -1.
    f.LineType = QStringLiteral("abc");
    EXPECT_EQ(CollectFitPoints(f, points, 1, 3, vars).LineType, -1);

    // A formula that fails drops its point.
    f.InvY = QStringLiteral(":Y/:nothing");
    EXPECT_TRUE(CollectFitPoints(f, points, 1, 3, vars).X.empty());

    // Blanks one formula at a time through a member pointer. InvY still holds the failing formula
    // from above, but that only drops points, so the exception comes from the blank one. Func is
    // required although it is not needed to transform the points.
    for (QString tFitFunction::*missing : {&tFitFunction::InvX, &tFitFunction::InvY, &tFitFunction::Func}) {
        tFitFunction incomplete = f;
        incomplete.*missing = QString();
        try {
            CollectFitPoints(incomplete, points, 1, 3, vars);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Неизвестный тип кривой.");
        }
    }

    // The curve by _Func over the coefficient variables.
    const std::vector<QPointF> curve = CurveSamples(f, 0, 0, 0, 2, QStringLiteral("Chart0_A=3 "));
    ASSERT_FALSE(curve.empty());
    // The step is 2/100 = 0.02, so sample 10 lies at x = 0.2. The coefficient 3 comes from
    // Chart0_A in the variables, as the A argument is 0.
    EXPECT_DOUBLE_EQ(curve[10].y(), 3 * 0.2 * 0.2);
}

// Near 1e20 neighbouring doubles are 16384 apart, so a step of about 1000 leaves x unchanged, and
// a loop that only compared x with the end would never finish. Hence the bound on the number of
// samples.
TEST(FitEngine, CurvesStepAHundredthOfTheAxisAndAlwaysEnd)
{
    const std::vector<QPointF> curve = CurveSamples(Named(QStringLiteral("Y=A·X+B")), 2, 1, 0, 10, QString());
    // The step is 0.1. Rounding in the running sum decides whether one more sample fits below 10,
    // so both 100 and 101 are accepted.
    EXPECT_GE(curve.size(), 100u);
    EXPECT_LE(curve.size(), 101u);
    EXPECT_EQ(curve.front(), QPointF(0, 1));
    EXPECT_LT(curve.back().x(), 10);

    // A span that vanishes against x, and no span at all.
    EXPECT_LE(CurveSamples(Named(QStringLiteral("Y=B")), 0, 1, 1e20, 1e20 + 1e5, QString()).size(), 1000u);
    EXPECT_TRUE(CurveSamples(Named(QStringLiteral("Y=B")), 0, 1, 5, 5, QString()).empty());
    // The square root has no value left of zero: no point there.
    const std::vector<QPointF> root = CurveSamples(Named(QStringLiteral("Y=A·X^0.5")), 1, 0, -1, 1, QString());
    ASSERT_FALSE(root.empty());
    // x is reached in steps of 0.02 from -1, so the sample at zero may be off by rounding.
    EXPECT_GE(root.front().x(), -1e-9);
}

TEST(FitEngine, AreaTakesAbsoluteWidthsAndSignedHeightsAndShadesEachSegment)
{
    const std::vector<QPointF> forward{{0, 0}, {1, 2}, {3, 2}};
    const std::vector<QPointF> backward{{3, 2}, {1, 2}, {0, 0}};
    // Trapezoids: 1*(0+2)/2 = 1 plus 2*(2+2)/2 = 4 gives 5. Running backwards gives the same,
    // since widths count as absolute; heights below zero keep their sign.
    EXPECT_EQ(FormatSignificant(3, AreaSum(forward)), "5.00");
    EXPECT_EQ(AreaSum(backward), 5);
    EXPECT_EQ(FormatSignificant(3, AreaSum({{0, -1}, {2, -1}})), "-2.00");
    EXPECT_EQ(AreaSum({{1, 1}}), 0);

    // Each stroke is a pair of points, one on the curve and one on the axis. The argument 0 yields
    // five steps per segment, so six strokes or 12 points; on the first segment they stand 0.2
    // apart.
    const std::vector<QPointF> strokes = ShadingPoints(forward, 0);
    ASSERT_EQ(strokes.size(), 24u) << "12 points per segment";
    EXPECT_EQ(strokes[2], QPointF(0.2, 0.4));
    EXPECT_EQ(strokes[3], QPointF(0.2, 0));
    EXPECT_EQ(strokes[10], QPointF(1, 2));
    EXPECT_EQ(strokes[11], QPointF(1, 0));
    // Two steps per segment give three strokes each, and the shared end x = 1 is drawn by both
    // segments.
    EXPECT_EQ(Xs(ShadingPoints(forward, 2)), (std::vector<double>{0, 0, 0.5, 0.5, 1, 1, 1, 1, 2, 2, 3, 3}));
}

} // namespace

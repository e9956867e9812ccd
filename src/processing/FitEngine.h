#pragma once
// The numbers behind a chart page's fit and area commands, free of widgets: which points a
// function fits, the interval, the texts of the coefficients, the legend, the drawn curve, the
// area under the points and its shading.
#include <QPointF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The template values of one chart function (the suffixes of Chart<N>_Function<i>); an absent
// key is the empty text.
struct tFitFunction {
    QString Name; // the text the function list shows
    QString LineType, InvX, InvY, Func, FormatA, FormatB, InvA, InvB;
};

// The fitting points (x', y') and the line type they are fitted with.
struct tFitPoints {
    std::vector<double> X, Y;
    int LineType = 1;
};

// The interval [x0, x1] of the fit: a visible marker's position gives an end, else the points'
// smallest or largest X; reversed ends are swapped. No points and no markers: [0, 0].
std::pair<double, double> FitInterval(const std::vector<QPointF>& points, std::optional<double> begin,
                                      std::optional<double> end);

// The window's variable text as the formulas of a fit read it: its last character becomes a
// blank and a ';' follows, unless the text is empty.
QString FitVariables(QString variables);

// The fitting points of a function from the points inside the interval (both ends included).
// Built-in names select their fixed rule ("Y=A·cos(2п/T·t+B)" collects none); any other name is
// formula-driven and needs _InvX, _InvY and _Func, else Exception "Неизвестный тип кривой.".
// The formula-driven rule reads each point as "X=<X>;Y=<Y>" (four decimals) after `variables`.
tFitPoints CollectFitPoints(const tFitFunction& function, const std::vector<QPointF>& points, double x0, double x1,
                            const QString& variables);

// The shown texts of the fitted coefficients: three significant digits, or A and B by their
// number formats when the function gives them.
struct tFitTexts {
    QString A, dA, B, dB;
};
tFitTexts FitTexts(const tFitFunction& function, double A, double dA, double B, double dB);

// The legend: the function's name with its first "A" replaced by the A text and its first "B",
// "Yo" and "Wo" by the B text and the variables Source_Yo and Source_Wo (three significant digits,
// 0 without such a variable). A negative value takes the place of a "+" before its token ("+B"
// becomes "-0.250"), turns a "-" before it into "+" with the magnitude ("W-Wo" with -0.5 becomes
// "W+0.500"); any other character before it stays.
QString FitLegend(const QString& name, const QString& aText, const QString& bText, const QString& variables);

// The drawn curve from the axis' Min to its Max in steps of a hundredth of the span, while x is
// below Max (and grows; at most 1000 points). Formula-driven functions with a _Func draw it over
// "X=<x>" after `variables`; x where it fails, or whose value is not finite, gets no point.
std::vector<QPointF> CurveSamples(const tFitFunction& function, double A, double B, double min, double max,
                                  const QString& variables);

// The area under the points taken in their order: trapezoids of absolute width and signed height.
double AreaSum(const std::vector<QPointF>& points);
// The strokes that shade the area: per segment, `count` (5 when not above 0) pairs of a point on
// the segment and its foot on zero, then the segment's end and its foot.
std::vector<QPointF> ShadingPoints(const std::vector<QPointF>& points, int count);

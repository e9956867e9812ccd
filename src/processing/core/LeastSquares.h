#pragma once
#include <QString>
#include <vector>

// Fits a straight line to the points (x[k], y[k]), k < x.size(), and estimates the errors of its
// coefficients. lineType 1 fits y = A·x + B, 2 fits y = A·x, 3 fits y = B. True when the
// coefficients were computed. On failure the caller shows its own message and ignores the
// outputs; a failure on the inputs themselves (too few points, y shorter than x, a point that is
// not finite, sums beyond the double range) sets all four to 0, an undetermined line (all x
// equal, or all x zero for type 2) and an unknown line type set A and B to 0 and leave dA, dB.
bool CalcLeastSquares(const std::vector<double>& x, const std::vector<double>& y, int lineType, double& A,
                      double& B, double& dA, double& dB);

// The value with `digits` significant digits (1 or more; less counts as 1), always with '.' as
// the decimal separator and never in exponent form below 1e15. Values below 1e-6 in magnitude
// give "0"; a value with fewer significant digits than asked in its six-decimal text gives that
// text. Rounding is half away from zero on the decimal text, so ties do not depend on binary
// representation. NaN and the infinities give "NAN", "INF" and "-INF".
QString FormatSignificant(int digits, double value);

#include "processing/core/LeastSquares.h"
#include "services/FormatFloat.h"

#include <algorithm>
#include <cmath>

namespace {

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Sums or results beyond the double range: no fit, and no error estimates either.
bool Overflow(double& dA, double& dB)
{
    dA = 0;
    dB = 0;
    return false;
}

// y = A·x + B. The sums are taken about the means: the raw-sum form n·Sxx − Sx² cancels to
// rounding noise for abscissae far from the origin (times as day counts), which gives a wrong
// slope or calls good data degenerate and degenerate data good.
bool FitLine(const std::vector<double>& x, const std::vector<double>& y, size_t n, double& A, double& B, double& dA,
             double& dB)
{
    double sx = 0, sy = 0;
    for (size_t k = 0; k < n; ++k) {
        sx += x[k];
        sy += y[k];
    }
    const double count = static_cast<double>(n);
    const double meanX = sx / count;
    const double meanY = sy / count;
    double cxx = 0, cyy = 0, cxy = 0;
    bool allEqual = true;
    for (size_t k = 0; k < n; ++k) {
        const double ex = x[k] - meanX;
        const double ey = y[k] - meanY;
        cxx += ex * ex;
        cyy += ey * ey;
        cxy += ex * ey;
        allEqual = allEqual && x[k] == x[0];
    }
    if (!AllFinite({meanX, meanY, cxx, cyy, cxy}))
        return Overflow(dA, dB);
    if (allEqual || cxx == 0)
        return false;
    const double a = cxy / cxx;
    const double b = meanY - a * meanX;
    const double d = count * cxx;
    const double da = std::sqrt(std::fabs(cyy / cxx - a * a)) / std::sqrt(count);
    const double db = da * std::sqrt(d) / count;
    if (!AllFinite({a, b, da, db}))
        return Overflow(dA, dB);
    A = a;
    B = b;
    dA = da;
    dB = db;
    return true;
}

// y = A·x.
bool FitProportional(const std::vector<double>& x, const std::vector<double>& y, size_t n, double& A, double& dA,
                     double& dB)
{
    double sxx = 0, syy = 0, sxy = 0;
    for (size_t k = 0; k < n; ++k) {
        sxx += x[k] * x[k];
        syy += y[k] * y[k];
        sxy += x[k] * y[k];
    }
    if (!AllFinite({sxx, syy, sxy}))
        return Overflow(dA, dB);
    if (sxx == 0)
        return false;
    const double a = sxy / sxx;
    const double da = std::sqrt(std::fabs(syy / sxx - a * a)) / std::sqrt(static_cast<double>(n));
    if (!AllFinite({a, da}))
        return Overflow(dA, dB);
    A = a;
    dA = da;
    dB = 0;
    return true;
}

// y = B: the mean of the n ordinates. Dividing by the count summed, not by the length of y,
// keeps the mean right when y holds more values than x.
bool FitConstant(const std::vector<double>& y, size_t n, double& B, double& dA, double& dB)
{
    double sy = 0;
    for (size_t k = 0; k < n; ++k)
        sy += y[k];
    const double b = sy / static_cast<double>(n);
    if (!std::isfinite(b))
        return Overflow(dA, dB);
    B = b;
    dA = 0;
    dB = 0;
    return true;
}

} // namespace

bool CalcLeastSquares(const std::vector<double>& x, const std::vector<double>& y, int lineType, double& A,
                      double& B, double& dA, double& dB)
{
    A = 0;
    B = 0;
    const size_t n = x.size();
    const size_t needed = lineType == 1 ? 2 : (lineType == 2 || lineType == 3) ? 1 : 0;
    const auto finite = [](double v) { return std::isfinite(v); };
    if (n < needed || y.size() < n || !std::all_of(x.begin(), x.end(), finite) ||
        !std::all_of(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n), finite)) {
        dA = 0;
        dB = 0;
        return false;
    }
    switch (lineType) {
    case 1:
        return FitLine(x, y, n, A, B, dA, dB);
    case 2:
        return FitProportional(x, y, n, A, dA, dB);
    case 3:
        return FitConstant(y, n, B, dA, dB);
    default:
        return false;
    }
}

namespace {

// Adds one unit in the last digit of a decimal text ("-9.99" -> "-10.00"), skipping the sign
// and the point; a carry out of the first digit adds a digit.
QString IncrementLastDigit(QString text)
{
    qsizetype k = text.size() - 1;
    for (; k >= 0; --k) {
        const QChar c = text.at(k);
        if (!c.isDigit())
            continue;
        if (c != u'9') {
            text[k] = QChar(c.unicode() + 1);
            return text;
        }
        text[k] = u'0';
    }
    const qsizetype first = text.startsWith(u'-') ? 1 : 0;
    text.insert(first, u'1');
    return text;
}

} // namespace

QString FormatSignificant(int digits, double value)
{
    if (!std::isfinite(value))
        return FloatToStr(value, u'.');
    if (std::fabs(value) < 1e-6)
        return QStringLiteral("0");
    digits = std::max(digits, 1);

    // Qt's fixed notation is correctly rounded and always writes '.'.
    const QString s = QString::number(value, 'f', 6);

    // Find the first digit beyond the wanted ones; the last character is never examined.
    qsizetype cut = 0; // its 1-based position
    int found = 0;
    for (qsizetype k = 0; k + 1 < s.size(); ++k) {
        const QChar c = s.at(k);
        if (!c.isDigit() || (found == 0 && c == u'0'))
            continue;
        if (++found > digits) {
            cut = k + 1;
            break;
        }
    }
    if (cut == 0) {
        if (found < digits)
            return s;
        cut = s.size();
    }

    // The digit at the cut rounds the ones before it and is dropped.
    QString kept = s.left(cut - 1);
    if (s.at(cut - 1) >= u'5')
        kept = IncrementLastDigit(kept);

    const qsizetype point = s.indexOf(u'.') + 1; // 1-based, 0 when none
    if (point > 0 && point < cut) {
        if (kept.endsWith(u'.'))
            kept.chop(1);
        return kept;
    }
    // The cut falls in the integer part: zeros take the places of the dropped digits, and the
    // number is written in the general form (exponent from 1e15 on).
    const qsizetype integerLength = point > 0 ? point - 1 : s.size();
    kept += QString(integerLength - (cut - 1), u'0');
    return FloatToStr(kept.toDouble(), u'.');
}

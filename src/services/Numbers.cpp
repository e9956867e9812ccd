/*
 * Reads reals and integers strictly from text, rounds reals to int, and cuts and trims strings.
 * The Try and Def forms do the parsing and report failure by result; the throwing forms wrap them,
 * and the Ex forms first turn '.' and ',' into the locale's separator. A number must fill the
 * whole text apart from blanks around it.
 */
#include "services/Numbers.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

// Replaces every occurrence, not just the last: with '.' as separator "1,234.5" becomes "1.234.5",
// which TryStrToFloat then refuses. With a separator other than these two the text stays as it is.
QString NormalizeDecimalSeparator(const QString& text)
{
    const QChar s = DecimalSeparator();
    QString copy = text;
    if (s == u'.')
        copy.replace(u',', u'.');
    else if (s == u',')
        copy.replace(u'.', u',');
    return copy;
}

bool TryStrToFloat(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar sep = DecimalSeparator();
    QByteArray ascii;
    ascii.reserve(t.size());
    for (const QChar c : t) {
        if (c == sep)
            ascii += '.';
        else if (c == u'.' || c.unicode() > 0x7F)
            return false; // a point that is not the separator, or a foreign character
        else
            ascii += static_cast<char>(c.unicode());
    }
    const char* first = ascii.constData();
    const char* last = first + ascii.size();
    // from_chars takes a leading '-' but no '+', so the plus is skipped here.
    if (*first == '+')
        ++first;
    if (first == last)
        return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // Trailing characters leave ptr short of last, as in "12x". The isfinite test is needed
    // because from_chars also reads "inf" and "nan". On failure the caller's value stays
    // untouched.
    if (ec != std::errc() || ptr != last || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text)
{
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' не является правильным вещественным числом").arg(text));
    return v;
}

bool TryStrToFloatEx(const QString& text, double& value) { return TryStrToFloat(NormalizeDecimalSeparator(text), value); }

double StrToFloatEx(const QString& text) { return StrToFloat(NormalizeDecimalSeparator(text)); }

int RoundValue(double x)
{
    // NaN and out-of-range values must be gone before the cast to int below, which is undefined
    // for them.
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    const double t = std::trunc(x);
    const double f = std::fabs(x - t);
    int result = static_cast<int>(t);
    // The fraction is taken without its sign, so both directions use one threshold: 2.6 gives 3,
    // -2.6 gives -3, 2.3 gives 2.
    if (f >= 0.49) {
        if (x > 0 && result < INT_MAX)
            ++result;
        else if (x < 0 && result > INT_MIN)
            --result;
    }
    return result;
}

QString ExtractToken(QString& source, QChar separator, bool cut)
{
    const qsizetype p = source.indexOf(separator);
    const QString token = p >= 0 ? source.left(p) : source;
    // Cutting "a;b" at ';' leaves "b". Without a separator the whole text is the token and source
    // becomes empty, just as after "a;".
    if (cut)
        source = p >= 0 ? source.mid(p + 1) : QString();
    return token;
}

QByteArray ExtractToken(QByteArray& source, char separator, bool cut)
{
    const qsizetype p = source.indexOf(separator);
    const QByteArray token = p >= 0 ? source.left(p) : source;
    if (cut)
        source = p >= 0 ? source.mid(p + 1) : QByteArray();
    return token;
}

int StrToIntDef(const QByteArray& text, int defaultValue)
{
    const QByteArray t = text.trimmed();
    const char* first = t.constData();
    const char* last = first + t.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return defaultValue;
    int v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v, 10);
    return ec == std::errc() && ptr == last ? v : defaultValue;
}

int StrToIntDef(const QString& text, int defaultValue)
{
    // Refused before toLatin1, which cannot represent every character.
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return defaultValue;
    return StrToIntDef(text.toLatin1(), defaultValue);
}

int StrToInt(const QString& text)
{
    // For "-2147483648" both readings give that number, so it is returned; for "abc" the second
    // gives 0 and the error is thrown.
    constexpr int none = std::numeric_limits<int>::min();
    const int value = StrToIntDef(text, none);
    // The smallest int is the one number the sentinel hides: read it a second way.
    if (value == none && StrToIntDef(text, 0) == 0)
        throw EConvertError(QStringLiteral("'%1' не является правильным целым числом").arg(text));
    return value;
}

QByteArray Trim(const QByteArray& bytes)
{
    qsizetype b = 0, e = bytes.size();
    while (b < e && static_cast<unsigned char>(bytes.at(b)) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(bytes.at(e - 1)) <= 0x20)
        --e;
    // In a text of nothing but blanks b reaches e, and the result is empty.
    return bytes.mid(b, e - b);
}

QString Trim(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

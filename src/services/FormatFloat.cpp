/*
 * Formats numbers by patterns of up to three sections, for positive, negative and zero values.
 * FormatFloat sends what a pattern cannot show to FloatToStr, gets the parsed sections from a
 * per-thread cache and picks one. FormatSection has Decimalize round the value into decimal
 * digits, and Render merges those digits with the section's tokens. All rounding happens on digit
 * text, so the choice of section and the output agree. PatternWithoutGrouping stands apart: it
 * edits the pattern's text by the same quoting and comma rules the parser uses.
 */
#include "services/FormatFloat.h"

#include "platform/FormatSettings.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A rounded value without its sign; the sign is added by FormatFloat or written by the negative
// section itself.
struct Digits {
    QString integer;  // no leading zeros; empty for a value below one
    QString fraction; // exactly the asked number of digits
};

// The decimal digits of |v| x 10^shift rounded half away from zero to `decimals` places, taken
// from the value's 15 significant digits so that 0.15 rounds like the 0.15 the user typed. The
// shift moves the decimal point in the digits, never through a power of ten that could leave the
// double range. v is finite (FormatFloat answers infinities and NaN before any digit is made).
Digits Decimalize(double v, int decimals, int shift = 0)
{
    Digits d;
    v = std::fabs(v);
    if (v == 0) {
        d.fraction = QString(decimals, u'0');
        return d;
    }
    char buf[64];
    // The text is one digit, a separator, 14 digits and the exponent. The separator is skipped by
    // position below, so it need not be a point.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string s(buf);
    const auto epos = s.find('e');
    int exp10 = std::atoi(s.c_str() + epos + 1) + shift;
    std::string digits = s.substr(0, 1) + s.substr(2, epos - 2); // 15 digits
    // The number of digits before the decimal point; zero or negative means zeros follow the point
    // first. 12.5 gives 2, 0.15 gives 0 and 0.0015 gives -2.
    int pointPos = exp10 + 1;
    const int keep = pointPos + decimals;
    // Even the first significant digit lies beyond the rounding digit, so the result is zero:
    // 0.004 to one place has keep -1. With keep 0 rounding can still produce a digit: 0.06 to one
    // place becomes 0.1.
    if (keep < 0) {
        d.fraction = QString(decimals, u'0');
        return d;
    }
    if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            // Carries through trailing nines. 9.96 to one place keeps "99", which turns into "00";
            // the inserted 1 gives "100", and moving the point to 2 makes it 10.0.
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                ++pointPos;
            }
        }
    }
    const int needed = pointPos + decimals;
    // More places can be asked for than the 15 digits cover; the rest are zeros.
    if (static_cast<int>(digits.size()) < needed)
        digits.append(needed - digits.size(), '0');
    std::string intPart, fracPart;
    if (pointPos > 0) {
        intPart = digits.substr(0, pointPos);
        fracPart = digits.substr(pointPos);
    } else {
        fracPart = std::string(-pointPos, '0') + digits;
    }
    fracPart.resize(decimals, '0');
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
    d.integer = QString::fromLatin1(intPart);
    d.fraction = QString::fromLatin1(fracPart);
    return d;
}

// One element of a section. Only a Literal uses the text, and a Literal holding the single
// character \x01 marks where the exponent goes.
struct Token {
    enum Kind { Literal, Digit0, DigitHash, Point } kind;
    QString text;
};

struct Section {
    std::vector<Token> tokens;
    bool thousands = false;
    bool scientific = false;
    bool expAlwaysSign = false;
    int expDigits = 0;
    QString expLetter;
    // intPlaces counts all placeholders before the point and intZeros only the '0' ones. fracMin
    // is the position of the last '0' after the point, so "0.0#0#" has fracPlaces 4 and fracMin 3.
    int intPlaces = 0, intZeros = 0, fracPlaces = 0, fracMin = 0;
    bool hasPoint = false;
    // A section of nothing but commas counts as empty too, because a grouping comma adds no token.
    bool empty() const { return tokens.empty() && !scientific; }
};

// Splits at semicolons outside quotes. The quotes stay in the text for ParseSection to read, and
// there is always at least one section, which FormatFloat relies on.
QStringList SplitSections(const QString& pattern)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            sections.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections.append(cur);
    return sections;
}

Section ParseSection(const QString& text)
{
    Section s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype close = text.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            const qsizetype end = close < 0 ? text.size() : close;
            s.tokens.push_back({Token::Literal, text.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == u'0' || c == u'#') {
            const bool zero = c == u'0';
            s.tokens.push_back({zero ? Token::Digit0 : Token::DigitHash, {}});
            if (s.hasPoint) {
                ++s.fracPlaces;
                if (zero)
                    s.fracMin = s.fracPlaces;
            } else {
                ++s.intPlaces;
                if (zero)
                    ++s.intZeros;
            }
        } else if (c == u'.' && !s.hasPoint && !s.scientific) {
            s.hasPoint = true;
            s.tokens.push_back({Token::Point, {}});
        } else if (c == u',' && !s.hasPoint) {
            // Only the presence of a comma before the point counts, not its place; after the point
            // it is an ordinary character.
            s.thousands = true;
        } else if ((c == u'E' || c == u'e') && !s.scientific && i + 1 < text.size()
                   && (text.at(i + 1) == u'+' || text.at(i + 1) == u'-')) {
            s.scientific = true;
            s.expLetter = c;
            s.expAlwaysSign = text.at(i + 1) == u'+';
            // Skips the letter and the sign, then counts up to four zeros as the least exponent
            // width: "E+00" gives 2. The step back afterwards makes up for the loop's own
            // increment.
            i += 2;
            while (i < text.size() && text.at(i) == u'0' && s.expDigits < 4) {
                ++s.expDigits;
                ++i;
            }
            --i;
            s.tokens.push_back({Token::Literal, QStringLiteral("\x01")}); // exponent's place
        } else {
            s.tokens.push_back({Token::Literal, QString(c)});
        }
    }
    return s;
}

} // namespace

// Removes only commas the parser would take for grouping: "#,##0.0" becomes "###0.0", while quoted
// commas and those after the point stay.
QString PatternWithoutGrouping(const QString& pattern)
{
    QStringList sections = SplitSections(pattern);
    for (QString& section : sections) {
        QString kept;
        bool point = false;
        bool scientific = false;
        for (qsizetype i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            if (c == u'\'' || c == u'"') {
                const qsizetype close = section.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? section.size() - 1 : close;
                kept += section.mid(i, end - i + 1);
                i = end;
                continue;
            }
            if (c == u',' && !point)
                continue;
            if (c == u'.' && !scientific)
                point = true;
            else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                     && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-'))
                scientific = true;
            kept += c;
        }
        section = kept;
    }
    return sections.join(u';');
}

namespace {

QString Group(const QString& digits)
{
    QString out;
    const QChar sep = ThousandSeparator();
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes wherever a multiple of three digits remains: in "1234567" before the 2
        // and before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

QString Render(const Section& s, const Digits& d, const QString& exponent, QChar point)
{
    QString intDigits = d.integer;
    // Pads to the number of '0' placeholders, so 7 in "00" gives "07"; with only '#' a value below
    // one has no integer digits.
    if (intDigits.size() < s.intZeros)
        intDigits = QString(s.intZeros - intDigits.size(), u'0') + intDigits;
    QString fraction = d.fraction;
    // Zeros beyond the last '0' placeholder are dropped: 1.5 in "0.0##" keeps just the "5".
    while (fraction.size() > s.fracMin && fraction.endsWith(u'0'))
        fraction.chop(1);

    // Integer digits fill the placeholders from the point leftwards; the leftmost placeholder takes
    // whatever is left over, so a pattern never truncates a number.
    std::vector<QString> intSlots(s.intPlaces);
    if (s.thousands) {
        // Grouped digits all go to the first placeholder, since separators do not fit the
        // one-digit slots.
        if (!intSlots.empty())
            intSlots[0] = Group(intDigits);
    } else {
        qsizetype pos = intDigits.size();
        // Filled from the right, 1234567 in "00-00" gives the slots "1234", "5", "6" and "7", and
        // so the text "12345-67".
        for (int k = s.intPlaces - 1; k >= 0; --k) {
            if (k == 0) {
                intSlots[k] = intDigits.left(pos);
            } else if (pos > 0) {
                intSlots[k] = intDigits.mid(pos - 1, 1);
                --pos;
            }
        }
    }
    if (s.intPlaces == 0 && !intDigits.isEmpty())
        intSlots.push_back(intDigits);

    QString out;
    int intIndex = 0, fracIndex = 0;
    bool leadEmitted = false;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text == QStringLiteral("\x01") ? exponent : t.text;
            break;
        case Token::Digit0:
        case Token::DigitHash:
            // The first intPlaces placeholders take integer slots and later ones take fraction
            // digits. A trimmed fraction simply leaves its last placeholders empty.
            if (!s.hasPoint || intIndex < s.intPlaces) {
                if (intIndex < static_cast<int>(intSlots.size()))
                    out += intSlots[intIndex];
                ++intIndex;
            } else {
                if (fracIndex < fraction.size())
                    out += fraction.at(fracIndex);
                ++fracIndex;
            }
            break;
        case Token::Point:
            // Without a placeholder before the point the integer part is written here, so 12.5 in
            // ".00" gives "12.50".
            if (s.intPlaces == 0 && !leadEmitted && !intDigits.isEmpty()) {
                out += intDigits;
                leadEmitted = true;
            }
            // When every fraction digit was trimmed the point goes too: 5 in "0.##" is "5".
            if (!fraction.isEmpty())
                out += point;
            break;
        }
    }
    return out;
}

QString FormatSection(const Section& s, double value, QChar point)
{
    if (!s.scientific)
        return Render(s, Decimalize(value, s.fracPlaces), {}, point);
    const double a = std::fabs(value);
    const int lead = std::max(1, s.intPlaces);
    // The mantissa gets as many integer digits as there are placeholders, at least one: 1234 in
    // "00.0E+0" has exponent 2 and reads "12.3E+2". Zero is set apart because it has no logarithm.
    int exp10 = a == 0 ? 0 : static_cast<int>(std::floor(std::log10(a))) - (lead - 1);
    Digits d = Decimalize(a, s.fracPlaces, -exp10);
    // For 9.96 in "0.0E+0" the first try gives 10.0, so the exponent goes up and the value is
    // rounded again, to "1.0E+1".
    if (d.integer.size() > lead) { // rounding carried into a new digit
        ++exp10;
        d = Decimalize(a, s.fracPlaces, -exp10);
    }
    QString e = s.expLetter;
    if (exp10 < 0)
        e += u'-';
    else if (s.expAlwaysSign)
        e += u'+';
    QString num = QString::number(std::abs(exp10));
    if (num.size() < s.expDigits)
        num = QString(s.expDigits - num.size(), u'0') + num;
    return Render(s, d, e + num, point);
}

// The sections of a pattern, parsed once: axis labels and read-outs format with the same few
// patterns many times a second. One cache a thread, for the worker threads that format too; a
// program that made up patterns without end would only parse them again.
const std::vector<Section>& ParsedPattern(const QString& pattern)
{
    constexpr qsizetype kMostPatterns = 64;
    thread_local QHash<QString, std::vector<Section>> parsed;
    const auto found = parsed.constFind(pattern);
    if (found != parsed.constEnd())
        return *found;
    // Clearing or growing the cache may invalidate references returned earlier on this thread, so
    // a caller must finish with one before asking for another pattern.
    if (parsed.size() >= kMostPatterns)
        parsed.clear();
    std::vector<Section> sections;
    // Sections after the third are ignored.
    for (const QString& t : SplitSections(pattern).mid(0, 3))
        sections.push_back(ParseSection(t));
    return *parsed.insert(pattern, std::move(sections));
}

} // namespace

QString FloatToStr(double value)
{
    return FloatToStr(value, DecimalSeparator());
}

QString FloatToStr(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Qt's conversion, unlike the C library's, ignores the process locale that QCoreApplication
    // installs, so the separator below is always found as '.'.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        QString mant = s.left(e);
        // Reading the exponent as a number drops its plus sign and leading zeros: "1e+20" becomes
        // "1E20" and "1.5e-07" becomes "1.5E-7".
        int exp10 = s.mid(e + 1).toInt();
        s = mant + u'E' + QString::number(exp10);
    }
    s.replace(u'.', decimalSeparator);
    return s;
}

QString FormatFloat(const QString& pattern, double value)
{
    return FormatFloat(pattern, value, DecimalSeparator());
}

QString FormatFloat(const QString& pattern, double value, QChar decimalSeparator)
{
    if (std::isnan(value) || std::isinf(value))
        return FloatToStr(value, decimalSeparator);
    // From 1e18 up the pattern is ignored and the general form is used.
    if (pattern.isEmpty() || std::fabs(value) >= 1e18)
        return FloatToStr(value, decimalSeparator);

    const std::vector<Section>& sections = ParsedPattern(pattern);
    // An empty first section disables the whole pattern, even for negative values that have a
    // section of their own.
    if (sections[0].empty())
        return FloatToStr(value, decimalSeparator);

    const Section& positive = sections[0];
    const bool negative = value < 0;
    // Zero means zero after rounding to what the positive section shows.
    const Digits probe = Decimalize(value, positive.scientific ? 15 : positive.fracPlaces);
    const bool zero = probe.integer.isEmpty()
                      && std::all_of(probe.fraction.cbegin(), probe.fraction.cend(), [](QChar c) { return c == u'0'; });

    if (zero && sections.size() >= 3 && !sections[2].empty())
        return FormatSection(sections[2], 0.0, decimalSeparator);
    // This section must show the sign itself: -5 in "0;(0)" gives "(5)". A negative value that
    // rounds to zero does not come here.
    if (negative && !zero && sections.size() >= 2 && !sections[1].empty())
        return FormatSection(sections[1], value, decimalSeparator);
    const QString body = FormatSection(positive, value, decimalSeparator);
    // The minus goes before everything, literals included. -0.004 in "0.00" counts as zero and
    // gets none.
    return negative && !zero ? u'-' + body : body;
}

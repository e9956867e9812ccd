/*
 * Checks the number, text and command-line helpers against tables of exact results: rounding,
 * reading and printing decimals, cutting fields, finding switches, and decoding Windows-1251.
 * Reading and printing depend on shared decimal and thousand separators, so tests that need
 * particular ones hold a SeparatorScope until they end. The command line is shared too, and its
 * test puts it back by hand. Loops stream their input into the message, so a failing row can be
 * told from its neighbours.
 */
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "services/AppParams.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"

#include <QStringDecoder>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Sets both separators for a block and puts the former pair back at its end, also when an ASSERT
// leaves the test early. Naming only the decimal separator still sets the thousand separator, to a
// space.
class SeparatorScope {
public:
    // The initialisers read the old pair before the body overwrites it; reading it in the body
    // after the setters would save the new values.
    explicit SeparatorScope(QChar decimal, QChar thousand = u' ') : FOld(DecimalSeparator()), FOldT(ThousandSeparator())
    {
        SetDecimalSeparator(decimal);
        SetThousandSeparator(thousand);
    }
    ~SeparatorScope()
    {
        SetDecimalSeparator(FOld);
        SetThousandSeparator(FOldT);
    }

private:
    QChar FOld, FOldT;
};

TEST(RoundValue, RoundsAwayFromZeroFromFortyNineHundredths)
{
    // A fraction counts as up from 0.49, not 0.5: 2.48 gives 2 and 2.49 gives 3. Negative values
    // mirror this, so -0.49 gives -1.
    const struct {
        double x;
        int expected;
    } cases[] = {{0.489, 0}, {0.49, 1}, {-0.49, -1}, {2.49, 3}, {2.48, 2}, {-2.5, -3}, {-7.51, -8},
                 {7.0, 7},   {1.999, 2}, {0.0, 0},   {-0.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundValue(c.x), c.expected) << c.x;
}

TEST(RoundValue, OutOfRangeIsClampedAndNanIsZero)
{
    // Converting NaN or an out-of-range double to int is undefined in C++, so these results have
    // to be decided before any cast.
    EXPECT_EQ(RoundValue(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundValue(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundValue(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(RoundValue(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
    // In range until it is rounded: the fraction .7 carries it up to exactly the largest int, with
    // no overflow.
    EXPECT_EQ(RoundValue(2147483646.7), 2147483647);
}

TEST(DecimalSeparator, NormalisingAndReadingUnderBothSeparators)
{
    {
        // The inner block ends this scope before the next one begins, so the two never overlap.
        SeparatorScope s(u',');
        EXPECT_EQ(NormalizeDecimalSeparator("3.14"), "3,14");
        EXPECT_EQ(NormalizeDecimalSeparator("3,14"), "3,14");
        EXPECT_DOUBLE_EQ(StrToFloatEx("3.14"), 3.14);
        EXPECT_DOUBLE_EQ(StrToFloatEx("-2,5e3"), -2500.0);
    }
    SeparatorScope s(u'.');
    EXPECT_EQ(NormalizeDecimalSeparator("3,14"), "3.14");
    // A separator is replaced, not understood as grouping: the result has two points, and reading
    // the same text is refused rather than giving 1234.5.
    EXPECT_EQ(NormalizeDecimalSeparator("1,234.5"), "1.234.5");
    double v = 0;
    EXPECT_FALSE(TryStrToFloatEx("1,234.5", v));
    EXPECT_TRUE(TryStrToFloatEx(" 7,25 ", v));
    EXPECT_DOUBLE_EQ(v, 7.25);
    // "nan", "inf" and "0x10" are forms the C library's strtod accepts, so the reader has to be
    // stricter than that.
    for (const char* bad : {"", "abc", "1.2.3", "--1", "1e", "nan", "inf", "0x10"})
        EXPECT_FALSE(TryStrToFloatEx(bad, v)) << bad;
    EXPECT_THROW(StrToFloatEx("x"), EConvertError);
    // The locale-only reader refuses the other separator.
    EXPECT_FALSE(TryStrToFloat("3,5", v));
    EXPECT_TRUE(TryStrToFloat("+.5", v));
    EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST(ExtractToken, WalksSixFieldsThenGivesEmpty)
{
    // With true as last argument each call cuts the first field and one separator off the source.
    // The last field has no separator and leaves the source empty.
    QString source = "ZZ57,1.02,01.02.2010,4,123456,0";
    const QStringList expected = {"ZZ57", "1.02", "01.02.2010", "4", "123456", "0"};
    for (const QString& field : expected)
        EXPECT_EQ(ExtractToken(source, u',', true), field);
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(ExtractToken(source, u',', true), "");

    // An empty field and an exhausted source both return "", so a caller can tell them apart only
    // by looking at what is left: here "b" remains.
    QString lead = ",b";
    EXPECT_EQ(ExtractToken(lead, u',', true), "");
    EXPECT_EQ(lead, "b");
    QString keep = "a,b";
    EXPECT_EQ(ExtractToken(keep, u',', false), "a");
    EXPECT_EQ(keep, "a,b");

    // Only one separator goes with the field: of the two commas after NULL, one stays for the next
    // call.
    QByteArray bytes = "NULL,,";
    EXPECT_EQ(ExtractToken(bytes, ',', true), "NULL");
    EXPECT_EQ(bytes, ",");
}

TEST(TextHelpers, TrimAndStrToIntDef)
{
    // The explicit length keeps the NULs: ten characters plus the literal's own terminator make
    // 11. Trim treats NUL and control characters as blanks, as the next two checks show as well.
    EXPECT_EQ(Trim(QByteArray("\0\t ZZ57 \0\0", 11)), "ZZ57");
    EXPECT_EQ(Trim(QByteArray("\x01\x02", 2)), "");
    EXPECT_EQ(Trim(QString(" \r\nabc\x1f")), "abc");
    // Blanks around a number and a leading sign are accepted. A fraction, hex digits, empty text
    // or a value beyond int (99999999999) gives the default 99 instead of a partial or clamped
    // number.
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"16", 16}, {" -5 ", -5}, {"+7", 7}, {"abc", 99}, {"", 99}, {"1.5", 99}, {"99999999999", 99}, {"0x10", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(StrToIntDef(QString(c.text), 99), c.expected) << c.text;
}

TEST(FormatFloat, PatternsOfTheWindows)
{
    SeparatorScope s(u'.', u' ');
    // Rounding goes by the decimal digits, not the stored binary value: 0.15 is held slightly
    // below 0.15 yet "0.0" prints 0.2. A value that rounds to zero loses its minus (-0.0004 gives
    // "0") and takes the third section if there is one, so 0.01 prints "ноль". An empty negative
    // section falls back to the first, and 1e20 ignores the pattern "0.0".
    const struct {
        const char* pattern;
        double value;
        const char* expected;
    } cases[] = {
        {"0.0###", 1.5, "1.5"},        {"0.0###", 2.0, "2.0"},         {"0.0###", 0.123456, "0.1235"},
        {"0.0###", -0.00005, "-0.0001"}, {"0.###", 2.0, "2"},           {"0.###", 2.0005, "2.001"},
        {"0.###", -2.0005, "-2.001"},  {"0.###", -0.0004, "0"},        {"###0.##", 1234.567, "1234.57"},
        {"###0.##", 0.5, "0.5"},       {"###0.##", 123456, "123456"},  {"0", 2.5, "3"},
        {"0", -2.5, "-3"},             {"0", 0.49, "0"},               {"0.000", 1.0005, "1.001"},
        {"0.000", 0.15, "0.150"},      {"0.0", 0.15, "0.2"},           {"0.0", -0.05, "-0.1"},
        {"00", 7, "07"},               {"#,##0", 1234567, "1 234 567"}, {"0.00E+00", 12345, "1.23E+04"},
        {"0.##' В'", 3.14159, "3.14 В"}, {"0.0;(0.0);'ноль'", -1.25, "(1.3)"}, {"0.0;(0.0);'ноль'", 0.01, "ноль"},
        {"0.0;;'z'", -1.0, "-1.0"},    {"", 1.5, "1.5"},               {"", 100.0, "100"},
        {"", 1e20, "1E20"},            {"0.0", 1e20, "1E20"},          {"#.##", 0.5, ".5"},
        // Exponents whose power of ten alone leaves the double range.
        {"0000E+00", 4.9406564584124654e-324, "4941E-327"}, {"0.0E+0", 2.5e-320, "2.5E-320"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), QString::fromUtf8(c.expected)) << c.pattern << " " << c.value;
    // A mantissa of more whole places than a double reaches (a footer format is any text).
    EXPECT_EQ(FormatFloat(QString(320, u'0') + QStringLiteral("E+0"), 1e17),
              u'1' + QString(319, u'0') + QStringLiteral("E-302"));
    // The pattern has 401 whole places, 400 '#' and one '0'. The digits 15 and 399 zeros fill
    // them, which scales the mantissa to 1.5e400, so the exponent is 17 - 400 = -383.
    EXPECT_EQ(FormatFloat(QString(400, u'#') + QStringLiteral("0.0E+0"), -1.5e17),
              QStringLiteral("-15") + QString(399, u'0') + QStringLiteral(".0E-383"));
}

TEST(FormatFloat, NonFiniteAndLocaleSeparator)
{
    SeparatorScope s(u',');
    EXPECT_EQ(FormatFloat("0.0", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatFloat("0.0", std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FormatFloat("0.0", -std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(FormatFloat("0.0###", 3.25), "3,25");
    EXPECT_EQ(FormatFloat("", 0.001), "0,001");
    // A number for a sensor is written with the separator asked for, the setting left alone.
    EXPECT_EQ(FormatFloat("0.0", 25.55, u'.'), "25.6");
    // The negative section is used alone: it has no ',' of its own, so the grouping of the first
    // section does not apply.
    EXPECT_EQ(FormatFloat("#,##0.00;(0.00)", -1234.5, u'.'), "(1234.50)");
    EXPECT_EQ(FormatFloat("", 0.001, u'.'), "0.001");
    // Repeats an earlier call after the overrides; had one of them changed the shared setting,
    // this would print "3.25".
    EXPECT_EQ(FormatFloat("0.0###", 3.25), "3,25");
}

TEST(FormatFloat, PatternWithoutGroupingKeepsEverythingButTheGrouping)
{
    // With ',' as thousand separator, grouping that was left in by mistake would show, as
    // "1,234.50" in the first row.
    SeparatorScope s(u'.', u',');
    const struct {
        const char* pattern;
        const char* ungrouped;
        double value;
        const char* expected;
    } cases[] = {
        {"#,##0.00", "###0.00", 1234.5, "1234.50"},
        {"0.00", "0.00", 1234.5, "1234.50"},
        // A ',' after the point, or quoted, is text and stays.
        {"0.0,0", "0.0,0", 1.25, "1.2,5"},
        {"#,##0' т,кг'", "###0' т,кг'", 1500, "1500 т,кг"},
        {"#,##0.0;(#,##0.0)", "###0.0;(###0.0)", -1234.5, "(1234.5)"},
        {"", "", 1234.5, "1234.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatternWithoutGrouping(c.pattern), QString::fromUtf8(c.ungrouped)) << c.pattern;
        // Formats with the stripped pattern too, which proves that the remaining '#' places still
        // print the number whole.
        EXPECT_EQ(FormatFloat(PatternWithoutGrouping(c.pattern), c.value), QString::fromUtf8(c.expected)) << c.pattern;
    }
}

TEST(AppParams, ReversedWithoutSwitchMarks)
{
    // Put back on the last line. The checks between are EXPECTs, which do not leave the test on
    // failure; an ASSERT here could skip the restore.
    const QStringList old = CommandLine();
    SetCommandLine({"-LOG", "/x", "y", ""});
    EXPECT_EQ(GetAppParams()->Params(), (QStringList{"", "y", "x", "LOG"}));
    // A switch is matched by its whole name in any case, and only if it was given with a mark: "y"
    // is in Params() just like "x" but is not a switch.
    EXPECT_TRUE(FindCmdLineSwitch("log"));
    EXPECT_TRUE(FindCmdLineSwitch("X"));
    EXPECT_FALSE(FindCmdLineSwitch("y"));
    EXPECT_FALSE(FindCmdLineSwitch("LO"));
    SetCommandLine(old);
}

TEST(Encodings, Windows1251DecoderIsAvailable)
{
    QStringDecoder decoder("windows-1251");
    // Qt offers this code page only through ICU, so a Qt built without it fails here, before the
    // decoder is used.
    ASSERT_TRUE(decoder.isValid());
    EXPECT_EQ(decoder.decode(QByteArray("\xC4\xE0\xF2\xF7\xE8\xEA")), QString::fromUtf8("Датчик"));
}

} // namespace

/*
 * Checks a formula evaluator and the parser of its variable text against tables of inputs and
 * expected results. ExpectCases runs each row of a tEvalCase table through CheckExpression for the
 * code and EvalExpression for the value, and SameValue judges the value. Other tests cover nesting
 * depth, the upper-casing of the caller's text, TryEvaluate, and the entries that
 * BuildVariableTable reads. The last test has no expected values: it feeds seeded random text to
 * the entry points and requires them to agree with one another.
 */
#include "processing/core/FormulaEvaluator.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// Treats two NaNs as equal and otherwise allows a relative difference of 1e-12, so results near
// 1000 may differ by about 1e-9.
bool SameValue(double a, double b)
{
    // NaN compares unequal even to itself, so it has to be settled before the comparisons below; a
    // NaN on one side only is a mismatch.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Equal infinities must be accepted here, because their difference below would be NaN and fail
    // the test. Positive and negative zero also count as equal.
    if (a == b)
        return true;
    // The bound shrinks with the operands, so an expected 0 gets no tolerance: 1e-15 against 0 is
    // compared with 1e-27 and fails.
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// One row of a table. With a non-zero code the value column is ignored, since ExpectCases then
// expects 0.
struct tEvalCase {
    const char* formula;
    const char* vars;
    int code;
    double value;
};

void ExpectCases(const std::vector<tEvalCase>& cases)
{
    for (const tEvalCase& c : cases) {
        // Each entry point gets its own copy because both rewrite the string they are given; with
        // one shared string the second would only see upper-case letters.
        std::string checked = c.formula;
        std::string evaluated = c.formula;
        const int code = CheckExpression(checked, c.vars);
        const double value = EvalExpression(evaluated, c.vars);
        EXPECT_EQ(code, c.code) << c.formula << " with " << c.vars;
        // A failed evaluation must return exactly 0.0, whatever the row holds in its value column.
        EXPECT_TRUE(SameValue(value, c.code == 0 ? c.value : 0.0))
            << c.formula << " with " << c.vars << " gave " << value;
    }
}

// Several rows fix behaviour that is easy to change by accident. IF evaluates both branches, so
// 1/:X fails for X=0 even though the condition rejects it. MOD and DIV cut their operands to
// integers first, so DIV(7,0.5) divides by zero. Of two variables with the same name the first is
// used.
TEST(FormulaEvaluator, LanguageAndErrorCodes)
{
    // Parsing stops without an error at the first character that cannot continue the sum, so "2^3"
    // gives 2 and "1+2)" gives 3. Where rows add several calls, each has its own decimal place:
    // the comparisons adding up to 1111 would show 1011 if only "=" failed.
    ExpectCases({
        // Empty text and what is left after the sum.
        {"", "", evBadFactor, 0},
        {" \t\n ", "", evBadFactor, 0},
        {"2^3", "", 0, 2},
        {"2 3", "", 0, 2},
        {"1+2)", "", 0, 3},
        {"12.5.3", "", 0, 12.5},
        {".5", "", evBadFactor, 0},
        {"1+\r2", "", evBadFactor, 0},
        {"1+", "", evBadFactor, 0},
        {"2*", "", evBadFactor, 0},
        {" \t1 +\n2 ", "", 0, 3},
        // Operators, precedence, unary minus.
        {"1+2*3", "", 0, 7},
        {"2-3-4", "", 0, -5},
        {"8/2/2", "", 0, 2},
        {"-2*3", "", 0, -6},
        {"--2", "", 0, 2},
        {"2*-3", "", 0, -6},
        {"+2", "", evBadFactor, 0},
        {"(1+2)*3", "", 0, 9},
        {"(1+2", "", evNoParenClose, 0},
        {"1/0", "", evDivisionByZero, 0},
        {"1/(2-2)", "", evDivisionByZero, 0},
        // Numbers.
        {"12.", "", 0, 12},
        {"1.5E-3", "", 0, 0.0015},
        {"1e3", "", 0, 1000},
        {"2E", "", 0, 2},
        {"2E+", "", 0, 2},
        {"1E999", "", 0, kInf},
        {"1E-999", "", 0, 0},
        {"0.000001E-400", "", 0, 0},
        {"123456E-999999999999999999999", "", 0, 0},
        // Variables.
        {"X+1", "X=2;", evUnknownFunction, 0},
        {":X+1", "X=2;", 0, 3},
        {":x+1", "x=2;", 0, 3},
        {": \tX", "X=4;", 0, 4},
        {":Y", "X=1;", evUnknownVariable, 0},
        {":X", "=5;X=1;", evUnknownVariable, 0},
        {":X*:Y", "X=1;X=2;Y=3;", 0, 3},
        {":source_m*2", "SOURCE_M=0.25;", 0, 0.5},
        {":", "X=1;", evUnknownVariable, 0},
        {":X", "\xD0\xA2=5;X=1;", evUnknownVariable, 0}, // a wholly Cyrillic name ends the table
        {":\xD0\xA2", "\xD0\xA2=5;", evUnknownVariable, 0},
        {":A_VERY_LONG_VARIABLE_NAME_OF_FORTY_CHARS", "A_VERY_LONG_VARIABLE_NAME_OF_FORTY_CHARS=7;", 0, 7},
        {":A_VERY_LONG_VARIABLE_NAME_OF_THIRTY_ONE", "A_VERY_LONG_VARIABLE_NAME_OF_FORTY_CHARS=7;", evUnknownVariable, 0},
        // Names without ":" and the prefix match of the function table.
        {"sin(0)+pi", "", 0, kPi},
        {"PIX", "", 0, kPi},
        {"PI(1)", "", evUnknownFunction, 0},
        {"FOO(1)", "", evUnknownFunction, 0},
        {"FOO(1/0)", "", evDivisionByZero, 0},
        {"SINH(0.5)", "", 0, std::sin(0.5)},
        {"COSEC(0)", "", 0, 1},
        {"SQRT(16)+SQR(3)", "", 0, 13},
        {"TG(1)", "", 0, std::tan(1.0)},
        {"CTG(1)", "", 0, 1 / std::tan(1.0)},
        {"CTG(0)", "", evCotangentOfZero, 0},
        {"ARCCOS(1)+ARCSIN(1)", "", 0, kPi / 2},
        {"ARCTG(1)", "", 0, kPi / 4},
        {"EXP(1)", "", 0, std::numbers::e},
        {"SH(1)+CH(1)+TH(1)", "", 0, std::sinh(1.0) + std::cosh(1.0) + std::tanh(1.0)},
        {"LN(0)", "", evLogDomain, 0},
        {"LG(1000)", "", 0, 3},
        {"LG(-1)", "", evLogDomain, 0},
        {"LOG(8,2)", "", 0, 3},
        {"LOG(8,1)", "", evLogDomain, 0},
        {"LOG(0,2)", "", evLogDomain, 0},
        {"LOG(8,-2)", "", evLogDomain, 0},
        {"SIN(1,2)", "", evNoArgsClose, 0},
        {"SIN(1", "", evNoArgsClose, 0},
        {"LOG(8", "", evNoComma, 0},
        {"LOG(8 2)", "", evNoComma, 0},
        {"MAX(1,2", "", evNoArgsClose, 0},
        {"SIN ( 0 ) ", "", 0, 0},
        // The integer functions.
        {"ROUND(-0.3)", "", 0, 0},
        {"ROUND(0.49)", "", 0, 1},
        {"ROUND(0.48)", "", 0, 0},
        {"ROUND(-2.6)", "", 0, -3},
        {"ABS(-0.9)", "", 0, 0},
        {"ABS(-2.7)", "", 0, 2},
        {"SGN(0)+SGN(-3)*10+SGN(0.1)*100", "", 0, 90},
        {"MOD(7,0)", "", evDivisionByZero, 0},
        {"DIV(7,0.5)", "", evDivisionByZero, 0},
        {"MOD(-7,2)", "", 0, -1},
        {"DIV(-7,2)", "", 0, -3},
        {"MOD(0,5)", "", 0, 0},
        {"DIV(7.9,2)", "", 0, 3},
        {"MOD(7,-2)", "", 0, 1},
        // Lists.
        {"AVG(1,2,6)", "", 0, 3},
        {"SUM(5)", "", 0, 5},
        {"MAX(1)", "", 0, 1},
        {"MAX(1, 5 ,3)", "", 0, 5},
        {"MIN(4,-2,7)", "", 0, -2},
        {"SUM()", "", evBadFactor, 0},
        // IF and conditions.
        {"IF(:X<>0, 1/:X, 0)", "X=0;", evDivisionByZero, 0},
        {"IF(:X<>0, 1/:X, 0)", "X=4;", 0, 0.25},
        {"IF(1, 2, 3)", "", evNoComparison, 0},
        {"IF(1", "", evConditionEnds, 0},
        {"IF(1 ", "", evConditionEnds, 0},
        {"IF(1<2 2,3)", "", evNoComma, 0},
        {"IF(1<2,3)", "", evNoComma, 0},
        {"IF(1<2,3,4", "", evNoArgsClose, 0},
        {"IF(1 < 2 <= 2, 10, 20)", "", 0, 10},
        {"IF(2 < 2 < 3, 10, 20)", "", 0, 20},
        {"IF(1 < :X <= 5, 1, 0)", "X=5;", 0, 1},
        {"IF(1 < :X <= 5, 1, 0)", "X=1;", 0, 0},
        {"IF(1 < :X <= 5, 1, 0)", "X=6;", 0, 0},
        {"IF(3>1<2, 1, 0)", "", evNoComma, 0}, // only "<" and "<=" chain
        {"IF(2>=2,1,0)+IF(3>2,10,0)+IF(2=2,100,0)+IF(1<=1,1000,0)", "", 0, 1111},
        {"IF(2>2,1,0)+IF(2<>2,10,0)+IF(2<2,100,0)+IF(1=2,1000,0)", "", 0, 0},
        {"IFFY(1<2,3,4)", "", 0, 3},
        {"IF(1<2,FOO(1),4)", "", evUnknownFunction, 0},
        // The first error wins.
        {"1/0+FOO(1)", "", evDivisionByZero, 0},
        {":Q+1/0", "", evUnknownVariable, 0},
        // Values without a code: what the library gives.
        {"SQRT(-1)", "", 0, kNan},
        {"ARCSIN(2)", "", 0, kNan},
        {"EXP(1000)", "", 0, kInf},
        {"POWER(-8,1/3)", "", 0, std::pow(-8.0, 1.0 / 3)},
    });
}

// The open choices and faults of the language, settled.
TEST(FormulaEvaluator, IntegerPartsPowersAndSaturation)
{
    // Brackets round down, so [-1.5] is -2, while DIV cuts towards zero. Integer operands are
    // clamped to the 32-bit range before use: ABS(-3000000000) first becomes -2147483648 and then
    // gives 2147483648, a result that itself may leave the range. NaN counts as integer 0, which
    // makes it a zero divisor in MOD.
    ExpectCases({
        {"[2.7]", "", 0, 2},
        {"[0]", "", 0, 0},
        {"[-2]", "", 0, -2},
        {"[-1.5]", "", 0, -2},
        {"[-0.5]", "", 0, -1},
        {"[1.5", "", evNoBracketClose, 0},
        {"[1E20]", "", 0, 2147483647},
        {"[-1E20]", "", 0, -2147483648.0},
        {"POWER(2,3)", "", 0, 8},
        {"POWER(10,-2)", "", 0, 0.01},
        {"POWER(-2,3)", "", 0, -8},
        {"POWER(0,2)", "", 0, 0},
        {"POWER(0,0)", "", 0, 1},
        {"POWER(0,-1)", "", evDivisionByZero, 0},
        {"ABS(-3000000000)", "", 0, 2147483648.0},
        {"ABS(-2147483648)", "", 0, 2147483648.0},
        {"DIV(-2147483648,-1)", "", 0, 2147483648.0},
        {"MOD(-2147483648,-1)", "", 0, 0},
        {"DIV(1E300,1)", "", 0, 2147483647},
        {"ROUND(1E20)", "", 0, 2147483647},
        {"ROUND(2147483646.6)", "", 0, 2147483647},
        {"ROUND(-2147483647.6)", "", 0, -2147483648.0},
        {"MOD(5,SQRT(-1))", "", evDivisionByZero, 0},
        {"DIV(SQRT(-1),2)+ABS(SQRT(-1))+[SQRT(-1)]", "", 0, 0},
    });
    std::string formula = "POWER(2,3)";
    // Compared directly because SameValue would let 7.999999999999998 pass: the difference of
    // 2e-15 is far below its bound of 8e-12.
    EXPECT_EQ(EvalExpression(formula, ""), 8.0); // exactly, not 7.999999999999998
}

// Checks the limit from both sides for every construct in the table, so that a construct which
// stops counting its level, or counts it twice, is noticed.
TEST(FormulaEvaluator, NestingIsBoundedAt256Levels)
{
    // Wraps a single 1 in repeated openings and closings: "(" and ")" with 2 levels give "((1))".
    // An empty closing suits the unary minus.
    auto nested = [](const std::string& open, const std::string& close, int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        text += "1";
        for (int i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    // "(-" uses two levels, one for the parenthesis and one for the minus, so half as many repeats
    // reach the limit: 128 for 256 levels.
    const struct {
        std::string open, close;
        int levelsPerOpen;
    } kinds[] = {{"(", ")", 1},   {"[", "]", 1},          {"-", "", 1},
                 {"SIN(", ")", 1}, {"IF(0<1,", ",0)", 1}, {"(-", ")", 2}};
    for (const auto& k : kinds) {
        std::string fits = nested(k.open, k.close, kMaxFormulaNesting / k.levelsPerOpen);
        // One more pair of parentheses goes exactly one level past the limit, whatever construct
        // fills the inside.
        std::string deeper = "(" + fits + ")";
        EXPECT_EQ(CheckExpression(fits, ""), 0) << k.open;
        EXPECT_EQ(CheckExpression(deeper, ""), evBadFactor) << k.open;
    }
    // A text that ends without a factor gives evBadFactor anyway, as "1+" does, so what matters
    // here is that the call returns at all for a million openings.
    std::string hostile(1'000'000, '(');
    EXPECT_EQ(CheckExpression(hostile, ""), evBadFactor);
    std::string minus(1'000'000, '-');
    EXPECT_EQ(CheckExpression(minus, ""), evBadFactor);
}

// The rewriting of the argument is part of what callers see, so the tests check the string after
// the call as well as the value.
TEST(FormulaEvaluator, UpperCasesTheCallersBufferUpToItsFirstNul)
{
    std::string formula = "sin(0)+pi";
    EXPECT_TRUE(SameValue(EvalExpression(formula, ""), kPi));
    EXPECT_EQ(formula, "SIN(0)+PI");

    // Only ASCII letters change; the bytes of a Cyrillic text stay as they are.
    std::string cyrillic = ":x+1 \xD1\x8Fz";
    // The value is 1+1, as evaluation stops at the first non-ASCII byte. Upper-casing goes on past
    // that point, which is why the last z changes too.
    EXPECT_EQ(EvalExpression(cyrillic, "x=1;"), 2.0);
    EXPECT_EQ(cyrillic, ":X+1 \xD1\x8FZ");

    // Both texts end at their first NUL.
    std::string withNul("1+2\0+5*x", 8);
    // The explicit length of 8 keeps the NUL and the text behind it in the string. Only 1+2 is
    // evaluated, and the x behind the NUL must stay lower-case.
    EXPECT_EQ(EvalExpression(withNul, ""), 3.0);
    EXPECT_EQ(withNul, std::string("1+2\0+5*x", 8));
    std::string tail(":Y", 2);
    // Y is defined only behind the NUL, so finding it would mean that the view's length was used
    // instead of the first NUL.
    EXPECT_EQ(CheckExpression(tail, std::string_view("X=1;\0Y=2;", 9)), evUnknownVariable);
}

// Unlike the other two entry points it leaves its argument alone and reports every error code as
// an empty optional.
TEST(FormulaEvaluator, TryEvaluateWorksOnAPrivateCopy)
{
    const std::string formula = "sqrt(:x)*2";
    EXPECT_EQ(TryEvaluate(formula, "x=16;"), 8.0);
    EXPECT_EQ(formula, "sqrt(:x)*2");
    EXPECT_EQ(TryEvaluate(formula, "y=16;"), std::nullopt);
    EXPECT_EQ(TryEvaluate("1/0", ""), std::nullopt);
    // NaN is a result and not an error: the square root of -1 has code 0, so the optional must
    // hold a value.
    const std::optional<double> nan = TryEvaluate("SQRT(-1)", "");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

// Duplicates stay in the table in their order, and names are stored in upper case. A missing value
// counts as 0.
TEST(VariableText, ReadsEntriesAsTheProcessingWindowWritesThem)
{
    // Reading resumes where the number stopped. In "X=2E;Y=1;" the E has no exponent digits, so X
    // gets 2 and E becomes an entry of its own with 0. In "X=0x10;" the number ends after the 0
    // and x10 is read as the next name.
    const struct {
        const char* vars;
        std::vector<std::pair<std::string, double>> entries;
    } cases[] = {
        {"X=1.5;Y=-2;SOURCE_M=0.25;", {{"X", 1.5}, {"Y", -2}, {"SOURCE_M", 0.25}}},
        {" x = 1 ;\n\ty\t=\t2 ; ", {{"X", 1}, {"Y", 2}}},
        {"Mixed_Case9=3;", {{"MIXED_CASE9", 3}}},
        {"X=;Y;", {{"X", 0}, {"Y", 0}}},
        {"X= ;Y=1;", {{"X", 0}, {"Y", 1}}},
        {"X=1;X=2;", {{"X", 1}, {"X", 2}}},
        {"X", {{"X", 0}}},
        {"X=", {{"X", 0}}},
        {"X=7", {{"X", 7}}},
        {"X=7 ", {{"X", 7}}},
        {"X#junk=3;", {{"X", 3}}},
        {"A=.5;B=-.5;C=+2;D=1e3;E=2.5E-1;F=3.;", {{"A", .5}, {"B", -.5}, {"C", 2}, {"D", 1000}, {"E", .25}, {"F", 3}}},
        {"X=1E999;Y=-1E999;Z=1E-999;", {{"X", kInf}, {"Y", -kInf}, {"Z", 0}}},
        // What does not start a number gives 0 and is read again as the next entry.
        {"X=abc;Y=2;", {{"X", 0}, {"ABC", 0}, {"Y", 2}}},
        {"X=1abc;Y=2;", {{"X", 1}, {"ABC", 0}, {"Y", 2}}},
        {"X=inf;", {{"X", 0}, {"INF", 0}}},
        {"X=0x10;", {{"X", 0}, {"X10", 0}}},
        {"X=.;Y=1;", {{"X", 0}}}, // the "." starts an entry with an empty name
        {"X=2E;Y=1;", {{"X", 2}, {"E", 0}, {"Y", 1}}},
        // An empty name ends the table, also when the name is wholly Cyrillic.
        {"=5;X=1;", {}},
        {"X=1;\xD0\xA2=5;Y=1;", {{"X", 1}}},
        {"U\xD0\xA2=5;Y=1;", {{"U", 5}, {"Y", 1}}},
        {";", {}},
        {"=", {}},
        {"", {}},
        {"  \n", {}},
    };
    for (const auto& c : cases) {
        const std::vector<tVariable> table = BuildVariableTable(c.vars);
        // Must stop the test on a mismatch, because the loop below indexes the expected entries by
        // the size of the table.
        ASSERT_EQ(table.size(), c.entries.size()) << c.vars;
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].Name, c.entries[i].first) << c.vars;
            EXPECT_TRUE(SameValue(table[i].Value, c.entries[i].second)) << c.vars << " " << table[i].Name;
        }
    }
}

// Any bytes, any length: every call ends with a code and a value, the two entry points and
// TryEvaluate agree, and nothing past either text's end changes the outcome.
TEST(FormulaEvaluator, RandomInputEndsCleanly)
{
    // Whole tokens let random formulas get into calls, conditions and brackets, which single
    // random bytes would rarely reach.
    static const std::vector<std::string> kTokens = {
        "(", ")", "[", "]", "-", "+", "*", "/", ",", ":", " ", "\t", "\r", "0", "1", "2.5", "7.", "1E3", "1E400",
        "1E-400", "E", ".", ":X", ":y", ":Z_1", "<", "<=", ">", ">=", "=", "<>", "IF(", "if(", "SIN(", "SQRT(",
        "SQR(", "LOG(", "POWER(", "MOD(", "DIV(", "MAX(", "AVG(", "ROUND(", "ABS(", "CTG(", "LN(", "PI", "X"};
    static const std::string kVarChars = "XYZxyz_019=;.-+eE \t\n#";
    // The fixed seed repeats the same inputs on every run, so a failing round can be reproduced.
    std::mt19937 random(20261214);
    // n must not be 0, as it is the divisor.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 20000; ++round) {
        std::string formula;
        const size_t length = pick(300);
        // Every third round uses raw bytes, NUL and non-ASCII included; the others join tokens,
        // and the last token may run past the chosen length.
        const bool bytes = round % 3 == 0;
        while (formula.size() < length) {
            if (bytes)
                formula += static_cast<char>(pick(256));
            else
                formula += kTokens[pick(kTokens.size())];
        }
        std::string vars;
        const size_t varLength = pick(120);
        while (vars.size() < varLength)
            vars += pick(8) == 0 ? static_cast<char>(pick(256)) : kVarChars[pick(kVarChars.size())];

        // The variable text is read through a view whose bytes beyond its end would add a variable.
        const std::string padded = vars + "X=5;Y=5;Z_1=5;";
        // The view stops before the added entries, while EvalExpression below gets the text
        // without them. Reading past the view would define X, Y or Z_1 and could make the code
        // disagree with the value.
        const std::string_view view(padded.data(), vars.size());
        std::string checked = formula;
        std::string evaluated = formula;
        const int code = CheckExpression(checked, view);
        const double value = EvalExpression(evaluated, vars);
        ASSERT_EQ(checked, evaluated);
        // Upper-casing replaces bytes in place and never changes the length.
        ASSERT_EQ(checked.size(), formula.size());
        if (code != 0) {
            ASSERT_EQ(value, 0.0);
        }
        // Running the already upper-cased text again must give the same code, so the rewriting
        // does not change what a formula means.
        ASSERT_EQ(CheckExpression(evaluated, vars), code) << formula;
        const std::optional<double> tried = TryEvaluate(formula, vars);
        ASSERT_EQ(tried.has_value(), code == 0) << formula;
        if (tried) {
            // SameValue is needed because a random formula may validly give NaN.
            ASSERT_TRUE(SameValue(*tried, value)) << formula;
        }
    }
}

} // namespace

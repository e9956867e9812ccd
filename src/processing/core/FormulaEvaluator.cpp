#include "processing/core/FormulaEvaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Texts are bytes: only ASCII counts as letters and digits, whatever the locale says, so Cyrillic
// (UTF-8 or Windows-1251) never becomes part of a name.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
bool IsNameChar(char c)
{
    return IsUpper(c) || IsLower(c) || IsDigit(c) || c == '_';
}
// A carriage return is not a blank: a formula broken by CR LF fails instead of reading on.
bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t';
}
char ToUpper(char c)
{
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

// Scans the unsigned decimal number at pos: digits (or, where allowed, nothing before a "."
// followed by digits), an optional fraction and an exponent only when a digit follows the "E" and
// its sign. Returns the end of the number, or pos when there is none.
size_t ScanNumber(std::string_view text, size_t pos, bool leadingDotAllowed)
{
    size_t p = pos;
    const size_t n = text.size();
    while (p < n && IsDigit(text[p]))
        ++p;
    if (p == pos) {
        if (!leadingDotAllowed || p + 1 >= n || text[p] != '.' || !IsDigit(text[p + 1]))
            return pos;
    }
    if (p < n && text[p] == '.') {
        ++p;
        while (p < n && IsDigit(text[p]))
            ++p;
    }
    if (p < n && (text[p] == 'E' || text[p] == 'e')) {
        size_t q = p + 1;
        if (q < n && (text[q] == '+' || text[q] == '-'))
            ++q;
        if (q < n && IsDigit(text[q])) {
            while (q < n && IsDigit(text[q]))
                ++q;
            p = q;
        }
    }
    return p;
}

// Converts a number found by ScanNumber without the locale. Literals beyond the double range give
// what a correctly rounding reader gives: infinity above, zero below.
double ConvertNumber(std::string_view digits)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    if (ec != std::errc::result_out_of_range)
        return value;
    // Only a non-zero mantissa can be out of range; the decimal exponent of its first non-zero
    // digit says which way.
    long long exponent = 0;
    const size_t e = digits.find_first_of("Ee");
    if (e != std::string_view::npos) {
        size_t p = e + 1;
        const bool negative = digits[p] == '-';
        if (digits[p] == '+' || digits[p] == '-')
            ++p;
        for (; p < digits.size(); ++p)
            exponent = std::min(exponent * 10 + (digits[p] - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    const std::string_view mantissa = digits.substr(0, e);
    const size_t dot = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return 0.0;
    const long long position = first < dot ? static_cast<long long>(dot - first) - 1 : -static_cast<long long>(first - dot);
    return exponent + position > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The integer conversions of the language truncate toward zero to 32 bits; values outside that
// range saturate and NaN gives 0. The result is widened so that ABS, DIV and MOD cannot overflow.
int64_t TruncInt32(double x)
{
    if (std::isnan(x))
        return 0;
    const double t = std::trunc(x);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int64_t>(t);
}

bool FitsInt32(double x)
{
    const double t = std::trunc(x);
    return t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max();
}

// The reading position, the variable table and the first error of one call.
struct tParseState {
    std::string_view Text;
    size_t Pos = 0;
    const std::vector<tVariable>* Variables = nullptr;
    int Error = evOk;
    int Depth = 0;

    bool AtEnd() const { return Pos >= Text.size(); }
    char Peek() const { return AtEnd() ? '\0' : Text[Pos]; }
    bool Is(char c) const { return !AtEnd() && Text[Pos] == c; }
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(Text[Pos]))
            ++Pos;
    }
    double Fail(int code)
    {
        if (Error == evOk)
            Error = code;
        return 0.0;
    }
};

// Counts one level of nesting for the time of its parse, so that a hostile formula ends with an
// error instead of exhausting the stack.
class tNestingLevel {
public:
    explicit tNestingLevel(tParseState& s) : FState(s) { ++FState.Depth; }
    ~tNestingLevel() { --FState.Depth; }
    tNestingLevel(const tNestingLevel&) = delete;
    tNestingLevel& operator=(const tNestingLevel&) = delete;
    bool TooDeep() const { return FState.Depth > kMaxFormulaNesting; }

private:
    tParseState& FState;
};

double ParseSum(tParseState& s);
double ParseFactor(tParseState& s);

double ParseProduct(tParseState& s)
{
    double value = ParseFactor(s);
    if (s.Error)
        return 0.0;
    for (;;) {
        s.SkipBlanks();
        const char op = s.Peek();
        if (op != '*' && op != '/')
            return value;
        ++s.Pos;
        const double right = ParseFactor(s);
        if (s.Error)
            return 0.0;
        if (op == '*') {
            value *= right;
        } else {
            if (right == 0.0)
                return s.Fail(evDivisionByZero);
            value /= right;
        }
    }
}

double ParseSum(tParseState& s)
{
    double value = ParseProduct(s);
    if (s.Error)
        return 0.0;
    for (;;) {
        s.SkipBlanks();
        const char op = s.Peek();
        if (op != '+' && op != '-')
            return value;
        ++s.Pos;
        const double right = ParseProduct(s);
        if (s.Error)
            return 0.0;
        value = op == '+' ? value + right : value - right;
    }
}

double GetVariableValue(tParseState& s)
{
    s.SkipBlanks();
    const size_t start = s.Pos;
    while (!s.AtEnd() && (IsUpper(s.Text[s.Pos]) || IsDigit(s.Text[s.Pos]) || s.Text[s.Pos] == '_'))
        ++s.Pos;
    const std::string_view name = s.Text.substr(start, s.Pos - start);
    for (const tVariable& v : *s.Variables)
        if (v.Name == name)
            return v.Value;
    return s.Fail(evUnknownVariable);
}

enum class tCompare { Equal = 1, GreaterEqual, Greater, LessEqual, NotEqual, Less };

bool ReadComparison(tParseState& s, tCompare& op)
{
    static constexpr struct {
        std::string_view Text;
        tCompare Op;
    } kOperators[] = {{">=", tCompare::GreaterEqual}, {"<=", tCompare::LessEqual}, {"<>", tCompare::NotEqual},
                      {"=", tCompare::Equal},         {">", tCompare::Greater},    {"<", tCompare::Less}};
    for (const auto& o : kOperators) {
        if (s.Text.substr(s.Pos).starts_with(o.Text)) {
            s.Pos += o.Text.size();
            op = o.Op;
            return true;
        }
    }
    return false;
}

bool Compare(double a, tCompare op, double b)
{
    switch (op) {
    case tCompare::Equal: return a == b;
    case tCompare::GreaterEqual: return a >= b;
    case tCompare::Greater: return a > b;
    case tCompare::LessEqual: return a <= b;
    case tCompare::NotEqual: return a != b;
    case tCompare::Less: return a < b;
    }
    return false;
}

// The first argument of IF: a op b, or the chain a < b <= c of two "<"/"<=" operators.
bool ParseCondition(tParseState& s)
{
    const double a = ParseSum(s);
    if (s.Error)
        return false;
    s.SkipBlanks();
    if (s.AtEnd()) {
        s.Fail(evConditionEnds);
        return false;
    }
    tCompare op;
    if (!ReadComparison(s, op)) {
        s.Fail(evNoComparison);
        return false;
    }
    const double b = ParseSum(s);
    if (s.Error)
        return false;
    bool holds = Compare(a, op, b);
    if (op != tCompare::Less && op != tCompare::LessEqual)
        return holds;
    s.SkipBlanks();
    if (!s.Is('<'))
        return holds;
    ++s.Pos;
    tCompare op2 = tCompare::Less;
    if (s.Is('=')) {
        ++s.Pos;
        op2 = tCompare::LessEqual;
    }
    const double c = ParseSum(s);
    if (s.Error)
        return false;
    return holds && Compare(b, op2, c);
}

// Requires a "," (after blanks) before the next argument.
bool ExpectComma(tParseState& s)
{
    s.SkipBlanks();
    if (!s.Is(',')) {
        s.Fail(evNoComma);
        return false;
    }
    ++s.Pos;
    return true;
}

bool ExpectClose(tParseState& s)
{
    s.SkipBlanks();
    if (!s.Is(')')) {
        s.Fail(evNoArgsClose);
        return false;
    }
    ++s.Pos;
    return true;
}

double ParseIf(tParseState& s)
{
    const bool holds = ParseCondition(s);
    if (s.Error || !ExpectComma(s))
        return 0.0;
    // Both branches are computed, so an error in the one not taken still fails the formula.
    const double a = ParseSum(s);
    if (s.Error || !ExpectComma(s))
        return 0.0;
    const double b = ParseSum(s);
    if (s.Error)
        return 0.0;
    return holds ? a : b;
}

enum class tArity { One, Two, Many };

enum class tFunction {
    Sin, Cos, Tg, Ctg, ArcCos, ArcSin, ArcTg, Exp, Ln, Lg, Sqrt, Sqr, Abs, Sh, Ch, Th, Round, Sgn,
    Log, Power, Mod, Div, Max, Min, Sum, Avg
};

struct tFunctionEntry {
    std::string_view Name;
    tFunction Function;
    tArity Arity;
};

// In match order: a name matches the first entry it begins with (SINH is SIN, SQRT before SQR).
constexpr tFunctionEntry kFunctions[] = {
    {"SIN", tFunction::Sin, tArity::One},       {"COS", tFunction::Cos, tArity::One},
    {"TG", tFunction::Tg, tArity::One},         {"CTG", tFunction::Ctg, tArity::One},
    {"ARCCOS", tFunction::ArcCos, tArity::One}, {"ARCSIN", tFunction::ArcSin, tArity::One},
    {"ARCTG", tFunction::ArcTg, tArity::One},   {"EXP", tFunction::Exp, tArity::One},
    {"LN", tFunction::Ln, tArity::One},         {"LG", tFunction::Lg, tArity::One},
    {"SQRT", tFunction::Sqrt, tArity::One},     {"SQR", tFunction::Sqr, tArity::One},
    {"ABS", tFunction::Abs, tArity::One},       {"SH", tFunction::Sh, tArity::One},
    {"CH", tFunction::Ch, tArity::One},         {"TH", tFunction::Th, tArity::One},
    {"ROUND", tFunction::Round, tArity::One},   {"SGN", tFunction::Sgn, tArity::One},
    {"LOG", tFunction::Log, tArity::Two},       {"POWER", tFunction::Power, tArity::Two},
    {"MOD", tFunction::Mod, tArity::Two},       {"DIV", tFunction::Div, tArity::Two},
    {"MAX", tFunction::Max, tArity::Many},      {"MIN", tFunction::Min, tArity::Many},
    {"SUM", tFunction::Sum, tArity::Many},      {"AVG", tFunction::Avg, tArity::Many},
};

double RoundHalfFrom49(double x)
{
    const int64_t t = TruncInt32(x);
    // A saturated value has no fraction left to round.
    if (!FitsInt32(x) || !(std::fabs(static_cast<double>(t) - x) >= 0.49))
        return static_cast<double>(t);
    return static_cast<double>(x > 0 ? t + 1 : t - 1);
}

double Compute(tParseState& s, tFunction f, const std::vector<double>& a)
{
    const double x = a[0];
    switch (f) {
    case tFunction::Sin: return std::sin(x);
    case tFunction::Cos: return std::cos(x);
    case tFunction::Tg: return std::tan(x);
    case tFunction::Ctg:
        if (x == 0.0)
            return s.Fail(evCotangentOfZero);
        return std::cos(x) == 0.0 ? 0.0 : 1.0 / std::tan(x);
    case tFunction::ArcCos: return std::acos(x);
    case tFunction::ArcSin: return std::asin(x);
    case tFunction::ArcTg: return std::atan(x);
    case tFunction::Exp: return std::exp(x);
    case tFunction::Ln: return x > 0.0 ? std::log(x) : s.Fail(evLogDomain);
    case tFunction::Lg: return x > 0.0 ? std::log10(x) : s.Fail(evLogDomain);
    case tFunction::Sqrt: return std::sqrt(x);
    case tFunction::Sqr: return x * x;
    case tFunction::Abs: return static_cast<double>(std::abs(TruncInt32(x)));
    case tFunction::Sh: return std::sinh(x);
    case tFunction::Ch: return std::cosh(x);
    case tFunction::Th: return std::tanh(x);
    case tFunction::Round: return RoundHalfFrom49(x);
    case tFunction::Sgn: return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
    case tFunction::Log: {
        const double base = a[1];
        if (base == 1.0 || base <= 0.0 || x <= 0.0)
            return s.Fail(evLogDomain);
        return std::log(x) / std::log(base);
    }
    case tFunction::Power: {
        const double y = a[1];
        if (x != 0.0)
            return std::pow(x, y);
        // Zero to a negative power divides by zero.
        if (y < 0.0)
            return s.Fail(evDivisionByZero);
        return y == 0.0 ? 1.0 : std::pow(0.0, y);
    }
    case tFunction::Mod:
    case tFunction::Div: {
        const int64_t dividend = TruncInt32(x);
        const int64_t divisor = TruncInt32(a[1]);
        if (divisor == 0)
            return s.Fail(evDivisionByZero);
        return static_cast<double>(f == tFunction::Mod ? dividend % divisor : dividend / divisor);
    }
    case tFunction::Max:
    case tFunction::Min: {
        double m = x;
        for (const double v : a)
            if (f == tFunction::Max ? v > m : v < m)
                m = v;
        return m;
    }
    case tFunction::Sum:
    case tFunction::Avg: {
        double sum = 0.0;
        for (const double v : a)
            sum += v;
        return f == tFunction::Sum ? sum : sum / static_cast<double>(a.size());
    }
    }
    return 0.0;
}

// A function of the table after its "(": the first argument comes before the name is examined.
double ParseCall(tParseState& s, std::string_view name)
{
    std::vector<double> args{ParseSum(s)};
    if (s.Error)
        return 0.0;
    const tFunctionEntry* entry = nullptr;
    for (const tFunctionEntry& e : kFunctions) {
        if (name.starts_with(e.Name)) {
            entry = &e;
            break;
        }
    }
    if (!entry)
        return s.Fail(evUnknownFunction);
    if (entry->Arity == tArity::Two) {
        if (!ExpectComma(s))
            return 0.0;
        args.push_back(ParseSum(s));
        if (s.Error)
            return 0.0;
    } else if (entry->Arity == tArity::Many) {
        for (s.SkipBlanks(); s.Is(','); s.SkipBlanks()) {
            ++s.Pos;
            args.push_back(ParseSum(s));
            if (s.Error)
                return 0.0;
        }
    }
    // The text is checked to its ")" before the value, so a broken formula reports its syntax.
    if (!ExpectClose(s))
        return 0.0;
    return Compute(s, entry->Function, args);
}

// A name at a capital letter: PI, IF(...) or a function of the table.
double ParseFunction(tParseState& s)
{
    const size_t start = s.Pos;
    while (!s.AtEnd() && (IsUpper(s.Text[s.Pos]) || IsDigit(s.Text[s.Pos])))
        ++s.Pos;
    const std::string_view name = s.Text.substr(start, s.Pos - start);
    s.SkipBlanks();
    if (!s.Is('(')) {
        // A bare name is never a variable: those need ":".
        if (name.starts_with("PI"))
            return 4.0 * std::atan(1.0);
        return s.Fail(evUnknownFunction);
    }
    const tNestingLevel level(s);
    if (level.TooDeep())
        return s.Fail(evBadFactor);
    ++s.Pos;
    if (!name.starts_with("IF"))
        return ParseCall(s, name);
    const double value = ParseIf(s);
    return s.Error || !ExpectClose(s) ? 0.0 : value;
}

// "(" sum ")" or "[" sum "]" after its opening bracket.
double ParseBracketed(tParseState& s, char close, int missingCode)
{
    const tNestingLevel level(s);
    if (level.TooDeep())
        return s.Fail(evBadFactor);
    ++s.Pos;
    const double value = ParseSum(s);
    if (s.Error)
        return 0.0;
    s.SkipBlanks();
    if (!s.Is(close))
        return s.Fail(missingCode);
    ++s.Pos;
    return value;
}

double ParseFactor(tParseState& s)
{
    s.SkipBlanks();
    const char c = s.Peek();
    if (s.AtEnd())
        return s.Fail(evBadFactor);
    if (c == '(')
        return ParseBracketed(s, ')', evNoParenClose);
    if (c == '[') {
        const double sum = ParseBracketed(s, ']', evNoBracketClose);
        if (s.Error)
            return 0.0;
        // The integer part is the mathematical floor also below zero.
        return static_cast<double>(TruncInt32(std::floor(sum)));
    }
    if (c == '-') {
        const tNestingLevel level(s);
        if (level.TooDeep())
            return s.Fail(evBadFactor);
        ++s.Pos;
        const double value = ParseFactor(s);
        return s.Error ? 0.0 : -value;
    }
    if (IsDigit(c)) {
        const size_t end = ScanNumber(s.Text, s.Pos, false);
        const double value = ConvertNumber(s.Text.substr(s.Pos, end - s.Pos));
        s.Pos = end;
        return value;
    }
    if (c == ':') {
        ++s.Pos;
        return GetVariableValue(s);
    }
    if (IsUpper(c))
        return ParseFunction(s);
    return s.Fail(evBadFactor);
}

// Upper-cases the formula's letters in place and parses it; returns the value and the code.
double Evaluate(std::string& formula, std::string_view vars, int& error)
{
    const std::vector<tVariable> table = BuildVariableTable(vars);
    const size_t length = std::min(formula.find('\0'), formula.size());
    for (size_t i = 0; i < length; ++i)
        formula[i] = ToUpper(formula[i]);
    tParseState s;
    s.Text = std::string_view(formula).substr(0, length);
    s.Variables = &table;
    const double value = ParseSum(s);
    error = s.Error;
    return s.Error ? 0.0 : value;
}

} // namespace

std::vector<tVariable> BuildVariableTable(std::string_view vars)
{
    const std::string_view text = UpToNul(vars);
    const size_t n = text.size();
    std::vector<tVariable> table;
    size_t p = 0;
    auto skipBlanks = [&] {
        while (p < n && IsBlank(text[p]))
            ++p;
    };
    for (;;) {
        skipBlanks();
        if (p >= n)
            return table;
        tVariable entry;
        while (p < n && IsNameChar(text[p]))
            entry.Name += ToUpper(text[p++]);
        if (entry.Name.empty())
            return table; // an empty name ends the table
        skipBlanks();
        while (p < n && text[p] != '=' && text[p] != ';')
            ++p;
        if (p < n && text[p] == '=') {
            ++p;
            // A value: blanks, a sign and a number, "." first allowed ("#.##" formats write ".5").
            // What does not start a number gives 0 and is read again as the next entry.
            skipBlanks();
            size_t q = p;
            const bool negative = q < n && text[q] == '-';
            if (q < n && (text[q] == '+' || text[q] == '-'))
                ++q;
            const size_t end = ScanNumber(text, q, true);
            if (end > q) {
                const double value = ConvertNumber(text.substr(q, end - q));
                entry.Value = negative ? -value : value;
                p = end;
                skipBlanks();
            }
        }
        if (p < n && text[p] == ';')
            ++p;
        table.push_back(std::move(entry));
    }
}

int CheckExpression(std::string& formula, std::string_view vars)
{
    int error = evOk;
    Evaluate(formula, vars, error);
    return error;
}

double EvalExpression(std::string& formula, std::string_view vars)
{
    int error = evOk;
    return Evaluate(formula, vars, error);
}

std::optional<double> TryEvaluate(std::string_view formula, std::string_view vars)
{
    std::string buffer(formula);
    if (CheckExpression(buffer, vars) != evOk)
        return std::nullopt;
    return EvalExpression(buffer, vars);
}

#pragma once
// The formula language of the processing window: sums, products, factors, ":NAME" variables, "[...]"
// integer parts and a small function table, over a variable text such as "X=1.5;Y=-2;SOURCE_M=0.25;".
// Plain functions over bytes, standard library only, no state kept between calls.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Error codes of CheckExpression; 0 means the formula is valid and computable.
enum : int {
    evOk = 0,
    evNoBracketClose = 1,   // "]" missing after "[" and a sum
    evNoParenClose = 2,     // ")" missing after "(" and a sum
    evBadFactor = 3,        // nothing can start a factor here (also the end of the text, or nesting too deep)
    evConditionEnds = 4,    // a condition ends after its first operand
    evNoComparison = 5,     // no comparison operator after a condition's first operand
    evNoComma = 6,          // "," expected between arguments
    evUnknownFunction = 7,  // unknown function, or a bare name other than PI
    evNoArgsClose = 8,      // ")" expected after a function's arguments
    evUnknownVariable = 10, // ":NAME" names no variable
    evDivisionByZero = 101, // "/", MOD, DIV by zero, POWER(0, y) with y < 0
    evCotangentOfZero = 102,
    evLogDomain = 103, // LN, LG, LOG outside their domain
};

// Deeper nesting of "(", "[", unary "-" and function parentheses reports evBadFactor.
inline constexpr int kMaxFormulaNesting = 256;

// One entry of the variable table; Name is upper-cased and never empty.
struct tVariable {
    std::string Name;
    double Value = 0.0;
};

// Reads a variable text into its table, in text order; a lookup takes the first entry of a name.
// Reading stops at the first entry with an empty name, which ends the table for every lookup.
// Bytes from 0x80 on are never name characters.
std::vector<tVariable> BuildVariableTable(std::string_view vars);

// Both upper-case the ASCII letters of the formula in place, then parse and compute all of it.
// The formula and the variable text end at their first NUL byte.
int CheckExpression(std::string& formula, std::string_view vars);
double EvalExpression(std::string& formula, std::string_view vars); // 0.0 on any error

// The one way callers evaluate: on a private copy, checked first; nullopt when the check fails.
std::optional<double> TryEvaluate(std::string_view formula, std::string_view vars);

#include "gcode/Expression.h"

#include "common/NumberText.h"
#include "gcode/Chars.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

bool IsOperandChar(char c) {
    return IsDigit(c) || c == '.' || c == ' ';
}

/// First place of `word` (upper case) in `text`, compared in upper case.
std::size_t FindUpper(std::string_view text, std::string_view word, std::size_t from = 0) {
    if (word.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && Upper(text[i + k]) == word[k])
            ++k;
        if (k == word.size()) return i;
    }
    return std::string_view::npos;
}

enum class TFunc { Atan, Ln, Fup, Fix, Exp, Round, Sqrt, Abs, Acos, Cos, Asin, Sin, Tan };

struct TFunctionName {
    std::string_view name;
    TFunc func;
};

// The order matters: a name is replaced before the names it contains (ASIN before SIN).
constexpr TFunctionName functions[] = {
    {"ATAN", TFunc::Atan}, {"ATN", TFunc::Atan},  {"LN", TFunc::Ln},       {"FUP", TFunc::Fup},
    {"FIX", TFunc::Fix},   {"EXP", TFunc::Exp},   {"ROUND", TFunc::Round}, {"RND", TFunc::Round},
    {"SQRT", TFunc::Sqrt}, {"SQR", TFunc::Sqrt},  {"ABS", TFunc::Abs},     {"ACOS", TFunc::Acos},
    {"COS", TFunc::Cos},   {"ASIN", TFunc::Asin}, {"SIN", TFunc::Sin},     {"TAN", TFunc::Tan},
};

// Degrees and the trigonometric functions in extended precision, so that SIN[30] is 0.5
// and ATAN[1] is 45 once rounded to a double.
constexpr long double pi = 3.141592653589793238462643383279502884L;
constexpr long double degree = pi / 180;

/// f(v); false when v is outside the function's domain or the result overflows.
bool ApplyFunction(TFunc f, double v, double& result) {
    const long double x = v;
    long double r = 0;
    switch (f) {
    case TFunc::Atan:
        r = std::atan(x) / degree;
        break;
    case TFunc::Ln:
        r = x > 0 ? std::log(x) : 0;
        break;
    case TFunc::Fup:
        r = std::ceil(x);
        break;
    case TFunc::Fix:
        r = std::floor(x);
        break;
    case TFunc::Exp:
        r = std::exp(x);
        break;
    case TFunc::Round:
        r = std::nearbyint(x);
        break; // ties to even
    case TFunc::Sqrt:
        if (x < 0) return false;
        r = std::sqrt(x);
        break;
    case TFunc::Abs:
        r = std::fabs(x);
        break;
    case TFunc::Acos:
        if (x < -1 || x > 1) return false;
        r = std::acos(x) / degree;
        break;
    case TFunc::Asin:
        if (x < -1 || x > 1) return false;
        r = std::asin(x) / degree;
        break;
    case TFunc::Cos:
        r = std::cos(std::fmod(x, 360.0L) * degree);
        break;
    case TFunc::Sin:
        r = std::sin(std::fmod(x, 360.0L) * degree);
        break;
    case TFunc::Tan:
        r = std::tan(std::fmod(x, 360.0L) * degree);
        break;
    }
    result = double(r);
    return std::isfinite(result);
}

enum class TOp { Pow, Div, Mod, Mul, Add, Sub, Eq, Ne, Gt, Ge, Lt, Le, And, Or, Xor };

struct TOperator {
    std::string_view token;
    TOp op;
};

// In this order: the order is the precedence.
constexpr TOperator operators[] = {
    {"**", TOp::Pow}, {"^", TOp::Pow},   {"/", TOp::Div}, {"MOD", TOp::Mod},
    {"*", TOp::Mul},  {"+", TOp::Add},   {"-", TOp::Sub}, {"EQ", TOp::Eq},
    {"NE", TOp::Ne},  {"GT", TOp::Gt},   {"GE", TOp::Ge}, {"LT", TOp::Lt},
    {"LE", TOp::Le},  {"AND", TOp::And}, {"OR", TOp::Or}, {"XOR", TOp::Xor},
};

/// v rounded to the nearest integer (ties to even); false when it does not fit 64 bits.
bool RoundToInt(double v, std::int64_t& out) {
    const double r = std::nearbyint(v);
    if (!(r > -9.2e18 && r < 9.2e18)) return false;
    out = std::int64_t(r);
    return true;
}

/// l op r; false when the operation fails.
bool ApplyOperator(TOp op, double l, double r, double& result) {
    std::int64_t a = 0, b = 0;
    switch (op) {
    case TOp::Pow:
        result = std::pow(l, r);
        break;
    case TOp::Div:
        result = l / r;
        if (!std::isfinite(result)) result = 0; // a failing division gives 0
        break;
    case TOp::Mod:
        if (!RoundToInt(l, a) || !RoundToInt(r, b) || b == 0) return false;
        result = double(b == -1 ? 0 : a % b);
        break;
    case TOp::Mul:
        result = l * r;
        break;
    case TOp::Add:
        result = l + r;
        break;
    case TOp::Sub:
        result = l - r;
        break;
    case TOp::Eq:
        result = l == r;
        break;
    case TOp::Ne:
        result = l != r;
        break;
    case TOp::Gt:
        result = l > r;
        break;
    case TOp::Ge:
        result = l >= r;
        break;
    case TOp::Lt:
        result = l < r;
        break;
    case TOp::Le:
        result = l <= r;
        break;
    case TOp::And:
    case TOp::Or:
    case TOp::Xor:
        if (!RoundToInt(l, a) || !RoundToInt(r, b)) return false;
        result = double(op == TOp::And ? (a & b) : op == TOp::Or ? (a | b) : (a ^ b));
        break;
    }
    return std::isfinite(result);
}

/// Start of the left operand of an operator at `p`: digits, "." and spaces, and at most
/// one sign in front of them.
std::size_t LeftOperandStart(const std::string& text, std::size_t p) {
    std::size_t s = p;
    while (s > 0 && IsOperandChar(text[s - 1]))
        --s;
    if (s > 0 && (text[s - 1] == '+' || text[s - 1] == '-')) --s;
    return s;
}

/// End of the right operand starting at `q`: a "-" as its first character, then digits,
/// "." and spaces.
std::size_t RightOperandEnd(const std::string& text, std::size_t q) {
    std::size_t e = q;
    if (e < text.size() && text[e] == '-') ++e;
    while (e < text.size() && IsOperandChar(text[e]))
        ++e;
    return e;
}

/// Next occurrence of the operator token at or after `from`; an "OR" inside "XOR" does not
/// count.
std::size_t FindOperator(const std::string& text, const TOperator& o, std::size_t from) {
    std::size_t p = FindUpper(text, o.token, from);
    while (o.op == TOp::Or && p != std::string::npos && p > 0 && Upper(text[p - 1]) == 'X')
        p = FindUpper(text, o.token, p + 1);
    return p;
}

/// The integer of a variable number text: 0 when empty or not a 32-bit integer.
int VariableNumber(std::string_view digits) {
    int n = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return 0;
    return n;
}

/// Applies `levels` indirections to n with values from va; false when an index leaves
/// 0 ... 6000.
bool Indirect(const TVariables& vars, double& n, int levels) {
    for (int k = 0; k < levels; ++k) {
        if (!TVariables::InRange(n)) return false;
        n = std::nearbyint(vars.va(int(n)));
    }
    return TVariables::InRange(n);
}

/// Reads the reference starting at `i` (a "#"): further "#" directly after it count as
/// indirection levels, then digits (spaces skipped). Returns the index after it.
std::size_t ScanReference(const std::string& text, std::size_t i, int& levels,
                          std::string& digits) {
    levels = 0;
    digits.clear();
    std::size_t j = i + 1;
    while (j < text.size() && text[j] == '#') {
        ++levels;
        ++j;
    }
    while (j < text.size() && (IsDigit(text[j]) || text[j] == ' ')) {
        if (text[j] != ' ') digits += text[j];
        ++j;
    }
    return j;
}

} // namespace

std::uint64_t TMacroHost::TickCount() {
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::tm TMacroHost::LocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

bool TExpressionEvaluator::Fail(const char* why) {
    failure_ = why;
    return false;
}

std::size_t TExpressionEvaluator::MatchingClose(const std::string& text, std::size_t open) const {
    int level = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == brackets_.exprOpen) ++level;
        if (text[i] == brackets_.exprClose && --level == 0) return i;
    }
    return std::string::npos;
}

bool TExpressionEvaluator::HandleExpression(std::string& text) {
    failure_.clear();
    return Evaluate(text, 0);
}

bool TExpressionEvaluator::Evaluate(std::string& text, int depth) {
    if (depth > maxdepth) return Fail("expression brackets nested too deeply");
    std::string before;
    // Every pass but the last reduces the text; the bound only guards against one that
    // would not.
    for (std::size_t passes = 2 * text.size() + 16; passes > 0; --passes) {
        before = text;
        if (!ApplyFunctions(text, depth) || !ApplyGroups(text, depth)) return false;
        VariablenEinsetzen(text);
        if (!ApplyOperators(text)) return false;
        if (text == before) return true;
    }
    return Fail("expression does not reduce");
}

bool TExpressionEvaluator::ApplyFunctions(std::string& text, int depth) {
    for (const TFunctionName& f : functions) {
        std::size_t pos;
        while ((pos = FindUpper(text, f.name)) != std::string::npos) {
            text.erase(pos, f.name.size());
            double arg = 0;
            const std::size_t open = text.find(brackets_.exprOpen, pos);
            if (open != std::string::npos) {
                const std::size_t close = MatchingClose(text, open);
                const std::size_t end = close == std::string::npos ? text.size() : close + 1;
                std::string inner = text.substr(
                    open + 1, (close == std::string::npos ? text.size() : close) - open - 1);
                text.erase(open, end - open);
                if (!Evaluate(inner, depth + 1)) return false;
                if (!ReadNumber(inner, arg)) arg = 0;
            }
            double result = 0;
            if (!ApplyFunction(f.func, arg, result)) return Fail("function outside its domain");
            text.insert(pos, FormatNumber(result));
        }
    }
    return true;
}

bool TExpressionEvaluator::ApplyGroups(std::string& text, int depth) {
    std::size_t open;
    while ((open = text.find(brackets_.exprOpen)) != std::string::npos) {
        const std::size_t close = MatchingClose(text, open);
        const std::size_t end = close == std::string::npos ? text.size() : close + 1;
        std::string inner =
            text.substr(open + 1, (close == std::string::npos ? text.size() : close) - open - 1);
        if (!Evaluate(inner, depth + 1)) return false;
        text.replace(open, end - open, inner);
    }
    return true;
}

bool TExpressionEvaluator::ApplyOperators(std::string& text) {
    std::string result;
    for (const TOperator& o : operators) {
        // Every replacement removes an operator; the bound only guards against a text that
        // would not shrink.
        std::size_t budget = 4 * text.size() + 64;
        std::size_t from = 0;
        std::size_t p;
        while ((p = FindOperator(text, o, from)) != std::string::npos) {
            if (budget-- == 0) return Fail("expression does not reduce");
            const std::size_t ls = LeftOperandStart(text, p);
            const std::size_t re = RightOperandEnd(text, p + o.token.size());
            double l = 0, r = 0;
            const bool leftRead = ReadNumber(std::string_view(text).substr(ls, p - ls), l);
            if (o.op == TOp::Sub && !leftRead) { // a sign, not an operator: try the next "-"
                from = p + 1;
                continue;
            }
            if (!leftRead) l = 0;
            const std::size_t rs = p + o.token.size();
            if (!ReadNumber(std::string_view(text).substr(rs, re - rs), r)) r = 0;
            double v = 0;
            if (!ApplyOperator(o.op, l, r, v)) return Fail("arithmetic failure");
            result.clear();
            const bool signedLeft = ls < p && (text[ls] == '+' || text[ls] == '-');
            if (signedLeft && !(v < 0)) result += '+';
            AppendNumber(result, v);
            text.replace(ls, re - ls, result);
            from = 0;
        }
    }
    return true;
}

double TExpressionEvaluator::ReferenceValue(int n) {
    switch (n) {
    case 3001:
        vars_.SetTransient(n, double(host_->TickCount() & 0xFFFF));
        break;
    case 3002:
        vars_.SetTransient(n, host_->LocalTime().tm_hour);
        break;
    case 3011: {
        const std::tm t = host_->LocalTime();
        vars_.SetTransient(n, (t.tm_year + 1900) * 10000.0 + (t.tm_mon + 1) * 100 + t.tm_mday);
        break;
    }
    case 3012: {
        const std::tm t = host_->LocalTime();
        vars_.SetTransient(n, t.tm_hour * 10000.0 + t.tm_min * 100 + t.tm_sec);
        break;
    }
    default:
        break;
    }
    return vars_.va(n);
}

void TExpressionEvaluator::VariablenEinsetzen(std::string& text) {
    if (text.find('#') == std::string::npos) return;
    std::string out;
    out.reserve(text.size() + 16);
    std::string digits;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '#') {
            out += text[i++];
            continue;
        }
        int levels = 0;
        const std::size_t j = ScanReference(text, i, levels, digits);
        double n = VariableNumber(digits);
        if (Indirect(vars_, n, levels)) AppendNumber(out, ReferenceValue(int(n)));
        i = j; // the character that closed the reference is read next
    }
    text = std::move(out);
}

void TExpressionEvaluator::AssignMacroVariables(std::string& block, std::string_view programLine,
                                                bool report) {
    std::string digits, ignored;
    std::size_t i = 0;
    while (i < block.size()) {
        if (block[i] != '#') {
            ++i;
            continue;
        }
        int levels = 0;
        const std::size_t j = ScanReference(block, i, levels, digits);
        if (j >= block.size() || block[j] != '=') {
            i = j; // a reference: left for VariablenEinsetzen
            continue;
        }
        block.erase(i, j - i + 1); // "#n="
        // The expression ends at a comment, at the next assignment, or at a single letter
        // (the next address word); runs of letters are function and operator names.
        std::size_t k = i;
        while (k < block.size()) {
            const char c = block[k];
            if (c == brackets_.commentOpen) break;
            if (c == '#') {
                int l2 = 0;
                const std::size_t m = ScanReference(block, k, l2, ignored);
                if (m < block.size() && block[m] == '=') break;
                k = m;
                continue;
            }
            if (IsLetter(c)) {
                if (k + 1 >= block.size() || !IsLetter(block[k + 1])) break;
                while (k < block.size() && IsLetter(block[k]))
                    ++k;
                continue;
            }
            ++k;
        }
        std::string expr = block.substr(i, k - i);
        block.erase(i, k - i);
        double value = 0;
        if (!Evaluate(expr, 0) || !ReadNumber(expr, value)) value = 0;
        double n = VariableNumber(digits);
        if (!Indirect(vars_, n, levels)) continue;
        const int index = int(n);
        if (index == 3000 || index == 3006)
            host_->MacroOutput("Makro Ausgabe " + FormatNumber(value), std::string(programLine));
        vars_.Assign(index, value);
        if (report) host_->VariableAssigned(index, vars_.nva(index));
    }
}

bool TExpressionEvaluator::ReplaceBracketGroups(std::string& block) {
    failure_.clear();
    std::size_t open;
    while ((open = block.find(brackets_.exprOpen)) != std::string::npos) {
        const std::size_t close = MatchingClose(block, open);
        const std::size_t end = close == std::string::npos ? block.size() : close + 1;
        std::size_t start = open;
        for (const TFunctionName& f : functions) {
            const std::size_t pos = FindUpper(block, f.name);
            if (pos != std::string::npos && pos + f.name.size() == open) {
                start = pos;
                break;
            }
        }
        std::string group = block.substr(start, end - start);
        if (!Evaluate(group, 0)) return false;
        block.replace(start, end - start, group);
    }
    return true;
}

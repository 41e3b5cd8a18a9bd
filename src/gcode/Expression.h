#pragma once
// Expressions and variable references in block text. The interpreter rewrites a block
// before it reads the address words: every expression bracket group and every "#n" is
// replaced by the text of its value, so the word reader only sees plain numbers.

#include "gcode/BlockText.h"
#include "gcode/Variables.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

/// What the evaluator needs from outside: the clock of the variables #3001 ... #3012, and
/// where the macro output (#3000, #3006) and assignments go.
class TMacroHost {
public:
    virtual ~TMacroHost() = default;
    /// Milliseconds of a steady tick counter.
    virtual std::uint64_t TickCount();
    /// The local date and time.
    virtual std::tm LocalTime();
    /// An assignment to #3000 or #3006: an information message with this caption and text.
    virtual void MacroOutput(const std::string& caption, const std::string& text) {
        (void)caption;
        (void)text;
    }
    /// nva[n] was assigned (reported only while animating, for the variables window).
    virtual void VariableAssigned(int n, double value) {
        (void)n;
        (void)value;
    }
};

class TExpressionEvaluator {
public:
    /// Bracket groups nested deeper than this make an expression fail.
    static constexpr int maxdepth = 200;

    TExpressionEvaluator(TVariables& vars, TMacroHost& host) : vars_(vars), host_(&host) {}

    void SetBrackets(const TBracketPairs& brackets) { brackets_ = brackets; }
    const TBracketPairs& brackets() const { return brackets_; }
    void SetHost(TMacroHost& host) { host_ = &host; }

    /// Evaluates `text` in place: the result is a number written by FormatNumber, or what
    /// is left of the text when it cannot be reduced to a number. False when the expression
    /// fails (a function outside its domain, MOD by 0, an overflow, nesting too deep);
    /// `text` is then undefined and `failure()` says why.
    bool HandleExpression(std::string& text);

    /// Replaces every reference "#n", "##n" ... in `text` by the value from va. A
    /// reference to a number outside 0 ... 6000 disappears without a value.
    void VariablenEinsetzen(std::string& text);

    /// Executes and removes the assignments "#n=expression" of a block, into nva.
    /// `programLine` is the block's line as it stands in the program (the text of the macro
    /// output); `report`: tell the host about every assignment.
    void AssignMacroVariables(std::string& block, std::string_view programLine, bool report);

    /// Replaces every expression bracket group of a block, with a function name directly in
    /// front of it or not, by its value. False when one of them fails.
    bool ReplaceBracketGroups(std::string& block);

    const std::string& failure() const { return failure_; }

private:
    bool Evaluate(std::string& text, int depth);
    bool ApplyFunctions(std::string& text, int depth);
    bool ApplyGroups(std::string& text, int depth);
    bool ApplyOperators(std::string& text);
    bool Fail(const char* why);
    /// Index of the bracket closing the group opened at `open`, or npos when it is not closed.
    std::size_t MatchingClose(const std::string& text, std::size_t open) const;
    /// The value of variable n for a reference: the clock variables are set first.
    double ReferenceValue(int n);

    TVariables& vars_;
    TMacroHost* host_;
    TBracketPairs brackets_;
    std::string failure_;
};

#pragma once
// One table per option set: each row names an option once (control and stored name,
// caption, command-line flag, help line, where the window shows it) and points at the field
// of the option struct it fills. Menus, stored properties, "which change starts a new run",
// reading the options from the window, the command-line parser and its usage text are all
// made from the table, so an option is added or renamed in one place.
//
// Defaults are the struct's own member initialisers: a default-constructed struct is the
// state of a fresh window and of a command line without flags.

#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TOptionKind {
    Check,  ///< on or off: a checkable item or check box; a flag without a value
    Choice, ///< one value of a group: a radio item; a flag without a value
    Count,  ///< a whole number >= 0; a flag with a value
    Real,   ///< a number with a range; a flag with a value
    Text,   ///< a text (a folder, a file name, program lines); a flag with a value
};

/// What became of the value after a flag.
enum class TOptionValue {
    Taken,      ///< the field holds it
    NotANumber, ///< not a number of the field's kind; the field is unchanged
    OutOfRange, ///< outside the row's range; the field is unchanged
};

template <typename O> struct TOption {
    const char* name;    ///< object name of the control; stored as "name.Property"
    const char* caption; ///< the program's text for the control (UTF-8); "" for none
    const char* flag;    ///< command-line flag ("--haas"); "" when the command line has none
    const char* help;    ///< the usage line; Choice rows with equal help share one line
    TOptionKind kind;
    int place = 0;       ///< where the window shows it, in the set's own numbering; 0: nowhere
    bool newRun = false; ///< a change in the window starts a new run

    // The field: exactly one of these is set, as `kind` says.
    bool O::*check = nullptr;
    bool (*chosen)(const O&) = nullptr; ///< Choice: is this the chosen value
    void (*choose)(O&) = nullptr;       ///< Choice: choose it
    std::uint64_t O::*count = nullptr;
    double O::*real = nullptr;
    std::string O::*text = nullptr;
    /// Count, Real, Text: reads the text after the flag into the field. Made with the row,
    /// where the field's type is known.
    TOptionValue (*takeValue)(const TOption& row, O& o, const std::string& text) = nullptr;

    /// Check: the flag turns the option off (an option that is on by default).
    bool flagClears = false;
    /// Count, Real, Text: a flag that gives the value also turns on this check.
    bool O::*alsoTurnsOn = nullptr;
    /// Text: the stored property when it is not "Text" ("Lines" for several lines,
    /// "FileName" for a file name field).
    const char* storedProperty = nullptr;

    const char* metavar = ""; ///< the value's name in the usage ("N", "DIR")
    double minimum = 0;       ///< Real, Count: accepted range
    double maximum = 0;
    int decimals = 0; ///< Real: shown decimals
    double step = 1;  ///< Real: spin step

    bool TakesValue() const { return kind != TOptionKind::Check && kind != TOptionKind::Choice; }
    /// Check or Choice: on in `o`.
    bool IsOn(const O& o) const {
        if (kind == TOptionKind::Check) return o.*check;
        if (kind == TOptionKind::Choice) return chosen(o);
        return false;
    }
    /// Check: sets the field; Choice: chooses the value when `on` (a radio is turned off by
    /// choosing another).
    void SetOn(O& o, bool on) const {
        if (kind == TOptionKind::Check)
            o.*check = on;
        else if (kind == TOptionKind::Choice && on)
            choose(o);
    }
};

// ---- making rows -------------------------------------------------------------------------------

namespace option_detail {
template <typename M> struct MemberOf;
template <typename C, typename T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

/// Reads a whole number or a decimal number into `Member`, within the row's range.
template <auto Member, typename O>
TOptionValue TakeNumber(const TOption<O>& row, O& o, const std::string& text) {
    typename MemberOf<decltype(Member)>::Type n{};
    const char* const end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, n);
    if (text.empty() || res.ec != std::errc() || res.ptr != end) return TOptionValue::NotANumber;
    if (row.maximum > row.minimum && (double(n) < row.minimum || double(n) > row.maximum))
        return TOptionValue::OutOfRange;
    o.*Member = n;
    return TOptionValue::Taken;
}

template <auto Member, typename O>
TOptionValue TakeText(const TOption<O>&, O& o, const std::string& text) {
    o.*Member = text;
    return TOptionValue::Taken;
}
} // namespace option_detail

/// A row for the bool member `Member`.
template <auto Member>
constexpr auto CheckOption(const char* name, const char* caption, const char* flag,
                           const char* help, int place = 0, bool newRun = false) {
    using O = typename option_detail::MemberOf<decltype(Member)>::Class;
    TOption<O> r{name, caption, flag, help, TOptionKind::Check, place, newRun};
    r.check = Member;
    return r;
}

/// A row that chooses `Value` for the member `Member` (an enumeration).
template <auto Member, auto Value>
constexpr auto ChoiceOption(const char* name, const char* caption, const char* flag,
                            const char* help, int place = 0, bool newRun = false) {
    using O = typename option_detail::MemberOf<decltype(Member)>::Class;
    TOption<O> r{name, caption, flag, help, TOptionKind::Choice, place, newRun};
    r.chosen = [](const O& o) { return o.*Member == Value; };
    r.choose = [](O& o) { o.*Member = Value; };
    return r;
}

template <auto Member>
constexpr auto CountOption(const char* name, const char* caption, const char* flag,
                           const char* help, const char* metavar, double minimum, double maximum,
                           int place = 0, bool newRun = false) {
    using O = typename option_detail::MemberOf<decltype(Member)>::Class;
    TOption<O> r{name, caption, flag, help, TOptionKind::Count, place, newRun};
    r.count = Member;
    r.takeValue = option_detail::TakeNumber<Member, O>;
    r.metavar = metavar;
    r.minimum = minimum;
    r.maximum = maximum;
    return r;
}

template <auto Member>
constexpr auto RealOption(const char* name, const char* caption, const char* flag, const char* help,
                          const char* metavar, double minimum, double maximum, int decimals,
                          double step, int place = 0, bool newRun = false) {
    using O = typename option_detail::MemberOf<decltype(Member)>::Class;
    TOption<O> r{name, caption, flag, help, TOptionKind::Real, place, newRun};
    r.real = Member;
    r.takeValue = option_detail::TakeNumber<Member, O>;
    r.metavar = metavar;
    r.minimum = minimum;
    r.maximum = maximum;
    r.decimals = decimals;
    r.step = step;
    return r;
}

template <auto Member>
constexpr auto TextOption(const char* name, const char* caption, const char* flag, const char* help,
                          const char* metavar, int place = 0, bool newRun = false) {
    using O = typename option_detail::MemberOf<decltype(Member)>::Class;
    TOption<O> r{name, caption, flag, help, TOptionKind::Text, place, newRun};
    r.text = Member;
    r.takeValue = option_detail::TakeText<Member, O>;
    r.metavar = metavar;
    return r;
}

// ---- using a table -----------------------------------------------------------------------------

/// True when no two rows share a name or a flag (checked at compile time by each table).
template <typename O> constexpr bool OptionNamesUnique(std::span<const TOption<O>> table) {
    auto same = [](const char* a, const char* b) { return std::string_view(a) == b; };
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (same(table[i].name, table[j].name)) return false;
            if (*table[i].flag && same(table[i].flag, table[j].flag)) return false;
        }
    return true;
}

template <typename O>
const TOption<O>* FindOptionByName(std::span<const TOption<O>> table, std::string_view name) {
    for (const TOption<O>& r : table)
        if (name == r.name) return &r;
    return nullptr;
}

template <typename O>
const TOption<O>* FindOptionByFlag(std::span<const TOption<O>> table, std::string_view flag) {
    for (const TOption<O>& r : table)
        if (*r.flag && flag == r.flag) return &r;
    return nullptr;
}

/// The row of the bool member `member`; null when the table has none.
template <typename O>
const TOption<O>* FindOptionOf(std::span<const TOption<O>> table, bool O::*member) {
    for (const TOption<O>& r : table)
        if (r.kind == TOptionKind::Check && r.check == member) return &r;
    return nullptr;
}

enum class TOptionParse {
    NotMine, ///< the argument is no flag of this table
    Done,    ///< applied (a value after the flag was used too)
    Failed,  ///< a flag of this table with a missing or bad value: see `error`
};

/// Applies `args[i]` when it is a flag of `table`; a flag with a value takes `args[i + 1]`
/// and advances `i` past it.
template <typename O>
TOptionParse ParseOption(std::span<const TOption<O>> table, const std::vector<std::string>& args,
                         std::size_t& i, O& o, std::string& error) {
    const TOption<O>* r = FindOptionByFlag(table, args[i]);
    if (!r) return TOptionParse::NotMine;
    if (!r->TakesValue()) {
        r->SetOn(o, !r->flagClears);
        return TOptionParse::Done;
    }
    if (i + 1 >= args.size()) {
        error = std::string(r->flag) + " needs a value";
        return TOptionParse::Failed;
    }
    switch (r->takeValue(*r, o, args[++i])) {
    case TOptionValue::NotANumber:
        error = std::string(r->flag) + " needs a number";
        return TOptionParse::Failed;
    case TOptionValue::OutOfRange:
        error = std::string(r->flag) + " is out of range";
        return TOptionParse::Failed;
    case TOptionValue::Taken:
        if (r->alsoTurnsOn) o.*(r->alsoTurnsOn) = true;
        break;
    }
    return TOptionParse::Done;
}

/// The usage lines of the table's flags: "    --flag VALUE    help", the help in column 25
/// or two spaces after a long flag (a help with a '\n' goes on in that column); a group of Choice
/// rows with the same help shares a line and marks its default.
template <typename O> void AppendOptionUsage(std::span<const TOption<O>> table, std::string& out) {
    const O defaults{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TOption<O>& r = table[i];
        if (!*r.flag) continue;
        std::string left = "    ";
        if (r.kind == TOptionKind::Choice) {
            std::size_t j = i;
            for (; j < table.size() && table[j].kind == TOptionKind::Choice &&
                   std::string_view(table[j].help) == r.help;
                 ++j) {
                if (j > i) left += ", ";
                left += table[j].flag;
                if (table[j].IsOn(defaults)) left += " (default)";
            }
            i = j - 1;
        } else {
            left += r.flag;
            if (r.TakesValue()) {
                left += ' ';
                left += r.metavar;
            }
        }
        out += left;
        out.append(left.size() < 22 ? 24 - left.size() : 2, ' ');
        // Help with several lines: the others start in the help column too.
        for (const char* h = r.help; *h; ++h) {
            out += *h;
            if (*h == '\n') out.append(24, ' ');
        }
        out += '\n';
    }
}

/*
 * Turns TEXT and MTEXT strings into paragraphs of formatted runs. A TBuilder holds the current
 * format and the paragraph list. ParseDxfText and ParseMText scan the string and hand each plain
 * stretch between codes to TBuilder::Text. Codes in between change the builder's format or start a
 * paragraph. Special reads the %% and caret codes for both parsers; only the MTEXT parser keeps a
 * stack of formats for braces and passes \S, \f and \p arguments to StackCode, FontCode and
 * ParagraphCode. PlainText flattens the paragraphs back into one string.
 */
#include "dxf/DxfRichText.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

/// Builds paragraphs of runs: text goes into the last run while the format stays; a changed
/// format starts a new run.
class TBuilder {
public:
    // Starts with one empty paragraph, so Text, Stacked and Paragraph can always use
    // paragraphs_.back() and Take never returns an empty list.
    TBuilder() { paragraphs_.emplace_back(); }

    // Codes change this format directly, and it only shows once the next text or stacked run is
    // added, so a code with no text after it leaves no run.
    TTextRun format; ///< the format of what comes next

    // Text joins the last run when that run is plain and has the same format, so "ab" given in two
    // calls with no code between becomes one run. Empty input adds nothing, so format-only codes
    // leave no empty runs.
    void Text(std::string_view s) {
        if (s.empty()) return;
        std::vector<TTextRun>& runs = paragraphs_.back().runs;
        if (runs.empty() || runs.back().stacked || !SameFormat(runs.back(), format)) {
            // The format is a whole TTextRun and may carry text, lower or the stacked flag, so the
            // new run is reset to a plain, empty one before the text goes in.
            runs.push_back(format);
            runs.back().text.clear();
            runs.back().stacked = false;
            runs.back().lower.clear();
        }
        runs.back().text += s;
    }
    // Always a run of its own: the next Text sees stacked set on the last run and starts a new run
    // even when the format is unchanged.
    void Stacked(std::string upper, std::string lower, char kind) {
        TTextRun r = format;
        r.text = std::move(upper);
        r.lower = std::move(lower);
        r.stacked = true;
        r.stack = kind;
        paragraphs_.back().runs.push_back(std::move(r));
    }
    TTextParagraph& Paragraph() { return paragraphs_.back(); }
    // The new paragraph inherits alignment and indents, so a \p setting holds until changed; the
    // run format lives in TBuilder::format and carries on too. `lineBreak` marks the paragraph
    // being closed, `column` the one being opened.
    void NewParagraph(bool column, bool lineBreak) {
        TTextParagraph next;
        const TTextParagraph& last = paragraphs_.back();
        next.align = last.align;
        next.indentFirst = last.indentFirst;
        next.indentLeft = last.indentLeft;
        next.indentRight = last.indentRight;
        next.columnBreak = column;
        paragraphs_.back().lineBreakOnly = lineBreak;
        paragraphs_.push_back(std::move(next));
    }
    // Leaves the builder's list moved-from, so it is called once, after all input.
    std::vector<TTextParagraph> Take() { return std::move(paragraphs_); }

private:
    // Compares every format field except text and the stacked fields, which belong to each run.
    static bool SameFormat(const TTextRun& a, const TTextRun& b) {
        return a.height == b.height && a.width == b.width && a.oblique == b.oblique &&
               a.tracking == b.tracking && a.colour == b.colour && a.truecolor == b.truecolor &&
               a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
               a.overline == b.overline && a.strike == b.strike && a.font == b.font;
    }
    std::vector<TTextParagraph> paragraphs_;
};

/// The special code at `s[i]` (%%x or ^X), if any: appends what it stands for and returns the
/// bytes it took, 0 when there is none. `lineBreaks`: ^J starts a new line.
std::size_t Special(std::string_view s, std::size_t i, TBuilder& b, bool lineBreaks) {
    // Needs two more bytes after i, so "%%" at the very end is no code and returns 0.
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
        const char c = s[i + 2];
        switch (c) {
        case 'c':
        case 'C':
            b.Text("\xC3\x98"); // Ø
            return 3;
        case 'd':
        case 'D':
            b.Text("\xC2\xB0"); // °
            return 3;
        case 'p':
        case 'P':
            b.Text("\xC2\xB1"); // ±
            return 3;
        case '%':
            b.Text("%");
            return 3;
        case 'u':
        case 'U':
            b.format.underline = !b.format.underline;
            return 3;
        case 'o':
        case 'O':
            b.format.overline = !b.format.overline;
            return 3;
        case 'k':
        case 'K':
            b.format.strike = !b.format.strike;
            return 3;
        default:
            // Reads up to three digits: "%%176" gives v = 176 and takes 5 bytes, and "%%65x" gives
            // 65 and takes 4. A value below 32 adds nothing, but its digits are still consumed.
            if (c >= '0' && c <= '9') {
                // %%nnn: the character of that code.
                std::size_t j = i + 2;
                unsigned v = 0;
                while (j < s.size() && j < i + 5 && s[j] >= '0' && s[j] <= '9')
                    v = v * 10 + unsigned(s[j++] - '0');
                std::string one;
                if (v >= 32) AppendUtf8(one, v);
                b.Text(one);
                return j - i;
            }
            return 0;
        }
    }
    // A '^' as the last byte is no code.
    if (s[i] == '^' && i + 1 < s.size()) {
        const char c = s[i + 1];
        if (c == ' ') {
            b.Text("^");
            return 2;
        }
        // Caret notation: the letter XOR 0x40 gives the control code, so 'J' (0x4A) gives 10 and
        // 'I' gives 9. Bytes that give 32 or more fall through to return 0, and the caret stays as
        // text.
        const unsigned control = unsigned(static_cast<unsigned char>(c)) ^ 0x40;
        if (control < 32) {
            if (control == 9) b.Text(" "); // tab
            // A line feed breaks the line; a carriage return alone is no line end, and like
            // the other control characters shows nothing.
            if (control == 10) {
                if (lineBreaks)
                    b.NewParagraph(false, true);
                else
                    b.Text(" ");
            }
            // The other control characters are consumed and show nothing.
            return 2;
        }
    }
    return 0;
}

/// The number at the start of `s`; its length in `used` (0 when there is none).
double Number(std::string_view s, std::size_t& used) {
    // Collects every byte that could belong to a number, then lets from_chars take the longest
    // valid prefix: "12.5;" gives 12.5 with used = 4, and "-x" gives used = 0.
    std::size_t n = 0;
    while (n < s.size() && (std::isdigit(static_cast<unsigned char>(s[n])) || s[n] == '.' ||
                            s[n] == '-' || s[n] == '+' || s[n] == 'e' || s[n] == 'E'))
        ++n;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + n, v);
    used = r.ec == std::errc() ? std::size_t(r.ptr - s.data()) : 0;
    // A failed parse or a non-finite value returns 0, so callers check `used` rather than the
    // value.
    return used && std::isfinite(v) ? v : 0;
}

/// A value "v" or "vx" (relative to `current`).
double Scaled(std::string_view arg, double current) {
    std::size_t used = 0;
    const double v = Number(arg, used);
    // Zero, negative or unreadable values keep the current one. With current 2, "0.5x" gives 1 and
    // "3" gives 3; either result is clamped to 1e-6..1e6.
    if (!used || !(v > 0)) return current;
    const bool relative = used < arg.size() && (arg[used] == 'x' || arg[used] == 'X');
    return std::clamp(relative ? current * v : v, 1e-6, 1e6);
}

// Applies a \p argument such as "xqc,i-2,l3" to the current paragraph. The leading x is dropped;
// then "qc" sets align 1, "i-2" sets indentFirst to -2 and "l3" sets indentLeft to 3. Other keys
// are ignored, and an i, l or r without a readable number sets that indent to 0.
void ParagraphCode(std::string_view arg, TTextParagraph& p) {
    if (!arg.empty() && arg.front() == 'x') arg.remove_prefix(1);
    while (!arg.empty()) {
        const std::size_t comma = arg.find(',');
        std::string_view item = arg.substr(0, comma);
        arg = comma == std::string_view::npos ? std::string_view() : arg.substr(comma + 1);
        // Empty items, as from ",,", are skipped.
        if (item.empty()) continue;
        const char key = item.front();
        item.remove_prefix(1);
        std::size_t used = 0;
        if (key == 'q' && !item.empty()) {
            switch (item.front()) {
            case 'l':
                p.align = 0;
                break;
            case 'c':
                p.align = 1;
                break;
            case 'r':
                p.align = 2;
                break;
            case 'j':
            case 'd':
                p.align = 3;
                break;
            default:
                break;
            }
        } else if (key == 'i') {
            p.indentFirst = Number(item, used);
        } else if (key == 'l') {
            p.indentLeft = Number(item, used);
        } else if (key == 'r') {
            p.indentRight = Number(item, used);
        }
    }
}

// The part before the first '|' is the font name, so "Name|b1|i0|c0" sets font "Name", bold on and
// italic off. Other items leave the format as it is, and an argument without '|' only sets the
// name.
void FontCode(std::string_view arg, TTextRun& f) {
    std::size_t bar = arg.find('|');
    f.font = std::string(arg.substr(0, bar));
    while (bar != std::string_view::npos) {
        arg.remove_prefix(bar + 1);
        bar = arg.find('|');
        const std::string_view item = arg.substr(0, bar);
        if (item.size() >= 2 && item[0] == 'b') f.bold = item[1] == '1';
        if (item.size() >= 2 && item[0] == 'i') f.italic = item[1] == '1';
    }
}

/// The parts of a stacked fraction "upper/lower", "upper#lower" or "upper^lower"; a backslash
/// before a separator or a semicolon escapes it.
void StackCode(std::string_view arg, TBuilder& b) {
    std::string upper, lower;
    char kind = 0;
    // Only the first unescaped separator splits, so "1/2/3" gives upper "1" and lower "2/3". An
    // escaped byte is always added as a literal, and a lone backslash at the end is kept.
    for (std::size_t i = 0; i < arg.size(); ++i) {
        char c = arg[i];
        if (c == '\\' && i + 1 < arg.size()) {
            c = arg[++i];
        } else if (!kind && (c == '/' || c == '#' || c == '^')) {
            kind = c;
            continue;
        }
        (kind ? lower : upper) += c;
    }
    // With no separator, as in "1\/2", the whole argument becomes ordinary text in the current
    // format.
    if (!kind) {
        b.Text(upper);
        return;
    }
    b.Stacked(std::move(upper), std::move(lower), kind);
}

} // namespace

// Only Special's codes are read, and with lineBreaks false ^J becomes a space, so the builder ends
// with exactly one paragraph and front() is it.
TTextParagraph ParseDxfText(std::string_view s) {
    TBuilder b;
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '%' || s[i] == '^') {
            b.Text(s.substr(plain, i - plain));
            if (const std::size_t n = Special(s, i, b, false)) {
                i += n;
                plain = i;
                continue;
            }
            // An unrecognised '%' or '^' stays in the text: plain is set to it, so it begins the
            // next plain stretch.
            plain = i;
        }
        ++i;
    }
    b.Text(s.substr(plain));
    std::vector<TTextParagraph> all = b.Take();
    return std::move(all.front());
}

std::vector<TTextParagraph> ParseMText(std::string_view s) {
    TBuilder b;
    // Formats saved at each '{' and restored at the matching '}'.
    std::vector<TTextRun> groups;
    std::size_t plain = 0;
    const auto flush = [&](std::size_t i) { b.Text(s.substr(plain, i - plain)); };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '{') {
            flush(i);
            // The stack holds at most 1000 entries; a deeper '{' saves no format.
            if (groups.size() < 1000) groups.push_back(b.format);
            plain = ++i;
            continue;
        }
        if (c == '}') {
            flush(i);
            // A '}' with nothing to restore has no effect beyond ending the plain stretch.
            if (!groups.empty()) {
                b.format = groups.back();
                groups.pop_back();
            }
            plain = ++i;
            continue;
        }
        if (c == '%' || c == '^') {
            flush(i);
            if (const std::size_t n = Special(s, i, b, true)) {
                i += n;
                plain = i;
                continue;
            }
            plain = i;
            ++i;
            continue;
        }
        // Ordinary bytes are not copied one by one; they stay between plain and i and are flushed
        // as one stretch before the next code.
        if (c != '\\') {
            ++i;
            continue;
        }
        flush(i);
        if (i + 1 >= s.size()) {
            plain = i = s.size(); // a cut-off code ends the text
            break;
        }
        // From here i points past the backslash and the code letter; argument() and numeric()
        // advance it further.
        const char code = s[i + 1];
        i += 2;
        // The argument up to ';' for the codes that take one.
        const auto argument = [&]() -> std::string_view {
            const std::size_t semi = s.find(';', i);
            const std::size_t end = semi == std::string_view::npos ? s.size() : semi;
            const std::string_view a = s.substr(i, end - i);
            i = semi == std::string_view::npos ? s.size() : semi + 1;
            return a;
        };
        // A number (and the "x" of a relative size), ended by ';' or by the first character
        // that cannot be part of it: "\C1text" is colour 1 before "text".
        const auto numeric = [&]() -> std::string_view {
            std::size_t e = i;
            while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '.' ||
                                    s[e] == '-' || s[e] == '+'))
                ++e;
            if (e < s.size() && (s[e] == 'x' || s[e] == 'X')) ++e;
            const std::string_view a = s.substr(i, e - i);
            i = e < s.size() && s[e] == ';' ? e + 1 : e;
            return a;
        };
        // A reference: every code below changes the builder's format in place, and later Text
        // calls see it until a '}' restores a saved copy.
        TTextRun& f = b.format;
        switch (code) {
        case 'P':
            b.NewParagraph(false, false);
            break;
        case 'N':
            b.NewParagraph(true, false);
            break;
        case '~':
            b.Text("\xC2\xA0");
            break;
        case '\\':
        case '{':
        case '}':
            // s[i - 1] is the code byte itself, so "\{" adds "{".
            b.Text(std::string_view(&s[i - 1], 1));
            break;
        case 'L':
        case 'l':
            f.underline = code == 'L';
            break;
        case 'O':
        case 'o':
            f.overline = code == 'O';
            break;
        case 'K':
        case 'k':
            f.strike = code == 'K';
            break;
        case 'C': {
            std::size_t used = 0;
            const double v = Number(numeric(), used);
            // An accepted colour number clears truecolor, so whichever of \C and \c comes later
            // wins.
            if (used && v >= 0 && v <= 257) f.colour = std::int32_t(v), f.truecolor = -1;
        } break;
        case 'c': {
            std::size_t used = 0;
            const double v = Number(numeric(), used);
            if (used && v >= 0 && v <= 0xFFFFFF) f.truecolor = std::int32_t(v);
        } break;
        case 'H':
            f.height = Scaled(numeric(), f.height);
            break;
        case 'W':
            f.width = Scaled(numeric(), f.width);
            break;
        case 'T':
            f.tracking = Scaled(numeric(), f.tracking);
            break;
        // The oblique angle is clamped to -85..85 degrees; an unreadable number leaves it
        // unchanged.
        case 'Q': {
            std::size_t used = 0;
            const double v = Number(numeric(), used);
            if (used) f.oblique = std::clamp(v, -85.0, 85.0);
        } break;
        case 'A':
            numeric(); // vertical alignment inside the line: our lines align on the base line
            break;
        case 'S':
            StackCode(argument(), b);
            break;
        case 'f':
        case 'F':
            FontCode(argument(), f);
            break;
        case 'p':
            ParagraphCode(argument(), b.Paragraph());
            break;
        case 'U':
            // \U+XXXX: the character of that code point.
            if (i + 5 <= s.size() && s[i] == '+') {
                std::uint32_t cp = 0;
                const auto r = std::from_chars(s.data() + i + 1, s.data() + i + 5, cp, 16);
                if (r.ec == std::errc() && r.ptr == s.data() + i + 5) {
                    std::string one;
                    AppendUtf8(one, cp);
                    b.Text(one);
                    i += 5;
                }
            }
            break;
        default:
            // An unknown code: skipped with its argument when it has one before the next code.
            if (const std::size_t semi = s.find(';', i);
                semi != std::string_view::npos &&
                s.substr(i, semi - i).find('\\') == std::string_view::npos)
                i = semi + 1;
            break;
        }
        // Whatever the code consumed is left out of the next plain stretch.
        plain = i;
    }
    // Text after the last code, or the whole string when it had none.
    flush(s.size());
    return b.Take();
}

// Stacked runs are written as upper, separator and lower, such as "1/2". Every paragraph boundary,
// including one made by a line break, becomes a single '\n'.
std::string PlainText(const std::vector<TTextParagraph>& paragraphs) {
    std::string out;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        if (p) out += '\n';
        for (const TTextRun& r : paragraphs[p].runs) {
            out += r.text;
            if (r.stacked) out += std::string(1, r.stack) + r.lower;
        }
    }
    return out;
}

#pragma once
// The text of TEXT and MTEXT objects as CAD programs show it: the special codes of TEXT
// (%%c, %%d, %%p, %%u, caret characters) and the inline codes of MTEXT (paragraphs, groups,
// colours, heights, widths, fonts, stacked fractions, ...) read into paragraphs of runs, each
// run one piece of text in one format. Standard library only: the painter lays the runs out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One piece of text in one format.
struct TTextRun {
    std::string text;            ///< UTF-8
    double height = 1;           ///< times the object's height
    double width = 1;            ///< width factor
    double oblique = 0;          ///< degrees
    double tracking = 1;         ///< spacing between characters, factor
    std::int32_t colour = -1;    ///< DXF colour number; -1 the object's
    std::int32_t truecolor = -1; ///< 0xRRGGBB; -1 none
    bool bold = false, italic = false;
    bool underline = false, overline = false, strike = false;
    /// A stacked fraction: `text` is its upper part, `lower` the lower one; `stack` is '/'
    /// (bar), '#' (slanted) or '^' (tolerance, no bar).
    bool stacked = false;
    char stack = '/';
    std::string lower;
    std::string font; ///< the font named by \f, empty for the object's
};

/// One paragraph: runs laid out one after another, wrapped at the object's width.
struct TTextParagraph {
    std::vector<TTextRun> runs;
    /// 0 left, 1 centre, 2 right, 3 justified (the object's attachment when not given).
    std::int32_t align = -1;
    double indentFirst = 0, indentLeft = 0, indentRight = 0; ///< times the object's height
    bool columnBreak = false;   ///< \N before it: it starts a new column
    bool lineBreakOnly = false; ///< ended by a line break inside a paragraph
};

/// The special codes of a TEXT (or of an MTEXT's text): %%c Ø, %%d °, %%p ±, %%% %, %%nnn
/// the character of code nnn, and ^X control characters (^J a line break, ^I a tab, "^ " a
/// caret); %%u and %%o toggle underline and overline. The result is one paragraph.
TTextParagraph ParseDxfText(std::string_view text);

/// The inline codes of an MTEXT: \P paragraph, \N column break, \~ non-breaking space, \\ \{
/// \} the characters, {} groups, \L \l underline, \O \o overline, \K \k strike, \C colour,
/// \c true colour, \H height (x: relative), \W width, \Q oblique, \T tracking, \A vertical
/// alignment (read, no effect), \S stacked fraction, \f \F font (b1 bold, i1 italic), \p
/// paragraph indents and alignment; unknown codes are skipped up to their ';', a cut-off code
/// ends the text. Unbalanced braces are tolerated. Never more paragraphs than the text has
/// characters.
std::vector<TTextParagraph> ParseMText(std::string_view text);

/// All the text of the paragraphs, without formatting ('\n' between paragraphs).
std::string PlainText(const std::vector<TTextParagraph>& paragraphs);

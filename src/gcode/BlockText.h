#pragma once
// Text of one program block: comments, block numbers and labels.

#include <cstdint>
#include <string>
#include <string_view>

/// The comment pair and the expression pair of the whole interpreter: "(" ")" for comments
/// and "[" "]" for expressions, or the other way round with square-bracket comments.
struct TBracketPairs {
    char commentOpen = '(';
    char commentClose = ')';
    char exprOpen = '[';
    char exprClose = ']';

    static TBracketPairs For(bool squareComments) {
        return squareComments ? TBracketPairs{'[', ']', '(', ')'} : TBracketPairs{};
    }
};

/// The block as the interpreter reads it: `line` without spaces, without comments and
/// without the comment characters. With `semicolonComments` a ";" also opens a comment,
/// which ends at the end of the line or at a closing comment character.
void CleanBlock(std::string_view line, const TBracketPairs& brackets, bool semicolonComments,
                std::string& out);

/// Removes the block number from `text`: the first "N" (or "n") outside comments that does
/// not follow a letter and is followed by a number ("N10", "N0010", "N-5", "N1.5"), with that
/// number. Returns the number truncated to an integer, or -1 when there was none (or it
/// could not be read).
std::int64_t StripBlockNumber(std::string& text, const TBracketPairs& brackets);

/// `s` without spaces and without comments (comment pair only).
std::string nospacesandcomments(std::string_view s, const TBracketPairs& brackets);

/// 1-based position of the last place in `text` where `key` (either case) is followed by
/// the decimal digits of `number`, with any number of leading zeros, and then by no further
/// digit; 0 when there is none. "N" with 10 finds "N10", "n010" and "N0010" but not "N100".
std::size_t FindLabel(std::string_view text, char key, std::int64_t number);
/// The same with a key of several letters ("END", "DO").
std::size_t FindLabel(std::string_view text, std::string_view key, std::int64_t number);

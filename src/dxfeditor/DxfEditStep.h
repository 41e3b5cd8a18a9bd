#pragma once
// Internal helpers of the editor's operations: group-code parsing and a recorder that makes
// the changes of one undo step while noting them.

#include "dxfeditor/DxfEditor.h"

#include <string>
#include <string_view>
#include <vector>

namespace dxfedit {

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

/// The group code of a code line; false when it is not a number.
bool CodeOf(std::string_view line, int& code);

/// The last line of object k, never past the text.
std::int32_t LastLine(const TDxfDocument& doc, std::int32_t k);

/// The changes of one undo step, made on the text as they are recorded.
class TStepRecorder {
public:
    TStepRecorder(TDxfText& text, tundo& step) : t_(text), step_(step) {}
    /// Overwrites a line (nothing when it already reads so).
    void Replace(std::int32_t line, std::string_view text);
    /// Inserts lines before `at`.
    void Insert(std::int32_t at, const std::vector<std::string>& lines);
    /// Deletes lines `from` ... `to` (clamped to the text).
    void Erase(std::int32_t from, std::int32_t to);

private:
    TDxfText& t_;
    tundo& step_;
};

/// What mapping an object gives: values to overwrite and lines to insert before a line.
struct TObjectEdits {
    std::vector<std::pair<std::int32_t, std::string>> values;
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> inserts;
};

/// The edits that map object k by `m` (world coordinates). False when the object cannot be
/// mapped (a plane tilted from the z axis and a map that is not a translation).
bool MapObject(const TDxfDocument& doc, std::int32_t k, const TAffine2& m, TObjectEdits& out);

} // namespace dxfedit

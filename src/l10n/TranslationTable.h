#pragma once
// The shipped translations as a table people review: a UTF-8 text file, one line per German
// text, ten tab-separated columns in the order of the language menu (German, English, Dutch,
// Spanish, Italian, French, Russian, Portuguese, Polish, Czech). Lines that are empty or start
// with "#" are comments. Inside a cell "\n", "\t" and "\\" stand for a line break, a tab and a
// backslash. The first non-comment line is the header (de en nl ...).

#include "common/TranslationDatabase.h"

#include <string>
#include <string_view>
#include <vector>

struct TTableProblem {
    int line;
    std::string message;
};

/// Appends the table's rows to `db` as records. Rows with the wrong number of cells or a
/// German text met before are reported and left out.
std::vector<TTableProblem> ParseTranslationTable(std::string_view text, TTranslationDatabase& db);

/// A cell as the table writes it (line breaks, tabs and backslashes escaped).
std::string EscapeTableCell(std::string_view text);

/// A table line for `german` with empty translation cells, ready to be filled in.
std::string EmptyTableRow(std::string_view german);

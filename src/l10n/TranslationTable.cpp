/*
 * Reads the reviewable tab-separated table into a translation database and writes cells back in
 * the same escaped form. Parsing does not stop at a bad line: each one is recorded as a problem
 * with its line number and skipped, so one run reports them all. The database index is built once,
 * after the last row.
 */
#include "l10n/TranslationTable.h"

namespace {

std::string Unescape(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size()) {
            const char next = cell[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += cell[i];
    }
    return out;
}

} // namespace

std::vector<TTableProblem> ParseTranslationTable(std::string_view text, TTranslationDatabase& db) {
    std::vector<TTableProblem> problems;
    bool header = true;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // When the text ends in "\n", pos then reaches text.size() and the loop ends without an
        // extra empty line.
        pos = end + 1;
        ++lineNumber;
        // Accepts CRLF line ends as well as LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A UTF-8 byte order mark is removed only from the first line.
        if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string_view> cells;
        // Every tab starts a new cell, so "a\t\tb" gives the three cells "a", "" and "b", and a
        // line without tabs gives one cell.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            cells.push_back(
                line.substr(from, tab == std::string_view::npos ? line.npos : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        // The first non-comment line is skipped as the header, whatever its cells.
        if (header) {
            header = false;
            continue;
        }
        if (cells.size() != std::size_t(languagecount)) {
            problems.push_back({lineNumber, "expected " + std::to_string(languagecount) +
                                                " tab-separated cells, found " +
                                                std::to_string(cells.size())});
            continue;
        }
        const std::u16string german = Utf8ToUtf16(Unescape(cells[0]));
        if (german.empty()) {
            problems.push_back({lineNumber, "the German text is empty"});
            continue;
        }
        // A repeated German text is reported and left out, so its first row is the one kept.
        if (db.Find(german) >= 0) {
            problems.push_back({lineNumber, "the German text stands in the table before"});
            continue;
        }
        const std::size_t r = db.AddRecord(german);
        // AddRecord has already filled slot 0 with the German text.
        for (int s = 1; s < languagecount; ++s)
            db.SetSlot(r, s, Utf8ToUtf16(Unescape(cells[std::size_t(s)])));
    }
    db.BuildIndex();
    return problems;
}

// \r is dropped entirely, so a CRLF break is written as a single \n: "a\r\nb" becomes "a\nb".
std::string EscapeTableCell(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string EmptyTableRow(std::string_view german) {
    // With ten languages this is the escaped German cell followed by nine tabs, which gives the
    // ten cells ParseTranslationTable expects.
    return EscapeTableCell(german) + std::string(std::size_t(languagecount - 1), '\t');
}

/*
 * Turns the main window's settings files into values and back. options.dat holds fixed-width
 * little-endian integers and doubles; fav.dat and the folder lists are text lines. Each Parse
 * applies what a file holds, and each Serialize produces the bytes to store. ReadSettingsFile and
 * WriteSettingsFile move those bytes between disk and memory, and the write goes through
 * WriteFileAtomically.
 */
#include "app/SettingsFiles.h"

#include "common/AtomicFile.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// ReadAt and Append copy raw object bytes, so the file takes the machine's byte order; this
// assertion stops a build where that would not be little-endian.
static_assert(std::endian::native == std::endian::little, "options.dat is little-endian");

// The caller must make sure offset + sizeof(T) lies inside bytes; memcpy reads the value without
// any alignment demand on the string's data.
template <typename T> T ReadAt(const std::string& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <typename T> void Append(std::string& bytes, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

/// Lines of a text file; CR LF or LF ends a line, a missing last end is fine.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        // Stepping past the last byte ends the loop, so a trailing newline adds no empty last
        // line: "a\r\nb\n" gives "a" and "b", while "\n\n" gives two empty lines.
        start = end + 1;
    }
    return lines;
}

} // namespace

void TOptionsData::Parse(const std::string& bytes) {
    // Fewer than 24 bytes cannot hold the six selections, so nothing is applied and every field
    // keeps its value.
    if (bytes.size() < 24) return;
    struct {
        std::int32_t* field;
        std::int32_t last;
    } const selections[] = {{&port, 14},    {&baud, 7},   {&databits, 2},
                            {&stopbits, 1}, {&parity, 4}, {&language, 9}};
    // Selection i sits at byte 4 i; a value outside 0..last is ignored, e.g. port 20 against a
    // last of 14.
    for (std::size_t i = 0; i < 6; ++i) {
        const auto v = ReadAt<std::int32_t>(bytes, i * 4);
        if (v >= 0 && v <= selections[i].last) *selections[i].field = v;
    }
    double* const values[] = {&SicherEd, &FraesTiefe, &VorschubEd, &LangAnschnittEd,
                              &LangSchnittKreisEd};
    // the values came in three steps: 24-47, then 48, then 56
    const std::size_t reach[] = {48, 48, 48, 56, 64};
    // Double i sits at 24 + 8 i and is read only if the file is at least reach[i] long: a 48-byte
    // file sets the first three and stops at the fourth, since 48 < 56. NaN and infinity are
    // skipped and leave the current value.
    for (std::size_t i = 0; i < 5; ++i) {
        if (bytes.size() < reach[i]) break;
        const double v = ReadAt<double>(bytes, 24 + i * 8);
        if (std::isfinite(v)) *values[i] = v;
    }
}

// Produces the layout Parse reads: six int32 then five doubles, 24 + 40 = 64 bytes, equal to
// filesize.
std::string TOptionsData::Serialize() const {
    std::string bytes;
    for (std::int32_t v : {port, baud, databits, stopbits, parity, language})
        Append(bytes, v);
    for (double v : {SicherEd, FraesTiefe, VorschubEd, LangAnschnittEd, LangSchnittKreisEd})
        Append(bytes, v);
    return bytes;
}

void TRecentFiles::AddtoFavorites(const std::string& s) {
    if (s.empty()) return;
    std::size_t at = count - 1; // not listed: everything moves down, the fifth drops out
    // The last entry equal to s becomes the slot to overwrite, and the entries above it shift down
    // one place: A, B, C, s, E with s gives s, A, B, C, E.
    for (std::size_t i = 0; i < count; ++i)
        if (entries_[i] == s) at = i;
    for (std::size_t i = at; i > 0; --i)
        entries_[i] = entries_[i - 1];
    entries_[0] = s;
}

void TRecentFiles::Parse(const std::string& bytes) {
    const auto lines = SplitLines(bytes);
    // Lines past the fifth are ignored and missing ones give empty entries, so the previous list
    // is wholly replaced.
    for (std::size_t i = 0; i < count; ++i)
        entries_[i] = i < lines.size() ? lines[i] : "";
}

std::string TRecentFiles::Serialize() const {
    std::string bytes;
    // Empty entries get a line too, so Parse reads every entry back at its own place.
    for (const auto& e : entries_)
        bytes += e + "\r\n";
    return bytes;
}

void TFolderList::Add(const std::string& folder) {
    if (folder.empty()) return;
    // Every equal entry is erased first, so after Add the folder appears exactly once, at the top.
    std::erase(entries_, folder);
    entries_.insert(entries_.begin(), folder);
}

void TFolderList::Remove(std::size_t index) {
    // An index past the end is ignored.
    if (index < entries_.size()) entries_.erase(entries_.begin() + std::ptrdiff_t(index));
}

void TFolderList::Parse(const std::string& bytes) {
    entries_.clear();
    // Empty lines are dropped, unlike TRecentFiles, since this list has no fixed length.
    for (auto& line : SplitLines(bytes))
        if (!line.empty()) entries_.push_back(std::move(line));
}

std::string TFolderList::Serialize() const {
    std::string bytes;
    for (const auto& e : entries_)
        bytes += e + "\r\n";
    return bytes;
}

bool ReadSettingsFile(const std::string& path, std::string& bytes) {
    std::error_code ec;
    // The error_code overload turns a missing path or a filesystem error into false instead of an
    // exception; a directory also gives false.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Binary mode keeps CR LF as stored, and SplitLines strips the CR.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is not an error; only a read failure that sets bad gives false.
    return !in.bad();
}

bool WriteSettingsFile(const std::string& path, const std::string& bytes) {
    // Only the Ok result counts as written.
    return WriteFileAtomically(path, bytes) == TWriteResult::Ok;
}

#pragma once
// The settings files of the main window in the settings folder: options.dat (port, language
// and DXF conversion values), fav.dat (recent files) and the favourite folder lists.
// Files that are missing or unreadable leave the defaults; files that cannot be written are
// skipped (callers may look at the result, the user is not told).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// options.dat: 64 bytes, little-endian. Older, shorter files load what they hold.
struct TOptionsData {
    std::int32_t port = 0;     ///< 0 = COM1 … 14 = COM15
    std::int32_t baud = 0;     ///< 0 = 300 … 7 = 38400
    std::int32_t databits = 0; ///< 0 = 6, 1 = 7, 2 = 8
    std::int32_t stopbits = 0; ///< 0 = 1, 1 = 2
    std::int32_t parity = 0;
    std::int32_t language = 0; ///< 0 = German … 9
    double SicherEd = -1;
    double FraesTiefe = 1;
    double VorschubEd = 0.5;
    double LangAnschnittEd = 10;
    double LangSchnittKreisEd = 20;

    static constexpr std::size_t filesize = 64;
    /// Applies what `bytes` holds over the current values: the six selections (24 bytes),
    /// then the three values at 24-47, then the one at 48, then the one at 56, each only if
    /// the file reaches that far. Selections out of their range keep their current value.
    void Parse(const std::string& bytes);
    std::string Serialize() const;
};

/// The five recently used files, most recent first; empty entries are unused.
class TRecentFiles {
public:
    static constexpr std::size_t count = 5;
    const std::array<std::string, count>& entries() const { return entries_; }
    /// Moves `s` to the front (the entries before it move down one place), or puts it in
    /// front and drops the fifth.
    void AddtoFavorites(const std::string& s);
    /// Up to five lines; CR LF or LF ends.
    void Parse(const std::string& bytes);
    /// Exactly five lines, CR LF each.
    std::string Serialize() const;

private:
    std::array<std::string, count> entries_;
};

/// A favourite folder list, newest first.
class TFolderList {
public:
    const std::vector<std::string>& entries() const { return entries_; }
    /// An equal entry is removed; `folder` goes to the top.
    void Add(const std::string& folder);
    void Remove(std::size_t index);
    void Clear() { entries_.clear(); }
    void Parse(const std::string& bytes);
    std::string Serialize() const;

private:
    std::vector<std::string> entries_;
};

/// Reads a whole settings file; false when it cannot be read.
bool ReadSettingsFile(const std::string& path, std::string& bytes);
/// Replaces a settings file; false when it cannot be written.
bool WriteSettingsFile(const std::string& path, const std::string& bytes);

#pragma once
// Helpers shared by the core tests: a private temporary folder, a dialog recorder, and big
// blocks made small.

#include "common/DynaArray.h"
#include "common/Host.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

/// Large blocks made small for a test: a block of 64 KiB gets a reservation of its own, of
/// at least 256 KiB (the sizes used before come back at the end of the scope).
class TSmallReservation {
public:
    TSmallReservation() : previous_(dynaarray_detail::SetBigBlockSizes({64 << 10, 256 << 10})) {}
    ~TSmallReservation() { dynaarray_detail::SetBigBlockSizes(previous_); }

private:
    dynaarray_detail::TBigBlockSizes previous_;
};

class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvantis-test-XXXXXX");
        char* made = ::mkdtemp(pattern.data());
        if (made) path_ = made;
    }
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    /// Names of the entries in the folder, hidden ones included.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

/// The names of the files in `dir` whose names end in `extension` (".dxf"), sorted: a table
/// of test inputs kept as files.
inline std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == extension)
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Bytes 0, 1, 2, … as a deterministic pattern; every position is easy to tell apart.
inline std::string PatternBytes(std::size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + seed + i / 251) & 0xff);
    return s;
}

class TRecordingDialogs : public TUserDialogs {
public:
    TRecordingDialogs() : previous_(SetUserDialogs(this)) {}
    ~TRecordingDialogs() override { SetUserDialogs(previous_); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    TDialogAnswer AskYesNoCancel(const std::string& text) override {
        messages.push_back(text);
        return TDialogAnswer::Cancel;
    }
    std::vector<std::string> messages;

private:
    TUserDialogs* previous_;
};

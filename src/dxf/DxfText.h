#pragma once
// The DXF text `dxf`: the file's lines as bytes, kept so that a save writes every line the
// user did not change back byte for byte.
//
// All lines live in one byte arena addressed by (offset, length) entries, so a 27 MB drawing
// costs one allocation for its bytes and one for its line table, not one per line. A changed
// or inserted line is appended to the arena; its entry points there.

#include "common/HugePages.h"
#include "common/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// How a line ended in the file. Lines the program writes end in CR LF.
enum class TLineEnd : std::uint8_t { None, LF, CRLF, CR };

/// What a file's bytes were read as.
enum class TDxfFileKind : std::uint8_t { Ascii, Binary };

class TDxfText {
public:
    /// Replaces the text by the lines of `bytes`: LF, CR LF or CR line ends, an optional
    /// UTF-8 byte-order mark (kept for the save), UTF-16 text with a byte-order mark (turned
    /// into UTF-8), or a binary DXF file (turned into the lines of the same drawing in ASCII).
    /// False (and an empty text) for 4 GB and more.
    bool Assign(std::string_view bytes);
    /// The same from a file; false when it cannot be read (the text is then unchanged).
    bool ReadFile(const std::string& path);
    void Clear();

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const TEntry& e = lines_[i];
        return {arena_.data() + e.offset, e.length & lengthMask};
    }
    TLineEnd End(std::size_t i) const { return TLineEnd(lines_[i].length >> 30); }

    /// Overwrites line `i`; the line keeps its own end, so an edited file keeps its line ends.
    void Replace(std::size_t i, std::string_view text);
    /// Inserts `text` as new lines before line `i` (i == size() appends), each ending in CR LF.
    void Insert(std::size_t i, const std::vector<std::string_view>& text);
    void Insert(std::size_t i, std::string_view line) { Insert(i, std::vector{line}); }
    /// Deletes lines `from` to `to` inclusive (clamped to the text).
    void Erase(std::size_t from, std::size_t to);
    void PushBack(std::string_view line) { Insert(size(), line); }

    /// The file's bytes: every line with its own end, the byte-order mark if it had one. A
    /// text read from a binary file is written as ASCII with CR LF ends.
    std::string Bytes() const;

    // The change log since the last MarkClean(): which lines were overwritten, and whether
    // lines were inserted, deleted or the whole text replaced. The document uses it to read
    // again only the objects whose values changed.
    bool Restructured() const { return restructured_; }
    const std::vector<std::uint32_t>& ReplacedLines() const { return replaced_; }
    void MarkClean() {
        restructured_ = false;
        replaced_.clear();
    }

    TDxfFileKind kind() const { return kind_; }
    bool hasBom() const { return bom_; }
    /// Bytes of the arena no longer referenced by any line; Compact() drops them.
    std::size_t GarbageBytes() const { return garbage_; }
    void Compact();

private:
    // 8 bytes a line: a 32-bit arena offset, and the length with the line end in its top
    // two bits. Files of 4 GB and more are not read; lines of 1 GB and more are cut.
    struct TEntry {
        std::uint32_t offset;
        std::uint32_t length;
    };
    static constexpr std::uint32_t lengthMask = (1u << 30) - 1;
    static TEntry Entry(std::uint64_t offset, std::size_t length, TLineEnd end) {
        return {std::uint32_t(offset), std::uint32_t(std::min<std::size_t>(length, lengthMask)) |
                                           (std::uint32_t(end) << 30)};
    }
    void SetEnd(std::size_t i, TLineEnd end) {
        lines_[i].length = (lines_[i].length & lengthMask) | (std::uint32_t(end) << 30);
    }
    using TArena = std::basic_string<char, std::char_traits<char>, THugePageAllocator<char>>;
    std::uint64_t Append(std::string_view text);
    bool AssignArena(TArena&& raw);
    void SplitLines(std::size_t start);
    void ReadBinary(std::string_view bytes);

    TArena arena_;
    std::vector<TEntry, THugePageAllocator<TEntry>> lines_;
    std::size_t garbage_ = 0;
    TDxfFileKind kind_ = TDxfFileKind::Ascii;
    bool bom_ = false;
    bool restructured_ = true;
    std::vector<std::uint32_t> replaced_;
};

/// True when `bytes` start with the binary DXF sentinel.
bool IsBinaryDxf(std::string_view bytes);

#pragma once
// The line cursor: reads the document line by line from its start (and one line back),
// keeping the byte range of the current line.
//
// Line ends are CR LF, LF and CR; a CR LF pair is one end. `line` holds the line's bytes
// without its end and without NUL and CR bytes. A text that ends with a line end has no
// empty last line. `alinenr` is the 0-based number of the current line: NextLine raises it,
// PrevLine lowers it, FirstLine puts it to -1.

#include <cstdint>
#include <string>
#include <vector>

class TMemory;

class TLineCursor {
public:
    explicit TLineCursor(const TMemory* mem = nullptr) : mem_(mem) {}

    /// Reads from `mem` from now on; the position is kept.
    void Attach(const TMemory* mem);

    void FirstLine();
    /// False at the end of the text (or when the document cannot be read; see failed()).
    bool NextLine();
    /// False at the start of the text (or on a read failure).
    bool PrevLine();
    /// Puts the cursor on line `nr` (0-based); false when the text has no such line.
    bool GetLinenr(std::int64_t nr);
    /// Puts the cursor just before the line that starts at byte `lineStart` and has the
    /// number `nr`: the next NextLine reads that line. `lineStart` must be where a line
    /// starts (an `olpos` this cursor had), or the size of the text.
    void SeekLine(std::int64_t lineStart, std::int64_t nr);

    /// True when the last NextLine/PrevLine stopped because the document could not be read.
    bool failed() const { return failed_; }

    std::int64_t olpos = 0; ///< start offset of the current line
    std::int64_t lpos = 0;  ///< start offset of the next line
    std::string line;       ///< the current line's text (bytes as chars)
    std::int64_t alinenr = -1;

private:
    /// Makes byte `pos` (< size) available in the window; `forward` chooses which way the
    /// window extends from it. False on a read failure.
    bool Fetch(std::int64_t pos, bool forward);

    const TMemory* mem_;
    // Read window over the document; its size does not change any result.
    static constexpr std::int64_t windowsize = 65536;
    std::vector<unsigned char> window_;
    std::int64_t winstart_ = 0;
    std::int64_t winlen_ = 0;
    std::uint64_t winversion_ = 0;
    std::string spare_; ///< the buffer of the line before; NextLine reads into it
    const TMemory* winmem_ = nullptr;
    bool failed_ = false;
};

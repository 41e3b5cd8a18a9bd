/*
 * Walks a TMemory document line by line through a 64 KiB read window. Fetch refills that window
 * only when the wanted byte lies outside it, the document's version changed, or another memory was
 * attached. NextLine reads forward from lpos and PrevLine scans backward from olpos; both keep
 * olpos, lpos and alinenr in step, so the two can be mixed. A failed read returns false before the
 * position changes.
 */
#include "editor/LineCursor.h"

#include "editor/Memory.h"

#include <algorithm>

namespace {
constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
} // namespace

void TLineCursor::Attach(const TMemory* mem) {
    mem_ = mem;
    winmem_ = nullptr;
}

void TLineCursor::FirstLine() {
    lpos = olpos = 0;
    line.clear();
    alinenr = -1;
    failed_ = false;
}

bool TLineCursor::Fetch(std::int64_t pos, bool forward) {
    if (winmem_ == mem_ && winversion_ == mem_->version() && pos >= winstart_ &&
        pos < winstart_ + winlen_)
        return true;
    if (window_.empty()) window_.resize(windowsize);
    // Reading forward, the window starts at pos; reading backward, it ends at pos, so the bytes
    // before it are already in. E.g. backward from pos 100 it starts at 0, and from 70000 at 4465.
    std::int64_t start = forward ? pos : std::max<std::int64_t>(0, pos - windowsize + 1);
    std::int64_t len = std::min(windowsize, mem_->size() - start);
    if (!mem_->getdata(start, len, window_.data())) {
        winmem_ = nullptr;
        failed_ = true;
        return false;
    }
    winmem_ = mem_;
    winversion_ = mem_->version();
    winstart_ = start;
    winlen_ = len;
    return true;
}

bool TLineCursor::NextLine() {
    failed_ = false;
    if (!mem_) return false;
    const std::int64_t size = mem_->size();
    if (lpos >= size) return false;
    std::string& text = spare_; // reused: reading a line allocates nothing once warm
    text.clear();
    std::int64_t p = lpos;
    bool afterCR = false;
    while (p < size) {
        if (!Fetch(p, true)) return false;
        const unsigned char* w = window_.data() - winstart_; // w[p] is byte p
        const std::int64_t end = winstart_ + winlen_;
        bool done = false;
        while (p < end) {
            unsigned char b = w[p];
            if (afterCR && b != LF) { // a lone CR ended the line before this byte
                done = true;
                break;
            }
            if (b == LF) {
                ++p;
                done = true;
                break;
            }
            // The CR is not copied. Whether it ends the line depends on the next byte, which may
            // lie in the next window. For "ab\r\ncd" the line is "ab" and lpos becomes 4.
            if (b == CR) {
                afterCR = true;
                ++p;
                continue;
            }
            if (b == 0) {
                ++p;
                continue;
            }
            // copy a run of ordinary bytes at once
            std::int64_t q = p + 1;
            while (q < end && w[q] != LF && w[q] != CR && w[q] != 0)
                ++q;
            text.append(reinterpret_cast<const char*>(w + p), static_cast<std::size_t>(q - p));
            p = q;
        }
        if (done) break;
    }
    // Swapping hands the old line's buffer to spare_, so the next call reuses its capacity.
    line.swap(text);
    olpos = lpos;
    lpos = p;
    ++alinenr;
    return true;
}

bool TLineCursor::PrevLine() {
    failed_ = false;
    // olpos 0 means the current line is the first one, or no line has been read yet.
    if (!mem_ || olpos <= 0) return false;
    auto byteAt = [this](std::int64_t pos, unsigned char& b) {
        if (!Fetch(pos, false)) return false;
        b = window_[pos - winstart_];
        return true;
    };
    std::int64_t p = std::min(olpos, mem_->size()) - 1;
    unsigned char b = 0;
    // step over the previous line's end
    if (p >= 0) {
        if (!byteAt(p, b)) return false;
        if (b == LF) {
            --p;
            if (p >= 0) {
                if (!byteAt(p, b)) return false;
                if (b == CR) --p;
            }
        } else if (b == CR) {
            --p;
        }
    }
    // last is the previous line's final byte. When that line is empty the scan below stops at
    // once, and first becomes last + 1.
    const std::int64_t last = p;
    while (p >= 0) {
        if (!byteAt(p, b)) return false;
        if (b == LF || b == CR) break;
        --p;
    }
    const std::int64_t first = p + 1;
    std::string text;
    text.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t q = first; q <= last; ++q) {
        if (!byteAt(q, b)) return false;
        if (b != 0) text.push_back(static_cast<char>(b));
    }
    line = std::move(text);
    // The line just left becomes the next line, so a following NextLine reads it again.
    lpos = olpos;
    olpos = first;
    --alinenr;
    return true;
}

bool TLineCursor::GetLinenr(std::int64_t nr) {
    FirstLine();
    if (nr < 0) return false;
    // Reads from the start every time, so the cost grows with nr. SeekLine avoids this when a
    // line's start is known.
    while (NextLine())
        if (alinenr == nr) return true;
    return false;
}

void TLineCursor::SeekLine(std::int64_t lineStart, std::int64_t nr) {
    olpos = lpos = lineStart;
    line.clear();
    alinenr = nr - 1;
    failed_ = false;
}

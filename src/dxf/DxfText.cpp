/*
 * Loads DXF bytes into TDxfText, where one arena holds the bytes of every line and a table of
 * 8-byte entries points into it. AssignArena settles the encoding: ReadBinary rewrites a binary
 * DXF as ASCII code and value lines, UTF-16 is turned into UTF-8, and SplitLines then builds the
 * table. Edits never move existing bytes: Replace and Insert append new text through Append, point
 * entries at it and count dead bytes in garbage_. Compact rebuilds the arena when offsets would
 * pass 32 bits. Bytes() writes the lines back with the ends recorded for them.
 */
#include "dxf/DxfText.h"

#include "common/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The explicit length keeps the trailing NUL in the view, which a plain literal would drop, so
// IsBinaryDxf compares all 22 bytes.
constexpr std::string_view binarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

/// UTF-16 text (after its byte-order mark) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view in, bool bigEndian) {
    std::string out;
    out.reserve(in.size());
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = std::uint8_t(in[i]), b = std::uint8_t(in[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // An odd trailing byte is ignored. A pair such as D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < in.size()) {
            const std::uint32_t d = unit(i + 2);
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            } else {
                // A high surrogate followed by a non-low unit becomes U+FFFD, and the next unit is
                // read on its own in the next pass.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

/// The kind of value a binary DXF group carries, by group code.
enum class TBinValue { String, Double, Int16, Int32, Int64, Bool, Chunk };

// Any code outside these ranges is read as a zero-terminated string.
TBinValue BinaryValueKind(int code) {
    if (code >= 10 && code <= 59) return TBinValue::Double;
    if (code >= 60 && code <= 79) return TBinValue::Int16;
    if (code >= 90 && code <= 99) return TBinValue::Int32;
    if (code >= 110 && code <= 149) return TBinValue::Double;
    if (code >= 160 && code <= 169) return TBinValue::Int64;
    if (code >= 170 && code <= 179) return TBinValue::Int16;
    if (code >= 210 && code <= 239) return TBinValue::Double;
    if (code >= 270 && code <= 289) return TBinValue::Int16;
    if (code >= 290 && code <= 299) return TBinValue::Bool;
    if (code >= 310 && code <= 319) return TBinValue::Chunk;
    if (code >= 370 && code <= 389) return TBinValue::Int16;
    if (code >= 400 && code <= 409) return TBinValue::Int16;
    if (code >= 420 && code <= 429) return TBinValue::Int32;
    if (code >= 440 && code <= 459) return TBinValue::Int32;
    if (code >= 460 && code <= 469) return TBinValue::Double;
    if (code == 1004) return TBinValue::Chunk;
    if (code >= 1010 && code <= 1059) return TBinValue::Double;
    if (code >= 1060 && code <= 1070) return TBinValue::Int16;
    if (code == 1071) return TBinValue::Int32;
    return TBinValue::String;
}

// 32 bytes hold any 64-bit integer in decimal, with its sign.
template <class T> void AppendInt(std::string& out, T v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

} // namespace

bool IsBinaryDxf(std::string_view bytes) {
    // Shorter input gives a shorter substring, which never compares equal.
    return bytes.substr(0, 22) == binarySentinel;
}

void TDxfText::Clear() {
    // Marks the whole text as new, so whoever reads the change log next reads everything again.
    restructured_ = true;
    replaced_.clear();
    arena_.clear();
    lines_.clear();
    garbage_ = 0;
    kind_ = TDxfFileKind::Ascii;
    bom_ = false;
}

bool TDxfText::Assign(std::string_view bytes) {
    return AssignArena(TArena(bytes.data(), bytes.size()));
}

bool TDxfText::ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    TArena raw;
    bool ok = true;
    char chunk[1 << 16];
    // fseek and ftell serve only the reserve; the loop reads until a short chunk, so a size that
    // cannot be learned does no harm.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0) raw.reserve(std::size_t(size));
        std::rewind(f);
    }
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
        raw.append(chunk, got);
        // A short read means either end of file or an error, and ferror tells them apart.
        if (got < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
        // Stops before the arena outgrows 32-bit offsets; the text is unchanged because Clear runs
        // only inside AssignArena.
        if (raw.size() >= UINT32_MAX) {
            ok = false;
            break;
        }
    }
    std::fclose(f);
    if (!ok) return false;
    return AssignArena(std::move(raw));
}

bool TDxfText::AssignArena(TArena&& raw) {
    // Clear runs first, so every failure below leaves an empty text.
    Clear();
    if (raw.size() >= UINT32_MAX / 2) return false; // binary files grow as text
    if (IsBinaryDxf(std::string_view(raw.data(), raw.size()))) {
        kind_ = TDxfFileKind::Binary;
        ReadBinary(std::string_view(raw.data(), raw.size()));
        // Checked after the conversion, because binary values can take more bytes as text than as
        // input.
        if (arena_.size() >= UINT32_MAX) {
            Clear();
            return false;
        }
        return true;
    }
    std::size_t start = 0;
    // The UTF-8 mark stays in the arena, but start skips it, so no line contains it; Bytes()
    // writes it back from bom_.
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bom_ = true;
        start = 3;
    } else if (raw.size() >= 2 &&
               (raw.compare(0, 2, "\xFF\xFE") == 0 || raw.compare(0, 2, "\xFE\xFF") == 0)) {
        // Kept as UTF-8 from here on; a save writes UTF-8 with its byte-order mark.
        const std::string text =
            Utf16ToUtf8(std::string_view(raw.data(), raw.size()).substr(2), raw[0] == '\xFE');
        // raw[0] == '\xFE' means FE FF, read as big-endian. The two mark bytes are cut before
        // conversion, so the arena holds no mark and start stays 0.
        raw.assign(text.data(), text.size());
        bom_ = true;
    }
    arena_ = std::move(raw);
    SplitLines(start);
    return true;
}

void TDxfText::SplitLines(std::size_t start) {
    const char* base = arena_.data();
    const std::size_t n = arena_.size();
    // A file with LF anywhere is split at LF (a CR before it belongs to the end); a file
    // without LF is split at CR.
    const bool lf = std::memchr(base + start, '\n', n - start) != nullptr;
    // "A\r\nB\n" gives "A" with CRLF and "B" with LF, while "A\rB\nC" splits only at LF, so "A\rB"
    // keeps its inner CR.
    const char sep = lf ? '\n' : '\r';
    // About one line per 12 bytes in typical drawings; a guess only, to spare regrowth.
    lines_.reserve((n - start) / 12 + 16);
    std::size_t p = start;
    while (p < n) {
        const void* hit = std::memchr(base + p, sep, n - p);
        std::size_t e = hit ? std::size_t(static_cast<const char*>(hit) - base) : n;
        TLineEnd end = !hit ? TLineEnd::None : lf ? TLineEnd::LF : TLineEnd::CR;
        std::size_t len = e - p;
        if (lf && hit && len > 0 && base[e - 1] == '\r') {
            end = TLineEnd::CRLF;
            --len;
        }
        lines_.push_back(Entry(p, len, end));
        // A separator at the very end adds no empty last line: p becomes n and the loop ends.
        p = hit ? e + 1 : n;
    }
}

// Each group becomes two lines ending in CR LF, the code in decimal and then its value as text, so
// the result parses like an ASCII file.
void TDxfText::ReadBinary(std::string_view bytes) {
    TArena out;
    out.reserve(bytes.size() * 2);
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Groups start right after the 22-byte sentinel.
    std::size_t p = 22;
    // Group codes are one byte (255 escapes a two-byte code) before R13, two bytes after:
    // the first group is (0, "SECTION"), so a zero second byte says two-byte codes.
    const bool wide = n > 23 && d[23] == 0;
    auto need = [&](std::size_t k) { return p + k <= n; };
    // Reads k bytes as little-endian and moves p past them.
    auto le = [&](std::size_t k) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < k; ++i)
            v |= std::uint64_t(d[p + i]) << (8 * i);
        p += k;
        return v;
    };
    auto line = [&](std::string_view s) {
        out.append(s.data(), s.size());
        out += "\r\n";
    };
    while (p < n) {
        int code;
        if (wide) {
            if (!need(2)) break;
            code = int(le(2));
        } else {
            if (!need(1)) break;
            code = d[p++];
            if (code == 255) {
                if (!need(2)) break;
                code = int(le(2));
            }
        }
        std::string value;
        switch (BinaryValueKind(code)) {
        case TBinValue::String: {
            const void* z = std::memchr(d + p, 0, n - p);
            if (!z) {
                p = n; // truncated: the unfinished group is dropped
                continue;
            }
            const std::size_t e = std::size_t(static_cast<const unsigned char*>(z) - d);
            value.assign(bytes.substr(p, e - p));
            p = e + 1;
            break;
        }
        case TBinValue::Double: {
            if (!need(8)) {
                p = n;
                continue;
            }
            const std::uint64_t bits = le(8);
            double v;
            std::memcpy(&v, &bits, 8);
            // A NaN or infinity becomes "0"; to_chars writes the shortest form that reads back to
            // the same double.
            if (!std::isfinite(v)) v = 0;
            char buf[64];
            auto res = std::to_chars(buf, buf + sizeof buf, v);
            value.assign(buf, res.ptr);
            break;
        }
        case TBinValue::Int16:
            if (!need(2)) {
                p = n;
                continue;
            }
            // The 16-bit value is sign-extended before printing, so bytes FF FF print as -1.
            AppendInt(value, std::int16_t(le(2)));
            break;
        case TBinValue::Int32:
            if (!need(4)) {
                p = n;
                continue;
            }
            AppendInt(value, std::int32_t(le(4)));
            break;
        case TBinValue::Int64:
            if (!need(8)) {
                p = n;
                continue;
            }
            AppendInt(value, std::int64_t(le(8)));
            break;
        case TBinValue::Bool:
            if (!need(1)) {
                p = n;
                continue;
            }
            // The byte is written as its number, so any value 0..255 can appear, not only 0 and 1.
            AppendInt(value, int(d[p++]));
            break;
        case TBinValue::Chunk: {
            if (!need(1)) {
                p = n;
                continue;
            }
            // A chunk is a one-byte length followed by that many bytes, written as two uppercase
            // hex digits each: bytes 0x1F 0xA0 become "1FA0".
            const std::size_t len = d[p++];
            if (!need(len)) {
                p = n;
                continue;
            }
            static constexpr char hex[] = "0123456789ABCDEF";
            for (std::size_t i = 0; i < len; ++i) {
                value += hex[d[p + i] >> 4];
                value += hex[d[p + i] & 15];
            }
            p += len;
            break;
        }
        }
        std::string c;
        AppendInt(c, code);
        line(c);
        line(value);
    }
    // Replaces the raw bytes entirely; from here on, offsets refer to the text form.
    arena_ = std::move(out);
    SplitLines(0);
}

std::uint64_t TDxfText::Append(std::string_view text) {
    std::string copy;
    // Text taken from a line of this same text, through operator[], lies inside the arena and is
    // copied first.
    if (text.data() >= arena_.data() && text.data() < arena_.data() + arena_.size()) {
        copy.assign(text); // the arena may move while it grows
        text = copy;
    }
    // Offsets are 32 bits: drop the bytes of replaced lines before the arena reaches 4 GB.
    if (arena_.size() + text.size() >= UINT32_MAX) Compact();
    // The arena size before appending is where the new bytes start; Entry keeps it as 32 bits,
    // which the Compact above keeps in range.
    const std::uint64_t at = arena_.size();
    arena_.append(text.data(), text.size());
    return at;
}

void TDxfText::Replace(std::size_t i, std::string_view text) {
    if (i >= lines_.size()) return;
    // The old bytes stay in the arena, but no entry refers to them any more.
    garbage_ += (*this)[i].size();
    if (replaced_.size() < 4096)
        replaced_.push_back(std::uint32_t(i));
    else
        restructured_ = true; // too many to follow one by one
    // Read before the entry is overwritten, because End decodes it from the old length field.
    const TLineEnd end = End(i);
    lines_[i] = Entry(Append(text), text.size(), end);
}

void TDxfText::Insert(std::size_t i, const std::vector<std::string_view>& text) {
    restructured_ = true;
    i = std::min(i, lines_.size());
    std::vector<TEntry> added;
    added.reserve(text.size());
    for (std::string_view t : text)
        added.push_back(Entry(Append(t), t.size(), TLineEnd::CRLF));
    lines_.insert(lines_.begin() + std::ptrdiff_t(i), added.begin(), added.end());
}

void TDxfText::Erase(std::size_t from, std::size_t to) {
    // An empty or reversed range, or a start past the end, changes nothing and leaves the change
    // log as it is.
    if (from >= lines_.size() || to < from) return;
    restructured_ = true;
    to = std::min(to, lines_.size() - 1);
    for (std::size_t k = from; k <= to; ++k)
        garbage_ += (*this)[k].size();
    lines_.erase(lines_.begin() + std::ptrdiff_t(from), lines_.begin() + std::ptrdiff_t(to) + 1);
}

std::string TDxfText::Bytes() const {
    std::string out;
    // Reserves the live bytes, one byte per line for its end and three for the mark; two-byte CR
    // LF ends can still make the string grow.
    out.reserve(arena_.size() - garbage_ + lines_.size() + 3);
    if (bom_) out += "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += (*this)[i];
        switch (End(i)) {
        case TLineEnd::None:
            // Only the last line goes without an end; one that lines were appended to gets
            // CR LF, and loses it again when they are removed (an undo gives the old bytes).
            if (i + 1 < lines_.size()) out += "\r\n";
            break;
        case TLineEnd::LF:
            out += '\n';
            break;
        case TLineEnd::CRLF:
            out += "\r\n";
            break;
        case TLineEnd::CR:
            out += '\r';
            break;
        }
    }
    return out;
}

// Copies lines in table order, so the arena afterwards holds only the live bytes, laid out in line
// order. Each length field, end bits included, stays as it is.
void TDxfText::Compact() {
    TArena fresh;
    fresh.reserve(arena_.size() - garbage_);
    for (TEntry& e : lines_) {
        const std::uint64_t at = fresh.size();
        // The mask strips the end bits, so only the line's bytes are copied.
        fresh.append(arena_, e.offset, e.length & lengthMask);
        e.offset = std::uint32_t(at);
    }
    arena_ = std::move(fresh);
    garbage_ = 0;
}

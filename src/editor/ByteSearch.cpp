#include "editor/ByteSearch.h"

#include "editor/EditBuffer.h"
#include "editor/Memory.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// Block size of a scan: large enough that reading and memmem run at memory speed, small
// enough to stay in the cache.
constexpr std::int64_t scanblock = 256 * 1024;

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

/// ASCII upper case in place; written without a branch so that the compiler vectorises it.
void FoldCase(unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        p[i] = static_cast<unsigned char>(b - (static_cast<unsigned char>(b - 'a') < 26 ? 32 : 0));
    }
}

std::string Folded(const std::string& s, bool casesensitive) {
    std::string r = s;
    if (!casesensitive) FoldCase(reinterpret_cast<unsigned char*>(r.data()), r.size());
    return r;
}

/// Offset of the first occurrence of `pat` in `hay`, or -1.
std::int64_t FirstIn(const unsigned char* hay, std::size_t len, const std::string& pat) {
    const void* hit = ::memmem(hay, len, pat.data(), pat.size());
    return hit ? static_cast<const unsigned char*>(hit) - hay : -1;
}

/// Offset of the last occurrence of `pat` in `hay`, or -1.
std::int64_t LastIn(const unsigned char* hay, std::size_t len, const std::string& pat) {
    std::int64_t last = -1;
    std::size_t from = 0;
    while (from + pat.size() <= len) {
        std::int64_t at = FirstIn(hay + from, len - from, pat);
        if (at < 0) break;
        last = std::int64_t(from) + at;
        from = std::size_t(last) + 1;
    }
    return last;
}

} // namespace

std::u16string PreparePatternChars(const std::u16string& text, bool hex, TInvalidHexChar invalid,
                                   void* context) {
    std::u16string out;
    if (!hex) {
        // A typed byte 0 cannot occur in an edit; 256 stands for it only in prepared text.
        return text;
    }
    int high = -1;
    for (char16_t c : text) {
        int d = HexDigit(c);
        if (d < 0) {
            if (invalid) invalid(context, c);
            d = 0;
        }
        if (high < 0) {
            high = d;
        } else {
            const int byte = high * 16 + d;
            out.push_back(byte == 0 ? char16_t(256) : char16_t(byte));
            high = -1;
        }
    }
    return out;
}

TBytePattern SearchBytes(const std::u16string& chars) {
    TBytePattern p;
    p.bytes.reserve(chars.size());
    for (char16_t c : chars) {
        if (c == 256) {
            p.bytes.push_back('\0');
        } else if (c > 255) {
            p.unmatchable = true;
            p.bytes.push_back('\0');
        } else {
            p.bytes.push_back(char(c));
        }
    }
    return p;
}

std::string ReplacementBytes(const std::u16string& chars) {
    std::string s;
    s.reserve(chars.size());
    for (char16_t c : chars)
        s.push_back(char(c & 0xff));
    return s;
}

std::optional<std::int64_t> FindForward(const TMemory& mem, std::int64_t from,
                                        const TBytePattern& pat, bool casesensitive) {
    const std::int64_t n = std::int64_t(pat.bytes.size());
    from = std::max<std::int64_t>(from, 0);
    if (n == 0 || pat.unmatchable || from + n > mem.size()) return std::nullopt;
    const std::string needle = Folded(pat.bytes, casesensitive);
    std::vector<unsigned char> buf(std::size_t(scanblock + n - 1));
    // The last n-1 bytes of a block are kept in front of the next one: a match across the
    // border is then found whole.
    std::int64_t carry = 0;
    std::int64_t pos = from;
    while (pos < mem.size()) {
        const std::int64_t len = std::min(scanblock, mem.size() - pos);
        if (!mem.getdata(pos, len, buf.data() + carry)) return std::nullopt;
        if (!casesensitive) FoldCase(buf.data() + carry, std::size_t(len));
        const std::int64_t total = carry + len;
        const std::int64_t at = FirstIn(buf.data(), std::size_t(total), needle);
        if (at >= 0) return pos - carry + at;
        const std::int64_t keep = std::min(total, n - 1);
        std::memmove(buf.data(), buf.data() + total - keep, std::size_t(keep));
        carry = keep;
        pos += len;
    }
    return std::nullopt;
}

std::optional<std::int64_t> FindBackward(const TMemory& mem, std::int64_t before,
                                         const TBytePattern& pat, bool casesensitive) {
    const std::int64_t n = std::int64_t(pat.bytes.size());
    before = std::min(before, mem.size());
    if (n == 0 || pat.unmatchable || before < n) return std::nullopt;
    const std::string needle = Folded(pat.bytes, casesensitive);
    std::vector<unsigned char> buf(std::size_t(scanblock + n - 1));
    // Blocks of match starts [lo, hi), from the back; each reads n-1 bytes past hi so that a
    // match starting in the block is seen whole.
    std::int64_t hi = before - n + 1;
    while (hi > 0) {
        const std::int64_t lo = std::max<std::int64_t>(0, hi - scanblock);
        const std::int64_t len = hi - lo + n - 1;
        if (!mem.getdata(lo, len, buf.data())) return std::nullopt;
        if (!casesensitive) FoldCase(buf.data(), std::size_t(len));
        const std::int64_t at = LastIn(buf.data(), std::size_t(len), needle);
        if (at >= 0) return lo + at;
        hi = lo;
    }
    return std::nullopt;
}

// ---- operations on the editor's document ---------------------------------------------------

namespace {

void ReportInvalid(void* context, char16_t c) {
    static_cast<TSearchMessages*>(context)->InvalidHexChar(c);
}

void StartAtBeginningOnce(TEditBuffer& doc, TSearchSettings& settings) {
    if (!settings.startatbeginning) return;
    settings.startatbeginning = false;
    doc.curx = doc.markx = doc.posy = 0;
    if (!doc.inupdate) doc.view().CaretUpdated(false);
}

void ShowFound(TEditBuffer& doc) {
    if (doc.inupdate) return;
    doc.view().CaretUpdated(true);
    doc.view().ShowCompleteLine();
}

/// Forward search from the caret with the match selected (caret behind it).
bool SelectNextForward(TEditBuffer& doc, const TBytePattern& pat, bool casesensitive) {
    const auto at = FindForward(doc.memory(), doc.curx, pat, casesensitive);
    if (!at) return false;
    doc.markx = doc.posy = *at;
    doc.curx = *at + std::int64_t(pat.bytes.size());
    return true;
}

} // namespace

TSearchOutcome SearchNext(TEditBuffer& doc, TSearchSettings& settings, TSearchMessages& messages) {
    StartAtBeginningOnce(doc, settings);
    const TBytePattern pat =
        SearchBytes(PreparePatternChars(settings.text, settings.hex, ReportInvalid, &messages));
    if (pat.empty()) return TSearchOutcome::EmptyPattern;
    const std::int64_t n = std::int64_t(pat.bytes.size());
    if (!settings.backwards) {
        if (!SelectNextForward(doc, pat, settings.casesensitive)) {
            messages.NotFound();
            return TSearchOutcome::NotFound;
        }
    } else {
        const auto at =
            FindBackward(doc.memory(), std::min(doc.markx, doc.curx), pat, settings.casesensitive);
        if (!at) {
            messages.NotFound();
            return TSearchOutcome::NotFound;
        }
        doc.markx = *at + n;
        doc.curx = doc.posy = *at;
    }
    ShowFound(doc);
    return TSearchOutcome::Found;
}

std::int64_t ReplaceNext(TEditBuffer& doc, TSearchSettings& settings, TSearchMessages& messages) {
    // Replacing one occurrence is one undo step as well: its deletion and insertion belong
    // together.
    const bool all = settings.replaceall;
    if (all)
        doc.BeginUpdate();
    else
        doc.StartUndoGroup();
    const std::int64_t oldposy = doc.posy;
    std::int64_t replaced = 0;
    StartAtBeginningOnce(doc, settings);
    const TBytePattern pat =
        SearchBytes(PreparePatternChars(settings.text, settings.hex, ReportInvalid, &messages));
    const std::string rep = ReplacementBytes(
        PreparePatternChars(settings.replacement, settings.hex, ReportInvalid, &messages));
    if (!pat.empty()) {
        for (;;) {
            if (!SelectNextForward(doc, pat, settings.casesensitive)) {
                if (replaced == 0) {
                    doc.posy = oldposy;
                    messages.NotFound();
                }
                break;
            }
            // Inserted as a block, not byte by byte through the overwrite-aware path: in
            // overwrite mode that would eat the text behind the match.
            if (!doc.deleteRange() || !doc.insertText(rep)) break;
            ++replaced;
            doc.markx = doc.posy = doc.curx - std::int64_t(rep.size());
            ShowFound(doc);
            if (!all) break;
        }
    }
    if (all)
        doc.EndUpdate();
    else
        doc.EndUndoGroup();
    return replaced;
}

bool GoToPosition(TEditBuffer& doc, const std::u16string& text, bool hex,
                  TSearchMessages& messages) {
    std::int64_t value = 0;
    if (hex) {
        std::uint32_t v = 0; // 32 bits that wrap, as the digits are read
        for (char16_t c : text) {
            int d = HexDigit(c);
            if (d < 0) {
                messages.InvalidHexChar(c);
                d = 0;
            }
            v = v * 16 + std::uint32_t(d);
        }
        value = std::int32_t(v);
    } else {
        std::string ascii;
        for (char16_t c : text) {
            if (c > 127) {
                messages.InvalidPosition();
                return false;
            }
            ascii.push_back(char(c));
        }
        const char* first = ascii.data();
        const char* last = ascii.data() + ascii.size();
        if (first != last && *first == '+') ++first;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last || first == last) {
            messages.InvalidPosition();
            return false;
        }
    }
    value = std::clamp<std::int64_t>(value, 0, doc.size());
    doc.posy = doc.curx = value;
    doc.view().CaretUpdated(true);
    doc.view().ShowCompleteLine();
    return true;
}

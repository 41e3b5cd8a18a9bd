/*
 * Finds the toolpath record that belongs to the editor's caret and formats that record's
 * coordinates as a label. The pointer overload scans backwards, so the last matching visible
 * record wins. The array overload decodes a snapshot in 512-record chunks, starting from the end,
 * and hands each chunk to the pointer overload.
 */
#include "backplot/CaretMarker.h"

#include <charconv>

std::int64_t FindCaretRecord(const TBackplotLine* records, std::size_t count, std::int64_t caret) {
    if (caret < 0) return -1; // no caret
    // Counting down from count returns the last record whose range posvon..posbis holds the caret;
    // both ends of the range are inclusive.
    for (std::size_t i = count; i-- > 0;) {
        const TBackplotLine& r = records[i];
        if (r.visible != 0 && r.posvon <= caret && caret <= r.posbis)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

std::int64_t FindCaretRecord(const TDynaArray<TBackplotLine>& lines, std::int64_t caret) {
    if (caret < 0) return -1;
    const TBackplotSnapshot records = lines.Snapshot();
    constexpr std::size_t chunk = 512;
    TBackplotLine buffer[chunk];
    for (std::size_t end = records.count(); end > 0;) {
        // Chunks are taken from the end backwards. For example, 1200 records give ranges
        // 688..1199, 176..687 and 0..175, so the first hit is also the last match overall.
        const std::size_t first = end > chunk ? end - chunk : 0;
        records.Decode(first, end - first, buffer);
        const std::int64_t k = FindCaretRecord(buffer, end - first, caret);
        // k is relative to the chunk; adding first turns it into an index in the whole array.
        if (k >= 0) return static_cast<std::int64_t>(first) + k;
        end = first;
    }
    return -1;
}

namespace {

void AppendFixed(std::string& out, double v, int decimals) {
    char buf[400]; // room for the largest double in fixed notation
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // On a conversion error nothing is appended, because the end of the range is buf itself.
    out.append(buf, res.ec == std::errc{} ? res.ptr : buf);
}

} // namespace

std::string FormatCaretLabel(const TBackplotLine& r, int decimals, bool diametermode) {
    // Any value other than 4 falls back to 2 decimals.
    const int d = decimals == 4 ? 4 : 2;
    std::string s = "X ";
    AppendFixed(s, diametermode ? r.x * 2 : r.x, d);
    s += ", Y ";
    AppendFixed(s, r.y, d);
    s += ", Z ";
    AppendFixed(s, r.z, d);
    return s;
}

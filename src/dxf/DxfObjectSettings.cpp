/*
 * Carries per-object settings across a reparse. The constructor copies each object's handle,
 * index, kind, repetitions, three feed rates and three powers, following the cutting order.
 * Restore matches those entries to the freshly parsed polys, writes the values back and rebuilds
 * order. ReparseKeepingObjectSettings fixes the sequence: snapshot first, then processdxf, then
 * Restore.
 */
#include "dxf/DxfObjectSettings.h"

#include <algorithm>
#include <unordered_map>

TDxfObjectSettings::TDxfObjectSettings(const TDxfDocument& doc) {
    // Only the first anzpoly entries of order count, capped at order's size; a negative anzpoly
    // makes n negative, so the reserve is clamped to zero and the loop does nothing.
    const std::int32_t n = std::min<std::int32_t>(doc.anzpoly, std::int32_t(doc.order.size()));
    entries_.reserve(std::size_t(std::max(n, 0)));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t k = doc.order[std::size_t(i)];
        // Order entries pointing outside polys are left out of the snapshot.
        if (k < 0 || std::size_t(k) >= doc.polys.size()) continue;
        const tpoly& p = doc.polys[std::size_t(k)];
        entries_.push_back({p.han, k, p.kind, p.repetitions, p.feedrate1, p.feedrate2, p.feedrate3,
                            p.power, p.power2, p.power3});
    }
}

void TDxfObjectSettings::Restore(TDxfDocument& doc) const {
    const std::int32_t n = std::min<std::int32_t>(doc.anzpoly, std::int32_t(doc.polys.size()));
    // Most edits leave the objects before and after them where they were: an object is first
    // looked for at its old place, and the handle table is only made when one has moved.
    std::unordered_map<std::uint64_t, std::int32_t> byHandle;
    bool indexed = false;
    const auto findHandle = [&](std::uint64_t han) {
        if (!indexed) {
            indexed = true;
            byHandle.reserve(std::size_t(n));
            // Objects whose han is 0 stay out of the table; emplace keeps the first index when two
            // objects share a handle.
            for (std::int32_t k = 0; k < n; ++k)
                if (doc.polys[std::size_t(k)].han != 0)
                    byHandle.emplace(doc.polys[std::size_t(k)].han, k);
        }
        const auto it = byHandle.find(han);
        return it == byHandle.end() ? -1 : it->second;
    };
    std::vector<bool> placed(std::size_t(n), false);
    std::vector<std::int32_t> order;
    order.reserve(std::size_t(n));
    for (const TEntry& e : entries_) {
        std::int32_t k = -1;
        // The quick match needs both the same handle and the same kind at the old index. An entry
        // whose han is 0 is never looked up by handle, so it can only come back at its old index.
        if (e.index < n && doc.polys[std::size_t(e.index)].han == e.han &&
            doc.polys[std::size_t(e.index)].kind == e.kind)
            k = e.index;
        else if (e.han != 0)
            k = findHandle(e.han);
        // placed stops two entries from claiming one object; the later entry is dropped.
        if (k < 0 || placed[std::size_t(k)]) continue;
        placed[std::size_t(k)] = true;
        order.push_back(k);
        tpoly& p = doc.polys[std::size_t(k)];
        p.repetitions = e.repetitions;
        p.feedrate1 = e.feedrate1, p.feedrate2 = e.feedrate2, p.feedrate3 = e.feedrate3;
        p.power = e.power, p.power2 = e.power2, p.power3 = e.power3;
    }
    // Objects that no entry matched go after all restored ones, in index order.
    for (std::int32_t k = 0; k < n; ++k)
        if (!placed[std::size_t(k)]) order.push_back(k);
    doc.order = std::move(order);
}

void ReparseKeepingObjectSettings(TDxfDocument& doc) {
    const TDxfObjectSettings kept(doc);
    doc.processdxf();
    kept.Restore(doc);
}

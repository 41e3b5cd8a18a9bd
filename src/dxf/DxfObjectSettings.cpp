#include "dxf/DxfObjectSettings.h"

#include <unordered_map>

TDxfObjectSettings::TDxfObjectSettings(const TDxfDocument& doc) {
    const std::int32_t n = std::min<std::int32_t>(doc.anzpoly, std::int32_t(doc.order.size()));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t k = doc.order[std::size_t(i)];
        if (k < 0 || std::size_t(k) >= doc.polys.size()) continue;
        const tpoly& p = doc.polys[std::size_t(k)];
        entries_.push_back({p.han, k, p.kind, p.repetitions, p.feedrate1, p.feedrate2, p.feedrate3,
                            p.power, p.power2, p.power3});
    }
}

void TDxfObjectSettings::Restore(TDxfDocument& doc) const {
    const std::int32_t n = std::min<std::int32_t>(doc.anzpoly, std::int32_t(doc.polys.size()));
    std::unordered_map<std::uint64_t, std::int32_t> byHandle;
    for (std::int32_t k = 0; k < n; ++k)
        if (doc.polys[std::size_t(k)].han != 0) byHandle.emplace(doc.polys[std::size_t(k)].han, k);
    std::vector<bool> placed(std::size_t(n), false);
    std::vector<std::int32_t> order;
    order.reserve(std::size_t(n));
    for (const TEntry& e : entries_) {
        std::int32_t k = -1;
        if (e.han != 0) {
            const auto it = byHandle.find(e.han);
            if (it != byHandle.end()) k = it->second;
        } else if (e.index < n && doc.polys[std::size_t(e.index)].han == 0 &&
                   doc.polys[std::size_t(e.index)].kind == e.kind) {
            k = e.index;
        }
        if (k < 0 || placed[std::size_t(k)]) continue;
        placed[std::size_t(k)] = true;
        order.push_back(k);
        tpoly& p = doc.polys[std::size_t(k)];
        p.repetitions = e.repetitions;
        p.feedrate1 = e.feedrate1, p.feedrate2 = e.feedrate2, p.feedrate3 = e.feedrate3;
        p.power = e.power, p.power2 = e.power2, p.power3 = e.power3;
    }
    for (std::int32_t k = 0; k < n; ++k)
        if (!placed[std::size_t(k)]) order.push_back(k);
    doc.order = std::move(order);
}

void ReparseKeepingObjectSettings(TDxfDocument& doc) {
    const TDxfObjectSettings kept(doc);
    doc.processdxf();
    kept.Restore(doc);
}

#pragma once
// The cutting order and the per-object passes, powers and feeds live in the parsed objects;
// an edit parses the text again. A snapshot taken before the parse puts them back afterwards
// on the objects that still exist.

#include "dxf/DxfDocument.h"

#include <cstdint>
#include <vector>

class TDxfObjectSettings {
public:
    /// What `doc` holds now.
    explicit TDxfObjectSettings(const TDxfDocument& doc);
    /// Objects found again (by handle; by their place in the file where the drawing has no
    /// handles) keep their place in `order` and their values; new objects follow in file
    /// order.
    void Restore(TDxfDocument& doc) const;

private:
    struct TEntry {
        std::uint64_t han = 0;
        std::int32_t index = 0; ///< in `polys`
        std::uint8_t kind = 0;
        std::int32_t repetitions = 0;
        std::int32_t feedrate1 = 0, feedrate2 = 0, feedrate3 = 0;
        std::int32_t power = 0, power2 = 0, power3 = 0;
    };
    std::vector<TEntry> entries_; ///< in `order`
};

/// Parses `doc`'s text again; the objects that are still there keep their cutting order and
/// their passes, powers and feeds.
void ReparseKeepingObjectSettings(TDxfDocument& doc);

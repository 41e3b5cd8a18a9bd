#pragma once
// Small DXF texts for the reader tests.

#include "dxf/DxfDocument.h"

#include <string>
#include <string_view>

/// Groups written as "code\nvalue\n..." become a DXF text with CR LF ends.
inline std::string Groups(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

/// `entities` (groups as in Groups) inside an ENTITIES section, closed by EOF.
inline std::string InEntities(std::string_view entities) {
    return Groups("0\nSECTION\n2\nENTITIES\n") + Groups(entities) + Groups("0\nENDSEC\n0\nEOF\n");
}

inline TDxfDocument Parse(std::string_view text) {
    TDxfDocument d;
    d.LoadBytes(text);
    return d;
}

/// Everything the parse produced, as text, for comparing two parses.
std::string Dump(const TDxfDocument& d);

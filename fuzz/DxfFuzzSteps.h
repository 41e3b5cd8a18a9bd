#pragma once
// What the DXF fuzz target does with one input, shared with the regression test that runs the
// inputs the fuzzer once failed on: the bytes as a DXF file (ASCII, or binary when they start
// with the binary sentinel) through the reader; every point made and checked; the drawing
// converted to G-code with options chosen by the input's length (never a non-finite number in
// the program); one line changed and the text parsed again, as the editor does.

#include "dxf/DxfDocument.h"
#include "dxf/DxfGCode.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// False when an invariant is broken (a sanitizer report ends the run before that).
inline bool RunDxfFuzzSteps(std::string_view bytes) {
    const std::size_t size = bytes.size();
    TDxfDocument d;
    d.LoadBytes(bytes);
    double sum = 0;
    for (std::int32_t k = 0; k < d.anzpoly; ++k) {
        const tpoly& p = d.polys[std::size_t(k)];
        if (p.linefrom > p.linebis || p.linebis >= std::int32_t(d.dxf.size())) return false;
        std::int32_t n = 0;
        for (const Tmypoi& q : d.ps(k)) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
            sum += q.x;
            ++n;
        }
        if (n != p.anzp) return false;
        for (std::int32_t s = 0; s < p.anzs; ++s)
            sum += d.snap(k)[s].x;
        (void)d.EncodeText(d.Details(k).textstr);
    }
    TDxfGCodeOptions options;
    options.optimizeorder = size % 2 == 1;
    options.relativekoordinaten = size % 3 == 1;
    options.DoInvertXCoordinates = size % 5 == 1;
    options.sizemode = size % 7 == 1 ? TDxfSizeMode::SetWidth : TDxfSizeMode::FromDrawing;
    options.donotcreatearcs = size % 11 == 1;
    options.doanschnitt = size % 13 == 1;
    options.mainformabsolutecheckchecked = size % 17 == 1;
    options.setnachkomma = size % 19 != 1;
    options.setstart = size % 23 == 1;
    const std::string program = MakeDxfGCodeText(d, 0, options);
    if (program.find("nan") != std::string::npos || program.find("inf") != std::string::npos)
        return false;
    // The walk in parts on two threads writes the same program wherever the seams fall.
    std::string parted;
    MakeDxfGCodePieces(
        d, 0, options, nullptr,
        [&](std::string_view piece) {
            parted += piece;
            return true;
        },
        std::int32_t(1 + size % 4));
    if (parted != program) return false;
    if (d.dxf.size() > 2) {
        d.dxf.Replace(d.dxf.size() / 2, "0");
        d.processdxf();
    }
    static volatile double keep;
    keep = sum; // the points are not optimised away
    (void)keep;
    return true;
}

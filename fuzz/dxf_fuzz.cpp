// libFuzzer target: random bytes as a DXF file (ASCII, or binary when they start with the
// binary sentinel) through the reader; then every point is made, the drawing is converted to
// G-code (which never writes a non-finite number), and one line is changed and the text parsed
// again, as the editor does.

#include "dxf/DxfDocument.h"
#include "dxf/DxfGCode.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TDxfDocument d;
    d.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    double sum = 0;
    for (std::int32_t k = 0; k < d.anzpoly; ++k) {
        const tpoly& p = d.polys[std::size_t(k)];
        if (p.linefrom > p.linebis || p.linebis >= std::int32_t(d.dxf.size())) std::abort();
        std::int32_t n = 0;
        for (const Tmypoi& q : d.ps(k)) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) std::abort();
            sum += q.x;
            ++n;
        }
        if (n != p.anzp) std::abort();
        for (std::int32_t s = 0; s < p.anzs; ++s)
            sum += d.snap(k)[s].x;
        (void)d.EncodeText(d.Details(k).textstr);
    }
    // The options that change the geometry or the words, chosen by the input's length.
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
        std::abort();
    if (d.dxf.size() > 2) {
        d.dxf.Replace(d.dxf.size() / 2, "0");
        d.processdxf();
    }
    static volatile double sink;
    sink = sum; // keeps the points from being optimised away
    return 0;
}

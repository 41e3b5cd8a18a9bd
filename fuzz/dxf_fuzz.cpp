// libFuzzer target: random bytes as a DXF file through the reader, the points, the G-code
// conversion and a re-parse (DxfFuzzSteps.h), and the picture (DxfPaintFuzzStep.h).

#include "DxfFuzzSteps.h"
#include "DxfPaintFuzzStep.h"

#include "backplot/HeadlessGui.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The picture's fonts need a QGuiApplication. It goes at exit before Qt's own statics:
    // its end is registered after the first picture, when those made on first use exist.
    static TGuiForText* gui = new TGuiForText;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!RunDxfFuzzSteps(bytes)) std::abort();
    RunDxfPaintFuzzStep(bytes);
    static const bool registered = std::atexit([] { delete gui; }) == 0;
    (void)registered;
    return 0;
}

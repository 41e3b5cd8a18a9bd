// libFuzzer target: random bytes as a DXF file through contour collection, offsets, tabs and
// contour milling (CamFuzzSteps.h).

#include "CamFuzzSteps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!RunCamFuzzSteps(std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    return 0;
}

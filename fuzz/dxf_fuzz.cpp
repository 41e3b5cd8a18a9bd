// libFuzzer target: random bytes as a DXF file through the reader, the points, the G-code
// conversion and a re-parse (DxfFuzzSteps.h).

#include "DxfFuzzSteps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!RunDxfFuzzSteps(std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    return 0;
}

// libFuzzer target: whole programs from random bytes through the interpreter, with the
// machine options taken from the first two bytes, a block limit and a record limit. Calls
// look in an empty subprogram folder of their own, so that the search runs every time.
// Every record of the list must be finite: an overflow ends the run instead.

#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TFuzzHost : public TInterpreterHost {
public:
    TInterpreterOptions options;
    TInterpreterOptions Options() override { return options; }
    bool LiveSegments() override { return true; }
    void SegmentAdded(const TBackplotLine& record, std::size_t) override { last = record; }
    TBackplotLine last{};
};

TInterpreterOptions OptionsFrom(std::uint8_t a, std::uint8_t b) {
    TInterpreterOptions o;
    o.machine = static_cast<TMachine>(a & 3);
    o.diameter = a & 4;
    o.haas = a & 8;
    o.ijkAbsolute = a & 16;
    o.ijkModal = a & 32;
    o.ijkIncremental = a & 64;
    o.swapArcs = a & 128;
    o.semicolonComments = b & 1;
    o.squareComments = b & 2;
    o.skipDeleted = b & 4;
    o.ignoreMCodes = b & 8;
    return o;
}

/// An empty private folder, removed when the fuzzer exits.
const std::string& EmptyFolder() {
    static const struct TFolder {
        std::string path;
        TFolder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "orvantis-fuzz-XXXXXX").string();
            if (::mkdtemp(pattern.data())) path = pattern;
        }
        ~TFolder() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

bool AllFinite(const TDynaArray<TBackplotLine>& lines) {
    for (std::size_t i = 0; i < lines.count(); ++i) {
        const TBackplotLine& r = lines[i];
        for (double v : {r.x, r.y, r.z, r.a, r.b, r.c, r.u, r.v, r.w})
            if (!std::isfinite(v)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    TFuzzHost host;
    host.options = OptionsFrom(data[0], data[1]);
    host.options.subprogramFolder = EmptyFolder();
    TEditBuffer doc;
    doc.insertText(data + 2, std::int64_t(size - 2));
    TInterpreter interpreter(host);
    interpreter.limits.maxBlocks = 20000;
    interpreter.limits.maxRecords = 200000;
    interpreter.CalcBtnClick(doc);
    if (!AllFinite(interpreter.lines())) __builtin_trap();
    // A second run on the same interpreter starts afresh.
    interpreter.limits.maxBlocks = 200;
    interpreter.CalcBtnClick(doc);
    // Every call is unwound at the end of a run.
    if (interpreter.callDepth() != 0 || interpreter.subprogramFilesOpen() != 0) __builtin_trap();
    if (!AllFinite(interpreter.lines())) __builtin_trap();
    return 0;
}

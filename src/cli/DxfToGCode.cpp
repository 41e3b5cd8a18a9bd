// orvantis-cli dxf2gcode [options] FILE.dxf [-o OUT.nc]: the program the DXF conversion puts
// into the editor, written to OUT or standard output.

#include "app/FormatTools.h"
#include "cam/CamGCode.h"
#include "cli/Commands.h"
#include "common/AtomicFile.h"
#include "common/MessageTable.h"
#include "dxf/DxfGCode.h"
#include "dxf/DxfGCodeOptionTable.h"
#include "dxf/DxfMessages.h"
#include "editor/EditBuffer.h"

#include <algorithm>
#include <cstdio>

namespace {

// layout names the tab to convert, out is the target path (empty means stdout), and
// acceptTruncated goes to OpenDrawingFile.
struct TDxfToGCodeFlags {
    std::string layout;
    std::string out;
    bool acceptTruncated = false;
};

// The command's own options; they are tried only when dxfGCodeOptions does not take an argument.
constexpr TOption<TDxfToGCodeFlags> dxfToGCodeFlags[] = {
    TextOption<&TDxfToGCodeFlags::layout>("Layout", "", "--layout",
                                          "convert the layout NAME instead of the model", "NAME"),
    TextOption<&TDxfToGCodeFlags::out>("Out", "", "-o",
                                       "write the program to OUT (replaced safely) instead of "
                                       "standard output",
                                       "OUT"),
    CheckOption<&TDxfToGCodeFlags::acceptTruncated>(
        "AcceptTruncated", "", "--accept-truncated",
        "go on with a file cut off before its end (else: exit 6)"),
};
static_assert(OptionNamesUnique<TDxfToGCodeFlags>(dxfToGCodeFlags));

// Prints the usage line to stderr and returns 1 so callers can return it directly.
int Usage() {
    std::fputs("usage: orvantis-cli dxf2gcode [options] FILE.dxf [-o OUT.nc]\n", stderr);
    return 1;
}

} // namespace

// The help text: the conversion options from dxfGCodeOptions, then --layer written out by hand
// because it is parsed separately, then the command's own flags.
std::string DxfToGCodeUsage() {
    std::string out = "  dxf2gcode [options] FILE.dxf [-o OUT.nc]\n"
                      "               convert the drawing to the program the DXF window makes "
                      "(CR LF line ends)\n";
    AppendOptionUsage(dxfGCodeOptions, out);
    out += "  --layer NAME:KEY=VALUE,...\n"
           "               the milling settings of the contours on layer NAME (repeatable): KEY\n"
           "               one of operation (also none), tool-diameter, top, depth, step-down,\n"
           "               feed, plunge-feed, ramp-angle, tabs, tab-spacing, tab-width,\n"
           "               tab-height, lead-in-radius, lead-out-radius, tool-number, spindle,\n"
           "               cut, climb, tool-change (the last three yes or no); layer by layer\n";
    AppendOptionUsage<TDxfToGCodeFlags>(dxfToGCodeFlags, out);
    return out;
}

// Takes the text by value and returns it unchanged when neither option is set; otherwise it loads
// the text into an edit buffer and renumbers before adding spaces.
std::string DxfProgramText(std::string text, const TDxfGCodeOptions& o) {
    if (!o.numberblocks && !o.addspaces) return text;
    // The editor's own tools, as the window applies them after opening the program.
    TEditBuffer buffer;
    buffer.insertText(text);
    TFormatTools tools(buffer, TBracketPairs{});
    if (o.numberblocks) tools.RenumberBlocks(TRenumberOptions{});
    if (o.addspaces) tools.AddSpaces();
    return buffer.GetAllText();
}

int DxfToGCodeCommand(const std::vector<std::string>& args) {
    TDxfGCodeOptions options;
    TDxfToGCodeFlags flags;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(DxfToGCodeUsage().c_str(), stdout);
            return 0;
        }
        if (a == "--layer") {
            // NAME:KEY=VALUE,KEY=VALUE,...: the name ends at the last ':' before the first '='.
            const std::string v = i + 1 < args.size() ? args[++i] : "";
            const std::size_t eq = v.find('=');
            // For "Cut:Top:depth=2,feed=300" the first '=' comes after "depth", so the ':' before
            // it ends the name "Cut:Top"; with no '=' at all, the last ':' is used.
            const std::size_t colon = eq == std::string::npos ? v.rfind(':') : v.rfind(':', eq);
            // Refuses an empty name (a ':' at the start) and an empty list after the ':'.
            if (colon == std::string::npos || colon == 0 || colon + 1 >= v.size()) {
                std::fprintf(stderr,
                             "orvantis-cli dxf2gcode: --layer wants NAME:KEY=VALUE,... not '%s'\n",
                             v.c_str());
                return 1;
            }
            std::vector<std::string> settings;
            // The loop runs while at <= size, so a trailing comma yields a final empty setting:
            // "L:a=1," gives "a=1" and "".
            for (std::size_t at = colon + 1; at <= v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                settings.push_back(v.substr(at, comma - at));
                at = comma + 1;
            }
            // Each --layer adds its own entry in order, even when the name has been given before.
            options.layersettings.emplace_back(v.substr(0, colon), std::move(settings));
            continue;
        }
        std::string error;
        // The conversion options are tried first; only NotMine passes the argument to the command
        // flags, and Failed prints ParseOption's error.
        TOptionParse parsed = ParseOption(dxfGCodeOptions, args, i, options, error);
        if (parsed == TOptionParse::NotMine)
            parsed = ParseOption<TDxfToGCodeFlags>(dxfToGCodeFlags, args, i, flags, error);
        if (parsed == TOptionParse::Failed) {
            std::fprintf(stderr, "orvantis-cli dxf2gcode: %s\n", error.c_str());
            return 1;
        }
        if (parsed == TOptionParse::Done) continue;
        // An unknown option; a lone "-" is taken as FILE, and a second FILE is a usage error.
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "orvantis-cli dxf2gcode: unknown option '%s'\n", a.c_str());
            return Usage();
        }
        if (!file.empty()) return Usage();
        file = a;
    }
    if (file.empty()) return Usage();
    TDxfDocument doc;
    if (const int status = OpenDrawingFile(doc, file, flags.acceptTruncated)) return status;
    int tab = 0;
    if (!flags.layout.empty()) {
        // The tab is the position of the exact name in TabNames; without --layout it stays 0.
        const std::vector<std::string> names = TabNames(doc);
        const auto it = std::find(names.begin(), names.end(), flags.layout);
        if (it == names.end()) {
            std::fprintf(stderr, "orvantis-cli dxf2gcode: the drawing has no layout '%s'\n",
                         flags.layout.c_str());
            return 1;
        }
        tab = int(it - names.begin());
    }
    // The options are checked only after the drawing has opened, so a bad file is reported before
    // a bad option.
    if (const std::string problem = CamOptionsProblem(options); !problem.empty()) {
        std::fprintf(stderr, "orvantis-cli dxf2gcode: %s\n", problem.c_str());
        return 1;
    }
    // The CAM path is taken when the operation is a CAM operation or any --layer was given; its
    // messages go to stderr before the cut check.
    if (IsCamOperation(options.operation) || !options.layersettings.empty()) {
        const TCamProgram prog = MakeCamGCode(doc, tab, options);
        for (const std::string& m : prog.messages)
            std::fprintf(stderr, "orvantis-cli dxf2gcode: %s\n", m.c_str());
        // A program with nothing cut ends with exit 5 and writes no output.
        if (!prog.cut) {
            std::fprintf(stderr, "%s\n", NothingToCutText().c_str());
            return 5;
        }
        const std::string text = DxfProgramText(prog.text, options);
        // On stdout the result is 0 only when every byte was written and the flush succeeded.
        if (flags.out.empty())
            return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                           std::fflush(stdout) == 0
                       ? 0
                       : 1;
        if (WriteFileAtomically(flags.out, text) != TWriteResult::Ok) {
            std::fprintf(stderr, "orvantis-cli dxf2gcode: cannot write '%s'\n", flags.out.c_str());
            return 1;
        }
        return 0;
    }
    // Renumbering and spaces need the whole text; otherwise the pieces go out as they are made.
    const bool whole = options.numberblocks || options.addspaces;
    bool cut = false;
    // When whole is set, the full text and the cut flag both come from MakeDxfGCodeText before
    // anything is written.
    const std::string text =
        whole ? DxfProgramText(MakeDxfGCodeText(doc, tab, options, nullptr, &cut), options) : "";
    // The shared exit when nothing is cut: the message on stderr and code 5.
    const auto nothing = [] {
        std::fprintf(stderr, "%s\n", NothingToCutText().c_str());
        return 5;
    };
    if (whole && !cut) return nothing();
    if (flags.out.empty()) {
        // Without whole, each piece goes to stdout as it is made, and the callback returns false
        // on a short write; cut is set by the same call, so it is known only after the pieces are
        // out.
        const bool written = whole ? std::fwrite(text.data(), 1, text.size(), stdout) == text.size()
                                   : MakeDxfGCodePieces(
                                         doc, tab, options, nullptr,
                                         [](std::string_view piece) {
                                             return std::fwrite(piece.data(), 1, piece.size(),
                                                                stdout) == piece.size();
                                         },
                                         0, &cut);
        // The nothing-to-cut exit 5 applies only when writing succeeded; a failed write gives 1.
        if (written && !cut) return nothing();
        return std::fflush(stdout) == 0 && written ? 0 : 1;
    }
    // The whole text is written in one go, or WriteDxfGCodeFile produces the program and sets cut.
    const TWriteResult result = whole ? WriteFileAtomically(flags.out, text)
                                      : WriteDxfGCodeFile(flags.out, doc, tab, options, &cut);
    // Nothing-to-cut is checked only after a write that returned Ok, and then gives 5.
    if (result == TWriteResult::Ok && !cut) return nothing();
    if (result != TWriteResult::Ok) {
        std::fprintf(stderr, "orvantis-cli dxf2gcode: cannot write '%s'\n", flags.out.c_str());
        return 1;
    }
    return 0;
}

// orvantis-cli dxf-objects [--points] FILE: the objects of a drawing as the DXF reader sees
// them.

#include "cli/Commands.h"
#include "common/MessageTable.h"
#include "common/NumberText.h"
#include "dxf/DxfDocument.h"

#include <charconv>
#include <cstdio>

namespace {

// Appends v in base 16 with capital digits and no prefix or leading zeros: to_chars writes 'a' to
// 'f', and each of those is shifted to 'A' to 'F', so 255 gives "FF" and 0 gives "0".
void AppendHex(std::string& out, std::uint64_t v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
    for (char* c = buf; c != res.ptr; ++c)
        out += char(*c >= 'a' && *c <= 'f' ? *c - 'a' + 'A' : *c);
}

// Appends v in decimal; 32 bytes hold any long long with its sign, so to_chars always has room
// here.
void AppendInt(std::string& out, long long v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

/// The command's flags.
struct TDxfObjectsFlags {
    // Set by --points: each object line is then followed by one line per point.
    bool points = false;
    // Set by --accept-truncated and passed on to OpenDrawingFile.
    bool acceptTruncated = false;
};

// The one table that both ParseOption and AppendOptionUsage read, so the parsed flags and the help
// text stay in step.
constexpr TOption<TDxfObjectsFlags> dxfObjectsFlags[] = {
    CheckOption<&TDxfObjectsFlags::points>("Points", "", "--points",
                                           "each object is followed by its points: TAB, 'x y z' "
                                           "and the point's flags"),
    CheckOption<&TDxfObjectsFlags::acceptTruncated>(
        "AcceptTruncated", "", "--accept-truncated",
        "go on with a file cut off before its end (else: exit 6)"),
};
// Checked at compile time, so two options with the same name fail the build.
static_assert(OptionNamesUnique<TDxfObjectsFlags>(dxfObjectsFlags));

} // namespace

std::string DxfObjectsUsage() {
    std::string out = "  dxf-objects [--points] FILE\n"
                      "               print one line per object of the DXF drawing FILE, "
                      "TAB-separated:\n"
                      "               'KIND HANDLE LAYER BLOCK LINEFROM LINEBIS NPOINTS'\n";
    // The option lines come from the same table that parsing uses.
    AppendOptionUsage<TDxfObjectsFlags>(dxfObjectsFlags, out);
    return out;
}

// Returns 1 on a usage error, OpenDrawingFile's nonzero status when the drawing does not open, and
// 0 otherwise.
int DxfObjectsCommand(const std::vector<std::string>& args) {
    TDxfObjectsFlags flags;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string error;
        // Only Done skips the argument; every other result falls through, so an option the table
        // does not take ends in the usage message below.
        if (ParseOption<TDxfObjectsFlags>(dxfObjectsFlags, args, i, flags, error) ==
            TOptionParse::Done)
            continue;
        // The first argument that is not an option becomes FILE; a lone "-" counts as a file, and
        // a second file is a usage error.
        if (file.empty() && !(a.size() > 1 && a[0] == '-')) {
            file = a;
        } else {
            std::fprintf(stderr, "usage: orvantis-cli dxf-objects [--points] FILE\n");
            return 1;
        }
    }
    const bool points = flags.points;
    if (file.empty()) {
        std::fprintf(stderr, "usage: orvantis-cli dxf-objects [--points] FILE\n");
        return 1;
    }
    TDxfDocument doc;
    if (const int status = OpenDrawingFile(doc, file, flags.acceptTruncated)) return status;
    std::string out;
    for (std::int32_t k = 0; k < doc.anzpoly; ++k) {
        const tpoly& p = doc.polys[std::size_t(k)];
        out += KindName(p);
        out += '\t';
        // A zero handle leaves the field empty, so the line still has its seven TAB-separated
        // fields.
        if (p.han != 0) AppendHex(out, p.han);
        out += '\t';
        out += p.layer;
        out += '\t';
        out += p.theblockname;
        out += '\t';
        AppendInt(out, p.linefrom);
        out += '\t';
        AppendInt(out, p.linebis);
        out += '\t';
        AppendInt(out, p.anzp);
        out += '\n';
        if (points) {
            // Point lines start with a TAB, so they can be told apart from object lines.
            for (const Tmypoi& q : doc.ps(k)) {
                out += '\t';
                AppendDxfNumber(out, q.x);
                out += ' ';
                AppendDxfNumber(out, q.y);
                out += ' ';
                AppendDxfNumber(out, q.z);
                // Member pointers paired with their names; each set flag is appended in table
                // order, e.g. "\t1 2 0 moveonly isg2".
                static constexpr struct {
                    bool Tmypoi::*flag;
                    const char* name;
                } flags[] = {{&Tmypoi::donotdraw, "donotdraw"},
                             {&Tmypoi::moveonly, "moveonly"},
                             {&Tmypoi::createarcs, "createarcs"},
                             {&Tmypoi::isg2, "isg2"},
                             {&Tmypoi::setwid, "setwid"},
                             {&Tmypoi::doadddimtexthere, "doadddimtexthere"}};
                for (const auto& f : flags)
                    if (q.*f.flag) {
                        out += ' ';
                        out += f.name;
                    }
                out += '\n';
            }
        }
        // Once the buffer passes 65536 bytes it goes to stdout and is emptied, so a large drawing
        // is not held as one string.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

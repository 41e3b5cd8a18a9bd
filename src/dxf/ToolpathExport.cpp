#include "dxf/ToolpathExport.h"

#include "backplot/ViewState.h"
#include "common/NumberText.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace {

// The group codes carry irregular leading blanks; readers accept them and the exact bytes
// are part of the file's fixed form.
constexpr std::string_view kHead[] = {
    " 0",  "SECTION",    "  2", "TABLES", " 0", "TABLE",
    " 2",  "LTYPE",      "70",  "1",      "0",  "LTYPE",
    "2",   "AUSGEZOGEN", "70",  "0",      "3",  "Ausgezogenen Linie",
    "72",  "65",         "73",  "0",      "40", "0.0",
    "0",   "ENDTAB",     " 0",  "TABLE",  " 2", "LAYER",
    "70",  "1",          "0",   "LAYER",  "2",  "0",
    "70",  "0",          "62",  "7",      "6",  "AUSGEZOGEN",
    " 0",  "ENDTAB",     " 0",  "ENDSEC", " 0", "SECTION",
    "  2", "ENTITIES",
};
constexpr std::string_view kTail[] = {"  0", "ENDSEC", "  0", "EOF"};
constexpr std::string_view kPolylineStart[] = {"0", "POLYLINE", "8", "0", "70", "8", "66", "1"};
constexpr std::string_view kPolylineEnd[] = {"0", "SEQEND"};

struct TPoint {
    double x, y, z;
};

/// The point the backplot shows for a record: u, v, w added, then turned by a, b, c.
TPoint DisplayedPoint(const TBackplotLine& r) {
    TPoint p{r.x + r.u, r.y + r.v, r.z + r.w};
    if (r.a != 0 || r.b != 0 || r.c != 0)
        viewstate_detail::TurnByRotaryAxes(p.x, p.y, p.z, r.a, r.b, r.c);
    return p;
}

bool Finite(const TPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

class TDxfLines {
public:
    explicit TDxfLines(const TChunkSink& sink) : sink_(sink) { buf_.reserve(kFlushAt + 256); }

    template <std::size_t N> void Items(const std::string_view (&items)[N]) {
        for (std::string_view s : items)
            Line(s);
    }
    void Line(std::string_view s) {
        buf_.append(s);
        buf_ += "\r\n";
    }
    void Vertex(const TPoint& p) {
        buf_ += "0\r\nVERTEX\r\n8\r\n0\r\n70\r\n32\r\n10\r\n";
        AppendNumber(buf_, p.x);
        buf_ += "\r\n20\r\n";
        AppendNumber(buf_, p.y);
        buf_ += "\r\n30\r\n";
        AppendNumber(buf_, p.z);
        buf_ += "\r\n";
    }
    /// Hands on what has gathered once it is large enough (or always with `force`).
    bool Flush(bool force = false) {
        if (!ok_ || buf_.empty() || (!force && buf_.size() < kFlushAt)) return ok_;
        ok_ = sink_(reinterpret_cast<const unsigned char*>(buf_.data()), buf_.size());
        buf_.clear();
        return ok_;
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    const TChunkSink& sink_;
    std::string buf_;
    bool ok_ = true;
};

} // namespace

bool WriteToolpathDxf(const TDynaArray<TBackplotLine>& lines, const TChunkSink& sink) {
    TDxfLines out(sink);
    out.Items(kHead);
    bool open = false;
    // Unknown after a point that cannot be written (NaN, infinite): the next feed move then
    // has no start it could be drawn from.
    bool havePrevious = true;
    TPoint previous{0, 0, 0};
    for (std::size_t i = 0; i < lines.count(); ++i) {
        const TBackplotLine& r = lines[i];
        if (r.posvon < 0) continue;
        const TPoint p = DisplayedPoint(r);
        // Rapid moves are drawn (dotted) but are not cuts: like pen-up moves they end the
        // polyline, and their end point starts the next one.
        const bool feed = r.visible != 0 && r.style != psDot;
        if (!Finite(p) || !feed) {
            if (open) out.Items(kPolylineEnd);
            open = false;
            havePrevious = Finite(p);
            previous = p;
        } else {
            if (!open && havePrevious) {
                out.Items(kPolylineStart);
                out.Vertex(previous);
                open = true;
            }
            if (open) out.Vertex(p);
            havePrevious = true;
            previous = p;
        }
        if (!out.Flush()) return false;
    }
    if (open) out.Items(kPolylineEnd);
    out.Items(kTail);
    return out.Flush(true);
}

std::string ToolpathDxfText(const TDynaArray<TBackplotLine>& lines) {
    std::string text;
    WriteToolpathDxf(lines, [&text](const unsigned char* data, std::size_t len) {
        text.append(reinterpret_cast<const char*>(data), len);
        return true;
    });
    return text;
}

TWriteResult ExportToolpathDxf(const TDynaArray<TBackplotLine>& lines, const std::string& path) {
    return WriteFileAtomically(
        path, false, [&lines](const TChunkSink& sink) { return WriteToolpathDxf(lines, sink); });
}

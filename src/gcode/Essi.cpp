// The reader for ESSI code (cutting machines), used instead of the block pipeline.
//
// A line holds signed integers: "5" and "6" switch rapid moves on and off, two numbers
// (dx dy) are a straight move, five (dx dy i j s) an arc about (i, j) relative to the start,
// counter-clockwise when s is "+". The colours are fixed.

#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr std::uint32_t essiRapid = 0xFFAC00;
constexpr std::uint32_t essiLine = 0xFFFFFF;
constexpr std::uint32_t essiArcCcw = 0x0000FF;
constexpr std::uint32_t essiArcCw = 0x00FF00;

/// A signed integer as an item holds it ("+1000", "-5", "7"); a sign always starts an item,
/// so an item has at most one.
bool ReadInteger(const std::string& item, double& value) {
    const char* b = item.data();
    const char* e = b + item.size();
    if (b < e && *b == '+') ++b;
    std::int32_t v = 0;
    auto res = std::from_chars(b, e, v);
    if (res.ec != std::errc() || res.ptr != e) return false;
    value = v;
    return true;
}

} // namespace

void TInterpreter::RunEssi() {
    double cx = 0, cy = 0;
    bool rapid = false;
    while (!Stopping()) {
        if (control.breakprogram) {
            Stop(TRunEnd::Stopped);
            break;
        }
        if (!active_->NextLine()) break;
        if (result_.blocks >= limits.maxBlocks) {
            result_.failedLine = active_->alinenr(); // the block that would run: in the loop
            Stop(TRunEnd::BlockLimit);
            break;
        }
        ++result_.blocks;
        curLineNr_ = active_->alinenr();
        blockVon_ = active_->linecursor().olpos;
        blockBis_ = active_->linecursor().lpos - 1;
        EssiLine(active_->line(), cx, cy, rapid);
    }
}

void TInterpreter::EssiLine(std::string_view line, double& cx, double& cy, bool& rapid) {
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ')
        line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ')
        line.remove_suffix(1);
    if (line.empty()) return;

    // Items: a "+" or "-" starts a new one; spaces are skipped.
    constexpr int maxitems = 6;
    std::string items[maxitems];
    int count = 0;
    std::string current;
    for (char c : line) {
        if (c == ' ') continue;
        if ((c == '+' || c == '-') && !current.empty()) {
            if (count < maxitems) items[count] = current;
            ++count;
            current.clear();
        }
        current += c;
    }
    if (!current.empty()) {
        if (count < maxitems) items[count] = current;
        ++count;
    }

    double v[4] = {};
    if (count == 1) {
        if (!ReadInteger(items[0], v[0])) return;
        if (v[0] == 5) rapid = true;
        if (v[0] == 6) rapid = false;
    } else if (count == 2) {
        if (!ReadInteger(items[0], v[0]) || !ReadInteger(items[1], v[1])) return;
        if (rapid)
            pen_ = {essiRapid, psDot};
        else
            pen_.color = essiLine;
        TAxes p{};
        p[axX] = cx + v[0];
        p[axY] = cy + v[1];
        AddLineSegment(p);
        pen_.style = psSolid;
        cx += v[0];
        cy += v[1];
    } else if (count == 5) {
        for (int k = 0; k < 4; ++k)
            if (!ReadInteger(items[k], v[k])) return;
        const bool ccw = items[4] == "+";
        pen_.color = ccw ? essiArcCcw : essiArcCw;
        TAxes start{}, end{};
        start[axX] = cx;
        start[axY] = cy;
        end[axX] = cx + v[0];
        end[axY] = cy + v[1];
        DrawArc(ccw, cx + v[2], cy + v[3], std::sqrt(v[2] * v[2] + v[3] * v[3]), start, end);
        cx += v[0];
        cy += v[1];
    }
}

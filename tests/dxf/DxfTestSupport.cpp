/*
 * Turns a parsed TDxfDocument into text so that two parses can be compared as strings. The
 * document's counters come first, then for each poly its kind, names, integer fields, floating
 * fields and details on one line, followed by one line per point and per snap point. Layers, line
 * types, blocks and layouts follow. Values are separated by one space, so a difference in the dump
 * points to the field that differs. Every integer field is cast to long long so that one helper
 * serves all integer types.
 */
#include "DxfTestSupport.h"

#include "common/NumberText.h"

namespace {

// The trailing space keeps adjacent numbers apart; AppendDxfNumber decides how the double itself
// is written.
void Num(std::string& out, double v) {
    AppendDxfNumber(out, v);
    out += ' ';
}

// Like Num, but for integers through std::to_string; callers widen each field to long long first.
void Int(std::string& out, long long v) {
    out += std::to_string(v);
    out += ' ';
}

} // namespace

std::string Dump(const TDxfDocument& d) {
    std::string out;
    Int(out, d.anzpoly);
    Int(out, d.insertlinepos);
    Int(out, d.layerinsertlinenr);
    Int(out, d.ltypeinsetlinenr);
    Int(out, d.handleseedpos);
    Int(out, (long long)d.maxhandle);
    Int(out, d.maxviewportid);
    Int(out, d.cadver);
    // plotstylereaded is a string, so it closes the header line instead of going through Int.
    out += d.plotstylereaded + "\n";
    // The loop runs up to anzpoly, not polys.size(), so polys and the per-poly lookups below must
    // hold at least anzpoly entries.
    for (std::int32_t k = 0; k < d.anzpoly; ++k) {
        const tpoly& p = d.polys[std::size_t(k)];
        out +=
            std::string(KindName(p)) + " " + p.layer + "|" + p.ltname + "|" + p.theblockname + "|";
        for (long long v :
             {(long long)p.han, (long long)p.layhan, (long long)p.linefrom, (long long)p.linebis,
              (long long)p.anzp, (long long)p.anzs, (long long)p.layerlinenr,
              (long long)p.ltnamelinenr, (long long)p.colornr, (long long)p.colorlinenr,
              (long long)p.lineweight, (long long)p.lineweightlinenr, (long long)p.winkel1linenr,
              (long long)p.winkel2linenr, (long long)p.radiuslinenr, (long long)p.isclosed,
              (long long)p.ispaperspace, (long long)p.isblock})
            Int(out, v);
        for (double v : {p.cx, p.cy, p.cz, p.radius, p.rotation, p.thewid, p.reinx, p.reiny,
                         p.reinz, p.rausx, p.rausy, p.rausz, p.blockbasex, p.blockbasey})
            Num(out, v);
        // Details, ps and snap are all looked up by the same poly index k.
        const TPolyDetails& e = d.Details(k);
        out += e.textstr + "|" + e.insertstr + "|" + e.messuaretxt + "|";
        for (double v : {e.cx1, e.cy1, e.cx3, e.cy3, e.cx4, e.cy4, e.radius1, e.radius2, e.scalex,
                         e.extz, e.widx, e.panx, e.viewheight})
            Num(out, v);
        out += '\n';
        for (const Tmypoi& q : d.ps(k)) {
            out += "  ";
            for (double v :
                 {q.x, q.y, q.z, q.bulge, q.centerx, q.centery, q.winkel1, q.winkel2, q.wid})
                Num(out, v);
            for (long long v :
                 {(long long)q.linex, (long long)q.liney, (long long)q.linez, (long long)q.mode,
                  (long long)q.anzpunkte0, (long long)q.botharrows, (long long)q.isg2,
                  (long long)q.createarcs, (long long)q.setwid, (long long)q.moveonly,
                  (long long)q.donotdraw, (long long)q.doadddimtexthere})
                Int(out, v);
            out += '\n';
        }
        // Snap points are read by index up to the poly's anzs, so snap(k) must hold at least anzs
        // points.
        for (std::int32_t s = 0; s < p.anzs; ++s) {
            out += "  snap ";
            Num(out, d.snap(k)[s].x);
            Num(out, d.snap(k)[s].y);
            out += '\n';
        }
    }
    for (const TLayer& l : d.layers) {
        out += "layer " + l.name + "|" + l.ltname + "|";
        for (long long v :
             {(long long)l.colornr, (long long)l.colorlinenr, (long long)l.flag,
              (long long)l.flaglinenr, (long long)l.lineweight, (long long)l.ltnamelinenr})
            Int(out, v);
        out += '\n';
    }
    for (const TLineType& l : d.linetype) {
        out += "ltype " + l.name + "|" + l.desc + "|";
        // The float parts are widened to double and written like every other number.
        for (float v : l.parts)
            Num(out, v);
        out += '\n';
    }
    // blockname and the two numbers are separated by spaces, not '|', unlike the layer and line
    // type lines.
    for (const tblock& b : d.blocks)
        out += "block " + b.blockname + " " + std::to_string(b.linetoinsert) + " " +
               std::to_string(b.hand) + "\n";
    for (const Tlayout& l : d.layouts)
        out += "layout " + l.name + " " + std::to_string(l.order) + "\n";
    return out;
}

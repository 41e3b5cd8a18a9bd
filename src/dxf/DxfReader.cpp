// processdxf: one forward pass over `dxf` that rebuilds the parsed structures, or, after
// edits of values only, a new reading of just the objects that hold them.

#include "dxf/DxfReaderImpl.h"

#include <algorithm>
#include <cmath>

using namespace dxfread;

bool TDxfReader::Next() {
    if (pos_ + 1 >= n_) {
        pos_ = n_ + 1;
        code_ = noCode;
        value_ = {};
        return false;
    }
    const std::string_view c = Trim(t_[pos_]);
    int code = 0;
    // A code line that does not convert completely (for example "1O" or an empty line) still uses
    // up its pair, but takes noCode, so no case below matches it. " 10\r" trims to "10" and
    // converts.
    auto res = std::from_chars(c.data(), c.data() + c.size(), code);
    // Reads the pair at pos_ and pos_+1 as one group. With fewer than two lines left, pos_ is
    // pushed past n_ and the code becomes noCode, so any later call also returns false.
    if (res.ec != std::errc() || res.ptr != c.data() + c.size() || c.empty()) code = noCode;
    code_ = code;
    value_ = Trim(t_[pos_ + 1]);
    pos_ += 2;
    return true;
}

// Runs the whole parse in one loop. pending_ means a sub-reader (table, block header, layout,
// object or variables) stopped at a code 0 it did not own. That group is then handled here without
// calling Next again, so no object or section marker is skipped.
void TDxfReader::Run() {
    while (true) {
        if (!pending_ && !Next()) {
            // The file counts as truncated when no EOF came or a SECTION was never closed by
            // ENDSEC; lastlineread is then the line count, otherwise 0.
            d_.truncated = !eofSeen_ || sectionOpen_;
            d_.lastlineread = d_.truncated ? std::int32_t(n_) : 0;
            break;
        }
        pending_ = false;
        if (code_ == 0) {
            if (value_ == "EOF") eofSeen_ = true;
            if (value_ == "SECTION" || value_ == "ENDSEC") {
                sectionOpen_ = value_ == "SECTION";
                if (sectionOpen_) d_.hassections = true;
                // Only the first ENDSEC closing ENTITIES sets insertlinepos, to the line of its
                // "0" code, because the value must still be below 0.
                if (value_ == "ENDSEC" && inEntities_ && d_.insertlinepos < 0)
                    d_.insertlinepos = CodeLine();
                // Every SECTION or ENDSEC clears the section flags. inBlocks_ is cleared only at
                // ENDSEC; after a SECTION it is set again by the section's name group.
                inEntities_ = inBlockDef_ = inObjects_ = inTables_ = false;
                if (value_ == "ENDSEC") inBlocks_ = false;
                // Only the first code 2 after SECTION names the section; later code-2 groups are
                // values of other records.
                nameExpected_ = value_ == "SECTION";
                block_ = nullptr;
                continue;
            }
            if (inTables_ && value_ == "TABLE") {
                ReadTable();
                continue;
            }
            if (inBlocks_ && value_ == "BLOCK") {
                ReadBlockHeader();
                continue;
            }
            if (inBlocks_ && value_ == "ENDBLK") {
                if (!d_.blocks.empty()) d_.blocks.back().linetoinsert = CodeLine();
                inBlockDef_ = false;
                block_ = nullptr;
                continue;
            }
            if (inObjects_ && value_ == "LAYOUT") {
                ReadLayout();
                continue;
            }
            if (inObjects_ && value_ == "IMAGEDEF") {
                std::uint64_t handle = 0;
                std::string file;
                // Reads the IMAGEDEF's groups up to the next code 0, which is left pending for
                // Run. An image file is recorded only with a nonzero handle and a non-empty name.
                while (Next()) {
                    if (code_ == 0) {
                        pending_ = true;
                        break;
                    }
                    if (code_ == 5) ReadHandle(value_, handle);
                    if (code_ == 1) file = d_.DecodeText(value_);
                }
                if (handle != 0 && !file.empty()) d_.imagefiles.emplace_back(handle, file);
                continue;
            }
            if (inObjects_ && (value_ == "WIPEOUTVARIABLES" || value_ == "RASTERVARIABLES")) {
                // Code 70: whether wipeouts' and images' frames are shown.
                bool& shown = value_ == "WIPEOUTVARIABLES" ? d_.wipeoutframes : d_.imageframes;
                while (Next()) {
                    if (code_ == 0) {
                        pending_ = true;
                        break;
                    }
                    std::int32_t iv;
                    if (code_ == 70 && Int(iv)) shown = iv != 0;
                }
                continue;
            }
            // Objects are read only in ENTITIES or between a block header and its ENDBLK. An
            // unknown kind is passed over, but its groups still fall through to the switch below,
            // so its handles still raise maxhandle.
            if (inEntities_ || (inBlocks_ && inBlockDef_)) {
                if (const TDxfKindInfo* k = FindKind(value_)) ReadEntity(*k);
            }
            continue;
        }
        switch (code_) {
        case 2:
            if (nameExpected_) {
                nameExpected_ = false;
                inEntities_ = value_ == "ENTITIES";
                inBlocks_ = value_ == "BLOCKS";
                inObjects_ = value_ == "OBJECTS";
                inTables_ = value_ == "TABLES";
            }
            break;
        case 9:
            // Each header variable name arms at most one flag and disarms the others. A variable
            // whose value code never comes is therefore forgotten at the next code 9, and a value
            // is taken only from the first matching group after its name.
            handseedArmed_ = value_ == "$HANDSEED";
            acadverArmed_ = value_ == "$ACADVER";
            codepageArmed_ = value_ == "$DWGCODEPAGE";
            insunitsArmed_ = value_ == "$INSUNITS";
            ltscaleArmed_ = value_ == "$LTSCALE";
            break;
        case 40:
            if (ltscaleArmed_) {
                ltscaleArmed_ = false;
                double v;
                // Only a finite, positive $LTSCALE replaces the document's value.
                if (ReadDxfReal(value_, v) && std::isfinite(v) && v > 0) d_.ltscale = v;
            }
            break;
        case 70:
            if (insunitsArmed_) {
                insunitsArmed_ = false;
                std::int32_t v;
                if (ReadInt(value_, v)) d_.insunits = v;
            }
            break;
        case 1:
            if (acadverArmed_) {
                acadverArmed_ = false;
                std::int32_t v;
                // The version number is the digits after the first two characters, so "AC1015"
                // gives 1015; a value of two characters or fewer is ignored.
                if (value_.size() > 2 && ReadInt(value_.substr(2), v)) d_.cadver = v;
            }
            break;
        case 3:
            if (codepageArmed_) {
                codepageArmed_ = false;
                d_.dwgcodepage = std::string(value_);
            }
            break;
        case 5:
        case 105:
            // $HANDSEED holds the next free handle, so maxhandle is raised to one below it; h > 0
            // keeps h - 1 from wrapping. handleseedpos is the line of the seed's value. All other
            // code 5 and 105 groups only raise maxhandle.
            if (handseedArmed_ && code_ == 5) {
                handseedArmed_ = false;
                d_.handleseedpos = ValueLine();
                std::uint64_t h;
                if (ReadHandle(value_, h) && h > 0) d_.maxhandle = std::max(d_.maxhandle, h - 1);
            } else {
                NoteHandle();
            }
            break;
        default:
            break;
        }
    }
}

// Reads one TABLE up to its ENDTAB. The first code 2 names the table, and a record is started only
// when its type matches that name. lt and layer point at the record being filled, and at most one
// of them is set at a time.
void TDxfReader::ReadTable() {
    std::string_view tableName;
    TLineType* lt = nullptr;
    TLayer* layer = nullptr;
    while (Next()) {
        if (code_ == 0) {
            if (value_ == "ENDTAB") {
                // Set only when the table held at least one record of that kind, to the line of
                // the ENDTAB's "0" code.
                if (lt) d_.ltypeinsetlinenr = CodeLine();
                if (layer) d_.layerinsertlinenr = CodeLine();
                return;
            }
            // A table left open by a broken file ends at the next section.
            if (value_ == "ENDSEC" || value_ == "SECTION" || value_ == "EOF") {
                pending_ = true;
                return;
            }
            if (value_ == "LTYPE" && tableName == "LTYPE") {
                d_.linetype.emplace_back();
                lt = &d_.linetype.back();
                layer = nullptr;
            } else if (value_ == "LAYER" && tableName == "LAYER") {
                d_.layers.emplace_back();
                layer = &d_.layers.back();
                lt = nullptr;
            }
            continue;
        }
        std::int32_t iv;
        switch (code_) {
        case 2:
            if (lt)
                lt->name = d_.DecodeText(value_);
            else if (layer)
                layer->name = d_.DecodeText(value_);
            else
                tableName = value_;
            break;
        case 5:
        case 105:
            NoteHandle();
            // Both codes raise maxhandle, but only code 5 is the layer's own handle.
            if (layer && code_ == 5) ReadHandle(value_, layer->layhan);
            break;
        case 3:
            if (lt) lt->desc = d_.DecodeText(value_);
            break;
        case 49:
            if (lt) {
                double v;
                // Code 49 groups are appended in the order they come, stored as floats.
                if (Real(v)) lt->parts.push_back(float(v));
            }
            break;
        case 6:
            if (layer) {
                layer->ltname = d_.DecodeText(value_);
                layer->ltnamepresent = true;
                layer->ltnamelinenr = ValueLine();
            }
            break;
        case 62:
            if (layer && Int(iv)) {
                layer->colornr = iv;
                layer->colorlinenr = ValueLine();
                layer->colorpresent = true;
            }
            break;
        case 70:
            if (layer && Int(iv)) {
                layer->flag = iv;
                layer->flaglinenr = ValueLine();
                layer->flagpresent = true;
            }
            break;
        case 370:
            if (layer && Int(iv)) {
                layer->lineweight = iv;
                layer->lineweightlinenr = ValueLine();
                layer->linweightpresent = true;
            }
            break;
        case 290:
            if (layer && Int(iv)) layer->plotflag = iv;
            break;
        case 390:
            if (layer) d_.plotstylereaded = std::string(value_);
            break;
        default:
            break;
        }
    }
}

// Reads a BLOCK header up to the next code 0. The header is appended, and block_ and inBlockDef_
// are set, so the objects that follow belong to this block until ENDBLK.
void TDxfReader::ReadBlockHeader() {
    tblock b;
    std::string name2;
    bool have3 = false;
    bool inAppGroup = false;
    while (Next()) {
        if (code_ == 0) {
            pending_ = true;
            break;
        }
        if (code_ == 102) {
            // A 102 value starting with "{" opens an application group, and any other 102 value
            // closes it. Groups inside such a group are skipped.
            inAppGroup = !value_.empty() && value_.front() == '{';
            continue;
        }
        if (inAppGroup) continue;
        double v;
        switch (code_) {
        case 3:
            b.blockname = d_.DecodeText(value_);
            have3 = true;
            break;
        case 2:
            name2 = d_.DecodeText(value_);
            break;
        case 330:
            ReadHandle(value_, b.hand);
            break;
        case 10:
            if (Real(v)) b.basex = v;
            break;
        case 20:
            if (Real(v)) b.basey = v;
            break;
        case 30:
            if (Real(v)) b.basez = v;
            break;
        case 5:
            NoteHandle();
            break;
        default:
            break;
        }
    }
    // Some writers give only the code-2 name.
    if (!have3) b.blockname = std::move(name2);
    d_.blocks.push_back(std::move(b));
    block_ = &d_.blocks.back();
    inBlockDef_ = true;
}

void TDxfReader::ReadLayout() {
    Tlayout l;
    while (Next()) {
        if (code_ == 0) {
            pending_ = true;
            break;
        }
        double Tlayout::*field;
        double v;
        // Real-valued layout codes are looked up in layoutFields and written through a pointer to
        // a Tlayout member; these codes never reach the switch.
        if (FindRealField(layoutFields, code_, field)) {
            if (Real(v)) l.*field = v;
            continue;
        }
        switch (code_) {
        case 1:
            l.name = d_.DecodeText(value_);
            break;
        case 71:
            Int(l.order);
            break;
        case 72: {
            std::int32_t units;
            // Code 72 equal to 0 marks the paper size as inches; any other integer clears the
            // mark.
            if (Int(units)) l.paperinches = units == 0;
            break;
        }
        case 330:
            ReadHandle(value_, l.layhan);
            break;
        case 5:
            NoteHandle();
            break;
        default:
            break;
        }
    }
    d_.layouts.push_back(std::move(l));
}

// Returns true when the group is a common one allowed by the bit mask `common`, and false so that
// the kind's own reader handles it. An allowed group is consumed even when its value does not
// convert.
bool TDxfReader::CommonCode(tpoly& p, std::uint8_t common) {
    std::int32_t iv;
    switch (code_) {
    case 5:
        if (!(common & cHandle)) return false;
        if (ReadHandle(value_, p.han)) d_.maxhandle = std::max(d_.maxhandle, p.han);
        return true;
    case 330:
        if (!(common & cOwner)) return false;
        // Only the first 330 of an object is its owner; later ones, such as hatch boundary
        // sources, leave layhan alone.
        if (!s_.ownerRead) ReadHandle(value_, p.layhan);
        s_.ownerRead = true;
        return true;
    case 67:
        if (!(common & cPaper)) return false;
        p.ispaperspace = value_ == "1";
        return true;
    case 8:
        if (!(common & cLayer)) return false;
        p.layer = d_.DecodeText(value_);
        p.layerpresent = true;
        p.layerlinenr = ValueLine();
        return true;
    case 48: {
        if (!(common & cLtype)) return false;
        double v;
        // The object's linetype scale is kept only when it is finite and lies strictly between 0
        // and 1e6.
        if (ReadDxfReal(value_, v) && std::isfinite(v) && v > 0 && v < 1e6) p.ltscale = float(v);
        return true;
    }
    case 6:
        if (!(common & cLtype)) return false;
        p.ltname = d_.DecodeText(value_);
        p.ltnamepresent = true;
        p.ltnamelinenr = ValueLine();
        return true;
    case 370:
        if (!(common & cWeight)) return false;
        if (Int(iv)) {
            p.lineweight = iv;
            p.linweightpresent = true;
            p.lineweightlinenr = ValueLine();
        }
        return true;
    case 62:
        if (!(common & cColor)) return false;
        if (Int(iv)) {
            p.colornr = iv;
            p.colorlinenr = ValueLine();
            p.colorispresent = true;
        }
        return true;
    case 420: // a true colour wins over the colour number, as in every CAD program
        if (!(common & cColor)) return false;
        // Keeps the low 24 bits, the 0xRRGGBB colour.
        if (Int(iv)) p.truecolor = iv & 0xFFFFFF;
        return true;
    default:
        return false;
    }
}

// Reads object k again in place. It sets the section flags and block_ as a full parse would have
// them at that object. It fails when the kind at its first line differs, or when the new reading
// ends on a different last line than before.
bool TDxfReader::ReparseObject(std::int32_t k) {
    const tpoly& p = d_.polys[std::size_t(k)];
    inEntities_ = !p.isblock;
    inBlockDef_ = p.isblock;
    block_ = nullptr;
    if (p.isblock) {
        // The block the object lies in: the first whose ENDBLK follows it.
        for (tblock& b : d_.blocks)
            if (b.linetoinsert > p.linefrom) {
                block_ = &b;
                break;
            }
        if (!block_ || block_->blockname != p.theblockname) return false;
    }
    // linefrom is the line of the object's "0" code, so Next reads its type name.
    pos_ = std::size_t(p.linefrom);
    if (!Next() || code_ != 0) return false;
    const TDxfKindInfo* kind = FindKind(value_);
    if (!kind || std::uint8_t(kind->kind) != p.kind) return false;
    const std::int32_t linebis = p.linebis;
    ReadEntity(*kind, k);
    return d_.polys[std::size_t(k)].linebis == linebis;
}

void TDxfDocument::processdxf() {
    // A partial re-read is tried only after an earlier parse and when the text's structure is
    // unchanged. Whenever it declines, a full parse rebuilds everything, including what the
    // partial attempt already changed.
    if (!(parsed_ && !dxf.Restructured() && ReparseChangedObjects())) FullParse();
    parsed_ = true;
    dxf.MarkClean();
    InitOrderList();
}

// Returns false whenever an edited line cannot be handled by re-reading just its object;
// processdxf then falls back to a full parse.
bool TDxfDocument::ReparseChangedObjects() {
    // Points of objects read again are added at the end of the pools; past some waste a
    // full parse packs them again.
    std::size_t live = 0;
    for (std::int32_t k = 0; k < anzpoly; ++k)
        live += polys[std::size_t(k)].npt;
    // For example, with 1000 live points a pool of more than 67,536 points forces a full parse.
    if (pointpool_.size() > 2 * live + 65536) return false;
    std::vector<std::uint32_t> lines = dxf.ReplacedLines();
    std::sort(lines.begin(), lines.end());
    // After sorting and removing duplicates, the lines of one object sit next to each other, so
    // below each object is added once.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::vector<std::int32_t> objects;
    for (const std::uint32_t line : lines) {
        if (line >= dxf.size()) return false;
        // The object holding the line: the last one starting at or before it.
        auto it = std::upper_bound(polys.begin(), polys.begin() + anzpoly, std::int32_t(line),
                                   [](std::int32_t l, const tpoly& p) { return l < p.linefrom; });
        // A line before the first object lies outside every object.
        if (it == polys.begin()) return false;
        const tpoly& p = *(it - 1);
        if (std::int32_t(line) > p.linebis || (std::int32_t(line) - p.linefrom) % 2 == 0)
            return false; // outside the objects, or a group code changed
        // Values whose change reaches beyond their object: handles and viewport ids (the
        // document's highest), and code-0 values (the structure).
        std::string_view code = dxf[line - 1];
        while (!code.empty() && (code.front() == ' ' || code.front() == '\t'))
            code.remove_prefix(1);
        while (!code.empty() && (code.back() == ' ' || code.back() == '\t' || code.back() == '\r'))
            code.remove_suffix(1);
        // dxf[line - 1] is the group code above the edited value. An empty code is refused like
        // the structural codes.
        if (code == "0" || code == "5" || code == "105" || code == "69" || code.empty())
            return false;
        const auto k = std::int32_t(it - 1 - polys.begin());
        if (objects.empty() || objects.back() != k) objects.push_back(k);
    }
    for (const std::int32_t k : objects) {
        // A fresh reader per object, so no state is carried from one object into the next.
        TDxfReader reader(*this);
        if (!reader.ReparseObject(k)) return false;
    }
    // What a parse leaves in every object: no selection, no lock, no passes.
    for (std::int32_t k = 0; k < anzpoly; ++k) {
        tpoly& p = polys[std::size_t(k)];
        p.selected = p.massselected = p.locked = false;
        p.feedrate1 = p.feedrate2 = p.feedrate3 = p.repetitions = 0;
        p.power = p.power2 = p.power3 = 0;
        p.nr = -1;
    }
    return true;
}

// Clears all parsed state and the pools, reads the text from its start in one Run, then sets the
// layer and linetype counts and sorts the layouts.
void TDxfDocument::FullParse() {
    polys.clear();
    anzpoly = 0;
    order.clear();
    layers.clear();
    linetype.clear();
    layouts.clear();
    linkedcolumns.clear();
    blocks.clear();
    pointpool_.clear();
    runpool_.clear();
    snappool_.clear();
    details_.clear();
    curves_.clear();
    nurbs_.clear();
    patterns_.clear();
    wipeoutframes = imageframes = true;
    imagefiles.clear();
    insertlinepos = layerinsertlinenr = ltypeinsetlinenr = handleseedpos = -1;
    maxhandle = 0;
    maxviewportid = 2;
    cadver = 1009; // each text says its own version; R12 files often say none
    plotstylereaded.clear();
    dwgcodepage.clear();
    // Room for the smallest objects (a dozen lines each), reserved as address space only:
    // pages never touched cost nothing, and the arrays are not copied while they grow.
    polys.reserve(dxf.size() / 12 + 16);
    pointpool_.reserve(dxf.size() / 6 + 16);
    hassections = truncated = false;
    lastlineread = 0;
    insunits = 0;
    TDxfReader(*this).Run();
    anzlayer = std::int32_t(layers.size());
    anzlt = std::int32_t(linetype.size());
    // Tab order: "Model" first, then by code 71.
    std::stable_sort(layouts.begin(), layouts.end(), [](const Tlayout& a, const Tlayout& b) {
        const bool am = a.name == "Model", bm = b.name == "Model";
        if (am != bm) return am;
        return a.order < b.order;
    });
}

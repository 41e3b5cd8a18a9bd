// processdxf: one forward pass over `dxf` that rebuilds the parsed structures.

#include "dxf/DxfCodes.h"
#include "dxf/DxfDocument.h"
#include "dxf/DxfGeometry.h"

#include "common/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

bool ReadInt(std::string_view s, std::int32_t& v) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    std::int32_t r = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), r);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) return false;
    v = r;
    return true;
}

bool ReadHandle(std::string_view s, std::uint64_t& v) {
    std::uint64_t r = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), r, 16);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) return false;
    v = r;
    return true;
}

constexpr int noCode = -999999;

} // namespace

/// The parse itself; a friend of the document so that it fills the point pools.
class TDxfReader {
public:
    explicit TDxfReader(TDxfDocument& d) : d_(d), t_(d.dxf), n_(d.dxf.size()) {}
    void Run();
    /// Reads object k again from its lines; false when they no longer make that object.
    bool ReparseObject(std::int32_t k);

private:
    // Reading groups.
    bool Next();
    bool Real(double& v) const { return ReadDxfReal(value_, v); }
    /// The value of a code that starts a new point: the point is made even when the value
    /// does not convert (its coordinate then stays 0), so the codes after it find it.
    double X() const {
        double v = 0;
        ReadDxfReal(value_, v);
        return v;
    }
    bool Int(std::int32_t& v) const { return ReadInt(value_, v); }
    std::int32_t ValueLine() const { return std::int32_t(pos_ - 1); }
    std::int32_t CodeLine() const { return std::int32_t(pos_ - 2); }
    void NoteHandle() {
        std::uint64_t h;
        if (ReadHandle(value_, h)) d_.maxhandle = std::max(d_.maxhandle, h);
    }

    void ReadTable();
    void ReadBlockHeader();
    void ReadLayout();
    /// Reads the object at the current code-0 group into a new entry of `polys`, or over
    /// entry `target` (an object read again after an edit of its values).
    void ReadEntity(const TDxfKindInfo& kind, std::int32_t target = -1);
    bool CommonCode(tpoly& p, std::uint8_t common);
    void Finish(tpoly& p, const TDxfKindInfo& kind);

    // Geometry after an entity's groups.
    void MakeArc(tpoly& p, bool circle);
    void MakeEllipse(tpoly& p);
    void MakeSpline(tpoly& p);
    void MakeDimension(tpoly& p);
    void MakeViewport(tpoly& p);
    TStoredPoint& Add(double x, double y, double z) {
        TStoredPoint q;
        q.x = x;
        q.y = y;
        q.z = z;
        pts_.push_back(q);
        return pts_.back();
    }
    TStoredPoint* Last() { return pts_.empty() ? nullptr : &pts_.back(); }

    TDxfDocument& d_;
    const TDxfText& t_;
    std::size_t n_;
    std::size_t pos_ = 0;
    int code_ = noCode;
    std::string_view value_;
    bool pending_ = false; // the current group is a code 0 a sub-loop stopped at

    bool inEntities_ = false, inBlocks_ = false, inBlockDef_ = false, inObjects_ = false,
         inTables_ = false, nameExpected_ = false;
    bool handseedArmed_ = false, acadverArmed_ = false, codepageArmed_ = false;
    tblock* block_ = nullptr;

    // Per-entity scratch, reused so that an entity costs no allocations of its own.
    std::vector<TStoredPoint> pts_;
    std::vector<TArcRun> runs_;
    std::vector<TSnapPoint> snaps_;
    std::vector<TXyz> ctrl_, fit_;
    std::vector<double> knots_;
    std::vector<std::int32_t> ctrlLines_[3], fitLines_[3];
    std::string text_;
    TPolyDetails det_; // the object's kind-specific values while it is read
    std::int32_t target_ = -1, oldDetails_ = -1;
    bool needDetails_ = false;

    struct TEntityState {
        double width = 0;
        bool widthSet = false;
        bool rotationGiven = true;
        double dirx = 0, diry = 0;
        double alx = 0, aly = 0, alz = 0;
        std::int32_t allx = 0, ally = 0, allz = 0;
        bool alignGiven = false;
        double start = 0, end = 0;
        bool endGiven = false;
        double mx = 0, my = 0, mz = 0;
        std::int32_t mlx = 0, mly = 0, mlz = 0;
        std::int32_t lx = 0, ly = 0, lz = 0; // lines of 10/20/30
        std::int32_t l12 = 0, l22 = 0, l45 = 0, l40 = 0, l41 = 0;
        std::int32_t degree = 3;
        std::int32_t hatchfill = -1;
        bool hatchStopped = false;
        bool inVertex = false;
        bool afterVertices = false;
        std::int32_t polyflags = 0;
        double px = 0, py = 0, pz = 0, ux = 0, uy = 0, uz = 0, vx = 0, vy = 0, vz = 0;
        int xdata1040 = 0;
        double dim42 = 0;
        bool dim42Given = false;
        double ex = 0, ey = 0, ez = 1;
    } s_;
};

bool TDxfReader::Next() {
    if (pos_ + 1 >= n_) {
        pos_ = n_ + 1;
        code_ = noCode;
        value_ = {};
        return false;
    }
    const std::string_view c = Trim(t_[pos_]);
    int code = 0;
    auto res = std::from_chars(c.data(), c.data() + c.size(), code);
    if (res.ec != std::errc() || res.ptr != c.data() + c.size() || c.empty()) code = noCode;
    code_ = code;
    value_ = Trim(t_[pos_ + 1]);
    pos_ += 2;
    return true;
}

void TDxfReader::Run() {
    while (true) {
        if (!pending_ && !Next()) break;
        pending_ = false;
        if (code_ == 0) {
            if (value_ == "SECTION" || value_ == "ENDSEC") {
                if (value_ == "ENDSEC" && inEntities_ && d_.insertlinepos < 0)
                    d_.insertlinepos = CodeLine();
                inEntities_ = inBlockDef_ = inObjects_ = inTables_ = false;
                if (value_ == "ENDSEC") inBlocks_ = false;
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
            handseedArmed_ = value_ == "$HANDSEED";
            acadverArmed_ = value_ == "$ACADVER";
            codepageArmed_ = value_ == "$DWGCODEPAGE";
            break;
        case 1:
            if (acadverArmed_) {
                acadverArmed_ = false;
                std::int32_t v;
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

void TDxfReader::ReadTable() {
    std::string_view tableName;
    TLineType* lt = nullptr;
    TLayer* layer = nullptr;
    while (Next()) {
        if (code_ == 0) {
            if (value_ == "ENDTAB") {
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
            if (layer && code_ == 5) ReadHandle(value_, layer->layhan);
            break;
        case 3:
            if (lt) lt->desc = d_.DecodeText(value_);
            break;
        case 49:
            if (lt) {
                double v;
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

void TDxfReader::ReadBlockHeader() {
    tblock b;
    std::string name2;
    bool have3 = false;
    while (Next()) {
        if (code_ == 0) {
            pending_ = true;
            break;
        }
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

bool TDxfReader::CommonCode(tpoly& p, std::uint8_t common) {
    std::int32_t iv;
    switch (code_) {
    case 5:
        if (!(common & cHandle)) return false;
        if (ReadHandle(value_, p.han)) d_.maxhandle = std::max(d_.maxhandle, p.han);
        return true;
    case 330:
        if (!(common & cOwner)) return false;
        ReadHandle(value_, p.layhan);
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
    default:
        return false;
    }
}

void TDxfReader::ReadEntity(const TDxfKindInfo& kind, std::int32_t target) {
    if (target < 0) d_.polys.emplace_back();
    const std::int32_t index = target < 0 ? std::int32_t(d_.polys.size()) - 1 : target;
    tpoly& p = d_.polys[std::size_t(index)];
    const std::int32_t oldDetails = target < 0 ? -1 : p.details;
    p = tpoly{};
    target_ = index;
    oldDetails_ = oldDetails;
    p.kind = std::uint8_t(kind.kind);
    p.linefrom = CodeLine();
    p.nr = -1;
    if (inBlockDef_ && block_) {
        p.isblock = true;
        p.theblockname = block_->blockname;
        p.layhan = block_->hand;
        p.blockbasex = block_->basex;
        p.blockbasey = block_->basey;
        p.blockbasez = block_->basez;
    }
    const TDxfKind k = kind.kind;
    switch (k) {
    case TDxfKind::Line:
        p.isline = true;
        break;
    case TDxfKind::Ray:
        p.ray = true;
        break;
    case TDxfKind::XLine:
        p.xline = true;
        break;
    case TDxfKind::LwPolyline:
        p.islwpolyline = true;
        break;
    case TDxfKind::Polyline:
        p.ispolyline = true;
        break;
    case TDxfKind::Leader:
        p.isleader = true;
        p.arrowhead = true;
        break;
    case TDxfKind::Arc:
        p.isarc = true;
        break;
    case TDxfKind::Circle:
        p.iscircle = true;
        break;
    case TDxfKind::Ellipse:
        p.isellipse = true;
        break;
    case TDxfKind::Spline:
        p.isspline = true;
        break;
    case TDxfKind::Text:
        p.istext = true;
        break;
    case TDxfKind::MText:
        p.istext = true;
        p.ismtext = true;
        break;
    case TDxfKind::Insert:
        p.isinsert = true;
        break;
    case TDxfKind::Dimension:
        p.isdimension = true;
        break;
    case TDxfKind::Hatch:
        p.ishatch = true;
        p.isclosed = true;
        break;
    case TDxfKind::Wipeout:
        p.iswipeout = true;
        break;
    case TDxfKind::Solid:
        p.issolid = true;
        p.isclosed = true;
        break;
    case TDxfKind::Point:
        p.ispoint = true;
        break;
    case TDxfKind::Viewport:
        p.isviewport = true;
        break;
    case TDxfKind::None:
        break;
    }
    if (k == TDxfKind::Ellipse || k == TDxfKind::Text || k == TDxfKind::MText)
        p.needext210 = p.needext220 = p.needext230 = true;
    pts_.clear();
    runs_.clear();
    snaps_.clear();
    ctrl_.clear();
    fit_.clear();
    knots_.clear();
    for (auto& l : ctrlLines_)
        l.clear();
    for (auto& l : fitLines_)
        l.clear();
    text_.clear();
    s_ = TEntityState{};
    det_ = TPolyDetails{};
    needDetails_ = k == TDxfKind::Dimension || k == TDxfKind::Viewport || k == TDxfKind::Ellipse ||
                   k == TDxfKind::Text || k == TDxfKind::MText || k == TDxfKind::Insert;
    if (k == TDxfKind::Ellipse) s_.end = 2 * pi;

    std::int32_t iv;
    double v;
    while (Next()) {
        if (code_ == 0) {
            if (k == TDxfKind::Polyline && (value_ == "VERTEX" || value_ == "SEQEND")) {
                s_.inVertex = value_ == "VERTEX";
                s_.afterVertices = !s_.inVertex;
                continue;
            }
            pending_ = true;
            break;
        }
        if (code_ == 210 || code_ == 220 || code_ == 230) {
            if (Real(v)) {
                (code_ == 210 ? s_.ex : code_ == 220 ? s_.ey : s_.ez) = v;
                if (code_ == 230) det_.ext230 = v;
            }
            (code_ == 210 ? p.needext210 : code_ == 220 ? p.needext220 : p.needext230) = false;
            continue;
        }
        // A POLYLINE's own handle is its header's; its vertices and SEQEND have their own.
        if (code_ == 5 && k == TDxfKind::Polyline && (s_.inVertex || s_.afterVertices)) {
            NoteHandle();
            continue;
        }
        if (CommonCode(p, kind.common)) continue;
        if (code_ == 105) {
            NoteHandle();
            continue;
        }
        TStoredPoint* last = Last();
        switch (k) {
        case TDxfKind::Line:
        case TDxfKind::Ray:
        case TDxfKind::XLine:
        case TDxfKind::LwPolyline:
        case TDxfKind::Leader:
        case TDxfKind::Polyline:
            if (k == TDxfKind::Polyline && !s_.inVertex) {
                // The header's own point is not a vertex; its flags say closed and 2D/3D.
                if (code_ == 70 && Int(iv)) {
                    s_.polyflags = iv;
                    p.isclosed = (iv & 1) || (iv & 32);
                    break;
                }
                if (code_ >= 10 && code_ <= 39) break;
            } else if (k == TDxfKind::Polyline && code_ == 70) {
                break; // vertex flags
            }
            switch (code_) {
            case 10:
            case 11: {
                v = X();
                TStoredPoint& q = Add(v, 0, 0);
                q.linex = ValueLine();
                if (s_.widthSet) {
                    q.setwid = true;
                    q.wid = s_.width;
                }
            } break;
            case 20:
            case 21:
                if (last && Real(v)) {
                    last->y = v;
                    last->liney = ValueLine();
                }
                break;
            case 30:
            case 31:
                if (last && Real(v)) {
                    last->z = v;
                    last->linez = ValueLine();
                }
                break;
            case 42:
                if (last && Real(v)) last->bulge = v;
                break;
            case 40:
            case 41:
                if (Real(v)) {
                    s_.width = v;
                    s_.widthSet = true;
                }
                break;
            case 43:
                if (Real(v)) {
                    p.thewid = v;
                    p.setwidonce = true;
                }
                break;
            case 70:
                if (Int(iv)) p.isclosed = (iv & 1) || (iv & 32);
                break;
            case 71:
                if (k == TDxfKind::Leader) p.arrowhead = value_ == "1";
                break;
            default:
                break;
            }
            break;
        case TDxfKind::Arc:
        case TDxfKind::Circle:
            switch (code_) {
            case 10:
                if (Real(v)) p.cx = v, s_.lx = ValueLine();
                break;
            case 20:
                if (Real(v)) p.cy = v, s_.ly = ValueLine();
                break;
            case 30:
                if (Real(v)) p.cz = v, s_.lz = ValueLine();
                break;
            case 40:
                if (Real(v)) p.radius = v, p.radiuslinenr = ValueLine();
                break;
            case 50:
                if (Real(v)) s_.start = v, p.winkel1linenr = ValueLine();
                break;
            case 51:
                if (Real(v)) s_.end = v, p.winkel2linenr = ValueLine();
                break;
            default:
                break;
            }
            break;
        case TDxfKind::Ellipse:
            switch (code_) {
            case 10:
                if (Real(v)) p.cx = v, s_.lx = ValueLine();
                break;
            case 20:
                if (Real(v)) p.cy = v, s_.ly = ValueLine();
                break;
            case 30:
                if (Real(v)) p.cz = v, s_.lz = ValueLine();
                break;
            case 11:
                if (Real(v)) s_.mx = v, s_.mlx = ValueLine();
                break;
            case 21:
                if (Real(v)) s_.my = v, s_.mly = ValueLine();
                break;
            case 31:
                if (Real(v)) s_.mz = v, s_.mlz = ValueLine();
                break;
            case 40:
                if (Real(v)) p.radius = v, p.radiuslinenr = ValueLine();
                break;
            case 41:
                if (Real(v)) s_.start = v, p.winkel1linenr = ValueLine();
                break;
            case 42:
                if (Real(v)) s_.end = v, p.winkel2linenr = ValueLine();
                break;
            default:
                break;
            }
            break;
        case TDxfKind::Spline:
            switch (code_) {
            case 71:
                Int(s_.degree);
                break;
            case 40:
                if (Real(v)) knots_.push_back(v);
                break;
            case 10: {
                v = X();
                ctrl_.push_back({v, 0, 0});
                ctrlLines_[0].push_back(ValueLine());
                ctrlLines_[1].push_back(0);
                ctrlLines_[2].push_back(0);
            } break;
            case 20:
            case 30:
                if (!ctrl_.empty() && Real(v)) {
                    (code_ == 20 ? ctrl_.back().y : ctrl_.back().z) = v;
                    ctrlLines_[code_ == 20 ? 1 : 2].back() = ValueLine();
                }
                break;
            case 11: {
                v = X();
                fit_.push_back({v, 0, 0});
                fitLines_[0].push_back(ValueLine());
                fitLines_[1].push_back(0);
                fitLines_[2].push_back(0);
            } break;
            case 21:
            case 31:
                if (!fit_.empty() && Real(v)) {
                    (code_ == 21 ? fit_.back().y : fit_.back().z) = v;
                    fitLines_[code_ == 21 ? 1 : 2].back() = ValueLine();
                }
                break;
            case 70:
                if (Int(iv)) p.isclosed = iv & 1;
                break;
            default:
                break;
            }
            break;
        case TDxfKind::Text:
        case TDxfKind::MText:
            switch (code_) {
            case 1:
            case 3:
                text_ += value_;
                break;
            case 10: {
                v = X();
                TStoredPoint& q = Add(v, 0, 0);
                q.linex = ValueLine();
                p.cx = v;
            } break;
            case 20:
                if (last && Real(v)) last->y = v, last->liney = ValueLine(), p.cy = v;
                break;
            case 30:
                if (last && Real(v)) last->z = v, last->linez = ValueLine(), p.cz = v;
                break;
            case 40:
                if (Real(v)) p.radius = v, p.radiuslinenr = ValueLine();
                break;
            case 50:
                if (Real(v)) {
                    p.rotation = v;
                    s_.rotationGiven = true;
                }
                break;
            case 11:
            case 21:
            case 31:
                if (Real(v)) {
                    if (k == TDxfKind::MText) {
                        if (code_ == 11) s_.dirx = v;
                        if (code_ == 21) s_.diry = v;
                        s_.rotationGiven = false;
                    } else {
                        (code_ == 11 ? s_.alx : code_ == 21 ? s_.aly : s_.alz) = v;
                        (code_ == 11 ? s_.allx : code_ == 21 ? s_.ally : s_.allz) = ValueLine();
                        s_.alignGiven = true;
                    }
                }
                break;
            case 51:
                if (Real(v)) det_.oblique = v;
                break;
            case 72:
                if (k == TDxfKind::Text) Int(det_.halign);
                break;
            case 73:
                if (k == TDxfKind::Text) Int(det_.valign);
                break;
            default:
                break;
            }
            break;
        case TDxfKind::Insert: {
            double TPolyDetails::*field;
            if (FindRealField(insertFields, code_, field)) {
                if (Real(v)) det_.*field = v;
                break;
            }
            switch (code_) {
            case 2:
                det_.insertstr = d_.DecodeText(value_);
                break;
            case 50:
                if (Real(v)) p.rotation = v;
                break;
            case 10:
                Add(X(), 0, 0); // an insertion point carries no line for its x
                break;
            case 20:
                if (last && Real(v)) last->y = v, last->liney = ValueLine();
                break;
            case 30:
                if (last && Real(v)) last->z = v, last->linez = ValueLine();
                break;
            case 70:
                Int(det_.columns);
                break;
            case 71:
                Int(det_.rows);
                break;
            default:
                break;
            }
            break;
        }
        case TDxfKind::Solid:
        case TDxfKind::Point:
            if (code_ >= 10 && code_ <= 13) {
                Add(X(), 0, 0).linex = ValueLine();
            } else if (code_ >= 20 && code_ <= 23) {
                if (last && Real(v)) last->y = v, last->liney = ValueLine();
            } else if (code_ >= 30 && code_ <= 33) {
                if (last && Real(v)) last->z = v, last->linez = ValueLine();
            }
            break;
        case TDxfKind::Hatch:
            switch (code_) {
            case 10:
            case 11:
                if (!s_.hatchStopped) Add(X(), 0, 0).linex = ValueLine();
                break;
            case 20:
            case 21:
                if (!s_.hatchStopped && last && Real(v)) last->y = v, last->liney = ValueLine();
                break;
            case 30:
            case 31:
                if (!s_.hatchStopped && last && Real(v)) last->z = v, last->linez = ValueLine();
                break;
            case 42:
                if (!s_.hatchStopped && last && Real(v)) last->bulge = v;
                break;
            case 91:
                if (!s_.hatchStopped) pts_.clear();
                break;
            case 98:
                s_.hatchStopped = true;
                break;
            case 70:
                if (s_.hatchfill < 0) Int(s_.hatchfill);
                break;
            default:
                break;
            }
            break;
        case TDxfKind::Wipeout:
            switch (code_) {
            case 10:
                Real(s_.px);
                break;
            case 20:
                Real(s_.py);
                break;
            case 30:
                Real(s_.pz);
                break;
            case 11:
                Real(s_.ux);
                break;
            case 21:
                Real(s_.uy);
                break;
            case 31:
                Real(s_.uz);
                break;
            case 12:
                Real(s_.vx);
                break;
            case 22:
                Real(s_.vy);
                break;
            case 32:
                Real(s_.vz);
                break;
            case 14:
                Add(X(), 0, 0).linex = ValueLine();
                break;
            case 24:
                if (last && Real(v)) last->y = v, last->liney = ValueLine();
                break;
            case 42:
                if (last && Real(v)) last->bulge = v;
                break;
            default:
                break;
            }
            break;
        case TDxfKind::Dimension: {
            double TPolyDetails::*field;
            if (FindRealField(dimensionFields, code_, field)) {
                if (Real(v)) det_.*field = v;
                break;
            }
            switch (code_) {
            case 10:
                if (Real(v)) p.cx = v;
                break;
            case 20:
                if (Real(v)) p.cy = v;
                break;
            case 30:
                if (Real(v)) p.cz = v;
                break;
            case 70:
                Int(det_.dimtyp);
                break;
            case 1:
                text_ = value_;
                break;
            case 42:
                if (Real(v)) s_.dim42 = v, s_.dim42Given = true;
                break;
            default:
                break;
            }
            break;
        }
        case TDxfKind::Viewport: {
            double TPolyDetails::*field;
            double* target = nullptr;
            if (code_ == 10 || code_ == 20 || code_ == 30)
                target = code_ == 10 ? &p.cx : code_ == 20 ? &p.cy : &p.cz;
            else if (FindRealField(viewportFields, code_, field))
                target = &(det_.*field);
            if (target) {
                if (Real(v)) {
                    *target = v;
                    const std::int32_t l = ValueLine();
                    switch (code_) {
                    case 10:
                        s_.lx = l;
                        break;
                    case 20:
                        s_.ly = l;
                        break;
                    case 40:
                        s_.l40 = l;
                        break;
                    case 41:
                        s_.l41 = l;
                        break;
                    case 12:
                        s_.l12 = l;
                        break;
                    case 22:
                        s_.l22 = l;
                        break;
                    case 45:
                        s_.l45 = l;
                        break;
                    default:
                        break;
                    }
                }
                break;
            }
            if (code_ == 69 && Int(iv)) {
                det_.viewid = iv;
                d_.maxviewportid = std::max(d_.maxviewportid, iv);
            } else if (code_ == 1040) {
                ++s_.xdata1040;
                if (s_.xdata1040 <= 3 && Real(v)) {
                    double* targets[3] = {&det_.viewheight, &det_.panx, &det_.pany};
                    *targets[s_.xdata1040 - 1] = v;
                }
            }
            break;
        }
        case TDxfKind::None:
            break;
        }
    }
    Finish(p, kind);
}

void TDxfReader::MakeArc(tpoly& p, bool circle) {
    const TOcs ocs = TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez);
    double w1 = circle ? 0 : s_.start, w2 = circle ? 360 : s_.end;
    if (!circle && !(w2 > w1)) w2 += 360;
    // The centre as stored: world coordinates.
    double cx = p.cx, cy = p.cy, cz = p.cz;
    ocs.ToWorld(cx, cy, cz);
    TStoredPoint& c = Add(cx, cy, cz);
    c.linex = s_.lx;
    c.liney = s_.ly;
    c.linez = s_.lz;
    c.donotdraw = true;
    snaps_.push_back({cx, cy, cz});
    const double r = p.radius;
    TArcRun run;
    run.count = 101;
    run.anzpunkte0 = 101;
    run.degrees = true;
    run.a0 = w1;
    run.a1 = w2;
    run.radiusline = p.radiuslinenr;
    run.marks = circle ? TArcRun::Quadrants : TArcRun::Middle;
    run.createarcs = ocs.planar;
    run.isg2 = ocs.flipped;
    run.cx = cx, run.cy = cy, run.cz = cz;
    run.ux = r * ocs.ax[0], run.uy = r * ocs.ax[1], run.uz = r * ocs.ax[2];
    run.vx = r * ocs.ay[0], run.vy = r * ocs.ay[1], run.vz = r * ocs.ay[2];
    run.centerx = cx;
    run.centery = cy;
    if (!circle) {
        run.winkel1 = ocs.flipped ? 180 - w1 : w1;
        run.winkel2 = ocs.flipped ? 180 - w2 : w2;
        for (int h = 0; h < 2; ++h) {
            const double a = (h == 0 ? w1 : w2) * pi / 180;
            TStoredPoint& e = Add(cx + std::cos(a) * run.ux + std::sin(a) * run.vx,
                                  cy + std::cos(a) * run.uy + std::sin(a) * run.vy,
                                  cz + std::cos(a) * run.uz + std::sin(a) * run.vz);
            e.mode = 3;
            e.linex = h == 0 ? p.winkel1linenr : p.winkel2linenr;
            e.donotdraw = true;
        }
    }
    p.cx = cx, p.cy = cy, p.cz = cz;
    SetRunStart(run, std::int32_t(pts_.size()) - 1, 0);
    runs_.push_back(run);
}

void TDxfReader::MakeEllipse(tpoly& p) {
    double t0 = s_.start, t1 = s_.end;
    if (!(t1 > t0)) t1 += 2 * pi;
    const double r1 = std::sqrt(s_.mx * s_.mx + s_.my * s_.my + s_.mz * s_.mz);
    const double ratio = p.radius;
    det_.radius1 = r1;
    det_.radius2 = r1 * ratio;
    det_.radius3 = std::atan2(s_.my, s_.mx);
    if (!(r1 > 0) || !std::isfinite(r1)) return; // a zero axis draws nothing
    const TOcs ocs = TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez);
    // The minor axis: N x major, scaled to the ratio (N = (0, 0, -1) turns the ellipse over).
    const double* n = ocs.az;
    double vx = (n[1] * s_.mz - n[2] * s_.my) * ratio;
    double vy = (n[2] * s_.mx - n[0] * s_.mz) * ratio;
    double vz = (n[0] * s_.my - n[1] * s_.mx) * ratio;
    TStoredPoint& c = Add(p.cx, p.cy, p.cz);
    c.linex = s_.lx, c.liney = s_.ly, c.linez = s_.lz;
    c.donotdraw = true;
    snaps_.push_back({p.cx, p.cy, p.cz});
    TStoredPoint& m = Add(p.cx + s_.mx, p.cy + s_.my, p.cz + s_.mz);
    m.linex = s_.mlx, m.liney = s_.mly, m.linez = s_.mlz;
    m.donotdraw = true;
    TStoredPoint& mi = Add(p.cx + vx, p.cy + vy, p.cz + vz);
    mi.mode = 2;
    mi.linex = p.radiuslinenr;
    mi.donotdraw = true;
    TArcRun run;
    run.count = 101;
    run.cx = p.cx, run.cy = p.cy, run.cz = p.cz;
    if (det_.radius1 == det_.radius2 && t0 == 0 && std::fabs(t1 - 2 * pi) < 1e-5) {
        // A full circle: points and attributes of a CIRCLE, so it is cut as one.
        p.radius = r1;
        run.degrees = true;
        run.a0 = 0;
        run.a1 = 360;
        run.ux = r1, run.vy = r1;
        run.createarcs = true;
        run.anzpunkte0 = 101;
        run.marks = TArcRun::Quadrants;
        run.radiusline = p.radiuslinenr;
        run.centerx = p.cx;
        run.centery = p.cy;
    } else {
        run.a0 = t0;
        run.a1 = t1;
        run.ux = s_.mx, run.uy = s_.my, run.uz = s_.mz;
        run.vx = vx, run.vy = vy, run.vz = vz;
    }
    SetRunStart(run, std::int32_t(pts_.size()) - 1, 0);
    runs_.push_back(run);
}

void TDxfReader::MakeSpline(tpoly& p) {
    std::vector<TXyz> curve;
    if (ctrl_.size() >= 2) {
        curve = SplinePoints(ctrl_, s_.degree, knots_, 100);
    } else if (fit_.size() >= 2) {
        int degree = 3;
        std::vector<TXyz> c;
        std::vector<double> u;
        InterpolateFitPoints(fit_, degree, c, u);
        curve = SplinePoints(c, degree, u, 100);
    }
    for (const TXyz& q : curve)
        Add(q.x, q.y, q.z);
    // Handles: the control points, or for a fit-point spline its fit points.
    const bool useCtrl = !ctrl_.empty();
    const auto& hs = useCtrl ? ctrl_ : fit_;
    const auto* lines = useCtrl ? ctrlLines_ : fitLines_;
    for (std::size_t i = 0; i < hs.size(); ++i) {
        TStoredPoint& h = Add(hs[i].x, hs[i].y, hs[i].z);
        h.linex = lines[0][i], h.liney = lines[1][i], h.linez = lines[2][i];
        h.donotdraw = true;
    }
    (void)p;
}

void TDxfReader::MakeDimension(tpoly& p) {
    if (s_.dim42Given) {
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, s_.dim42, std::chars_format::fixed, 4);
        if (res.ec == std::errc()) det_.messuaretxt.assign(buf, res.ptr);
    }
    const int type = ((det_.dimtyp % 8) + 8) % 8;
    auto add = [&](double x, double y, double z) -> TStoredPoint& { return Add(x, y, z); };
    if (type == 0 || type == 1 || type == 7) {
        const double dx = det_.cx4 - det_.cx3, dy = det_.cy4 - det_.cy3, dz = det_.cz4 - det_.cz3;
        const double dd = dx * dx + dy * dy + dz * dz;
        if (!(dd > 0) || !std::isfinite(dd)) return;
        // A and B: feet of points 13 and 14 on the dimension line through point 10.
        const double fa =
            ((det_.cx3 - p.cx) * dx + (det_.cy3 - p.cy) * dy + (det_.cz3 - p.cz) * dz) / dd;
        const double fb =
            ((det_.cx4 - p.cx) * dx + (det_.cy4 - p.cy) * dy + (det_.cz4 - p.cz) * dz) / dd;
        const double ax = p.cx + fa * dx, ay = p.cy + fa * dy, az = p.cz + fa * dz;
        const double bx = p.cx + fb * dx, by = p.cy + fb * dy, bz = p.cz + fb * dz;
        add(det_.cx3, det_.cy3, det_.cz3);
        add(ax, ay, az);
        add(det_.cx4, det_.cy4, det_.cz4).moveonly = true;
        add(bx, by, bz);
        add(ax, ay, az).moveonly = true;
        TStoredPoint& b = add(bx, by, bz);
        b.botharrows = 3;
        b.doadddimtexthere = true;
    } else if (type == 2 || type == 5) {
        det_.addtextmode = 3;
        const double r = std::hypot(p.cx - det_.cx5, p.cy - det_.cy5);
        if (!(r > 0) || !std::isfinite(r)) return;
        p.radius = r;
        double a1 = std::atan2(det_.cy3 - det_.cy5, det_.cx3 - det_.cx5);
        double a2 = std::atan2(det_.cy4 - det_.cy5, det_.cx4 - det_.cx5);
        const double a0 = std::atan2(p.cy - det_.cy5, p.cx - det_.cx5);
        const bool between = a0 >= std::min(a1, a2) && a0 <= std::max(a1, a2);
        const double *first = &det_.cx3, *firsty = &det_.cy3, *firstz = &det_.cz3;
        const double *second = &det_.cx4, *secondy = &det_.cy4, *secondz = &det_.cz4;
        if (!between) {
            const double b1 = a2 + 2 * pi, b2 = a1;
            a1 = b1;
            a2 = b2;
            std::swap(first, second);
            std::swap(firsty, secondy);
            std::swap(firstz, secondz);
        }
        add(*first, *firsty, *firstz);
        for (int i = 0; i <= 100; ++i) {
            const double a = a1 + i * (a2 - a1) / 100;
            add(det_.cx5 + r * std::cos(a), det_.cy5 + r * std::sin(a), det_.cz5);
        }
        add(*second, *secondy, *secondz).doadddimtexthere = true;
    } else if (type == 3 || type == 4) {
        det_.addtextmode = type == 3 ? 1 : 2;
        if (det_.cx5 == p.cx && det_.cy5 == p.cy && det_.cz5 == p.cz) return;
        add(det_.cx5, det_.cy5, det_.cz5);
        TStoredPoint& q = add(p.cx, p.cy, p.cz);
        q.doadddimtexthere = true;
        if (type == 3)
            q.botharrows = 3;
        else
            p.arrowhead = true;
    } else if (type == 6) {
        const double x13 = det_.cx3, y13 = det_.cy3, x14 = det_.cx4, y14 = det_.cy4;
        add(x13, y13, det_.cz3);
        if (std::fabs(y14 - y13) >= std::fabs(x14 - x13)) {
            const bool up = y14 > y13;
            add(x13, up ? y14 - 0.8 : y14 + 0.8, det_.cz3);
            add(x14, up ? y14 - 0.4 : y14 + 0.4, det_.cz4).doadddimtexthere = true;
            det_.dimtextrotate = 90;
        } else {
            const bool right = x14 > x13;
            add(right ? x14 - 0.8 : x14 + 0.8, y13, det_.cz3);
            add(right ? x14 - 0.4 : x14 + 0.4, y14, det_.cz4).doadddimtexthere = true;
        }
        add(x14, y14, det_.cz4);
    }
}

void TDxfReader::MakeViewport(tpoly& p) {
    if (det_.viewid == 1) return;
    const double hw = det_.widx / 2, hh = det_.widy / 2;
    TStoredPoint& c1 = Add(p.cx - hw, p.cy - hh, p.cz);
    c1.linex = s_.lx;
    c1.liney = s_.ly;
    Add(p.cx + hw, p.cy - hh, p.cz).linex = s_.l40;
    Add(p.cx + hw, p.cy + hh, p.cz).liney = s_.l41;
    Add(p.cx - hw, p.cy + hh, p.cz);
    Add(p.cx - hw, p.cy - hh, p.cz);
    TStoredPoint& centre = Add(p.cx, p.cy, p.cz);
    centre.linex = s_.l12;
    centre.liney = s_.l22;
    centre.donotdraw = true;
    for (int sgn : {1, -1}) {
        TStoredPoint& h = Add(p.cx, p.cy + sgn * det_.widy / 4, p.cz);
        h.linex = s_.l45;
        h.donotdraw = true;
    }
}

void TDxfReader::Finish(tpoly& p, const TDxfKindInfo& kind) {
    const TDxfKind k = kind.kind;
    // The last line of the object: the one before the next code-0 line, never past the text.
    const std::int64_t bis = pending_ ? std::int64_t(pos_) - 3 : std::int64_t(n_) - 1;
    p.linebis = std::int32_t(std::clamp<std::int64_t>(bis, p.linefrom, std::int64_t(n_) - 1));
    if (!text_.empty()) det_.textstr = d_.DecodeText(text_);
    const bool ocsKind =
        kind.ocs && !(k == TDxfKind::Polyline && (s_.polyflags & (8 | 16 | 64)) != 0);
    const TOcs ocs = ocsKind ? TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez) : TOcs{};
    det_.extx = s_.ex, det_.exty = s_.ey, det_.extz = s_.ez;
    switch (k) {
    case TDxfKind::Line:
    case TDxfKind::Ray:
    case TDxfKind::XLine:
    case TDxfKind::LwPolyline:
    case TDxfKind::Leader:
    case TDxfKind::Polyline:
        ExpandBulges(pts_, p.isclosed, ocs, runs_, snaps_);
        if (pts_.size() >= 2 && (k == TDxfKind::XLine || k == TDxfKind::Ray)) {
            TStoredPoint& a = pts_[0];
            TStoredPoint& b = pts_[1];
            const double bx = a.x + 10000 * b.x, by = a.y + 10000 * b.y, bz = a.z + 10000 * b.z;
            if (k == TDxfKind::XLine) {
                a.x -= 10000 * b.x;
                a.y -= 10000 * b.y;
                a.z -= 10000 * b.z;
            }
            b.x = bx, b.y = by, b.z = bz;
        }
        break;
    case TDxfKind::Arc:
        MakeArc(p, false);
        break;
    case TDxfKind::Circle:
        MakeArc(p, true);
        break;
    case TDxfKind::Ellipse:
        MakeEllipse(p);
        break;
    case TDxfKind::Spline:
        MakeSpline(p);
        break;
    case TDxfKind::Text:
    case TDxfKind::MText:
        if (k == TDxfKind::Text) {
            // With an alignment other than left/baseline the alignment point places the text.
            if ((det_.halign != 0 || det_.valign != 0) && s_.alignGiven) {
                if (pts_.empty()) Add(0, 0, 0);
                TStoredPoint& q = pts_.front();
                q.x = s_.alx, q.y = s_.aly, q.z = s_.alz;
                q.linex = s_.allx, q.liney = s_.ally, q.linez = s_.allz;
            }
            if (!pts_.empty()) {
                TStoredPoint& q = pts_.front();
                ocs.ToWorld(q.x, q.y, q.z);
                p.cx = q.x, p.cy = q.y, p.cz = q.z;
            }
            p.rotation = ocs.WorldAngle(p.rotation * pi / 180) * 180 / pi;
            if (ocs.identity) p.rotation = p.rotation; // kept exactly as read
        } else {
            if (!s_.rotationGiven)
                p.rotation = std::atan2(s_.diry, s_.dirx) * 180 / pi;
            else if (!TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez).identity)
                p.rotation =
                    TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez).WorldAngle(p.rotation * pi / 180) *
                    180 / pi;
        }
        break;
    case TDxfKind::Insert:
        if (!pts_.empty()) ocs.ToWorld(pts_[0].x, pts_[0].y, pts_[0].z);
        break;
    case TDxfKind::Solid:
    case TDxfKind::Point:
        if (pts_.size() == 4) std::swap(pts_[2], pts_[3]);
        for (TStoredPoint& q : pts_)
            ocs.ToWorld(q.x, q.y, q.z);
        break;
    case TDxfKind::Hatch:
        ExpandBulges(pts_, true, ocs, runs_, snaps_);
        p.issolid = true;
        p.patternfill = s_.hatchfill == 0;
        break;
    case TDxfKind::Wipeout:
        for (TStoredPoint& q : pts_) {
            const double x = q.x, y = q.y;
            q.x = s_.px + x * s_.ux - y * s_.vx + s_.ux / 2 + s_.vx / 2;
            q.y = s_.py + x * s_.uy - y * s_.vy + s_.uy / 2 + s_.vy / 2;
        }
        break;
    case TDxfKind::Dimension:
        MakeDimension(p);
        break;
    case TDxfKind::Viewport:
        MakeViewport(p);
        break;
    case TDxfKind::None:
        break;
    }
    if (k == TDxfKind::Dimension) det_.textstr = d_.DecodeText(text_);
    if (s_.ex != 0 || s_.ey != 0 || s_.ez != 1) needDetails_ = true;
    if (needDetails_) {
        if (oldDetails_ >= 0) {
            p.details = oldDetails_;
            d_.details_[std::size_t(oldDetails_)] = std::move(det_);
        } else {
            p.details = std::int32_t(d_.details_.size());
            d_.details_.push_back(std::move(det_));
        }
    }

    // Into the document's pools.
    p.pt0 = std::uint32_t(d_.pointpool_.size());
    p.npt = std::uint32_t(pts_.size());
    d_.pointpool_.insert(d_.pointpool_.end(), pts_.begin(), pts_.end());
    p.run0 = std::uint32_t(d_.runpool_.size());
    p.nrun = std::uint32_t(runs_.size());
    d_.runpool_.insert(d_.runpool_.end(), runs_.begin(), runs_.end());
    p.snap0 = std::uint32_t(d_.snappool_.size());
    p.anzs = std::int32_t(snaps_.size());
    d_.snappool_.insert(d_.snappool_.end(), snaps_.begin(), snaps_.end());
    std::int32_t total = std::int32_t(pts_.size());
    for (const TArcRun& r : runs_)
        total += r.count;
    p.anzp = total;
    if (total > 0) {
        const TPointList list = d_.ps(target_);
        const Tmypoi first = list[0];
        p.reinx = first.x, p.reiny = first.y, p.reinz = first.z;
        const Tmypoi exit = p.isclosed ? first : list[total - 1];
        p.rausx = exit.x, p.rausy = exit.y, p.rausz = exit.z;
    }
    if (std::size_t(target_) + 1 == d_.polys.size() && d_.anzpoly < std::int32_t(d_.polys.size()))
        ++d_.anzpoly;
}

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
    pos_ = std::size_t(p.linefrom);
    if (!Next() || code_ != 0) return false;
    const TDxfKindInfo* kind = FindKind(value_);
    if (!kind || std::uint8_t(kind->kind) != p.kind) return false;
    const std::int32_t linebis = p.linebis;
    ReadEntity(*kind, k);
    return d_.polys[std::size_t(k)].linebis == linebis;
}

void TDxfDocument::processdxf() {
    if (!(parsed_ && !dxf.Restructured() && ReparseChangedObjects())) FullParse();
    parsed_ = true;
    dxf.MarkClean();
    InitOrderList();
}

bool TDxfDocument::ReparseChangedObjects() {
    // Points of objects read again are added at the end of the pools; past some waste a
    // full parse packs them again.
    std::size_t live = 0;
    for (std::int32_t k = 0; k < anzpoly; ++k)
        live += polys[std::size_t(k)].npt;
    if (pointpool_.size() > 2 * live + 65536) return false;
    std::vector<std::uint32_t> lines = dxf.ReplacedLines();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::vector<std::int32_t> objects;
    for (const std::uint32_t line : lines) {
        if (line >= dxf.size()) return false;
        // The object holding the line: the last one starting at or before it.
        auto it = std::upper_bound(polys.begin(), polys.begin() + anzpoly, std::int32_t(line),
                                   [](std::int32_t l, const tpoly& p) { return l < p.linefrom; });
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
        if (code == "0" || code == "5" || code == "105" || code == "69" || code.empty())
            return false;
        const auto k = std::int32_t(it - 1 - polys.begin());
        if (objects.empty() || objects.back() != k) objects.push_back(k);
    }
    for (const std::int32_t k : objects) {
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

void TDxfDocument::FullParse() {
    polys.clear();
    anzpoly = 0;
    order.clear();
    layers.clear();
    linetype.clear();
    layouts.clear();
    blocks.clear();
    pointpool_.clear();
    runpool_.clear();
    snappool_.clear();
    details_.clear();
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

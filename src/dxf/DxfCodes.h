#pragma once
// Group codes as data: the entity kinds the reader knows, which of the codes common to all
// kinds each reads, and which code fills which field of the plain-value kinds.

#include "dxf/DxfDocument.h"

#include <array>
#include <cstdint>
#include <string_view>

enum class TDxfKind : std::uint8_t {
    None,
    Line,
    Ray,
    XLine,
    LwPolyline,
    Polyline,
    Leader,
    Arc,
    Circle,
    Ellipse,
    Spline,
    Text,
    MText,
    Insert,
    Dimension,
    Hatch,
    Wipeout,
    Solid,
    Point,
    Viewport,
    Face, ///< 3DFACE: a surface, drawn as its visible edges
};

/// The codes common to the kinds, as bits of TDxfKindInfo::common.
enum TCommonCode : std::uint8_t {
    cHandle = 1,  // 5
    cOwner = 2,   // 330
    cPaper = 4,   // 67
    cLayer = 8,   // 8
    cLtype = 16,  // 6
    cWeight = 32, // 370
    cColor = 64,  // 62
    cAll = 127,
};

struct TDxfKindInfo {
    std::string_view name;
    TDxfKind kind;
    std::uint8_t common;
    bool ocs;           ///< its coordinates are in the object coordinate system of its extrusion
    bool tpoly::*flag;  ///< the object's kind flag (nullptr: told by `kind` only)
    bool tpoly::*flag2; ///< a second flag the kind sets (MTEXT is a text, a LEADER has an
                        ///< arrow, SOLID and HATCH are closed)
};

inline constexpr std::array<TDxfKindInfo, 28> dxfKinds{{
    {"LINE", TDxfKind::Line, cAll, false, &tpoly::isline, nullptr},
    {"RAY", TDxfKind::Ray, cAll, false, &tpoly::ray, nullptr},
    {"XLINE", TDxfKind::XLine, cAll, false, &tpoly::xline, nullptr},
    {"LWPOLYLINE", TDxfKind::LwPolyline, cAll, true, &tpoly::islwpolyline, nullptr},
    {"POLYLINE", TDxfKind::Polyline, cAll, true, &tpoly::ispolyline,
     nullptr}, // 2D only: see the reader
    {"LEADER", TDxfKind::Leader, cAll, false, &tpoly::isleader, &tpoly::arrowhead},
    {"ARC", TDxfKind::Arc, cAll, true, &tpoly::isarc, nullptr},
    {"CIRCLE", TDxfKind::Circle, cAll, true, &tpoly::iscircle, nullptr},
    {"ELLIPSE", TDxfKind::Ellipse, cAll, false, &tpoly::isellipse, nullptr},
    {"SPLINE", TDxfKind::Spline, cAll, false, &tpoly::isspline, nullptr},
    {"TEXT", TDxfKind::Text, cAll, true, &tpoly::istext, nullptr},
    {"MTEXT", TDxfKind::MText, cAll, false, &tpoly::ismtext,
     &tpoly::istext}, // point in world coordinates, see the reader
    {"INSERT", TDxfKind::Insert, cAll, true, &tpoly::isinsert, nullptr},
    // The attributes that follow an insert (66 = 1): texts of their own.
    {"ATTRIB", TDxfKind::Text, cAll, true, &tpoly::istext, &tpoly::isattrib},
    {"ATTDEF", TDxfKind::Text, cAll, true, &tpoly::istext, &tpoly::isattdef},
    {"DIMENSION", TDxfKind::Dimension, cAll, false, &tpoly::isdimension, nullptr},
    {"HATCH", TDxfKind::Hatch, cAll, true, &tpoly::ishatch, &tpoly::isclosed},
    {"WIPEOUT", TDxfKind::Wipeout, cAll, false, &tpoly::iswipeout, nullptr},
    {"SOLID", TDxfKind::Solid, cAll & ~cWeight, true, &tpoly::issolid, &tpoly::isclosed},
    {"POINT", TDxfKind::Point, cAll & ~cWeight, false, &tpoly::ispoint, nullptr},
    {"VIEWPORT", TDxfKind::Viewport, cHandle | cOwner | cPaper | cLayer, false, &tpoly::isviewport,
     nullptr},
    {"3DFACE", TDxfKind::Face, cAll, false, &tpoly::ismesh, nullptr},
    // Kinds drawn as one of the above: an image by its frame (it has a wipeout's codes), a
    // table by its block (an insert's codes before its own), the other dimensions by theirs.
    {"IMAGE", TDxfKind::Wipeout, cAll, false, &tpoly::isimage, nullptr},
    {"MESH", TDxfKind::Face, cAll, false, &tpoly::ismesh, &tpoly::issubdmesh},
    {"ACAD_TABLE", TDxfKind::Insert, cAll, false, &tpoly::isinsert, &tpoly::istable},
    {"ARC_DIMENSION", TDxfKind::Dimension, cAll, false, &tpoly::isdimension,
     &tpoly::isotherdimension},
    {"LARGE_RADIAL_DIMENSION", TDxfKind::Dimension, cAll, false, &tpoly::isdimension,
     &tpoly::isotherdimension},
    // Its leader lines are the points; its text and block stand in the details.
    {"MULTILEADER", TDxfKind::Leader, cAll, false, &tpoly::isleader, &tpoly::ismleader},
}};

/// The kind named by a code-0 value; nullptr for kinds the reader skips.
inline const TDxfKindInfo* FindKind(std::string_view name) {
    for (const TDxfKindInfo& k : dxfKinds)
        if (k.name == name) return &k;
    return nullptr;
}

/// A code that stores its real value in a field.
template <class Record> struct TRealField {
    int code;
    double Record::*field;
};

/// DIMENSION definition points (10/20/30 go to the object's cx/cy/cz).
inline constexpr std::array<TRealField<TPolyDetails>, 15> dimensionFields{{
    {11, &TPolyDetails::cx1},
    {21, &TPolyDetails::cy1},
    {31, &TPolyDetails::cz1},
    {13, &TPolyDetails::cx3},
    {23, &TPolyDetails::cy3},
    {33, &TPolyDetails::cz3},
    {14, &TPolyDetails::cx4},
    {24, &TPolyDetails::cy4},
    {34, &TPolyDetails::cz4},
    {15, &TPolyDetails::cx5},
    {25, &TPolyDetails::cy5},
    {35, &TPolyDetails::cz5},
    {16, &TPolyDetails::cx6},
    {26, &TPolyDetails::cy6},
    {36, &TPolyDetails::cz6},
}};

/// VIEWPORT values (10/20/30 go to cx/cy/cz; the 1040 values of its extended data are
/// counted by the reader).
inline constexpr std::array<TRealField<TPolyDetails>, 5> viewportFields{{
    {40, &TPolyDetails::widx},
    {41, &TPolyDetails::widy},
    {12, &TPolyDetails::panx},
    {22, &TPolyDetails::pany},
    {45, &TPolyDetails::viewheight},
}};

/// INSERT scale factors and array spacings (its rotation, code 50, goes to `rotation`).
inline constexpr std::array<TRealField<TPolyDetails>, 5> insertFields{{
    {41, &TPolyDetails::scalex},
    {42, &TPolyDetails::scaley},
    {43, &TPolyDetails::scalez},
    {44, &TPolyDetails::columnspacing},
    {45, &TPolyDetails::rowspacing},
}};

/// LAYOUT object values.
inline constexpr std::array<TRealField<Tlayout>, 12> layoutFields{{
    {10, &Tlayout::lminx},
    {20, &Tlayout::lminy},
    {30, &Tlayout::lminz},
    {11, &Tlayout::lmaxx},
    {21, &Tlayout::lmaxy},
    {31, &Tlayout::lmaxz},
    {14, &Tlayout::eminx},
    {24, &Tlayout::eminy},
    {34, &Tlayout::eminz},
    {15, &Tlayout::emaxx},
    {25, &Tlayout::emaxy},
    {35, &Tlayout::emaxz},
}};

template <class Record, std::size_t N>
bool FindRealField(const std::array<TRealField<Record>, N>& table, int code,
                   double Record::*& field) {
    for (const auto& f : table)
        if (f.code == code) {
            field = f.field;
            return true;
        }
    return false;
}

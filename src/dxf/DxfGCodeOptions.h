#pragma once
// The options of the DXF-to-G-code conversion. A default-constructed struct holds the
// defaults of a fresh window and of `orvantis-cli dxf2gcode` without flags.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Where the size of the output comes from.
enum class TDxfSizeMode : std::uint8_t {
    FromDrawing, ///< the drawing's own coordinates
    SetWidth,    ///< scaled so that the drawing is `breite` wide
};

/// The operations an object can be given of its own in the order list, by their number there
/// less one (0: as the options and its layer say).
inline constexpr std::array<const char*, 6> objectOperations{"on",   "outside", "inside",
                                                             "left", "right",   "none"};

struct TDxfGCodeOptions {
    // Position and size.
    bool setstart = false;
    double xstarted = 0, ystarted = 0;
    TDxfSizeMode sizemode = TDxfSizeMode::FromDrawing;
    double breite = 100;
    double skalierenprozent = 100;
    bool DoInvertXCoordinates = false;

    // Numbers and words.
    bool setnachkomma = true;
    std::uint64_t nachkomma = 4;
    bool mainformAddAdditional0Checkchecked = false;
    bool DoNotCreateDoubleCoordCheck = true;
    bool mainformabsolutecheckchecked = false;
    bool relativekoordinaten = false;
    bool donotcreatearcs = false;
    bool islathe = false;
    bool useownaxes = false;
    std::string xaxisname = "X", yaxisname = "Y", zaxisname = "Z";

    // The tool.
    bool zoutput = true;
    double sicher = -1;
    double tiefe = 1;
    double vorschub = 0.5;
    bool islaser = false;
    std::string laseron = "PSOCONTROL Y ARM";
    std::string laseroff = "PSOCONTROL Y OFF";
    bool islaserpower = false;
    bool AdditonalLaserOnCheck = false;
    bool isindividualfeedrate = false;
    bool doanschnitt = false;
    double langschn = 10;
    double langschnkreis = 20;

    // Dwell lines.
    bool includewait = false;
    std::uint64_t zeilenred = 1000;
    std::uint64_t warteed = 60000;

    // The program around the body.
    bool donotaddvorschub = false;
    bool donotaddg90 = false;
    std::string insertbegin, insertend;
    bool numberblocks = false;
    bool addspaces = false;
    bool autosave = false;
    std::string autosavename;

    /// Objects are put into a cutting order with short travel before the walk.
    bool optimizeorder = false;

    // Which kinds besides plain geometry are cut (construction lines never are).
    bool cutdimensions = true;
    bool cuthatches = true;
    bool cutsolids = true;
    bool cutwipeouts = true;
    /// How far (drawing units) a cut may stand off a curve it follows in chords or arcs.
    double tolerance = 0.01;
    /// The header says the drawing's units ($INSUNITS inches: G20, millimetres: G21).
    bool unitsfromdrawing = false;

    // Milling along the contours (src/cam). "on" is the plain conversion along the lines;
    // "outside", "inside", "auto" (outlines outside, holes inside), "left" and "right" offset
    // the tool by its radius.
    std::string operation = "on";
    double tooldiameter = 6;
    double top = 0;        ///< Z of the workpiece top; the material lies from it towards tiefe
    double stepdown = 0;   ///< 0: one pass at the final depth
    double plungefeed = 0; ///< 0: plunges at the cutting feed
    double rampangle = 3;  ///< degrees; 0: straight plunges
    std::uint64_t tabs = 0;
    double tabspacing = 0; ///< > 0: one tab per this much path length instead of the count
    double tabwidth = 5;
    double tabheight = 1;
    double leadinradius = 0, leadoutradius = 0;
    bool climb = false;
    /// The control offsets the tool (G41/G42 with D words): the contours are written as they
    /// are, entered and left off the material.
    bool cuttercomp = false;
    /// Tool change and spindle words around the milling program.
    bool toolchange = false;
    std::uint64_t toolnumber = 1;
    double spindlespeed = 10000;
    /// Settings by layer (names compared without case): the milling options it changes for
    /// the contours on that layer, as "KEY=VALUE" (see ApplyLayerSettings: "operation=inside",
    /// "tool-diameter=3", "cut=no"). With any, the drawing is milled layer by layer, in the
    /// order the layers first come in the walk.
    std::vector<std::pair<std::string, std::vector<std::string>>> layersettings;

    bool setwidth() const { return sizemode == TDxfSizeMode::SetWidth; }
    /// The scale factor of X, Y, I and J.
    double skalieren() const { return skalierenprozent / 100; }
};

/*
 * Describes every DXF-to-G-code option as one compile-time row in a single array. A row ties a
 * member of TDxfGCodeOptions to a control name, a label, a command-line flag with help text and,
 * for values, a value name and numeric bounds, plus the place where the window shows it. The small
 * helpers below change one extra field of a row and hand it back, so they wrap a row right inside
 * the array's initializer and can be nested. A static check on names runs over the finished array,
 * and the array is then handed out as a read-only span.
 */
#pragma once
// The DXF-to-G-code options as one table: the two option tabs of the main window, their
// stored properties and the flags of `orvantis-cli dxf2gcode` are all made from it.

#include "common/OptionTable.h"
#include "dxf/DxfGCodeOptions.h"

/// Where the main window shows a conversion option.
enum TDxfGCodeOptionPlace : int {
    // The enumerators count up from 0 in this order. The rows hold them as plain ints through the
    // short constants in the detail namespace, so reordering the enum changes the place of every
    // row.
    DxfGCodeOptionNotShown = 0, ///< the command line only (or another table's control)
    DxfGCodeOptionFirstTab,     ///< the first tab, stored with the settings
    DxfGCodeOptionSecondTab,    ///< the second tab, stored with the settings
    // In the table below only the mirror-X row uses this place, so that check starts off each time
    // rather than coming back from the settings.
    DxfGCodeOptionFirstTabOnce, ///< the first tab, not stored: off at every start
    // All milling rows come last in the array, after the second-tab rows and before the
    // interpreter's menu row.
    DxfGCodeOptionMillingTab,   ///< the milling tab, stored with the settings
};

namespace dxf_gcode_option_detail {
using O = TDxfGCodeOptions;
// Short int aliases keep each row's last argument brief. The not-shown place gets no alias: the
// one row meant for it, the last, passes no place at all.
constexpr int first = DxfGCodeOptionFirstTab;
constexpr int second = DxfGCodeOptionSecondTab;
constexpr int once = DxfGCodeOptionFirstTabOnce;
constexpr int milling = DxfGCodeOptionMillingTab;

// Gives back a copy of the row that names another bool member as its companion check. The table
// uses it for the lead-in length with doanschnitt, the dwell interval with includewait and the
// three axis names with useownaxes. Those check rows have an empty flag, so on the command line
// they are reached only through these value rows.
constexpr TOption<O> AlsoOn(TOption<O> r, bool O::*check) {
    // The field holds a pointer to member, not a value, so the row stays usable for any
    // TDxfGCodeOptions object.
    r.alsoTurnsOn = check;
    return r;
}
// Gives back a copy of the row whose stored property is named. Here that is "Lines" for the begin
// and end texts and "FileName" for the autosave name.
constexpr TOption<O> Stored(TOption<O> r, const char* property) {
    r.storedProperty = property;
    return r;
}
// Marks a check whose flag sets the option to false rather than true. Every row so wrapped pairs a
// "true" member with a flag worded the other way: --no-z for zoutput, --shortest-numbers for
// setnachkomma, --repeat-words for DoNotCreateDoubleCoordCheck, and --no-dimensions, --no-hatches,
// --no-solids and --no-wipeouts for the cut checks.
constexpr TOption<O> Clears(TOption<O> r) {
    r.flagClears = true;
    return r;
}

// Each row starts with its control name, then the window's label, then the flag ("" where the
// option has no flag), then the help text. Real and count rows add a value name and a lower and
// upper bound; real rows add two more numbers after those. The two sizemode rows share one member
// and differ only in the enum value each one stands for, so choosing one replaces the other. The
// zeilenred bound of 10000000000.0 is written as a double literal. The last row gives no place.
inline constexpr TOption<O> rows[] = {
    CheckOption<&O::setstart>("SetStartPositionCheck", "Startposition festlegen", "--set-start",
                              "shift the drawing's lower left corner to --start-x, --start-y",
                              first),
    RealOption<&O::xstarted>("XStartED", "X-Postion Start:", "--start-x", "the start position's X",
                             "X", -1e9, 1e9, 4, 1, first),
    RealOption<&O::ystarted>("YStartEd", "Y-Postion Start:", "--start-y", "the start position's Y",
                             "Y", -1e9, 1e9, 4, 1, first),
    ChoiceOption<&O::sizemode, TDxfSizeMode::FromDrawing>(
        "OvertakeWidthCheck", "Größe direkt aus Koordinaten der DXF Datei übernehmen",
        "--drawing-size", "the size: the drawing's own, or --width", first),
    ChoiceOption<&O::sizemode, TDxfSizeMode::SetWidth>(
        "SetWidthCheck", "Größe festlegen", "--set-width",
        "the size: the drawing's own, or --width", first),
    RealOption<&O::breite>("BreitEd", "Breite:", "--width", "the drawing's width with --set-width",
                           "W", -1e9, 1e9, 4, 1, first),
    RealOption<&O::skalierenprozent>("SkalierenEd", "Skalieren in %:", "--scale",
                                     "scale X, Y, I and J by PERCENT (default 100)", "PERCENT", 0,
                                     1000000000, 0, 10, first),
    Clears(CheckOption<&O::setnachkomma>(
        "SetNachKommaCheck", "Anzahl der Nachkommastellen festlegen:", "--shortest-numbers",
        "write X, Y, I and J in their shortest form instead "
        "of with --decimals",
        first)),
    CountOption<&O::nachkomma>("NachkommaEd", "Nachkommastellen:", "--decimals",
                               "decimals of X, Y, I and J (default 4)", "N", 0, 20, first),
    Clears(CheckOption<&O::zoutput>("Zoutputcheck", "Z Koordinaten ausgeben", "--no-z",
                                    "write no Z words", first)),
    RealOption<&O::sicher>("SicherEd", "Sicherer Z Abstand:", "--safe-z",
                           "the safe Z height (default -1)", "Z", -1e9, 1e9, 4, 1, first),
    RealOption<&O::tiefe>("FraesTiefe", "Frästiefe:", "--depth", "the cutting depth (default 1)",
                          "Z", -1e9, 1e9, 4, 1, first),
    RealOption<&O::vorschub>("VorschubEd", "Vorschub:", "--feed",
                             "the feed of the header line (default 0.5)", "F", -1e9, 1e9, 4, 1,
                             first),
    CheckOption<&O::relativekoordinaten>("G91relativeKoordinaten1",
                                         "G91 relative Koordinaten erzeugen", "--relative",
                                         "write increments (G91)", first),
    CheckOption<&O::islathe>("LatheCheck", "Erzeuge X/Z Koordinaten für Drehmaschine", "--lathe",
                             "the drawing's Y is written as Z; no Z words", first),
    CheckOption<&O::islaser>("CreateLaserCheck",
                             "Erzeuge Laser ein/aus Kommandos anstatt Z Koordinaten", "--laser",
                             "laser on and off lines instead of plunges and retracts", first),
    TextOption<&O::laseron>("LaserOnEd", "Laser ein: ", "--laser-on", "the laser-on line", "TEXT",
                            first),
    TextOption<&O::laseroff>("LaserOffEd", "Laser aus: ", "--laser-off", "the laser-off line",
                             "TEXT", first),
    CheckOption<&O::islaserpower>("OutputLaserPowerCheck", "Laser Power (M5...M100) ausgeben",
                                  "--laser-power", "write each pass's laser power as M5 ... M100",
                                  first),
    CheckOption<&O::isindividualfeedrate>("IndividualFeedRateCheck",
                                          "Individuellen Vorschub für alle Objekte ausgeben",
                                          "--object-feeds", "write each pass's own feed", first),
    Clears(CheckOption<&O::DoNotCreateDoubleCoordCheck>(
        "DoNotCreateDoubleCoordCheck", "Keine doppelten gleichen Koordinaten erzeugen",
        "--repeat-words", "write axis words that repeat the last one", first)),
    CheckOption<&O::doanschnitt>("AnschnittCheck", "Anschnitt hinzufügen", "", "", first),
    AlsoOn(RealOption<&O::langschn>("LangAnschnittEd", "Länge Anschnitt:", "--lead-in",
                                    "add a lead-in of LENGTH before each cut", "LENGTH", -1e9, 1e9,
                                    4, 1, first),
           &O::doanschnitt),
    RealOption<&O::langschnkreis>("LangSchnittKreisEd", "Länge Anschnitt Kreis:", "--lead-in-arc",
                                  "the lead-in of arcs and circles (default 20)", "LENGTH", -1e9,
                                  1e9, 4, 1, first),
    CheckOption<&O::DoInvertXCoordinates>("InvertXCoordinates", "X Koordinaten spiegeln",
                                          "--mirror-x", "mirror X about the drawing's middle",
                                          once),
    CheckOption<&O::mainformAddAdditional0Checkchecked>(
        "AddAdditional0Check", "Zusätzliche 0 in die G Codes einfügen also G00 statt G0",
        "--extra-zero", "G00, G01, G02, G03, G04 instead of G0 ... G4", first),
    CheckOption<&O::AdditonalLaserOnCheck>(
        "AdditonalLaserOnCheck", "Zusätzliche Laser ein Kommandos aller 4 Zeilen",
        "--repeat-laser-on", "the laser-on line again after every 4 cutting lines", first),
    Stored(TextOption<&O::insertbegin>("InsertBeginEd", "Diesen G-Code am Anfang einfügen:",
                                       "--begin", "lines put before the program", "TEXT", first),
           "Lines"),
    Stored(TextOption<&O::insertend>("InsertEndEd", "Diesen G-Code am Ende einfügen:", "--end",
                                     "lines put after the program", "TEXT", first),
           "Lines"),
    CheckOption<&O::donotcreatearcs>("DoNotCreateArcs", "Keine Kreisbögen erzeugen", "--no-arcs",
                                     "arcs and circles as straight segments", first),
    CheckOption<&O::includewait>("IncludeWaitTimesCheck", "Wartezeiten einbauen", "--dwell",
                                 "insert dwell lines", first),
    AlsoOn(CountOption<&O::zeilenred>("ZeileNrEd", "Jede x. Zeile:", "--dwell-every",
                                      "a dwell line whenever the program is a multiple of N "
                                      "lines long (default 1000)",
                                      "N", 2, 10000000000.0, first),
           &O::includewait),
    CountOption<&O::warteed>("WarteED", "Warte:", "--dwell-time",
                             "the dwell in milliseconds (default 60000)", "MS", 1, 1e12, first),
    CheckOption<&O::donotaddvorschub>("DonotAddVorschubCheck", "Vorschub nicht hinzufügen",
                                      "--no-feed-line", "no feed line in the header", first),
    CheckOption<&O::donotaddg90>("DonotAddG90Check", "G90/G91 nicht hinzufügen", "--no-g90",
                                 "no G90 or G91 line in the header", first),
    CheckOption<&O::numberblocks>("NumberBlocksCheck", "Blöcke neu numerieren", "--renumber",
                                  "number the blocks", first),
    CheckOption<&O::addspaces>("AddSpacesCheck", "Leerzeichen hinzufügen", "--spaces",
                               "a space before each word", first),
    CheckOption<&O::optimizeorder>("OptimizeOrderCheck", "Reihenfolge optimieren", "--optimize",
                                   "inner contours first, then the shortest travel", first),
    RealOption<&O::tolerance>("ToleranzEd", "Toleranz:", "--tolerance",
                              "how far a cut may stand off a curve (default 0.01)", "DIST", 1e-6,
                              1e6, 4, 0.01, second),
    Clears(CheckOption<&O::cutdimensions>("CutDimensionsCheck", "Bemaßungen schneiden",
                                          "--no-dimensions", "leave dimensions uncut", second)),
    Clears(CheckOption<&O::cuthatches>("CutHatchesCheck", "Schraffurgrenzen schneiden",
                                       "--no-hatches", "leave hatch boundaries uncut", second)),
    Clears(CheckOption<&O::cutsolids>("CutSolidsCheck", "Solids schneiden", "--no-solids",
                                      "leave solids uncut", second)),
    Clears(CheckOption<&O::cutwipeouts>("CutWipeoutsCheck", "Wipeouts schneiden", "--no-wipeouts",
                                        "leave wipeout frames uncut", second)),
    CheckOption<&O::unitsfromdrawing>(
        "UnitsFromDrawingCheck", "Einheit aus der Zeichnung", "--units-from-drawing",
        "G20 or G21 in the header, as the drawing's units say", second),
    CheckOption<&O::useownaxes>("UseZCXKoordCheck", "Benutze eigene Achsen Bezeichnungen", "", "",
                                second),
    AlsoOn(TextOption<&O::xaxisname>("XAchseEd", "Statt X Achse benutze:", "--x-axis",
                                     "the letter(s) written for X", "NAME", second),
           &O::useownaxes),
    AlsoOn(TextOption<&O::yaxisname>("YAchseEd", "Statt Y Achse benutze:", "--y-axis",
                                     "the letter(s) written for Y", "NAME", second),
           &O::useownaxes),
    AlsoOn(TextOption<&O::zaxisname>("ZAchseEd", "Statt Z Achse benutze:", "--z-axis",
                                     "the letter(s) written for Z", "NAME", second),
           &O::useownaxes),
    CheckOption<&O::autosave>(
        "AutoSaveCheck",
        "Automatisch unter diesem Dateinamen speichern nach der Umwandlung einer DXF Datei:", "",
        "", second),
    Stored(TextOption<&O::autosavename>("FilenameEdit1", "", "", "", "FILE", second), "FileName"),
    // Milling along the contours: their own tab.
    TextOption<&O::operation>("CamOperation", "Bearbeitung:", "--operation",
                              "on (default: along the lines), outside, inside, auto (outlines "
                              "outside, holes inside), left or right of the line",
                              "OP", milling),
    RealOption<&O::tooldiameter>("CamToolDiameter", "Werkzeugdurchmesser:", "--tool-diameter",
                                 "the tool's diameter for the offset (default 6)", "D", 0, 1e6, 4,
                                 1, milling),
    RealOption<&O::top>("CamTop", "Werkstückoberkante Z:", "--top",
                        "the workpiece top's Z (default 0)", "Z", -1e9, 1e9, 4, 1, milling),
    RealOption<&O::stepdown>("CamStepDown", "Zustellung je Durchgang (0: einer):", "--step-down",
                             "passes this far apart (default 0: one pass)", "DZ", 0, 1e9, 4, 1,
                             milling),
    RealOption<&O::plungefeed>(
        "CamPlungeFeed", "Eintauchvorschub (0: wie Vorschub):", "--plunge-feed",
        "the feed of straight plunges (default: the cutting feed)", "F", 0, 1e9, 4, 1, milling),
    RealOption<&O::rampangle>("CamRampAngle",
                              "Rampenwinkel in Grad (0: senkrecht):", "--ramp-angle",
                              "ramp into the material at most this steep (degrees, default 3; 0: "
                              "straight plunges)",
                              "DEG", 0, 90, 2, 1, milling),
    CountOption<&O::tabs>("CamTabs", "Haltestege je Kontur:", "--tabs",
                          "N tabs on each path (default 0)", "N", 0, 10000, milling),
    RealOption<&O::tabspacing>("CamTabSpacing", "Oder ein Haltesteg je Länge:", "--tab-spacing",
                               "one tab per LENGTH of path instead of --tabs", "LENGTH", 0, 1e9, 4,
                               1, milling),
    RealOption<&O::tabwidth>("CamTabWidth", "Breite der Haltestege:", "--tab-width",
                             "the width of the material a tab leaves (default 5)", "W", 0, 1e9, 4,
                             1, milling),
    RealOption<&O::tabheight>("CamTabHeight", "Höhe der Haltestege:", "--tab-height",
                              "a tab's height above the final depth (default 1)", "H", 0, 1e9, 4, 1,
                              milling),
    RealOption<&O::leadinradius>("CamLeadInRadius", "Radius des Anfahrbogens:", "--lead-in-radius",
                                 "a tangent arc of radius R into each path", "R", 0, 1e9, 4, 1,
                                 milling),
    RealOption<&O::leadoutradius>(
        "CamLeadOutRadius", "Radius des Abfahrbogens:", "--lead-out-radius",
        "a tangent arc of radius R out of each path", "R", 0, 1e9, 4, 1, milling),
    CheckOption<&O::climb>("CamClimb", "Gleichlauffräsen", "--climb",
                           "climb milling (spindle M3: clockwise outside, counter-clockwise "
                           "inside); else conventional",
                           milling),
    CheckOption<&O::cuttercomp>("CamCutterComp", "Radiuskorrektur der Steuerung (G41/G42)",
                                "--cutter-comp",
                                "the contours themselves with G41/G42 and D (the tool number): "
                                "the control offsets the tool",
                                milling),
    CheckOption<&O::toolchange>("CamToolChange", "Werkzeugwechsel ausgeben", "--tool-change",
                                "T.. M6 and S.. M3 before the first cut, M5 and M30 at the end",
                                milling),
    CountOption<&O::toolnumber>("CamToolNumber", "Werkzeugnummer:", "--tool-number",
                                "the tool of --tool-change (default 1)", "T", 0, 1e9, milling),
    RealOption<&O::spindlespeed>("CamSpindle", "Drehzahl:", "--spindle",
                                 "the spindle speed of --tool-change (default 10000)", "S", 0, 1e9,
                                 0, 100, milling),
    // The menu item belongs to the interpreter's table; the conversion copies its state.
    CheckOption<&O::mainformabsolutecheckchecked>("absolutecheck", "", "--absolute-centres",
                                                  "I and J are the absolute arc centre"),
};
// Stops the build when names repeat among the rows. A copied row that kept its old name therefore
// cannot compile, instead of leaving two controls, stored properties or flags pointing at the same
// name.
static_assert(OptionNamesUnique<O>(rows));
} // namespace dxf_gcode_option_detail

// The span only views the inline constexpr array and holds no copy of the rows. Because the array
// has static storage and one definition across translation units, every user of the span sees the
// same rows, and the span stays valid for the whole program.
inline constexpr std::span<const TOption<TDxfGCodeOptions>> dxfGCodeOptions{
    dxf_gcode_option_detail::rows};

#pragma once
// The interpreter options as one table: the machine menu, the reading options of the
// options menu, the subprogram folder and the flags of orvantis-cli are all made from it.

#include "common/OptionTable.h"
#include "gcode/InterpreterOptions.h"

/// Where the main window shows an interpreter option.
enum TInterpreterOptionPlace : int {
    InterpreterOptionNotShown = 0,
    InterpreterOptionMachineKind,      ///< the radio items at the top of "Maschine"
    InterpreterOptionMachineMenu,      ///< the check items of "Maschine"
    InterpreterOptionOptionsMenu,      ///< the check items of "Optionen"
    InterpreterOptionSubprogramFolder, ///< the field of "Ordner für Unterprogramme"
};

namespace interpreter_option_detail {
using O = TInterpreterOptions;
constexpr int kind = InterpreterOptionMachineKind;
constexpr int machine = InterpreterOptionMachineMenu;
constexpr int options = InterpreterOptionOptionsMenu;
constexpr bool run = true; // a change starts a new run

inline constexpr TOption<O> rows[] = {
    ChoiceOption<&O::machine, TMachine::Mill>("Mill", "Fräsmachine/Mill", "--mill", "machine", kind,
                                              run),
    ChoiceOption<&O::machine, TMachine::LatheA>("Dreh1", "Drehmaschine/Lathe (G-Codesystem  A)",
                                                "--lathe-a", "machine", kind, run),
    ChoiceOption<&O::machine, TMachine::LatheB>("Dreh2", "Drehmaschine/Lathe (G-Codesystem  B)",
                                                "--lathe-b", "machine", kind, run),
    ChoiceOption<&O::machine, TMachine::Essi>("ESSICode1", "ESSI Code", "--essi", "machine", kind,
                                              run),
    CheckOption<&O::diameter>("DurchmesserstattRadiusModusfrLathe1",
                              "Durchmesser statt Radius Modus für Lathe", "--diameter",
                              "X words are diameters (with a lathe)", machine, run),
    CheckOption<&O::haas>(
        "Haas",
        "HAAS Fräsmaschine (Bohrungen entlang Kreis/Arc/Line G70/G71/G72 anstatt G34,G36,G35)",
        "--haas", "hole patterns with G70/G71/G72", machine, run),
    CheckOption<&O::ijkAbsolute>(
        "absolutecheck", "Absolute Koordinaten für Kreisbögen Mittelpunkte", "--ijk-absolute",
        "I, J, K are the absolute arc centre", machine, run),
    CheckOption<&O::ijkModal>("IJKsindModal1", "I, J, K sind Modal", "--ijk-modal",
                              "I, J, K keep their values from block to block", machine, run),
    CheckOption<&O::ijkIncremental>("IJKsindInkremental1", "I, J, K sind Inkremental",
                                    "--ijk-incremental",
                                    "an I, J or K word adds to the stored value", machine, run),
    CheckOption<&O::swapArcs>("G2undG3vertauschen1", "G2 und G3 vertauschen", "--swap-arcs",
                              "G2 is drawn counter-clockwise and G3 clockwise", machine, run),
    // Showing the subprograms changes what the window shows, not the toolpath.
    CheckOption<&O::showSubprograms>("showsubs", "Zeige gelandene Unterprogramme im Editor", "", "",
                                     options),
    CheckOption<&O::squareComments>("otherbreakets", "[] für Kommentare anstatt ()",
                                    "--square-comments", "comments in [], expressions in ()",
                                    options, run),
    CheckOption<&O::semicolonComments>(
        "frKommentarebenutzenFagorcontrol1", "; für Kommentare benutzen (Fagor control)",
        "--semicolon-comments", "';' starts a comment", options, run),
    CheckOption<&O::skipDeleted>("donotprocessdeletedlines", "/Gelöschte Blöcke  nicht verarbeiten",
                                 "--skip-deleted", "skip blocks that start with '/'", options, run),
    // Set by the DXF conversion for its own check run; the window has no item for it.
    CheckOption<&O::ignoreMCodes>("IgnoreMCodes", "", "--ignore-mcodes", "read no M codes"),
    TextOption<&O::subprogramFolder>("DirectoryEdit1", "Ordner für Unterprogramme", "--subprograms",
                                     "the folder with subprogram files", "DIR",
                                     InterpreterOptionSubprogramFolder),
};
static_assert(OptionNamesUnique<O>(rows));
} // namespace interpreter_option_detail

inline constexpr std::span<const TOption<TInterpreterOptions>> interpreterOptions{
    interpreter_option_detail::rows};

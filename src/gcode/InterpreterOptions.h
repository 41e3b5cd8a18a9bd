#pragma once
// Everything the user chooses about how a program is read: the machine menu and the
// interpreter options. The main window, the command-line tool and the tests fill the same
// struct; a change starts a new run.

#include "gcode/BackplotLine.h"

#include <string>

enum class TMachine {
    Mill,   ///< "Fräsmachine/Mill": mill G codes; the plane can be chosen
    LatheA, ///< "Drehmaschine/Lathe (G-Codesystem  A)"
    LatheB, ///< "Drehmaschine/Lathe (G-Codesystem  B)"
    Essi,   ///< "ESSI Code": the program is ESSI code, not G-code
};

/// Which way the view buttons set the diameter mode ("Drehmaschine Durchmesser" and
/// "Drehmaschine Radius" override the menu item).
enum class TDiameterView { FromMenu, Diameter, Radius };

struct TInterpreterOptions {
    // ---- machine menu ("Maschine") --------------------------------------------------------
    TMachine machine = TMachine::Mill;
    bool diameter = false;       ///< "Durchmesser statt Radius Modus für Lathe"
    bool haas = false;           ///< "HAAS Fräsmaschine (... G70/G71/G72 anstatt G34,G36,G35)"
    bool ijkAbsolute = false;    ///< "Absolute Koordinaten für Kreisbögen Mittelpunkte"
    bool ijkModal = false;       ///< "I, J, K sind Modal"
    bool ijkIncremental = false; ///< "I, J, K sind Inkremental"
    bool swapArcs = false;       ///< "G2 und G3 vertauschen"

    // ---- reading the text ------------------------------------------------------------------
    bool semicolonComments = false; ///< "; für Kommentare benutzen (Fagor control)"
    bool squareComments = false;    ///< "[] für Kommentare anstatt ()"
    bool skipDeleted = false;       ///< "/Gelöschte Blöcke  nicht verarbeiten"
    /// M codes are not read at all (set when the DXF conversion writes laser power or
    /// laser on/off as M1/M2).
    bool ignoreMCodes = false;

    // ---- subprograms -----------------------------------------------------------------------
    std::string subprogramFolder; ///< "Ordner für Unterprogramme"
    bool showSubprograms = false; ///< "Zeige gelandene Unterprogramme im Editor"

    // ---- view ------------------------------------------------------------------------------
    TDiameterView diameterView = TDiameterView::FromMenu;
    TViewColors colors;

    bool IsLathe() const { return machine == TMachine::LatheA || machine == TMachine::LatheB; }
    /// X words are diameters: the menu item with a lathe mode, unless a view button says
    /// otherwise.
    bool DiameterMode() const {
        if (diameterView != TDiameterView::FromMenu) return diameterView == TDiameterView::Diameter;
        return diameter && IsLathe();
    }
};

#pragma once
// The DXF-to-G-code conversion driver: the drawing in the DXF window (modal), and with OK the
// program into the editor.

#include <QString>

class TMainform;

/// Opens FILE in the DXF window of `main` and runs it modally. With OK: header, object walk
/// and trailer with the options of the conversion tabs, saved as "tempout.cnc" in
/// `settingsFolder` (replaced safely: the editor may still be reading the old one) and opened
/// in the editor; then renumbering, spaces, the backplot in "xy" and the autosave as asked.
/// False when nothing was converted (the file could not be read, the window was cancelled,
/// the user kept the editor's unsaved program, or no file could be written).
bool OpentheDXFnow(TMainform& main, const QString& file, const QString& settingsFolder);

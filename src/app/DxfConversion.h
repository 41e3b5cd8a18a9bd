#pragma once
// The DXF-to-G-code conversion driver: the drawing in the DXF window (modal), and with OK the
// program into the editor.

#include "dxf/DxfGCodeOptions.h"

#include <QString>

class QWidget;

/// What the conversion needs of the main window, and no more.
class TDxfConversionHost {
public:
    virtual ~TDxfConversionHost() = default;
    /// The window the DXF window belongs to; messages are shown over it.
    virtual QWidget& HostWidget() = 0;
    /// The options of the conversion tabs and of the menu.
    virtual TDxfGCodeOptions ConversionOptions() = 0;
    /// The usual question about the editor's unsaved changes; false: they are kept.
    virtual bool AskToSave() = 0;
    /// Opens FILE in the editor.
    virtual bool OpenFileWithName(const QString& file) = 0;
    /// Shows the program just opened: the editor's page, renumbering and spaces as `options`
    /// ask, its backplot from the top.
    virtual void ShowConvertedProgram(const TDxfGCodeOptions& options) = 0;
    /// Saves the editor's program as NAME, which becomes its file (the automatic save).
    virtual void AutoSaveAs(const QString& name) = 0;
};

/// Opens FILE in the DXF window of `main` and runs it modally. With OK: header, object walk
/// and trailer with the options of the conversion tabs, saved as "tempout.cnc" in
/// `settingsFolder` (replaced safely: the editor may still be reading the old one) and opened
/// in the editor; then renumbering, spaces, the backplot in "xy" and the autosave as asked.
/// False when nothing was converted (the file could not be read, the window was cancelled,
/// the user kept the editor's unsaved program, or no file could be written).
bool OpentheDXFnow(TDxfConversionHost& main, const QString& file, const QString& settingsFolder);

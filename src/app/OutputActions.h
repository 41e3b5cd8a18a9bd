#pragma once
// The main window's ways out: the toolpath as a DXF file, printed pages and the program on a
// serial port. The window connects its menu items here and hands over what they need.

#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <QString>

class QImage;
class QPrinter;
class QWidget;
class TEditBuffer;
struct TOptionsData;
struct TPortSettings;

/// "DXF Export...": asks for a file name and writes the toolpath there.
/// `folder`: where the save dialog opens (empty: its own choice).
void DXFExport1Click(QWidget* parent, const TDynaArray<TBackplotLine>& lines,
                     const QString& folder = {});

/// Writes the toolpath to `path`; false after message 24 with the path when it could not be
/// written (the old file, if any, is then left as it was).
bool ExportToolpathWithMessage(QWidget* parent, const TDynaArray<TBackplotLine>& lines,
                               const QString& path);

/// "Drucker einrichten...": the printer the window prints to (a PDF file where no printer is
/// installed). The choice is kept for the window's life.
void Druckereinrichten1Click(QWidget* window);

/// "Drucken": the program text on the chosen printer, titled "CNC Quellcode".
void Drucken1Click(QWidget* window, TEditBuffer& doc, int fontPoints);

/// "Backplot drucken": "Bild drucken..." with the picture; prints it on OK.
void Backplotdrucken1Click(QWidget* window, const QImage& picture);

/// The window's printer (made on first use).
QPrinter& WindowPrinter(QWidget* window);

/// The port settings of the window: the selections kept in `options` (options.dat) and the
/// typed port name and flow control kept in the window's stored settings `iniPath`.
TPortSettings WindowPortSettings(const TOptionsData& options, const QString& iniPath);

/// "Port Einstellungen...": the dialog; closing it either way keeps its choices in `options`
/// and `iniPath` (the caller then saves options.dat).
void PortEinstellungen1Click(QWidget* window, TOptionsData& options, const QString& iniPath);

/// "Senden": the program to the port with a progress dialog whose "Abbrechen" stops it;
/// a failure shows its message.
void Senden1Click(QWidget* window, TEditBuffer& doc, const TOptionsData& options,
                  const QString& iniPath);

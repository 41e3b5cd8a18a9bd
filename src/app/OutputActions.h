#pragma once
// The main window's ways out: the toolpath as a DXF file, printed pages and the program on a
// serial port. The window connects its menu items here and hands over what they need.

#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <QString>

class QWidget;

/// "DXF Export...": asks for a file name and writes the toolpath there.
void DXFExport1Click(QWidget* parent, const TDynaArray<TBackplotLine>& lines);

/// Writes the toolpath to `path`; false after message 24 with the path when it could not be
/// written (the old file, if any, is then left as it was).
bool ExportToolpathWithMessage(QWidget* parent, const TDynaArray<TBackplotLine>& lines,
                               const QString& path);

#pragma once
// The toolpath as a DXF drawing: every run of connected feed moves becomes one 3D polyline
// on layer "0". Rapid and pen-up moves separate the polylines and are not written. The text
// is a minimal R12-style file (line-type and layer tables, entities, no header, no handles)
// with CR LF line ends; its exact bytes are fixed because other programs and our golden
// tests read them.

#include "common/AtomicFile.h"
#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <string>

/// Hands the DXF text of `lines` to `sink` in chunks; false when the sink refused one.
bool WriteToolpathDxf(const TDynaArray<TBackplotLine>& lines, const TChunkSink& sink);

/// The whole DXF text at once (for small toolpaths and tests).
std::string ToolpathDxfText(const TDynaArray<TBackplotLine>& lines);

/// Writes the file through a temporary file beside `path` that is renamed over it, so a
/// failed export never leaves a half-written drawing.
TWriteResult ExportToolpathDxf(const TDynaArray<TBackplotLine>& lines, const std::string& path);

#pragma once
// Texts the DXF half shows about a drawing as a whole, in the current language.

#include "dxf/DxfDocument.h"

#include <string>

/// A drawing cut off before its end, naming the last line read.
std::string TruncatedDrawingText(const TDxfDocument& doc);
/// A conversion that found nothing to cut: no program is made.
std::string NothingToCutText();
/// The drawing's units as the status line names them ("" when the drawing gives none).
std::string DrawingUnitsText(std::int32_t insunits);

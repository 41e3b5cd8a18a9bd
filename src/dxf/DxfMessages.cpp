/*
 * Builds the texts shown about a whole drawing, each passed through TranslateText; the truncation
 * text adds the last line number and the units text adds a unit symbol looked up by the $INSUNITS
 * code.
 */
#include "dxf/DxfMessages.h"

#include "common/Translate.h"

std::string TruncatedDrawingText(const TDxfDocument& doc) {
    // The line number is appended after translation, so the text to translate is the same for
    // every file.
    return TranslateText("Die Datei endet vorzeitig, die Zeichnung ist unvollständig. Zuletzt "
                         "gelesene Zeile: ") +
           std::to_string(doc.lastlineread);
}

std::string NothingToCutText() {
    return TranslateText(
        "Die Zeichnung enthält nichts, was geschnitten wird. Es wurde kein G-Code erzeugt.");
}

std::string DrawingUnitsText(std::int32_t insunits) {
    // $INSUNITS values, as their symbols.
    static const char* const names[] = {"",   "in",  "ft",  "mi", "mm", "cm", "m",
                                        "km", "µin", "mil", "yd", "Å",  "nm", "µm",
                                        "dm", "dam", "hm",  "Gm", "AU", "ly", "pc"};
    // Code 0 and anything outside the 21-entry table, negative or 21 and up, give the empty
    // string; e.g. 4 gives the translated prefix plus "mm".
    if (insunits <= 0 || insunits >= std::int32_t(std::size(names))) return {};
    return TranslateText("Einheit: ") + names[insunits];
}

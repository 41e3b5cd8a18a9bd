/*
 * Keeps the editor's fixed German texts in one static table, built on the first call. It hands
 * them out by number as references that stay valid until the program ends.
 */
#include "editor/EditorTexts.h"

#include <array>

const std::string& EditorText(int index) {
    static const std::array<std::string, editortextcount + 1> texts = {
        "",
        "unbenannt.txt",
        "Ausschneiden",
        "Kopieren",
        "Kopieren mit Binärdaten",
        "Einfügen",
        "Löschen",
        "Einfügemodus",
        "Spalte:",
        "Zeile (ab Anzeigestart):",
        "Offset:",
        "HEX:",
        "Die Datei konnte nicht geöffnet werden!",
        "Überschreibmodus",
        "Die Datei konnte nicht erzeugt werden!",
        "Ungültiges Zeichen für den HEX-Modus:",
        "0-9; A-F sind erlaubt",
        "Die Zeichenkette konnte nicht gefunden werden.",
        "Suchen",
        "Die Position ist kein gültige Zahl.",
    };
    // Slot 0 holds the empty string, and any index outside 1 … 19 gets it instead of reading past
    // the table.
    if (index < 1 || index > editortextcount) return texts[0];
    return texts[std::size_t(index)];
}

const std::string& NotLatin1Text() {
    static const std::string text = "Nicht eingefügt: dieses Zeichen gibt es im Zeichensatz "
                                    "ISO 8859-1 (Latin-1) der Datei nicht:";
    return text;
}

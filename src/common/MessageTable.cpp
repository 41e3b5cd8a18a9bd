/*
 * Maps message numbers to fixed German texts, which are passed through TranslateText. The table is
 * indexed directly by number, and unused numbers are null. The DXF messages are the same table
 * shifted by 18, so GetDxfMessageText(1) reads number 19. Numbers that are out of range or null
 * produce no text.
 */
#include "common/MessageTable.h"

#include "common/Translate.h"

namespace {

// Index = number; null marks a number the program does not use.
const char* const messages[messagecount + 1] = {
    nullptr,
    "Bitte schließen Sie das Programm und starten Sie es erneut!", // 1
    "Übersetzen",
    "Die Datei wurde noch nicht gespeichert. Wollen Sie jetzt speichern?",
    "Speichern",
    "unbenannt.cnc", // 5
    "CNC Quellcode",
    "Alle Variablen 1-999, die nicht 0 sind:",
    "Es konnte nicht alles übertragen werden.",
    "Das Setzen der Port Konfiguration schlug fehl Fehlernummer: ",
    "Das Abfragen der Port Konfiguration schlug fehl Fehlernummer: ", // 10
    "Das Öffnen des Ports schlug fehl. Fehlernummer: ",
    "Keine DXF-Layer in der Datei gefunden.",
    "orvantis.chm",
    nullptr,
    nullptr, // 15
    nullptr,
    nullptr,
    nullptr,
    "Konte die folgende Datei nicht öffnen: ",
    "Bitte schließen Sie das Program und starten Sie es neu.", // 20
    "Übersetzen",
    nullptr,
    nullptr,
    "Die folgende Datei konnte nicht zum Schreiben geöffnet werden: ",
    "Die Datei ist noch nicht gespeichert. Wollen Sie jetzt speichern?", // 25
    "Speichern",
    "Die DXF Version dieser DXF Datei unterstützt keine Linienbreiten.",
    "Die DXF Version dieser DXF untersützt keine solchen Spline Objekte.",
    "DXF Datei",
    "Die DXF Version dieser DXF Datei unterstützt keine Ellipsen.", // 30
    "Die DXF Version dieser DXF Datei unterstützt keine Konstruktionslinien.",
    "Rot",
    "Gelb",
    "Grün",
    "Hellblau", // 35
    "Blau",
    "Rosa",
    "Schwarz",
    "Grau",
    "Hellgrau", // 40
    "Unsichtbar",
    "Sichtbar",
    "Gesperrt",
    "Entsperrt",
    "Es existiert bereits eine Ebene mit diesem Namen.", // 45
    "Sie haben keinen Namen für die neue Ebene eingegeben.",
    "Es existiert leider schon ein Linienstil mit diesem Namen.",
    "Sie haben die Längen nicht korrekt eingegeben.",
    "Sie haben leider keinen korrekten Namen für den Linienstil eingegeben.",
    "Konnte folgende Datei nicht öffnen: ", // 50
    "Die DXF Version dieser DXF Datei unterstützt keine Strahlen.",
    "unbenannt.dxf",
    nullptr,
    "Die DXF Version dieser DXF untersützt keine mehrzeilen Texte. Es wird nur die erste "
    "Zeile verwendet.",
    "Die DXF Version dieser DXF untersützt keine solchen \"LEADER\" Objekte.", // 55
    nullptr,
    nullptr,
    "Velquist Corvalis 1.0",
    nullptr,
};

} // namespace

// Fills `result` rather than returning it; the string overload below wraps this.
void GetMessageText(int n, std::string& result) {
    // Out of range or unused: `result` keeps whatever it held, so a caller may preset a fallback
    // text.
    if (n < 1 || n > messagecount || !messages[n]) return;
    result = TranslateText(messages[n]);
}

std::string GetMessageText(int n) {
    // Starts empty, so an unused number yields an empty string.
    std::string result;
    GetMessageText(n, result);
    return result;
}

std::string GetDxfMessageText(int n) {
    // For example, n = 9 reads number 27, and n = 0 reads the unused number 18, giving an empty
    // string.
    return GetMessageText(n + 18);
}

/*
 * Checks the numbered message table. GetMessageText either fills a caller's string or returns the
 * text. Numbers outside the table, and unused numbers inside it, leave the caller's string as it
 * was. Texts come back byte for byte, trailing blanks included. GetDxfMessageText maps its own
 * numbers onto the same entries, and every lookup goes through the translator installed by
 * SetTranslator.
 */
#include "common/MessageTable.h"
#include "common/Translate.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageTable, OutOfRangeAndUnusedNumbersLeaveTheResultAlone) {
    // The list holds values past both ends (0, -1, 60) and gaps inside the range. Presetting
    // "kept" proves the lookup writes nothing at all rather than clearing the string.
    for (int n : {0, 60, -1, 14, 18, 22, 23, 53, 56, 57, 59}) {
        std::string result;
        GetMessageText(n, result);
        EXPECT_EQ(result, "") << n;
        result = "kept";
        GetMessageText(n, result);
        EXPECT_EQ(result, "kept") << n;
    }
}

TEST(MessageTable, EntriesComeBackExactlyWithTrailingBlanks) {
    struct {
        int n;
        const char* text;
    } const cases[] = {
        {1, "Bitte schließen Sie das Programm und starten Sie es erneut!"},
        {3, "Die Datei wurde noch nicht gespeichert. Wollen Sie jetzt speichern?"},
        {5, "unbenannt.cnc"},
        {9, "Das Setzen der Port Konfiguration schlug fehl Fehlernummer: "},
        {10, "Das Abfragen der Port Konfiguration schlug fehl Fehlernummer: "},
        {11, "Das Öffnen des Ports schlug fehl. Fehlernummer: "},
        {13, "orvantis.chm"},
        {19, "Konte die folgende Datei nicht öffnen: "},
        {24, "Die folgende Datei konnte nicht zum Schreiben geöffnet werden: "},
        {50, "Konnte folgende Datei nicht öffnen: "},
        {55, "Die DXF Version dieser DXF untersützt keine solchen \"LEADER\" Objekte."},
        {58, "Velquist Corvalis 1.0"},
    };
    // Exact equality, so a text whose trailing blank got trimmed fails here.
    for (const auto& c : cases)
        EXPECT_EQ(GetMessageText(c.n), c.text) << c.n;
    // the pairs serving the main window and the DXF editor
    EXPECT_EQ(GetMessageText(2), GetMessageText(21));
    EXPECT_EQ(GetMessageText(4), GetMessageText(26));
}

TEST(MessageTable, DxfEditorNumbersFromEntry19) {
    // DXF number n is table entry n + 18: 1 gives 19, 32 gives 50, 41 gives 59.
    EXPECT_EQ(GetDxfMessageText(32), "Konnte folgende Datei nicht öffnen: ");
    EXPECT_EQ(GetDxfMessageText(1), GetMessageText(19));
    EXPECT_EQ(GetDxfMessageText(41), GetMessageText(59));
}

TEST(MessageTable, TextsPassThroughTheTranslator) {
    // Only one text is mapped and the rest are handed back unchanged, so entry 5 shows that
    // untranslated texts pass through as they are.
    SetTranslator([](const std::string& s) { return s == "Speichern" ? "Save" : s; });
    EXPECT_EQ(GetMessageText(4), "Save");
    EXPECT_EQ(GetMessageText(5), "unbenannt.cnc"); // unknown to the translator
    // An empty translator switches translation off again, and entry 4 must then come back
    // untranslated.
    SetTranslator({});
    EXPECT_EQ(GetMessageText(4), "Speichern");
}

} // namespace

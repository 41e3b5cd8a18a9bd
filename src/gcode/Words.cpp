// Reading the address words of a block and the G and M code tables.

#include "common/NumberText.h"
#include "gcode/Chars.h"
#include "gcode/Interpreter.h"

#include <cmath>

namespace {

// Space and signs count as number text, so "X -10" and "X10+5" keep their whole number for
// ProcessWord.
bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ' ' || c == '-' || c == '+';
}

} // namespace

void TInterpreter::ReadWords(std::string_view b) {
    // A word is a letter and the number text after it: digits, ".", " ", "-" and "+". Any
    // other character ends the pending word and starts the next one (G1X10Y-5 is three
    // words). In "CR=" the "=" is skipped: a radius word read as R.
    char letter = 0;
    std::size_t numberStart = 0;
    // Trace of "G1X10Y-5": 'X' ends the word G with "1", 'Y' ends X with "10", and the end of the
    // text gives Y "-5".
    for (std::size_t i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (IsNumberChar(c)) continue;
        // In "CR=5", 'R' ends a C word with an empty number, which is dropped. The '=' then moves
        // the start past itself, so R reads "5".
        if (c == '=' && i >= 2 && b[i - 2] == 'C' && b[i - 1] == 'R') {
            numberStart = i + 1;
            continue;
        }
        // Before the first letter there is no word, so a number at the start of the block is
        // dropped.
        if (letter) ProcessWord(letter, b.substr(numberStart, i - numberStart));
        letter = Upper(c);
        numberStart = i + 1;
    }
    if (letter) ProcessWord(letter, b.substr(numberStart));
}

void TInterpreter::ProcessWord(char letter, std::string_view number) {
    double v = 0;
    if (!ReadNumber(number, v)) {
        // Not a plain number (X10+5): evaluate it; a word that is no number even then is
        // dropped.
        if (number.empty()) return;
        std::string text(number);
        // If evaluation fails or its result is still not a number, the word is dropped and no
        // register changes.
        if (!eval_.HandleExpression(text) || !ReadNumber(text, v)) return;
    }
    switch (letter) {
    case 'G':
        ProcessG(v);
        break;
    case 'M':
        if (!ignoremcodes) ProcessM(v);
        break;
    case 'X':
        // In diameter mode X is read as a diameter and stored as a radius: X50 gives 25.
        Reg('X') = {diametermode ? v / 2 : v, true};
        break;
    case 'I':
    case 'J':
    case 'K': {
        TRegister& r = Reg(letter);
        // In incremental mode a value adds to what the register holds: a register holding 5
        // becomes 8 after I3.
        r.value = options_.ijkIncremental ? r.value + v : v;
        r.given = true;
        break;
    }
    case 'Y':
    case 'Z':
    case 'U':
    case 'V':
    case 'W':
    case 'A':
    case 'B':
    case 'C':
    case 'R':
    case 'L':
    case 'D':
    case 'E':
    case 'F':
    case 'H':
    case 'Q':
    case 'S':
    case 'T':
    case 'P':
    case 'O':
        Reg(letter) = {v, true};
        break;
    default:
        break; // N and anything that is no address letter
    }
}

void TInterpreter::ProcessG(double code) {
    const bool mill = options_.machine == TMachine::Mill;
    const bool latheA = options_.machine == TMachine::LatheA;
    const bool haas = options_.haas;
    // These four fractional codes are matched before the whole-number filter below, which would
    // drop them.
    if (code == 37.1) {
        if (mill && !haas) codes_.holePattern = 'G';
        return;
    }
    if (code == 38.2) {
        motion_ = 38;
        motionSeen_ = true;
        return;
    }
    if (code == 50.1) {
        if (mill) codes_.mirroringOff = true;
        return;
    }
    if (code == 51.1) {
        if (mill) codes_.g51_1 = true;
        return;
    }
    // Codes outside 0 to 99 or with any other fraction, such as G1.5, are ignored.
    if (!(code >= 0 && code <= 99) || code != std::floor(code)) return;
    const int g = int(code);
    switch (g) {
    case 0:
    case 1:
    case 2:
    case 3:
        motion_ = g;
        motionSeen_ = true;
        break;
    case 33:
        motion_ = 33;
        motionSeen_ = true;
        break;
    case 10:
        codes_.g10 = true;
        break;
    case 12:
        codes_.g12 = true;
        break;
    case 13:
        codes_.g13 = true;
        break;
    case 15:
    case 16:
        if (mill) SetPolar(g == 16);
        break;
    case 17:
    case 18:
    case 19:
        // Only the mill changes plane; on a lathe, G17 to G19 do nothing.
        if (mill) plane_ = g;
        break;
    case 20:
    case 21:
        SetUnits(g == 21);
        break;
    case 28:
        codes_.g28 = true;
        motionSeen_ = true;
        break;
    case 34:
        if (mill && !haas) codes_.holePattern = 'B';
        break;
    case 35:
        if (mill && !haas) codes_.holePattern = 'L';
        break;
    case 36:
        if (mill && !haas) codes_.holePattern = 'A';
        break;
    // G50 turns scaling off on the mill, is a preset on lathe A, and does nothing on lathe B.
    case 50:
        if (mill)
            codes_.scalingOff = true;
        else if (latheA)
            codes_.preset = true;
        break;
    case 51:
        if (mill) codes_.g51 = true;
        break;
    case 52:
        codes_.g52 = true;
        break;
    case 53:
        codes_.g53 = true;
        break;
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
        // G54 to G59 select work offsets 1 to 6.
        SelectWorkOffset(g - 53);
        break;
    case 65:
        codes_.g65 = true;
        break;
    case 66:
        codes_.g66 = true;
        break;
    case 67:
        codes_.modalOff = true;
        break;
    case 68:
        if (mill) codes_.g68 = true;
        break;
    case 69:
        if (mill) codes_.rotationOff = true;
        break;
    case 70:
    case 71:
    case 72:
        // On a HAAS mill, G70, G71 and G72 give the same pattern letters that G34, G36 and G35
        // give on other mills.
        if (mill && haas)
            codes_.holePattern = g == 70 ? 'B' : g == 71 ? 'A' : 'L';
        else
            codes_.cycleWord = true;
        break;
    case 80:
        codes_.cycleOff = true;
        break;
    case 90:
        // On lathe A, G90, G92 and G94 are cycle words, and G90 and G91 leave absolute_ unchanged.
        if (latheA)
            codes_.cycleWord = true;
        else
            absolute_ = true;
        break;
    case 91:
        if (!latheA) absolute_ = false;
        break;
    case 92:
        if (latheA)
            codes_.cycleWord = true;
        else
            codes_.preset = true;
        break;
    case 94:
        if (latheA) codes_.cycleWord = true;
        break;
    default:
        // G80 is handled above, so only 73 to 79 and 81 to 89 mark a cycle word here.
        if ((g >= 73 && g <= 79) || (g >= 81 && g <= 89)) codes_.cycleWord = true;
        break; // G4 and the other codes have no effect
    }
}

void TInterpreter::ProcessM(double code) {
    // The M register keeps only the last M word read in the block, and the value may be
    // fractional.
    Reg('M') = {code, true};
}

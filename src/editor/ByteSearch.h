#pragma once
// Byte search over the paged document, and the find / replace / go-to operations of the
// program editor on top of a TEditBuffer.
//
// Patterns are typed as 16-bit characters (the dialogs' edit texts). A pattern matches the
// document byte for byte; without case sensitivity the ASCII letters a-z and A-Z are equal.
// The scan reads the document in large blocks and uses memmem, so it keeps pace with the
// disk; a match that straddles two blocks is found all the same.

#include <cstdint>
#include <optional>
#include <string>

class TMemory;
class TEditBuffer;

/// A pattern ready for scanning. A typed character above 255 other than 256 (which stands
/// for the byte 0) can match no document byte: such a pattern is `unmatchable`.
struct TBytePattern {
    std::string bytes;
    bool unmatchable = false;
    bool empty() const { return bytes.empty(); }
};

/// Reports an invalid character of a hexadecimal text; parsing goes on with digit 0.
using TInvalidHexChar = void (*)(void* context, char16_t c);

/// The typed text as pattern characters: as typed, or read as hexadecimal byte pairs
/// (a last unpaired digit is dropped; every other character is reported and counts as 0).
std::u16string PreparePatternChars(const std::u16string& text, bool hex,
                                   TInvalidHexChar invalid = nullptr, void* context = nullptr);
/// Search form of pattern characters.
TBytePattern SearchBytes(const std::u16string& chars);
/// Bytes a replacement inserts: the low 8 bits of each character (256 gives the byte 0).
std::string ReplacementBytes(const std::u16string& chars);

/// Start of the first match that starts at or after `from`; nothing when there is none
/// (or the document cannot be read).
std::optional<std::int64_t> FindForward(const TMemory& mem, std::int64_t from,
                                        const TBytePattern& pat, bool casesensitive);
/// Start of the last match that ends at or before `before`.
std::optional<std::int64_t> FindBackward(const TMemory& mem, std::int64_t before,
                                         const TBytePattern& pat, bool casesensitive);

/// What the search and position dialogs hold between uses.
struct TSearchSettings {
    std::u16string text;        ///< search text
    std::u16string replacement; ///< replace dialog only
    bool hex = false;
    bool casesensitive = false;
    bool startatbeginning = false; ///< acts once: cleared when used
    bool backwards = false;
    bool replaceall = false;
};

/// The messages the operations show; the widget shows boxes, tests record.
class TSearchMessages {
public:
    virtual ~TSearchMessages() = default;
    virtual void InvalidHexChar(char16_t c) = 0;
    virtual void NotFound() = 0;
    virtual void InvalidPosition() = 0;
};

enum class TSearchOutcome { EmptyPattern, Found, NotFound };

/// One search from the caret (forward) or before the selection (backward). A match ends
/// selected: forward with the caret behind it, backward with the caret at its start.
TSearchOutcome SearchNext(TEditBuffer& doc, TSearchSettings& settings, TSearchMessages& messages);

/// One replacement, or all of them from the caret on with `replaceall`; returns how many
/// were made. Each run is one undo group; the text a replacement inserts is never searched
/// again in the same run.
std::int64_t ReplaceNext(TEditBuffer& doc, TSearchSettings& settings, TSearchMessages& messages);

/// Caret and view top to the typed position (decimal, or hexadecimal with `hex`), clamped
/// into the document. False when a decimal text is not a number; nothing moves then.
bool GoToPosition(TEditBuffer& doc, const std::u16string& text, bool hex,
                  TSearchMessages& messages);

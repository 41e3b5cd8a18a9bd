#pragma once
// The editor control's own texts, in German, numbered 1 … 19. The window passes each one
// through its translation hook before showing it.

#include <string>

constexpr int editortextcount = 19;

/// Text `index` (1 … 19) in UTF-8; empty for any other index.
const std::string& EditorText(int index);

/// Shown in the status line when typed or pasted text holds a character that has no byte
/// in the document (whose bytes are shown as ISO 8859-1); the character follows it.
const std::string& NotLatin1Text();

#pragma once
// The editor control's own texts, in German, numbered 1 … 19. The window passes each one
// through its translation hook before showing it.

#include <string>

constexpr int editortextcount = 19;

/// Text `index` (1 … 19) in UTF-8; empty for any other index.
const std::string& EditorText(int index);

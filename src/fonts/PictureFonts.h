#pragma once
// The fonts of every text the program draws into a picture (backplot labels, DXF texts,
// printed pages). They are built into the program and asked for by their own family, so that
// font matching never substitutes whatever "Arial" or "Courier New" a machine happens to have.

#include <QFont>

enum class TPictureFont { Sans, Mono };

/// A font of `kind` (the built-in fonts loaded on first use).
QFont PictureFont(TPictureFont kind = TPictureFont::Sans);

#pragma once
// Where the manual is: beside the program it belongs to, never in a source tree, so that an
// installed program works wherever its prefix was moved.

#include <QString>

/// The manual's start page for the program in `programDir` (with or without a trailing
/// "/"): `<prefix>/share/orvantis/help/index.html` for a program in `<prefix>/bin`, else
/// `help/index.html` beside the program (the build tree). Empty when neither exists.
QString FindHelpFile(const QString& programDir);

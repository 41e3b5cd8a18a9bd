#pragma once
// A text a window makes while it is open (a cell, a note, a question), in the language shown.

#include "common/Translate.h"

#include <QString>

inline QString Tr(const char* german) {
    return QString::fromStdString(TranslateText(german));
}

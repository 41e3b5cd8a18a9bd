#pragma once
// The main window's own options in the "Optionen" menu (the reading options there belong to
// the interpreter's table), as one table.

#include "common/OptionTable.h"

struct TWindowOptions {
    bool autoRefresh = true;   ///< a new run follows the last edit
    bool upperCase = true;     ///< typed letters are inserted as capitals
    bool autoRotate = false;   ///< the view turns by itself
    bool fourDecimals = false; ///< four decimals instead of two in the view's coordinates
};

/// Where the window shows them: before and after the interpreter's reading options.
enum TWindowOptionPlace : int { WindowOptionsMenuHead = 1, WindowOptionsMenuTail };

namespace window_option_detail {
using O = TWindowOptions;
inline constexpr TOption<O> rows[] = {
    CheckOption<&O::autoRefresh>("Ansichtautomatischaktuallisieren1",
                                 "Ansicht automatisch aktuallisieren", "", "",
                                 WindowOptionsMenuHead),
    CheckOption<&O::upperCase>("allcaps", "Eingaben alle als Großbuchstaben", "", "",
                               WindowOptionsMenuHead),
    CheckOption<&O::autoRotate>("Automatischrotieren1", "Automatisch rotieren", "", "",
                                WindowOptionsMenuHead),
    CheckOption<&O::fourDecimals>("Show4decimalplacesinsteadof21",
                                  "Zeige 4 Nachkommastellen anstatt 2 an", "", "",
                                  WindowOptionsMenuTail),
};
static_assert(OptionNamesUnique<O>(rows));
} // namespace window_option_detail

inline constexpr std::span<const TOption<TWindowOptions>> windowOptions{window_option_detail::rows};

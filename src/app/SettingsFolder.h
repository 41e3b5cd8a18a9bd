#pragma once
// The per-user settings folder: options.dat, fav.dat, the favourite folder lists and the
// stored window properties live there.

#include <QString>

/// The settings folder with a trailing "/". `create`: make it (with missing parents).
/// When the system names no data folder, the program's own folder is used.
QString GetProgramDir(bool create);

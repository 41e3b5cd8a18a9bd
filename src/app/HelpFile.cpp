/*
 * Tries the installed path first, then the one in the build tree, and returns the first that is an
 * existing file, as an absolute path.
 */
#include "app/HelpFile.h"

#include <QDir>
#include <QFileInfo>

QString FindHelpFile(const QString& programDir) {
    const QDir dir(programDir);
    for (const char* relative : {"../share/orvantis/help/index.html", "help/index.html"}) {
        const QFileInfo candidate(dir.filePath(QString::fromLatin1(relative)));
        if (candidate.isFile()) return candidate.absoluteFilePath();
    }
    return {};
}

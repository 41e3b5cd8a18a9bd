/*
 * Gives the per-user settings folder under the system's generic data location, creating it on
 * request, or the program's own folder when no data location exists.
 */
#include "app/SettingsFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString GetProgramDir(bool create) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        QString progpath = QCoreApplication::applicationDirPath();
        return progpath.endsWith('/') ? progpath : progpath + '/';
    }
    if (!base.endsWith('/')) base += '/';
    const QString folder = base + QStringLiteral("Velquist/Orvantis/");
    if (create) QDir().mkpath(folder);
    return folder;
}

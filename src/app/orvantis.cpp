// The desktop program: one main window, given an optional program file to open.

#include "app/MainUnit.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QSessionManager>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvantis"));
    // Numbers are written with "." whatever the user's locale.
    QLocale::setDefault(QLocale::c());
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvantis")));
    TMainform mainform;
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) mainform.startfile = args.at(1);
    // The end of the session closes the window as the user would: the unsaved-changes
    // question, then a run in progress ends, so that the event loop it holds returns.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainform,
                     [&mainform](QSessionManager& manager) {
                         if (mainform.isVisible() && !mainform.close()) manager.cancel();
                     });
    mainform.show();
    return app.exec();
}

// A window with nothing but the editor control, to look at it:
//   orvantis-editor-demo FILE [--select FROM TO] [--grab OUT.png]
// --grab writes the window's picture and quits.

#include "editor/TTextEditorLightningFast.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvantis"));
    auto* editor = new TTextEditorLF(&window);
    window.setCentralWidget(editor);
    editor->SetOwnerWindow(&window);
    editor->SetInfoStatusBar(window.statusBar());
    window.resize(720, 420);
    window.show();
    if (args.size() > 1) editor->OpenFileWithName(args[1]);
    const auto sel = args.indexOf(QStringLiteral("--select"));
    if (sel > 0 && sel + 2 < args.size()) {
        editor->buffer().markx = args[sel + 1].toLongLong();
        editor->buffer().curx = args[sel + 2].toLongLong();
    }
    editor->setFocus();
    editor->RepaintAll();
    const auto grab = args.indexOf(QStringLiteral("--grab"));
    if (grab > 0 && grab + 1 < args.size()) {
        const QString out = args[grab + 1];
        QTimer::singleShot(300, &window, [&window, out] {
            window.grab().save(out);
            QApplication::quit();
        });
    }
    return app.exec();
}

/*
 * Keeps at most one toolkit translator installed in the application. It is held in a
 * function-local static, so each call can remove the previous translator before loading the next.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>

namespace {

// The order of the language menu.
const char* const codes[] = {"de", "en", "nl", "es", "it", "fr", "ru", "pt", "pl", "cs"};

std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString QtLanguageCode(int language) {
    if (language < 0 || language >= int(std::size(codes))) language = 0;
    return QString::fromLatin1(codes[language]);
}

bool InstallQtTranslations(int language) {
    auto& installed = Installed();
    // The old translator is removed first, so a failed load leaves none installed and the toolkit
    // falls back to its built-in texts.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // "qt_xx" is the catalogue that pulls in the module catalogues (qtbase_xx, …).
    if (!translator->load(QStringLiteral("qt_") + QtLanguageCode(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The translator is installed from the local pointer and only then kept, so the holder owns
    // only translators that loaded.
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

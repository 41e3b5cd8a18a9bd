/*
 * Registers the six bundled font files from the resource system the first time a picture font is
 * asked for, and returns a QFont of the sans or mono family those files declare. The family list
 * is built once under std::call_once, so threads that ask at the same moment wait for one
 * registration and never register the files twice.
 */
#include "fonts/PictureFonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace {

/// Loads the built-in fonts once; gives the family of each (the sans family first).
const QStringList& Families() {
    static QStringList families;
    static std::once_flag once;
    std::call_once(once, [] {
        QString sans = QStringLiteral("DejaVu Sans"), mono = QStringLiteral("DejaVu Sans Mono");
        for (const char* file :
             {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
              "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
            const int id =
                QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            // A file that fails to load leaves its kind with the family name preset above.
            if (names.isEmpty()) continue;
            (QLatin1String(file).startsWith(QLatin1String("DejaVuSansMono")) ? mono : sans) =
                names.front();
        }
        families = {sans, mono};
    });
    return families;
}

} // namespace

QFont PictureFont(TPictureFont kind) {
    QFont f(Families()[kind == TPictureFont::Mono ? 1 : 0]);
    f.setStyleHint(kind == TPictureFont::Mono ? QFont::Monospace : QFont::SansSerif);
    return f;
}

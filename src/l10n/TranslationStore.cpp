/*
 * Loads the shipped translation database, lays the user's file over it, and installs the result as
 * the translator of the program's texts. Each change notification from the database restarts a
 * single-shot timer, so a burst of new texts is written in one save; Save stops the timer and only
 * ever writes the user's file. An application-wide event filter translates every window as it is
 * shown. The destructor removes the filter and the translator before the last save.
 */
#include "l10n/TranslationStore.h"

#include "l10n/ComponentWalker.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QWidget>

TTranslationStore::TTranslationStore(const QString& userFolder, const QString& programDir,
                                     QObject* parent)
    : QObject(parent), userFile_(userFolder + QStringLiteral("translate.dat")) {
    const QString shipped = ShippedFile(programDir);
    // A missing shipped file leaves the database empty; the load result is not checked.
    if (!shipped.isEmpty()) db_.LoadFile(QFile::encodeName(shipped).toStdString());
    TTranslationDatabase user;
    // Every load result except Missing is merged over the shipped texts.
    if (user.LoadFile(QFile::encodeName(userFile_).toStdString()) != TTranslateLoad::Missing)
        db_.MergeFrom(user);
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(saveDelayMs);
    connect(saveTimer_, &QTimer::timeout, this, [this] { Save(); });
    db_.OnChanged = [this] { saveTimer_->start(); };
    InstallTranslationDatabase(&db_);
    if (qApp) qApp->installEventFilter(this);
}

TTranslationStore::~TTranslationStore() {
    if (qApp) qApp->removeEventFilter(this);
    // The filter and the translator go first, and OnChanged is cleared, so that nothing can reach
    // the timer during or after the final save.
    InstallTranslationDatabase(nullptr);
    db_.OnChanged = nullptr;
    Save();
}

QString TTranslationStore::ShippedFile(const QString& programDir) {
    const QDir dir(programDir);
    // Beside the program first, then the shared data folder; the first regular file found wins.
    for (const char* relative : {"translate.dat", "../share/orvantis/translate.dat"}) {
        const QFileInfo candidate(dir.filePath(QString::fromLatin1(relative)));
        if (candidate.isFile()) return candidate.absoluteFilePath();
    }
    return {};
}

void TTranslationStore::SetLanguage(int language, bool retranslate) {
    db_.SetLanguage(language);
    if (retranslate) TranslateAllWindows();
}

bool TTranslationStore::Save() {
    // Stopping the timer keeps an explicit save from being followed by a redundant timed one.
    saveTimer_->stop();
    if (!db_.changed()) return true;
    // The settings folder may not exist yet on a first start.
    QDir().mkpath(QFileInfo(userFile_).absolutePath());
    // A file that cannot be written is skipped: the texts are offered again next time.
    return db_.SaveFile(QFile::encodeName(userFile_).toStdString());
}

bool TTranslationStore::SavePending() const {
    return saveTimer_->isActive();
}

bool TTranslationStore::eventFilter(QObject* watched, QEvent* event) {
    // Show reaches a window before it is painted: it never appears in German first.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Only windows are walked; TranslateComponentTree reaches their children itself.
        if (w->isWindow()) TranslateComponentTree(w);
    }
    return QObject::eventFilter(watched, event);
}

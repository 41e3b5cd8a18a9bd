#pragma once
// The program's translation database and where it lives: the shipped database is read from
// the install's data folder (or the build tree beside the program), the user's database from
// the settings folder is laid over it, and only the user's file is ever written. New texts
// are saved together about a second after the first of them, and when the store ends.
// While the store is installed, every window that is shown is put into the current language
// before it appears.

#include "common/TranslationDatabase.h"

#include <QObject>
#include <QString>

class QTimer;

class TTranslationStore : public QObject {
    Q_OBJECT
public:
    static constexpr int saveDelayMs = 1000;

    /// `userFolder`: the settings folder with a trailing "/"; `programDir`: the program's own
    /// folder (where the shipped database is looked for). Loads both and installs the database
    /// as the translator of the program's texts.
    TTranslationStore(const QString& userFolder, const QString& programDir,
                      QObject* parent = nullptr);
    ~TTranslationStore() override;

    TTranslationDatabase& db() { return db_; }
    /// The shipped translate.dat for a program in `programDir`; empty when there is none.
    static QString ShippedFile(const QString& programDir);
    QString UserFile() const { return userFile_; }

    /// The current language (0-9); windows shown from now on appear in it. `retranslate`:
    /// the open windows change at once.
    void SetLanguage(int language, bool retranslate);
    int language() const { return db_.language(); }

    /// Writes the user's database now when it changed; false when it could not be written.
    bool Save();
    /// True while a gathered save is waiting.
    bool SavePending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTranslationDatabase db_;
    QString userFile_;
    QTimer* saveTimer_ = nullptr;
};

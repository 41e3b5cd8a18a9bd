// The component walker, the store with its files and gathered saves, and the translation
// editor, on the offscreen platform.

#include "common/MessageTable.h"
#include "common/Translate.h"
#include "l10n/ComponentWalker.h"
#include "l10n/TranslateForm.h"
#include "l10n/TranslationStore.h"

#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <fstream>

namespace {

/// A translator into "English" that knows a few words and counts what it was asked.
struct TDictionary {
    // Lookups are exact and case-sensitive, and any string not in the map comes back unchanged, so
    // "12.5" passes through as is; "Datei" is in the map, which matters for the line edit below.
    std::map<QString, QString> words{
        {"Datei", "File"},     {"Öffnen", "Open"},  {"Vorschub", "Feed rate"},
        {"Hinweis", "Hint"},   {"Rot", "Red"},      {"Grün", "Green"},
        {"Spalte", "Column"},  {"Gruppe", "Group"}, {"Seite", "Page"},
        {"Fenster", "Window"}, {"Knopf", "Button"}, {"Wahl", "Choice"},
        {"Leer", "Empty hint"}};
    // When false, the call hands back its input untouched, which lets the test see exactly which
    // originals the walker feeds in.
    bool english = true;
    // Every string offered is appended in call order, duplicates included, so a test can prove
    // that some text was never offered.
    std::vector<QString> asked;
    QString operator()(const QString& s) {
        asked.push_back(s);
        if (!english) return s;
        auto it = words.find(s);
        return it == words.end() ? s : it->second;
    }
};

// Reads the whole file as raw bytes, so files can be compared byte for byte; QFile::encodeName
// gives the path in the local file-name encoding that std::ifstream expects.
std::string Bytes(const QString& path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Each private slot is run by QtTest as one test case, in declaration order.
class WalkerTest : public QObject {
    Q_OBJECT
private slots:
    void translatesCaptionsItemsAndTipsButNotTheUsersData() {
        QMainWindow w;
        w.setWindowTitle("Fenster");
        QMenu* menu = w.menuBar()->addMenu("Datei");
        QAction* open = menu->addAction("Öffnen");
        open->setToolTip("Hinweis");
        auto* central = new QWidget(&w);
        w.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        auto* label = new QLabel("Vorschub", central);
        auto* number = new QLabel("12.5", central);
        auto* check = new QCheckBox("Wahl", central);
        auto* button = new QPushButton("Knopf", central);
        button->setToolTip("Hinweis");
        auto* box = new QGroupBox("Gruppe", central);
        auto* combo = new QComboBox(central);
        combo->addItems({"Rot", "Grün"});
        // Index 1 is chosen before translating so the test can check that rewriting item texts
        // keeps the selection and emits no currentIndexChanged (indexChanges must stay 0).
        combo->setCurrentIndex(1);
        auto* table = new QTableWidget(1, 1, central);
        table->setHorizontalHeaderLabels({"Spalte"});
        auto* tabs = new QTabWidget(central);
        auto* page = new QWidget;
        auto* onPage = new QLabel("Vorschub", page); // below Qt's inner page stack
        tabs->addTab(page, "Seite");
        // Because "Datei" is a known word, the line edit still reading "Datei" afterwards shows
        // the walker leaves its text alone and only translates the placeholder.
        auto* edit = new QLineEdit("Datei", central);
        edit->setPlaceholderText("Leer");
        auto* spin = new QSpinBox(central);
        spin->setToolTip("Hinweis");
        // The Ok button's caption comes from Qt; the test later checks it never reached the
        // dictionary.
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, central);
        for (QWidget* x : std::initializer_list<QWidget*>{label, number, check, button, box, combo,
                                                          table, tabs, edit, spin, buttons})
            layout->addWidget(x);
        int indexChanges = 0;
        connect(combo, &QComboBox::currentIndexChanged, this, [&] { ++indexChanges; });

        TDictionary dict;
        // std::ref passes the dictionary by reference, so the test sees the asked record it fills;
        // a copy would leave dict.asked empty.
        TranslateComponentTree(&w, std::ref(dict));
        QCOMPARE(w.windowTitle(), "Window");
        QCOMPARE(menu->title(), "File");
        QCOMPARE(open->text(), "Open");
        QCOMPARE(open->toolTip(), "Hint");
        QCOMPARE(label->text(), "Feed rate");
        QCOMPARE(number->text(), "12.5");
        QCOMPARE(check->text(), "Choice");
        QCOMPARE(button->text(), "Button");
        QCOMPARE(button->toolTip(), "Hint");
        QCOMPARE(box->title(), "Group");
        QCOMPARE(combo->itemText(0), "Red");
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(indexChanges, 0);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), "Column");
        QCOMPARE(tabs->tabText(0), "Page");
        QCOMPARE(onPage->text(), "Feed rate");
        QCOMPARE(edit->text(), "Datei"); // the user's text
        QCOMPARE(edit->placeholderText(), "Empty hint");
        QCOMPARE(spin->toolTip(), "Hint");
        // Qt's own standard buttons are Qt's to translate.
        QVERIFY(!dict.asked.empty());
        QVERIFY(std::find(dict.asked.begin(), dict.asked.end(),
                          buttons->button(QDialogButtonBox::Ok)->text()) == dict.asked.end());

        // Back to German from the kept originals, and into English again.
        dict.english = false;
        // With the identity dictionary the texts turn German again, so the walker must have
        // offered the German originals it kept; had it offered the current English, "Feed rate"
        // would have stayed.
        TranslateComponentTree(&w, std::ref(dict));
        QCOMPARE(label->text(), "Vorschub");
        QCOMPARE(combo->itemText(1), "Grün");
        QCOMPARE(open->text(), "Öffnen");
        // A text the program sets anew is the new original.
        label->setText("Datei");
        dict.english = true;
        // The label was set to "Datei" after the last walk, so the walker takes that as its new
        // original and it becomes "File", while the menu keeps its old original.
        TranslateComponentTree(&w, std::ref(dict));
        QCOMPARE(label->text(), "File");
        QCOMPARE(menu->title(), "File");
    }

    void followsTheRulesForPartsWhoseTextsAreTheirOwn() {
        QWidget w;
        auto* own = new QGroupBox(&w); // stands for a control that translates itself
        auto* inner = new QLabel("Datei", own);
        auto* dialog = new QDialog(own);
        auto* dialogLabel = new QLabel("Vorschub", dialog);
        auto* named = new QLabel("Öffnen", &w);
        named->setObjectName("keep");
        auto* message =
            new QMessageBox(QMessageBox::Information, "Datei", "Datei", QMessageBox::Ok, &w);
        // WalkerRules() returns the shared rules by reference; a copy is taken and put back
        // straight after the walk, before any QCOMPARE can return early, so later tests see the
        // rules unchanged.
        const TWalkerRules saved = WalkerRules();
        // Skipping by class name drops the group box's whole subtree, yet the dialog parented to
        // it is still translated, as the check on dialogLabel shows.
        WalkerRules().skipTreeClasses = {QStringLiteral("QGroupBox")};
        // Matched against objectName, so only the label named "keep" is left out.
        WalkerRules().skipObjectNames = {QStringLiteral("keep")};
        TDictionary dict;
        TranslateComponentTree(&w, std::ref(dict));
        WalkerRules() = saved;
        QCOMPARE(named->text(), "Öffnen");
        QCOMPARE(inner->text(), "Datei");
        QCOMPARE(dialogLabel->text(), "Feed rate"); // a dialog of that control is ours again
        QCOMPARE(message->windowTitle(), "Datei");  // a message box speaks Qt's language
        QCOMPARE(message->text(), "Datei");
    }

    void theStoreReadsShippedAndUserFilesAndWritesOnlyTheUsers() {
        TTempDir prog, user;
        {
            // SetSlot takes record index, language slot and text; here slot 1 gets "Red" and slot
            // 2 gets "Rood" for record 0.
            TTranslationDatabase shipped;
            shipped.AddRecord(u"Rot");
            shipped.SetSlot(0, 1, u"Red");
            shipped.SetSlot(0, 2, u"Rood");
            QVERIFY(shipped.SaveFile(prog.File("translate.dat")));
            // The user's file carries the same record with a different slot 2 text, which must win
            // over the shipped one.
            TTranslationDatabase mine;
            mine.AddRecord(u"Rot");
            mine.SetSlot(0, 2, u"Roodachtig");
            QVERIFY(mine.SaveFile(user.File("translate.dat")));
        }
        // Snapshot of the shipped file, so the test can later prove that nothing rewrote it.
        const std::string shippedBytes = Bytes(QString::fromStdString(prog.File("translate.dat")));
        const QString userFolder = QString::fromStdString(user.path().string()) + '/';
        {
            // The constructor takes the user folder (with trailing slash) and then the program
            // folder.
            TTranslationStore store(userFolder, QString::fromStdString(prog.path().string()));
            store.SetLanguage(1, false);
            QCOMPARE(QString::fromStdString(TranslateText("Rot")), "Red");
            store.SetLanguage(2, false);
            QCOMPARE(QString::fromStdString(TranslateText("Rot")), "Roodachtig");
            // An unknown text is learnt as a new record; the saved file below holds it beside
            // "Rot", two records, with no duplicate of the shipped entry.
            TranslateText("Blau");
            // True here means a save is pending; it is carried out when the store is destroyed at
            // the end of the block.
            QVERIFY(store.SavePending());
        } // the pending save happens as the store ends
        QCOMPARE(QString::fromStdString(TranslateText("Blau")), "Blau"); // uninstalled
        QCOMPARE(Bytes(QString::fromStdString(prog.File("translate.dat"))), shippedBytes);
        TTranslationDatabase saved;
        QCOMPARE(saved.LoadFile(user.File("translate.dat")), TTranslateLoad::Ok);
        QCOMPARE(saved.count(), std::size_t(2));
        QVERIFY(saved.Find(u"Blau") >= 0);
    }

    void newTextsAreSavedTogetherOnceAboutASecondLater() {
        TTempDir user;
        TTranslationStore store(QString::fromStdString(user.path().string()) + '/', QString());
        // Asks for every message of the table from an empty store, so each one is new, yet no save
        // may happen at once (saves() stays 0).
        for (int n = 1; n <= messagecount; ++n)
            GetMessageText(n);
        QCOMPARE(store.db().saves(), std::size_t(0));
        QVERIFY(store.SavePending());
        // Polls up to 3000 ms until exactly one save is counted, the gathered save of all the new
        // texts.
        QTRY_COMPARE_WITH_TIMEOUT(store.db().saves(), std::size_t(1), 3000);
        // Waiting another 200 ms and still counting one proves the texts were written together and
        // the save did not repeat.
        QTest::qWait(200);
        QCOMPARE(store.db().saves(), std::size_t(1));
        QVERIFY(QFile::exists(QString::fromStdString(user.File("translate.dat"))));
    }

    void aShownWindowAppearsInTheCurrentLanguage() {
        TTempDir prog, user;
        {
            TTranslationDatabase shipped;
            shipped.AddRecord(u"Vorschub");
            shipped.SetSlot(0, 6, u"Подача");
            QVERIFY(shipped.SaveFile(prog.File("translate.dat")));
        }
        TTranslationStore store(QString::fromStdString(user.path().string()) + '/',
                                QString::fromStdString(prog.path().string()));
        // The language is set before the dialog exists; the label is translated when the dialog is
        // shown, and setting slot 0 on the shown window brings back the German original.
        store.SetLanguage(6, true);
        QDialog dialog;
        auto* label = new QLabel("Vorschub", &dialog);
        dialog.show();
        QCOMPARE(label->text(), QString::fromUtf8("Подача"));
        store.SetLanguage(0, true);
        QCOMPARE(label->text(), "Vorschub");
    }

    void theTranslationEditorEditsDeletesSearchesAndExports() {
        TTempDir user, out;
        TTranslationStore store(QString::fromStdString(user.path().string()) + '/', QString());
        TTranslateForm form(store);
        std::vector<QString> questions;
        int answer = QMessageBox::Yes;
        // Replacing ask keeps the form from opening modal message boxes; each question's text is
        // recorded and the preset answer returned.
        form.ask = [&](const QString& text, const QString&, int) {
            questions.push_back(text);
            return answer;
        };
        // The database holds these three only: the form's own texts are not learnt here.
        InstallTranslationDatabase(nullptr);
        for (const char16_t* s : {u"Rot", u"Grün", u"Blau"})
            store.db().AddRecord(s);
        form.show();
        QCOMPARE(form.grid()->rowCount(), 3);
        // Column 0 holds the original and column n shows slot n; a slot without a language name is
        // headed "languageN", as column 12 shows.
        QCOMPARE(form.grid()->columnCount(), 30);
        QCOMPARE(form.grid()->horizontalHeaderItem(9)->text(), "Czech");
        QCOMPARE(form.grid()->horizontalHeaderItem(12)->text(), "language12");

        // Editing a cell writes the slot into the database at once and starts the save timer
        // rather than saving.
        form.grid()->item(1, 1)->setText("Green");
        QCOMPARE(store.db().SlotUtf8(1, 1), "Green");
        QVERIFY(form.saveTimer()->isActive());
        // Closing stops the timer and writes the file, so the loaded copy already holds "Green".
        form.close(); // the pending save is done on closing
        QVERIFY(!form.saveTimer()->isActive());
        TTranslationDatabase saved;
        QCOMPARE(saved.LoadFile(user.File("translate.dat")), TTranslateLoad::Ok);
        QCOMPARE(saved.SlotUtf8(1, 1), "Green");

        form.show();
        form.grid()->setCurrentCell(0, 0);
        // Answering No leaves all three records in place.
        answer = QMessageBox::No;
        form.DeleteRow();
        QCOMPARE(store.db().count(), std::size_t(3));
        answer = QMessageBox::Yes;
        // The Delete key runs the same deletion; the question shows the row's original, and after
        // it the current row stays 0, now "Grün", with "Blau" moved to index 1.
        QTest::keyClick(&form, Qt::Key_Delete);
        QCOMPARE(questions.back(), "Rot");
        QCOMPARE(store.db().count(), std::size_t(2));
        QCOMPARE(form.grid()->rowCount(), 2);
        QCOMPARE(form.grid()->currentRow(), 0);
        QCOMPARE(store.db().Find(u"Blau"), 1);

        questions.clear();
        // "L" matches the lowercase l of "Blau", so the search ignores case; one question with
        // answer Yes means no further hit was found.
        form.filter()->setText("L"); // "Blau" and "Green" hold an l... "Blau" only
        answer = QMessageBox::Yes;
        form.Search();
        QCOMPARE(questions.size(), std::size_t(1));
        QCOMPARE(form.grid()->currentRow(), 1);
        form.filter()->setText("R");
        // "R" first matches "Grün" in cell (0, 0); answering No ends the search there.
        answer = QMessageBox::No; // stops after the first hit
        questions.clear();
        form.Search();
        QCOMPARE(questions.size(), std::size_t(1));
        QCOMPARE(form.grid()->currentRow(), 0);
        QCOMPARE(form.grid()->currentColumn(), 0);

        // Slot 2 is the one exported as Dutch; the line break inside the text must come out as a
        // space, with CRLF line ends.
        store.db().SetSlot(1, 2, u"Blauw\nlicht");
        QVERIFY(form.Export(QString::fromStdString(out.path().string())));
        const std::string dutch = Bytes(QString::fromStdString(out.File("outdbCNC_Dutch.txt")));
        QCOMPARE(QString::fromStdString(dutch), "Dutch\r\n\r\nBlauw licht\r\n");
        // A file is also written for a language that holds no texts.
        QVERIFY(QFile::exists(QString::fromStdString(out.File("outdbCNC_Spanish.txt"))));
    }
};

// QTEST_MAIN creates the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WalkerTest)
#include "WalkerTest.moc"

// Every text that a window or dialog of the program shows has a translation in each of the
// nine languages of the shipped database.
//
// Run with --list-missing to print the texts the table lacks, one table line each, ready to
// be translated and added to resources/l10n/translations.tsv.

#include "app/MainUnit.h"
#include "app/PicturePrintForm.h"
#include "app/PortConfigForm.h"
#include "app/RunLimitsForm.h"
#include "app/SettingsFiles.h"
#include "common/MessageTable.h"
#include "common/Translate.h"
#include "common/TranslationDatabase.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfKeyboardForms.h"
#include "dxfui/DxfModifyToolsUi.h"
#include "dxfui/DxfOrderPanel.h"
#include "dxfui/DxfPageForms.h"
#include "dxfui/DxfToolsUi.h"
#include "dxfui/SetLaserPowerForm.h"
#include "editor/EditorSearchForms.h"
#include "editor/EditorTexts.h"
#include "l10n/ComponentWalker.h"
#include "l10n/TranslateForm.h"
#include "l10n/TranslationStore.h"
#include "l10n/TranslationTable.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

/// Texts the code translates where it shows them (in Qt's own dialogs), not in a window.
const char* const callSiteTexts[] = {
    "Info",
    "Werkbank für CNC-Programme: Editor, Backplot, DXF-Umwandlung und DNC.",
    "Senden",
    "Abbrechen",
    "%1 Zeilen, %2 von %3 Bytes gesendet (%4 %)",
    "Zeile löschen?",
    "Weitersuchen?",
    "Der Druckauftrag konnte nicht gestartet werden.",
    "Berechnung abgebrochen in Zeile %1: %2",
    "Berechnung abgebrochen in Zeile %1: mehr als %2 Datensätze (Speichergrenze %3 MB, "
    "Optionen → Grenzen der Berechnung)",
    "Berechnung abgebrochen in Zeile %1: mehr als %2 Blöcke (Optionen → Grenzen der Berechnung)",
    // menus and file dialogs made when they are needed
    "Eintrag löschen",
    "Liste leeren",
    "DXF Import",
    "DXF (*.dxf *.DXF)",
    "DXF Dateien (*.dxf)",
    "PDF (*.pdf)",
    "CNC Dateien (*.cnc *.nc *.tap *.din *.txt *.ngc)",
    "CNC Dateien (*.cnc *.nc *.tap *.din *.txt)",
    "Alle Dateien (*)",
    // the array's question and refusal in the DXF window
    "Das Array erzeugt %1 neue Objekte. Trotzdem erstellen?",
    "Das Array würde %1 neue Objekte erzeugen; mehr als %2 sind nicht möglich.",
    // the DXF window's page and line type commands
    "Es ist kein Drucker eingerichtet. Gedruckt wird in eine PDF-Datei.",
    "Dieser Name ist als Linienstil nicht möglich.",
    "Diese Zeichnung hat keine Tabelle der Linienstile.",
    // made while a window is open: the layer dialog's cells and button, the editor's line
    // field, the mirror's question, the order list's note
    "Gefroren",
    "Getaut",
    "Ja",
    "Nein",
    "Standard",
    "Neue Ebene...",
    "Neue Ebene hinzufügen",
    "Name",
    "Zeile ab Dateianfang: %1",
    "Zeile ab Dateianfang: wird gezählt ...",
    "Originalobjekte behalten?",
    "Reihenfolge wird optimiert",
    "Die Reihenfolge wird beim Erzeugen optimiert (Option „Reihenfolge optimieren“); "
    "verschobene Zeilen würden nicht beachtet.",
    "Objekte nach oben verschieben",
    "Objekte nach unten verschieben",
    // the DXF window's text dialogs, made when they are needed
    "Text hinzufügen",
    "Text bearbeiten",
    "Höhe",
    "Winkel",
};

/// Every text a user can read in `root` and its children as it is shown now.
QStringList VisibleTexts(QWidget* root) {
    QStringList out;
    // findChildren is recursive, so nested widgets and actions are included. The root is added
    // because findChildren leaves it out.
    QList<QObject*> all = root->findChildren<QObject*>();
    all.prepend(root);
    for (QObject* o : all) {
        // Actions are no widgets, so they are checked on their own. An action counts only if some
        // associated widget offers it.
        if (auto* a = qobject_cast<QAction*>(o)) {
            // Only what a visible menu bar, menu or tool bar offers.
            bool offered = false;
            // A visible non-menu widget offers the action. So does a menu whose window is visible
            // or whose own menu action is attached somewhere, even while the menu is closed.
            for (QObject* at : a->associatedObjects())
                if (auto* w = qobject_cast<QWidget*>(at);
                    w && (w->isVisible() || qobject_cast<QMenu*>(w)))
                    offered = offered || qobject_cast<QMenu*>(w) == nullptr ||
                              w->window()->isVisible() ||
                              qobject_cast<QMenu*>(w)->menuAction()->associatedObjects().size() > 0;
            if (a->isSeparator() || !offered) continue;
            out << a->text() << a->iconText() << a->toolTip();
            continue;
        }
        auto* w = qobject_cast<QWidget*>(o);
        // The test uses the window's visibility and not the widget's own, so pages of a tab widget
        // that are not current are read too.
        if (!w || !w->window()->isVisible()) continue;
        // The window title is read only for windows and dock widgets, because a plain child's
        // title is never displayed.
        if (w->isWindow() || qobject_cast<QDockWidget*>(w)) out << w->windowTitle();
        out << w->toolTip();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* m = qobject_cast<QMenu*>(w)) out << m->title();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i);
        // Every item of a combo box is read, not only the current one.
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            for (int c = 0; c < t->columnCount(); ++c)
                if (auto* h = t->horizontalHeaderItem(c)) out << h->text();
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < t->columnCount(); ++c)
                    if (auto* i = t->item(r, c)) out << i->text();
        }
        // Only header texts and top-level rows are read. Child items of a tree are not walked.
        if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            for (int c = 0; c < t->columnCount(); ++c) {
                out << t->headerItem()->text(c);
                for (int r = 0; r < t->topLevelItemCount(); ++r)
                    out << t->topLevelItem(r)->text(c);
            }
        }
    }
    // Widgets without a tooltip or text add empty strings, and these are dropped here.
    out.removeAll(QString());
    return out;
}

/// Every window and dialog of the program, made once.
struct TAllWindows {
    // dir is declared before main, so it is built first and destroyed last. The folder given to
    // the main form exists for its whole life.
    TTempDir dir;
    std::unique_ptr<TMainform> main;
    // The printer is a member rather than a local, so it exists as long as the forms built in the
    // constructor.
    QPrinter printer;
    // These pointers own nothing. Every window is a child of main, so it goes away when main is
    // reset.
    std::vector<QWidget*> windows;

    TAllWindows() {
        main = std::make_unique<TMainform>(QString::fromStdString(dir.path().string()) + '/');
        // Every yes/no/cancel question gets 0 back at once, so no dialog waits for input during
        // the test.
        main->askYesNoCancel = [](const QString&, const QString&) { return 0; };
        main->show();
        QWidget* m = main.get();
        auto* dxf = new TDXFMainForm(m);
        // Though a child of the main form, the DXF form becomes a window of its own.
        dxf->setWindowFlag(Qt::Window);
        windows = {m,
                   dxf,
                   new TPortConfigForm(m),
                   new TPicturePrintForm(printer, m),
                   new TSearchForm(m),
                   new TSearchRepForm(m),
                   new TPosForm(m),
                   new TTranslateForm(main->translations(), m),
                   new TRunLimitsForm(m),
                   new TSetLaserPowerForm(m),
                   new TLayerForm(dxf->tools()->editor(), dxf->document(), m),
                   new TDruckenForm(m),
                   new TViewPortForm(m),
                   new TLinienstilForm(m)};
        for (const auto kind : {TDxfKeyboardForm::Line, TDxfKeyboardForm::Rectangle,
                                TDxfKeyboardForm::Circle, TDxfKeyboardForm::Ellipse})
            windows.push_back(new TDxfKeyboardForm(kind, m));
        windows.push_back(new TRotationsForm(m));
        windows.push_back(new TSkalierungForm(m));
        windows.push_back(new TArrayForm(m));
    }
    ~TAllWindows() {
        // The main form is closed before it is destroyed, so its close handling runs while its
        // children still exist.
        main->close();
        main.reset();
    }
};

/// The German texts the program shows, each with the windows that show it.
std::map<QString, std::set<QString>> ShownTexts(TAllWindows& all, const TTextTranslator& tr) {
    // Each key is a German text as the walk or the code hands it over, and its value is the set of
    // window class names that show it, or "code".
    std::map<QString, std::set<QString>> texts;
    for (QWidget* w : all.windows) {
        const QString where = QString::fromLatin1(w->metaObject()->className());
        // The callback notes each text with the window's class name and returns its translation.
        // So the walk also puts the windows into tr's language.
        TranslateComponentTree(w, [&](const QString& s) {
            texts[s].insert(where);
            return tr(s);
        });
    }
    // The texts the code translates itself pass through this hook. They are noted under "code" and
    // returned unchanged.
    SetTranslator([&texts](const std::string& s) {
        texts[QString::fromStdString(s)].insert(QStringLiteral("code"));
        return s;
    });
    // Message numbers run from 1 to messagecount inclusive, and editor texts likewise.
    for (int n = 1; n <= messagecount; ++n)
        GetMessageText(n);
    for (int i = 1; i <= editortextcount; ++i)
        TranslateText(EditorText(i));
    TranslateText(NotLatin1Text());
    for (const char* s : callSiteTexts)
        TranslateText(s);
    for (const char* s : ToolPrompts())
        TranslateText(s);
    for (const char* s : ModifyToolPrompts())
        TranslateText(s);
    // The hook captures the local map by reference, so it has to be removed before the map goes
    // out of scope.
    SetTranslator({});
    // Put the walked windows back into the store's language for whatever comes next.
    for (QWidget* w : all.windows)
        TranslateComponentTree(w);
    return texts;
}

bool LoadShipped(TTranslationDatabase& db) {
    // Any load result other than Ok counts as failure.
    return db.LoadFile(ORVANTIS_TRANSLATE_DAT) == TTranslateLoad::Ok;
}

/// The German texts shown (trimmed of outer spaces, as the database keys them) that lack a
/// translation in `language`.
std::map<QString, std::set<QString>> Missing(const TTranslationDatabase& shipped,
                                             const std::map<QString, std::set<QString>>& texts,
                                             int language) {
    std::map<QString, std::set<QString>> missing;
    for (const auto& [text, where] : texts) {
        // Only spaces are trimmed, not tabs or newlines. For example, " Vorschub " is looked up as
        // "Vorschub".
        QString key = text;
        while (key.startsWith(' '))
            key.remove(0, 1);
        while (key.endsWith(' '))
            key.chop(1);
        // A negative index means no record exists. An existing record with an empty slot for this
        // language is missing too.
        const std::int64_t r = shipped.Find(key.toStdU16String());
        if (r < 0 || shipped.Slot(std::size_t(r), language).empty())
            missing[key].insert(where.begin(), where.end());
    }
    return missing;
}

} // namespace

class CompletenessTest : public QObject {
    Q_OBJECT
private slots:
    void everyShownTextIsTranslatedInEveryLanguage() {
        TTranslationDatabase shipped;
        QVERIFY(LoadShipped(shipped));
        TAllWindows all;
        QStringList report;
        // Language 0 is the German key column, so only the other languages are checked.
        for (int language = 1; language < languagecount; ++language) {
            // The database is switched first so that tr, and so the windows walked, show this
            // language.
            shipped.SetLanguage(language);
            const auto texts = ShownTexts(all, [&shipped](const QString& s) {
                return QString::fromStdU16String(shipped.TranslateText(s.toStdU16String()));
            });
            // A low count would mean the walk found almost nothing, and that would pass the check
            // for the wrong reason.
            QVERIFY(texts.size() > 100);
            for (const auto& [m, where] : Missing(shipped, texts, language))
                report << QStringLiteral("%1 [%2]: %3")
                              .arg(TTranslateForm::ColumnTitle(language),
                                   QStringList(where.begin(), where.end()).join(','), m);
        }
        // All languages are collected first, so one failure lists every gap at once.
        if (!report.isEmpty()) {
            report.prepend(QStringLiteral("texts without a translation (add them to "
                                          "resources/l10n/translations.tsv):"));
            QFAIL(qPrintable(report.join('\n')));
        }
    }

    void theLanguageMenuSwitchesOpenWindowsAtOnceAndIsKept() {
        TTempDir dir;
        const QString folder = QString::fromStdString(dir.path().string()) + '/';
        TTranslationDatabase shipped;
        QVERIFY(LoadShipped(shipped));
        auto start = [&] {
            auto form = std::make_unique<TMainform>(folder);
            form->askYesNoCancel = [](const QString&, const QString&) { return 0; };
            form->translations().db().MergeFrom(shipped); // as installed beside the program
            form->show();
            return form;
        };
        // The first menu bar action is the file menu, and its title shows the current language.
        auto menuTitle = [](TMainform& f) { return f.menuBar()->actions().at(0)->text(); };
        auto form = start();
        QCOMPARE(menuTitle(*form), "Datei");
        // The dialog is made before the switch, to show that windows already built are translated
        // too.
        auto* ports = new TPortConfigForm(form.get()); // a dialog already made
        form->action("language6")->trigger();
        QCOMPARE(menuTitle(*form), QString::fromUtf8("Файл"));
        QCOMPARE(ports->windowTitle(), QString::fromUtf8("Настройки порта"));
        // The name of an untitled file follows the language as well.
        QVERIFY(form->windowTitle().contains(QString::fromUtf8("без_имени.cnc")));
        QVERIFY(form->action("language6")->isChecked());
        form->action("language1")->trigger();
        QCOMPARE(menuTitle(*form), "File");
        form->close();
        form.reset();
        std::string options;
        QVERIFY(ReadSettingsFile(dir.File("options.dat"), options));
        // Byte 20 of the saved options holds the language index last chosen from the menu.
        QCOMPARE(int(options.at(20)), 1); // the language field
        // A new form reads the options file from the same folder, so it starts in the saved
        // language.
        form = start();                   // the next start shows the chosen language
        QCOMPARE(menuTitle(*form), "File");
        QVERIFY(form->action("language1")->isChecked());
        form->action("language0")->trigger();
        QCOMPARE(menuTitle(*form), "Datei");
        form->close();
    }

    // Texts made while windows are open (status fields, list rows and table cells, dialog
    // buttons, tool buttons) follow the language too: no German text that has a different
    // translation is left on screen.
    void noGermanTextIsLeftInTheWindowsOfAnotherLanguage() {
        TTempDir dir;
        const QString folder = QString::fromStdString(dir.path().string()) + '/';
        TTranslationDatabase shipped;
        QVERIFY(LoadShipped(shipped));
        auto form = std::make_unique<TMainform>(folder);
        form->askYesNoCancel = [](const QString&, const QString&) { return 0; };
        form->translations().db().MergeFrom(shipped);
        form->show();
        auto* dxf = new TDXFMainForm(form.get());
        dxf->setWindowFlag(Qt::Window);
        TDxfDocument drawing;
        // A drawing from the template plus one line gives the DXF window an object to list.
        drawing.LoadBytes(std::string(DxfTemplate(true)));
        dxf->SetDocument(std::move(drawing));
        dxf->tools()->editor().AddLine({0, 0, 0}, {10, 0, 0});
        dxf->editUi()->Edited();
        QStringList report;
        for (int language = 1; language < languagecount; ++language) {
            // The language is picked through its menu action, found by the object name "language"
            // followed by the index.
            form->action(QStringLiteral("language%1").arg(language).toLatin1().constData())
                ->trigger();
            shipped.SetLanguage(language);
            dxf->show();
            // Turning on optimised order makes the order panel show its note, so that text is
            // checked as well.
            dxf->findChild<TDxfOrderPanel*>()->SetOrderOptimised(true);
            // Pending events run so the texts changed by the switch and the panel are on screen
            // before they are read.
            QCoreApplication::processEvents();
            // A new layer dialog is built for each language, so its texts come from the current
            // one.
            TLayerForm layers(dxf->tools()->editor(), dxf->document(), dxf);
            layers.show();
            QStringList shown =
                VisibleTexts(form.get()) + VisibleTexts(dxf) + VisibleTexts(&layers);
            // The editor's line field: its text with the number taken out.
            const auto* line = form->findChild<QLabel*>(QStringLiteral("documentLineLabel"));
            QVERIFY(line);
            const QString german = QString::fromUtf8("Zeile ab Dateianfang: ");
            // The line field carries a number that is not in the database, so it is checked by its
            // German prefix only.
            if (line->text().startsWith(german))
                report << QStringLiteral("%1: %2").arg(TTranslateForm::ColumnTitle(language),
                                                       line->text());
            std::set<QString> seen;
            for (QString text : shown) {
                text = text.trimmed();
                // Texts without a small letter are codes and names, shown as they stand.
                if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLower(); }))
                    continue;
                // Each text is checked once per language, however many widgets show it.
                if (!seen.insert(text).second) continue;
                const std::int64_t r = shipped.Find(text.toStdU16String());
                // A text unknown to the database is not reported here. Only German left on screen
                // is.
                if (r < 0) continue;
                const QString translated = QString::fromStdU16String(
                    std::u16string(shipped.Slot(std::size_t(r), language)));
                // A translation equal to the German text, such as a name kept as it is, is no
                // leftover.
                if (!translated.isEmpty() && translated != text)
                    report << QStringLiteral("%1: %2").arg(TTranslateForm::ColumnTitle(language),
                                                           text);
            }
            // Each tab of the main window has a name of its own.
            const auto* pages = form->findChild<QTabWidget*>();
            QVERIFY(pages);
            QStringList names;
            for (int i = 0; i < pages->count(); ++i)
                names << pages->tabText(i);
            // A set smaller than the list means two tabs share a name.
            QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
            layers.close();
        }
        // Switching back to German leaves the saved language as German in the temporary options
        // file.
        form->action("language0")->trigger();
        form->close();
        if (!report.isEmpty()) QFAIL(qPrintable(report.join('\n')));
    }

    void theShippedDatabaseHasAllNineLanguagesInEveryRecord() {
        TTranslationDatabase shipped;
        QVERIFY(LoadShipped(shipped));
        QVERIFY(shipped.count() > 100);
        QStringList report;
        // Slot 0 holds the German key, and every other slot of each record must be filled.
        for (std::size_t r = 0; r < shipped.count(); ++r)
            for (int s = 1; s < languagecount; ++s)
                if (shipped.Slot(r, s).empty())
                    report << QStringLiteral("%1: %2").arg(
                        TTranslateForm::ColumnTitle(s),
                        QString::fromStdString(shipped.SlotUtf8(r, 0)));
        if (!report.isEmpty()) QFAIL(qPrintable(report.join('\n')));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The C locale is set as default, so texts built with numbers do not depend on the machine's
    // locale.
    QLocale::setDefault(QLocale::c());
    if (argc > 1 && std::strcmp(argv[1], "--list-missing") == 0) {
        TTranslationDatabase shipped;
        // The load result is ignored. With an empty table every text is listed.
        LoadShipped(shipped); // a table still empty lists every text
        TAllWindows all;
        // The identity translator makes the walk only collect the German texts.
        const auto texts = ShownTexts(all, [](const QString& s) { return s; });
        // A std::set joins the gaps of all languages into one sorted list without duplicates.
        std::set<QString> missing;
        for (int language = 1; language < languagecount; ++language)
            for (const auto& [m, where] : Missing(shipped, texts, language))
                missing.insert(m);
        for (const QString& m : missing)
            std::printf("%s\n", EmptyTableRow(m.toStdString()).c_str());
        return 0;
    }
    CompletenessTest test;
    // Without the flag, the test's private slots run as Qt test functions.
    return QTest::qExec(&test, argc, argv);
}

#include "CompletenessTest.moc"

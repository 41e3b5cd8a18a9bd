/*
 * Builds the translation editor: a grid with one row per record of the store's database and
 * translateslots columns, refilled from the database each time the dialog is shown. An edited cell
 * is written straight into its slot and restarts a single-shot timer that calls the store's Save;
 * closing the dialog saves at once if that timer is still running. The filling_ flag keeps
 * Refill's own item changes from counting as edits. Every question goes through Ask, so the ask
 * member can answer in place of a message box.
 */
#include "l10n/TranslateForm.h"

#include "common/AtomicFile.h"
#include "common/Translate.h"
#include "l10n/TranslationStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Indexed by column and holding languagecount names; ColumnTitle gives any other column a
// generated title instead.
const char* const titles[languagecount] = {"German", "English", "Dutch",      "Spanish", "Italian",
                                           "French", "Russian", "Portuguese", "Polish",  "Czech"};

// TranslateText returns a std::string that is read back as UTF-8.
QString Tr(const char* german) {
    return QString::fromStdString(TranslateText(german));
}

} // namespace

// Used both for the grid headers and for the export file names, so a column past the table, such
// as 12, becomes "language12" in both places.
QString TTranslateForm::ColumnTitle(int column) {
    if (column >= 0 && column < languagecount) return QString::fromLatin1(titles[column]);
    return QStringLiteral("language%1").arg(column);
}

TTranslateForm::TTranslateForm(TTranslationStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("TranslateForm"));
    setWindowTitle(QStringLiteral("Übersetzen"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    bar->addWidget(Edit1, 1);
    auto* suchen = new QPushButton(QStringLiteral("Suchen"), this);
    suchen->setObjectName(QStringLiteral("Button3"));
    bar->addWidget(suchen);
    CheckBox1 = new QCheckBox(QStringLiteral("Erste Spalte fixieren"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    bar->addWidget(CheckBox1);
    auto* loeschen = new QPushButton(QStringLiteral("Zeile löschen"), this);
    loeschen->setObjectName(QStringLiteral("Button2"));
    bar->addWidget(loeschen);
    auto* export_ = new QPushButton(QStringLiteral("Exportieren..."), this);
    export_->setObjectName(QStringLiteral("ExportButton"));
    bar->addWidget(export_);
    auto* zurueck = new QPushButton(QStringLiteral("Zurück..."), this);
    zurueck->setObjectName(QStringLiteral("Button1"));
    bar->addWidget(zurueck);

    // The column count is translateslots, not languagecount; ColumnTitle also names any columns
    // beyond the language names.
    StringGrid1 = new QTableWidget(0, translateslots, this);
    // The column titles name the languages as they stand, in every language.
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    QStringList headers;
    for (int c = 0; c < translateslots; ++c)
        headers << ColumnTitle(c);
    StringGrid1->setHorizontalHeaderLabels(headers);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(250);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(StringGrid1, 1);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    // start() on a running single-shot timer restarts it, so a run of edits ends in one save
    // saveDelayMs after the last of them.
    Timer1->setInterval(TTranslationStore::saveDelayMs);
    connect(Timer1, &QTimer::timeout, this, [this] { store_.Save(); });
    connect(StringGrid1, &QTableWidget::cellChanged, this, &TTranslateForm::CellChanged);
    connect(suchen, &QPushButton::clicked, this, &TTranslateForm::Search);
    connect(loeschen, &QPushButton::clicked, this, &TTranslateForm::DeleteRow);
    connect(CheckBox1, &QCheckBox::toggled, this, &TTranslateForm::FixFirstColumn);
    connect(zurueck, &QPushButton::clicked, this, &QDialog::close);
    connect(export_, &QPushButton::clicked, this, [this] {
        // chooseFolder, when set, replaces the folder dialog; an empty result means cancelled and
        // nothing is written.
        const QString folder =
            chooseFolder ? chooseFolder() : QFileDialog::getExistingDirectory(this, windowTitle());
        if (!folder.isEmpty()) Export(folder);
    });
}

// Returns the QMessageBox button chosen; with ask set, no dialog is shown.
int TTranslateForm::Ask(const QString& text, const QString& caption, int buttons) {
    if (ask) return ask(text, caption, buttons);
    return QMessageBox::question(this, caption, text, QMessageBox::StandardButtons(buttons));
}

void TTranslateForm::showEvent(QShowEvent* event) {
    // Refilling before the base class shows the dialog means it never opens with rows from an
    // earlier state of the database.
    Refill();
    QDialog::showEvent(event);
}

void TTranslateForm::Refill() {
    // setText and setItem below emit cellChanged; with the flag set, CellChanged returns at once,
    // so filling neither writes back into the database nor starts the save timer.
    filling_ = true;
    const TTranslationDatabase& db = store_.db();
    // Shrinks or grows the grid to the record count; items that already exist are reused rather
    // than replaced.
    StringGrid1->setRowCount(int(db.count()));
    for (int r = 0; r < int(db.count()); ++r) {
        for (int c = 0; c < translateslots; ++c) {
            const QString text = QString::fromStdU16String(std::u16string(db.Slot(r, c)));
            if (QTableWidgetItem* item = StringGrid1->item(r, c))
                item->setText(text);
            else
                StringGrid1->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    // The row count may have changed, so the row titles are rebuilt for the current checkbox
    // state.
    FixFirstColumn(CheckBox1->isChecked());
    filling_ = false;
}

void TTranslateForm::CellChanged(int row, int column) {
    if (filling_) return;
    const QTableWidgetItem* item = StringGrid1->item(row, column);
    if (!item) return;
    // Column 0 is the German original itself, so editing it changes the record's key text.
    store_.db().SetSlot(std::size_t(row), column, item->text().toStdU16String());
    // Keeps the row title in step with the German text while that column is pinned as row titles.
    if (column == 0 && CheckBox1->isChecked())
        StringGrid1->setVerticalHeaderItem(row, new QTableWidgetItem(item->text()));
    Timer1->start();
}

void TTranslateForm::FixFirstColumn(bool fixed) {
    // The German text stays in view as the row title while the other columns scroll.
    StringGrid1->setColumnHidden(0, fixed);
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* german = StringGrid1->item(r, 0);
        StringGrid1->setVerticalHeaderItem(
            r, new QTableWidgetItem(fixed && german ? german->text() : QString::number(r + 1)));
    }
}

void TTranslateForm::DeleteRow() {
    const int row = StringGrid1->currentRow();
    // No current row gives -1, which is ignored, as is a row past the database's records.
    if (row < 0 || row >= int(store_.db().count())) return;
    const QString german = QString::fromStdU16String(std::u16string(store_.db().Slot(row, 0)));
    const int answer =
        Ask(german, Tr("Zeile löschen?"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No and Cancel both keep the record.
    if (answer != QMessageBox::Yes) return;
    store_.db().DeleteRecord(std::size_t(row));
    // Saved at once rather than through the timer, then the grid is rebuilt from the shortened
    // database.
    store_.Save();
    Refill();
    // The cursor stays on the same row number, clamped to the last row: deleting row 4 of 5 leaves
    // it on row 3; a current column of -1 becomes 0.
    if (StringGrid1->rowCount() > 0)
        StringGrid1->setCurrentCell(std::min(row, StringGrid1->rowCount() - 1),
                                    std::max(StringGrid1->currentColumn(), 0));
}

// Scans row by row, left to right, case-insensitively; each hit is selected and scrolled to before
// asking, any answer but Yes stops, and after the last hit the scan just ends.
void TTranslateForm::Search() {
    const QString needle = Edit1->text();
    if (needle.isEmpty()) return;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        for (int c = 0; c < StringGrid1->columnCount(); ++c) {
            const QTableWidgetItem* item = StringGrid1->item(r, c);
            if (!item || !item->text().contains(needle, Qt::CaseInsensitive)) continue;
            StringGrid1->setCurrentCell(r, c);
            StringGrid1->scrollToItem(item);
            if (Ask(Tr("Weitersuchen?"), Tr("Suchen"), QMessageBox::Yes | QMessageBox::No) !=
                QMessageBox::Yes)
                return;
        }
    }
}

bool TTranslateForm::Export(const QString& folder) {
    bool ok = true;
    const TTranslationDatabase& db = store_.db();
    // Only columns 0 to 3 are exported, one file each.
    for (int c = 0; c < 4; ++c) {
        // The file starts with the column title, then one CRLF line per record in row order; line
        // breaks inside a text become spaces so that line n+1 always belongs to record n, e.g.
        // "a\r\nb" becomes "a  b".
        std::string text = ColumnTitle(c).toStdString() + "\r\n";
        for (std::size_t r = 0; r < db.count(); ++r) {
            std::string line = db.SlotUtf8(r, c);
            for (char& ch : line)
                if (ch == '\r' || ch == '\n') ch = ' ';
            text += line + "\r\n";
        }
        // For column 1 this gives "outdbCNC_English.txt" in the chosen folder.
        const QString path = QDir(folder).filePath(QStringLiteral("outdbCNC_") + ColumnTitle(c) +
                                                   QStringLiteral(".txt"));
        // The write comes before "&& ok" so every file is still tried after an earlier one failed.
        ok = WriteFileAtomically(QFile::encodeName(path).toStdString(), text) == TWriteResult::Ok &&
             ok;
    }
    return ok;
}

void TTranslateForm::keyPressEvent(QKeyEvent* event) {
    // A cell being edited keeps its Delete key: only the grid's own (unused) one arrives here.
    if (event->key() == Qt::Key_Delete) {
        DeleteRow();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTranslateForm::closeEvent(QCloseEvent* event) {
    // An edit still waiting for the timer is saved now instead of being left to it.
    if (Timer1->isActive()) {
        Timer1->stop();
        store_.Save();
    }
    QDialog::closeEvent(event);
}

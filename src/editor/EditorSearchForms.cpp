/*
 * Builds the editor's search, search-and-replace and go-to-position dialogs as a vertical stack of
 * labelled line edits, check boxes and an OK/Cancel row, all made by the helpers below. Settings()
 * copies the controls' current state into a TSearchSettings for the caller. Keep() writes the
 * start-at-the-beginning option back after a search. Each showEvent gives the keyboard focus to
 * the first text field, so the user can type at once.
 */
#include "editor/EditorSearchForms.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Copies the QString's UTF-16 code units one for one, surrogate pairs included, with no change of
// encoding; an empty string gives an empty result.
std::u16string Chars(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()));
}

// Puts a label above a new line edit. Both have the dialog as parent, so Qt deletes them with it.
QLineEdit* AddEdit(QVBoxLayout* layout, QWidget* parent, const QString& label) {
    layout->addWidget(new QLabel(label, parent));
    auto* edit = new QLineEdit(parent);
    layout->addWidget(edit);
    return edit;
}

QCheckBox* AddCheck(QVBoxLayout* layout, QWidget* parent, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    layout->addWidget(box);
    return box;
}

// OK and Cancel end the dialog through accept() and reject(), so exec() tells the caller which one
// was pressed.
void AddButtons(QVBoxLayout* layout, QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Suchen"));
    auto* layout = new QVBoxLayout(this);
    Edit1 = AddEdit(layout, this, QStringLiteral("Suchtext:"));
    HexCheck = AddCheck(layout, this, QStringLiteral("HEX Modus"));
    CaseSensCheck =
        AddCheck(layout, this, QStringLiteral("Groß- und Kleinbuchstaben unterscheien"));
    StartBegCheck =
        AddCheck(layout, this, QStringLiteral("Vom Anfang der Datei anfangen statt am Cursor"));
    SearchBackwardsCheck = AddCheck(layout, this, QStringLiteral("Suchen von unten nach oben"));
    AddButtons(layout, this);
}

// Fields this dialog has no control for, such as the replacement text or replace-all, stay as a
// default-constructed TSearchSettings has them.
TSearchSettings TSearchForm::Settings() const {
    TSearchSettings s;
    s.text = Chars(Edit1->text());
    s.hex = HexCheck->isChecked();
    s.casesensitive = CaseSensCheck->isChecked();
    s.startatbeginning = StartBegCheck->isChecked();
    s.backwards = SearchBackwardsCheck->isChecked();
    return s;
}

// Only the start-at-the-beginning box is written back; every other control keeps what the user
// set.
void TSearchForm::Keep(const TSearchSettings& s) {
    StartBegCheck->setChecked(s.startatbeginning);
}

// The text field takes the focus on every showing, not only the first, so a repeated search can be
// typed over at once.
void TSearchForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Edit1->setFocus();
}

TSearchRepForm::TSearchRepForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Suchen und Ersetzen"));
    auto* layout = new QVBoxLayout(this);
    Edit1 = AddEdit(layout, this, QStringLiteral("Suchtext:"));
    Edit2 = AddEdit(layout, this, QStringLiteral("Ersetzen durch:"));
    HexCheck = AddCheck(layout, this, QStringLiteral("HEX Modus"));
    CaseSensCheck =
        AddCheck(layout, this, QStringLiteral("Groß- und Kleinbuchstaben unterscheien"));
    RepAllCheck = AddCheck(layout, this, QStringLiteral("Alles ersetzen"));
    StartBegCheck =
        AddCheck(layout, this, QStringLiteral("Vom Anfang der Datei anfangen statt am Cursor"));
    AddButtons(layout, this);
}

// Here the backwards flag is the one left at its default, since this dialog has no box for it.
TSearchSettings TSearchRepForm::Settings() const {
    TSearchSettings s;
    s.text = Chars(Edit1->text());
    s.replacement = Chars(Edit2->text());
    s.hex = HexCheck->isChecked();
    s.casesensitive = CaseSensCheck->isChecked();
    s.replaceall = RepAllCheck->isChecked();
    s.startatbeginning = StartBegCheck->isChecked();
    return s;
}

void TSearchRepForm::Keep(const TSearchSettings& s) {
    StartBegCheck->setChecked(s.startatbeginning);
}

void TSearchRepForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Edit1->setFocus();
}

// Has no Settings(): the caller reads Edit1 and HexCheck directly.
TPosForm::TPosForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("An Position springen"));
    auto* layout = new QVBoxLayout(this);
    Edit1 = AddEdit(layout, this, QStringLiteral("Offset-Position:"));
    HexCheck = AddCheck(layout, this, QStringLiteral("HEX Modus"));
    AddButtons(layout, this);
}

void TPosForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Edit1->setFocus();
}

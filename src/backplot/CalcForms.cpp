/*
 * Two Qt dialogs over the interpreter's state. The variables window lists every numbered variable
 * from 1 to 999 whose value is nonzero, then appends later assignments while it is shown. The
 * calculator builds an expression from typing and button clicks. It removes spaces and comments
 * using the bracket pairs the callback gives at that moment, puts in variable values through the
 * shared evaluator, and appends each input and its result or failure to a read-only log. The
 * evaluator is held by reference, so it must outlive the dialog.
 */
#include "backplot/CalcForms.h"

#include "common/MessageTable.h"
#include "common/NumberText.h"
#include "gcode/Expression.h"
#include "gcode/Variables.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TShowVariablesForm::TShowVariablesForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ShowVariablesForm"));
    setWindowTitle(QStringLiteral("Variablen anzeigen"));
    // A non-modal tool window that stays on top, so it floats over the main window while the
    // editor stays usable.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    QFont font(QStringLiteral("Courier New"));
    // If Courier New is missing, the monospace hint still picks a fixed-width font, so the numbers
    // line up.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    Memo1->setFont(font);
    layout->addWidget(Memo1);
    resize(320, 400);
}

// Rebuilds the whole list under the heading from message 7. A variable whose value is exactly 0 is
// left out. show and raise bring a hidden or covered window forward.
void TShowVariablesForm::ShowVariables(const TVariables& vars) {
    QStringList lines{QString::fromStdString(GetMessageText(7))};
    for (int i = 1; i <= 999; ++i)
        if (vars.ova(i) != 0)
            lines << QString::number(i) + ": " + QString::fromStdString(FormatNumber(vars.ova(i)));
    Memo1->setPlainText(lines.join('\n'));
    show();
    raise();
}

// Hidden windows skip the update; the next ShowVariables rebuilds the list anyway. A second
// assignment to a listed variable adds another line and does not replace the first.
void TShowVariablesForm::VariableAssigned(int n, double value) {
    if (!isVisible()) return;
    Memo1->appendPlainText(QString::number(n) + ": " + QString::fromStdString(FormatNumber(value)));
}

QString TShowVariablesForm::text() const {
    return Memo1->toPlainText();
}

TAusdruckberechnenForm::TAusdruckberechnenForm(TExpressionEvaluator& evaluator,
                                               std::function<TBracketPairs()> brackets,
                                               QWidget* parent)
    : QDialog(parent), evaluator_(evaluator), brackets_(std::move(brackets)) {
    setObjectName(QStringLiteral("AusdruckberechnenForm"));
    setWindowTitle(QStringLiteral("Ausdruck berechnen"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Ausdruck:"), this));
    Edit1 = new QLineEdit(this);
    layout->addWidget(Edit1);

    auto* inserts = new QHBoxLayout;
    // t points to a string literal with static storage, so the captured pointer stays valid after
    // the loop.
    for (const char* t : {"[", "]", "#", "+", "-", "*", "/", "^"}) {
        auto* b = new QPushButton(QString::fromLatin1(t), this);
        // Without auto-default, Enter in Edit1 reaches the Berechnen default button and not the
        // last button clicked.
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        connect(b, &QPushButton::clicked, this, [this, t] { InsertText(QString::fromLatin1(t)); });
        inserts->addWidget(b);
    }
    layout->addLayout(inserts);

    auto* groups = new QHBoxLayout;
    auto* numbers = new QGroupBox(QStringLiteral("Zahlenblock"), this);
    auto* numberGrid = new QGridLayout(numbers);
    const char* const keys[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "PI", "="};
    // Row i / 3 and column i % 3 give the usual keypad. For example, "=" at index 12 lands in row
    // 4, column 0, under "0".
    for (int i = 0; i < 13; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(keys[i]), numbers);
        b->setAutoDefault(false);
        const QString key = QString::fromLatin1(keys[i]);
        connect(b, &QPushButton::clicked, this, [this, key] {
            // The "=" key calculates instead of inserting its text.
            if (key == QLatin1String("="))
                Berechnen();
            else
                InsertText(key);
        });
        numberGrid->addWidget(b, i / 3, i % 3);
    }
    groups->addWidget(numbers);
    auto* functions = new QGroupBox(QStringLiteral("Funktionen"), this);
    auto* functionGrid = new QGridLayout(functions);
    const char* const names[] = {"ABS", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN",
                                 "LN",  "EXP", "SQR", "RND", "FIX",  "FUP"};
    for (int i = 0; i < 13; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(names[i]), functions);
        b->setAutoDefault(false);
        const QString name = QString::fromLatin1(names[i]);
        connect(b, &QPushButton::clicked, this, [this, name] { InsertText(name); });
        functionGrid->addWidget(b, i / 3, i % 3);
    }
    groups->addWidget(functions);
    layout->addLayout(groups);

    layout->addWidget(new QLabel(QStringLiteral("Ergebnis:"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* calc =
        buttons->addButton(QStringLiteral("Berechnen"), QDialogButtonBox::ActionRole);
    calc->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(calc, &QPushButton::clicked, this, &TAusdruckberechnenForm::Berechnen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TAusdruckberechnenForm::InsertText(const QString& s) {
    // "PI" puts in the value, with 15 significant digits
    Edit1->insert(s == QLatin1String("PI") ? QStringLiteral("3.14159265358979") : s);
    Edit1->setFocus();
}

void TAusdruckberechnenForm::Berechnen() {
    const QString input = Edit1->text();
    Memo1->appendPlainText(input + " =");
    // The bracket pairs are asked for on every calculation, so comment stripping follows the
    // current settings. The evaluator gets the same pairs before it parses.
    const TBracketPairs pairs = brackets_ ? brackets_() : TBracketPairs{};
    evaluator_.SetBrackets(pairs);
    std::string text = nospacesandcomments(input.toLatin1().toStdString(), pairs);
    evaluator_.VariablenEinsetzen(text); // the values of the last run
    const bool ok = evaluator_.HandleExpression(text);
    // On success the log shows text as HandleExpression left it; otherwise it shows the
    // evaluator's failure message.
    Memo1->appendPlainText(QString::fromLatin1(ok ? text.c_str() : evaluator_.failure().c_str()));
}

QString TAusdruckberechnenForm::results() const {
    return Memo1->toPlainText();
}

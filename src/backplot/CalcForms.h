#pragma once
// The two small windows of the "Berechnen" menu: the variables of the last run and the
// expression calculator.

#include "gcode/BlockText.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class TExpressionEvaluator;
class TVariables;

/// "Variablen anzeigen": the non-zero variables #1 … #999 of the last run; during an
/// animated run the assignments are added as they happen.
class TShowVariablesForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowVariablesForm(QWidget* parent = nullptr);
    void ShowVariables(const TVariables& vars);
    /// An assignment during an animated run (shown only while the window is open).
    void VariableAssigned(int n, double value);
    QString text() const;

private:
    QPlainTextEdit* Memo1;
};

/// "Ausdruck berechnen": evaluates an expression with the interpreter's evaluator.
class TAusdruckberechnenForm : public QDialog {
    Q_OBJECT
public:
    /// `brackets` gives the comment and expression pairs in force when a result is asked.
    TAusdruckberechnenForm(TExpressionEvaluator& evaluator, std::function<TBracketPairs()> brackets,
                           QWidget* parent = nullptr);
    /// "Berechnen" and "=": the input and its value go to the result list.
    void Berechnen();
    /// An insert button: its text (for "PI" the value) goes in at the input's caret.
    void InsertText(const QString& s);
    QLineEdit* input() const { return Edit1; }
    QString results() const;

private:
    TExpressionEvaluator& evaluator_;
    std::function<TBracketPairs()> brackets_;
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
};

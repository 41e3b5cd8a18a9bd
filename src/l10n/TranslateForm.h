#pragma once
// TTranslateForm: the translation editor. One row per record of the database, one column
// per slot; an edited cell is written into its slot and saved shortly after.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QTableWidget;
class QTimer;
class TTranslationStore;

class TTranslateForm : public QDialog {
    Q_OBJECT
public:
    explicit TTranslateForm(TTranslationStore& store, QWidget* parent = nullptr);

    static QString ColumnTitle(int column);

    /// Fills the grid from the database.
    void Refill();
    /// "Zeile löschen": asks, then deletes the current row's record.
    void DeleteRow();
    /// "Suchen": every cell containing the filter text, asking after each whether to go on.
    void Search();
    /// Writes languages 0-3 as UTF-8 text files "outdbCNC_<title>.txt" into `folder`; false
    /// when one could not be written.
    bool Export(const QString& folder);

    QTableWidget* grid() const { return StringGrid1; }
    QLineEdit* filter() const { return Edit1; }
    QTimer* saveTimer() const { return Timer1; }

    /// Questions, replaceable so that tests can answer them: returns a QMessageBox button.
    std::function<int(const QString& text, const QString& caption, int buttons)> ask;
    /// The folder for the export (empty: cancelled).
    std::function<QString()> chooseFolder;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CellChanged(int row, int column);
    void FixFirstColumn(bool fixed);
    int Ask(const QString& text, const QString& caption, int buttons);

    TTranslationStore& store_;
    QTableWidget* StringGrid1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QTimer* Timer1 = nullptr;
    bool filling_ = false;
};

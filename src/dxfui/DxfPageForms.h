#pragma once
// The DXF window's page and layout dialogs: page set-up (scale, offset, margin, each with its
// inch twin), the viewport dialog, the new line type dialog; and the commands that show
// them: page set-up, printing, printer set-up, the print preview, adding a viewport and the
// viewport handle that opens its dialog.

#include "dxfeditor/DxfEditor.h"
#include "dxfeditor/DxfPageSetup.h"

#include <QDialog>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class TDxfWindowParts;

/// "Drucken/Seite einrichten". Closes with Accepted (OK), Rejected or `Preview`.
class TDruckenForm : public QDialog {
    Q_OBJECT
public:
    enum { Preview = 2 };
    explicit TDruckenForm(QWidget* parent = nullptr);

    TDxfPageSetup Values() const;
    void SetValues(const TDxfPageSetup& v);

    QDoubleSpinBox *mmEd = nullptr, *UnitsEd = nullptr;
    QDoubleSpinBox *XOffsetEd = nullptr, *YOffsetEd = nullptr, *RandEd = nullptr;
    /// The inch twins of mmEd, XOffsetEd, YOffsetEd and RandEd.
    QDoubleSpinBox *RxSpinEdit4 = nullptr, *RxSpinEdit1 = nullptr, *RxSpinEdit2 = nullptr,
                   *RxSpinEdit3 = nullptr;

signals:
    /// "Drucker einrichten" was pressed.
    void printerSetup();

private:
    void Couple(QDoubleSpinBox* mm, QDoubleSpinBox* inch);
    bool coupling_ = false; ///< one side is setting the other
};

/// "Viewport konfigurieren": a viewport's frame on paper and the model part it shows.
class TViewPortForm : public QDialog {
    Q_OBJECT
public:
    explicit TViewPortForm(QWidget* parent = nullptr);
    TDxfEditor::TViewportFrame Values() const;
    void SetValues(const TDxfEditor::TViewportFrame& f);

    QDoubleSpinBox *breiteEd = nullptr, *HoeheEd = nullptr, *MitteXEd = nullptr,
                   *MitteYEd = nullptr, *InhaltX = nullptr, *InhaltY = nullptr,
                   *HeiContEd = nullptr;
};

/// "Linienstil hinzufügen": name, description and the pattern, one length a line
/// (positive: dash, negative: gap).
class TLinienstilForm : public QDialog {
    Q_OBJECT
public:
    explicit TLinienstilForm(QWidget* parent = nullptr);
    /// The pattern lines that are numbers (a decimal comma counts as a point).
    std::vector<double> Pattern() const;
    /// Replaces the pattern by `values`.
    void SetPattern(const std::vector<double>& values);

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};

/// The commands around the page and the layouts.
class TDxfPageUi : public QObject {
    Q_OBJECT
public:
    /// Lives as long as `parent`; `edited` is told of every edit of the drawing it makes.
    TDxfPageUi(TDxfWindowParts& form, QObject* parent, std::function<void()> edited);
    ~TDxfPageUi() override;

    /// "Seite einrichten...": closing with "Vorschau" switches the preview on.
    void Seiteeinrichten1Click();
    /// "Drucken...": the page dialog first; OK prints, "Vorschau" switches the preview on.
    void Drucken1Click();
    /// "Drucker einrichten...": the printer's page set-up (says so when there is no printer).
    void Druckereinrichten1Click();
    /// "Druckvorschau  an/aus".
    void Druckvorschau1Click();
    /// "Viewport hinzufügen...": the viewport dialog with the default frame; its values are
    /// used whichever button closes it.
    void Viewporthinzufgen1Click();
    /// The viewport dialog for viewport object k; OK writes its values (one undo step).
    void ViewportDialog(std::int32_t k);
    /// "Linienstile...": the new line type dialog.
    void Linienstile1Click();
    /// Prints the tab shown to `pdf` (empty: the printer, or a PDF file when there is none).
    bool PrintTo(const QString& pdf);

    /// The page values in use (the dialog's, as last closed with OK or "Vorschau").
    const TDxfPageSetup& setup() const { return setup_; }
    void SetSetup(const TDxfPageSetup& s);
    TDruckenForm* DruckenForm = nullptr;
    QPrinter& printer() { return *printer_; }

    /// Keeps the page dialog's values between runs: `save` false restores them into the
    /// dialog (the first time the window is shown), true stores them. Set by the program.
    std::function<void(QObject* druckenForm, bool save)> storage;
    /// Runs a dialog (exec); tests answer in its place.
    std::function<int(QDialog&)> runDialog;
    /// Show an error box and an information box; tests collect the texts instead.
    std::function<void(const QString&)> showError, showInfo;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    /// Shows the page dialog; keeps its values unless cancelled. Returns its result.
    int RunPageDialog();
    /// The page size of the printer, scale, offset and margin to the editor and the view.
    void ApplyPage();
    TDxfEditor& editor();

    TDxfWindowParts& form_;
    const QObject* window_ = nullptr; ///< the window, for the event filter
    std::function<void()> edited_;
    std::unique_ptr<QPrinter> printer_;
    TDxfPageSetup setup_;
    bool shown_ = false;
    QString lastPdf_; ///< the PDF file printed to last
};

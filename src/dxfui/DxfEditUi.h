#pragma once
// The DXF window's editing menus: files (new, open, save, save as, the save question),
// selection and the modify commands, the layer dialog, the property boxes, viewports and
// printing. The work is the core editor's; this class asks the user and shows the result.

#include "dxfeditor/DxfEditor.h"
#include "dxfeditor/DxfPick.h"

#include <QDialog>

#include <QObject>
#include <QRectF>
#include <functional>

class QAction;
class QComboBox;
class QTableWidget;
class TDXFMainForm;

/// "Ebenen": one row per layer; the buttons change the selected row, closing the dialog
/// writes what differs (one undo step).
class TLayerForm : public QDialog {
    Q_OBJECT
public:
    TLayerForm(TDxfEditor& editor, const TDxfDocument& doc, QWidget* parent = nullptr);
    /// The rows as layer changes, in table order.
    std::vector<TDxfEditor::TLayerChange> Changes() const;
    QTableWidget* LayerList = nullptr;
    /// Switches a column of the selected row: visible, frozen, locked, plot.
    void Toggle(int column);
    /// Writes the rows; true when anything changed.
    bool Apply();

protected:
    void changeEvent(QEvent* e) override;

private:
    TDxfEditor& editor_;
    std::vector<TDxfEditor::TLayerChange> rows_;
    void Fill();
};

class TDxfEditUi : public QObject {
    Q_OBJECT
public:
    explicit TDxfEditUi(TDXFMainForm* form);

    /// The save question when the drawing is changed: true when the caller may go on (saved,
    /// or the user said no), false for Cancel or a failed save.
    bool AskSave();
    /// "Speichern": under the file's name, or asking for one.
    bool SaveFile();
    /// "Speichern unter...".
    bool SaveFileAs();
    bool SaveFileUnder(const QString& name);
    /// New drawing from the built-in template (`newer` or R12), after the save question.
    void NewDrawing(bool newer);
    /// Prints the tab shown to `pdf` (empty: the printer dialog).
    bool Print(const QString& pdf = {});
    /// Page set-up, printing, preview, viewports and line types.
    class TDxfPageUi* pageUi() const {
        return page_;
    }
    /// After a change made through the editor.
    void Edited();

    QComboBox* LayerCombo = nullptr;
    QComboBox* ColorComboBox = nullptr;
    QComboBox* LineCombo = nullptr;
    QComboBox* LineWeightBox = nullptr;
    TDxfEditor::TPage& page() { return editor().page; }

    /// Picking and window selection while no drawing tool is active.
    TDxfPicker picker;
    /// The view as the tool machine's screen.
    TDxfScreen Screen() const;

    /// For tests: answers the save question instead of asking (Yes, No or Cancel).
    int fixedAnswer = 0;
    /// For tests: the name the save dialog returns instead of asking ("" = cancelled).
    QString fixedSaveName;
    bool useFixedSaveName = false;

    /// "Text bearbeiten": the text, height and angle of TEXT or MTEXT k, as one undo step.
    /// False when cancelled or nothing changed.
    bool EditText(std::int32_t k);
    /// For tests: answers the text dialog instead of showing it (true: OK).
    std::function<bool(QDialog&)> execTextDialog;
    /// Draws the selection window being opened: solid from left to right, dashed from
    /// right to left.
    void PaintOverlay(class QPainter& p) const;
    /// The selection window being opened (pixels), empty when none.
    QRectF SelectionBand() const { return band_; }
    /// Whether that window is dashed (opened from right to left).
    bool SelectionBandDashed() const { return bandDashed_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TDxfEditor& editor();
    void FillBoxes();
    void LayerDialog();
    void TabShown(int tab);

    TDXFMainForm* form_;
    QObject* box_ = nullptr; ///< the paint box whose mouse events are watched
    QRectF band_;
    bool bandDashed_ = false;
    bool filling_ = false;
    class TDxfPageUi* page_ = nullptr;
    bool ViewportAt(std::int32_t k) const;
};

/// Line weight codes of the boxes, in their order (index 0: default).
extern const int dxfLineWeightCodes[23];

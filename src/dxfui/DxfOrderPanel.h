#pragma once
// The conversion side of the DXF window: the order list `ListView1` with its buttons, the
// per-object dialog, and the commands that end the window's modal run with or without G-code.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class TDXFMainForm;
class TSetLaserPowerForm;
struct tpoly;
class TDxfDocument;

/// The type name an object has in the order list ("Circle", "LWPolyline", "Object", ...).
const char* OrderListTypeName(const tpoly& p);
/// The name of object k's row: its type name, and for an insert "Insert" and its block's name.
QString OrderListRowName(const TDxfDocument& doc, std::int32_t k);

class TDxfOrderPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDxfOrderPanel(TDXFMainForm* form);

    /// One row per object the tab shown visits itself, in `order`; the row of the first
    /// selected object is the current one.
    void FillOrderList();
    /// The conversion optimises the order: moving rows is off, and the list says why.
    void SetOrderOptimised(bool on);
    /// The position in `order` of row `row`, -1 when there is none.
    std::int32_t OrderPosition(int row) const;
    /// The chosen row, -1 when none.
    int SelectedRow() const;
    /// Chooses row i and marks its object in the drawing.
    void SelectRow(int i);
    void MoveUpBtnClick();
    void MoveDownBtnClick();
    void SetPowerBtnClick();
    /// Gives the object of row `row` milling operation `op` of its own (0: none of its own;
    /// else 1 + its index in objectOperations), as the row's menu does.
    void SetOperation(int row, std::uint8_t op);
    /// How the list names operation `op` (1 + its index in objectOperations).
    static QString OperationCaption(std::uint8_t op);
    /// "Okay, G-Code erzeugen..." and "Zurück zum Hauptprogramm und G-Code erzeugen": ends
    /// the window with OK after the save question of a changed drawing.
    void Confirm();

    QTreeWidget* ListView1 = nullptr;
    QPushButton* MoveUpBtn = nullptr;
    QPushButton* MoveDownBtn = nullptr;
    QPushButton* SetPowerBtn = nullptr;
    QPushButton* BitBtn1 = nullptr; ///< "Okay, G-Code erzeugen..."
    /// Shows the per-object dialog; replaceable so that tests can answer it. True: OK.
    std::function<bool(TSetLaserPowerForm&)> execSetPower;

signals:
    /// The window is to end with OK.
    void accepted();

protected:
    void changeEvent(QEvent* e) override;

private:
    void RowChosen();
    void SwapRows(int a, int b);
    TDXFMainForm* form_;
    std::vector<std::int32_t> rows_; ///< position in `order` of each row
    bool optimised_ = false;
    class QLabel* optimisedNote_ = nullptr;
    bool refillPending_ = false;
};

/// Shows `form` modally until it ends: true with OK ("Okay, G-Code erzeugen..." or
/// "Zurück zum Hauptprogramm und G-Code erzeugen"), false when cancelled or closed.
/// With `orderOptimised` the conversion will optimise the order (rows cannot be moved).
bool RunDxfWindowModal(TDXFMainForm* form, bool orderOptimised = false);

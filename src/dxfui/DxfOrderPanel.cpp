/*
 * Shows, in cutting order, the objects the displayed tab would cut, with their passes, the power
 * and speed of three passes, and their milling operation. The panel lets the user reorder rows,
 * set power and operation, and confirm to produce G-code. `rows_` maps each list row to a position
 * in `doc.order`, and every edit goes through that map to the object in `doc.polys`. It then
 * refills the list and reselects the row. `RunDxfWindowModal` shows the window modally and reports
 * whether the user confirmed.
 */
#include "dxfui/DxfOrderPanel.h"
#include "widgets/UiText.h"

#include "common/Translate.h"

#include "dxf/DxfGCodeOptions.h"
#include "dxf/DxfWalk.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/SetLaserPowerForm.h"

#include <QDockWidget>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The flags are tested in a fixed order and the first one set wins; for example, an object with
// both `isarc` and `iscircle` shows "Arc".
const char* OrderListTypeName(const tpoly& p) {
    if (p.isdimension) return "Dimension";
    if (p.isarc) return "Arc";
    if (p.isellipse) return "Ellipse";
    if (p.ishatch) return "Hatch";
    if (p.iscircle) return "Circle";
    if (p.istext) return p.ismtext ? "MText" : "Text";
    if (p.isviewport) return "Viewpoort";
    if (p.ispaperspace) return "Paperspace";
    if (p.iswipeout) return "Wipeout";
    if (p.ispoint) return "Point";
    if (p.issolid) return "Solid";
    if (p.isspline) return "Spline";
    if (p.ispolyline) return "Polyline";
    if (p.islwpolyline) return "LWPolyline";
    if (p.isblock) return "Block";
    if (p.ray) return "Ray";
    if (p.xline) return "XLine";
    if (p.ismleader) return "MultiLeader";
    if (p.isline || p.isleader) return "Line";
    return "Object";
}

QString OrderListRowName(const TDxfDocument& doc, std::int32_t k) {
    const tpoly& p = doc.polys[std::size_t(k)];
    // An insert is named by its `insertstr`; every other object by its type.
    if (p.isinsert)
        return QStringLiteral("Insert ") + QString::fromStdString(doc.Details(k).insertstr);
    return QString::fromLatin1(OrderListTypeName(p));
}

TDxfOrderPanel::TDxfOrderPanel(TDXFMainForm* form) : QWidget(form), form_(form) {
    setObjectName(QStringLiteral("DxfOrderPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setHeaderLabels(
        {QStringLiteral("Objekt"), QStringLiteral("Druchgänge"), QStringLiteral("Power"),
         QStringLiteral("Speed"), QStringLiteral("Power 2"), QStringLiteral("Speed 2"),
         QStringLiteral("Power 3"), QStringLiteral("Speed 3"), QStringLiteral("Bearbeitung")});
    // The milling operation of the object of a row, by the row's menu.
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QTreeWidgetItem* item = ListView1->itemAt(at);
        if (!item) return;
        // Menu entry 0 resets the row to operation 0 ("wie eingestellt"); entries 1 to
        // `objectOperations.size()` set that operation.
        const int row = ListView1->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        QMenu menu(this);
        for (std::uint8_t op = 0; op <= objectOperations.size(); ++op) {
            QAction* a = menu.addAction(op == 0 ? Tr("wie eingestellt") : OperationCaption(op));
            connect(a, &QAction::triggered, this, [this, row, op] { SetOperation(row, op); });
        }
        menu.exec(ListView1->viewport()->mapToGlobal(at));
    });
    ListView1->header()->resizeSection(0, 70);
    ListView1->header()->resizeSection(1, 70);
    column->addWidget(ListView1, 1);
    auto* row = new QHBoxLayout;
    MoveUpBtn = new QPushButton(QStringLiteral("\u25B2"), this);
    MoveUpBtn->setObjectName(QStringLiteral("MoveUpBtn"));
    MoveUpBtn->setToolTip(QStringLiteral("Objekte nach oben verschieben"));
    MoveDownBtn = new QPushButton(QStringLiteral("\u25BC"), this);
    MoveDownBtn->setObjectName(QStringLiteral("MoveDownBtn"));
    MoveDownBtn->setToolTip(QStringLiteral("Objekte nach unten verschieben"));
    SetPowerBtn = new QPushButton(QStringLiteral("Power..."), this);
    SetPowerBtn->setObjectName(QStringLiteral("SetPowerBtn"));
    SetPowerBtn->setToolTip(QStringLiteral("Setze laser power"));
    row->addWidget(MoveUpBtn);
    row->addWidget(MoveDownBtn);
    row->addWidget(SetPowerBtn);
    column->addLayout(row);
    optimisedNote_ = new QLabel(this);
    optimisedNote_->setObjectName(QStringLiteral("OptimisedNote"));
    optimisedNote_->setVisible(false);
    column->addWidget(optimisedNote_);
    BitBtn1 = new QPushButton(QStringLiteral("Okay, G-Code erzeugen..."), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    column->addWidget(BitBtn1);

    connect(ListView1, &QTreeWidget::currentItemChanged, this, &TDxfOrderPanel::RowChosen);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TDxfOrderPanel::SetPowerBtnClick);
    connect(MoveUpBtn, &QPushButton::clicked, this, &TDxfOrderPanel::MoveUpBtnClick);
    connect(MoveDownBtn, &QPushButton::clicked, this, &TDxfOrderPanel::MoveDownBtnClick);
    connect(SetPowerBtn, &QPushButton::clicked, this, &TDxfOrderPanel::SetPowerBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TDxfOrderPanel::Confirm);
    // The list is refilled when the document is replaced and when another tab is shown.
    connect(form, &TDXFMainForm::documentChanged, this, &TDxfOrderPanel::FillOrderList);
    // The list shows what the tab shown would cut.
    connect(form->tabs(), &QTabBar::currentChanged, this, &TDxfOrderPanel::FillOrderList);
    // After an edit the rows are made again once the picture is shown: a burst of edits
    // fills the list once.
    connect(form, &TDXFMainForm::documentEdited, this, [this] {
        // `refillPending_` merges edits: the zero-delay timer runs once control is back in the
        // event loop, so a burst of edits refills the list once.
        if (refillPending_) return;
        refillPending_ = true;
        QTimer::singleShot(0, this, [this] {
            refillPending_ = false;
            FillOrderList();
        });
    });

    // The list on the right of the drawing.
    auto* dock = new QDockWidget(QStringLiteral("Reihenfolge"), form);
    dock->setObjectName(QStringLiteral("OrderDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(this);
    form->addDockWidget(Qt::RightDockWidgetArea, dock);

    // The "Datei" menu is reused if it exists; otherwise it is made and put before the menu bar's
    // first menu, or appended when the bar is empty.
    QMenu* file = form->findChild<QMenu*>(QStringLiteral("Datei1"));
    if (!file) {
        file = new QMenu(QStringLiteral("Datei"), form->menuBar());
        file->setObjectName(QStringLiteral("Datei1"));
        form->menuBar()->insertMenu(form->menuBar()->actions().value(0), file);
    }
    QAction* ok = file->addAction(QStringLiteral("Zurück zum Hauptprogramm und G-Code erzeugen"));
    ok->setObjectName(QStringLiteral("Beenden1"));
    connect(ok, &QAction::triggered, this, &TDxfOrderPanel::Confirm);
    QAction* cancel =
        file->addAction(QStringLiteral("Zurück zum Hauptprogramm aber keinen G-Code erzeugen"));
    cancel->setObjectName(QStringLiteral("Zurueck1"));
    // Closing without confirming never emits `accepted`.
    connect(cancel, &QAction::triggered, form, &QWidget::close);
    // Fills the list once now, so it matches the document at construction.
    FillOrderList();
}

void TDxfOrderPanel::Confirm() {
    // A changed drawing is offered for saving first: Yes goes on only once it is saved, No
    // goes on, Cancel stays in the window.
    if (TDxfEditUi* edit = form_->editUi(); edit && !edit->AskSave()) return;
    // This is reached only when no edit UI exists or `AskSave` lets the user continue.
    emit accepted();
}

namespace {

// Shows the number when `ok` holds, otherwise the fallback text.
QString Value(int v, bool ok, const char* otherwise) {
    return ok ? QString::number(v) : QString::fromLatin1(otherwise);
}

} // namespace

void TDxfOrderPanel::FillOrderList() {
    const TDxfDocument& doc = form_->document();
    // Signals are blocked so that clearing and refilling do not reach `RowChosen`, which would
    // clear the drawing's selection.
    const QSignalBlocker block(ListView1);
    ListView1->clear();
    rows_.clear();
    // Only what the walk of the tab shown visits itself: a block's members are cut through
    // their inserts, and another tab's objects are not cut at all.
    const TDxfView view = TabView(doc, form_->view().tab);
    // Only positions present both in `anzpoly` and in `order` are listed.
    const std::int32_t n = std::min<std::int32_t>(doc.anzpoly, std::int32_t(doc.order.size()));
    QList<QTreeWidgetItem*> items;
    items.reserve(n);
    int current = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t k = doc.order[std::size_t(i)];
        // Order entries that name no existing object are skipped.
        if (k < 0 || std::size_t(k) >= doc.polys.size()) continue;
        const tpoly& p = doc.polys[std::size_t(k)];
        // Attributes go with their insert; attribute definitions are shown, never cut.
        if (!DrawnAtTop(p, view) || p.isattrib || p.isattdef) continue;
        // The first selected object in the list becomes the current row.
        if (current < 0 && p.selected) current = int(rows_.size());
        // `rows_` keeps the position in `order` (i), not the object index (k).
        rows_.push_back(i);
        // Out-of-range values show their fallback: power outside 5 to 100 shows "100", speed not
        // above 0 shows "70", passes outside 1 to 3 show "1"; for example power 3 shows "100".
        const auto power = [](int v) { return Value(v, v >= 5 && v <= 100, "100"); };
        const auto speed = [](int v) { return Value(v, v > 0, "70"); };
        items.append(new QTreeWidgetItem(QStringList{
            OrderListRowName(doc, k),
            Value(p.repetitions, p.repetitions >= 1 && p.repetitions <= 3, "1"), power(p.power),
            speed(p.feedrate1), power(p.power2), speed(p.feedrate2), power(p.power3),
            speed(p.feedrate3), p.camop ? OperationCaption(p.camop) : QString()}));
    }
    ListView1->addTopLevelItems(items);
    // The object picked in the drawing is the row shown.
    if (current >= 0) {
        // Signals are still blocked here, so choosing the row does not change the drawing's
        // selection.
        ListView1->setCurrentItem(ListView1->topLevelItem(current));
        ListView1->scrollToItem(ListView1->topLevelItem(current));
    }
}

// While the order is optimised, the move buttons are disabled and the tooltip and note give the
// reason.
void TDxfOrderPanel::SetOrderOptimised(bool on) {
    optimised_ = on;
    const QString why = on ? Tr("Die Reihenfolge wird beim Erzeugen optimiert (Option "
                                "„Reihenfolge optimieren“); verschobene Zeilen würden nicht "
                                "beachtet.")
                           : QString();
    MoveUpBtn->setEnabled(!on);
    MoveDownBtn->setEnabled(!on);
    MoveUpBtn->setToolTip(on ? why : Tr("Objekte nach oben verschieben"));
    MoveDownBtn->setToolTip(on ? why : Tr("Objekte nach unten verschieben"));
    optimisedNote_->setText(on ? Tr("Reihenfolge wird optimiert") : QString());
    optimisedNote_->setToolTip(why);
    optimisedNote_->setVisible(on);
}

void TDxfOrderPanel::changeEvent(QEvent* e) {
    // A language change reapplies the texts through `Tr`.
    if (e->type() == QEvent::LanguageChange) SetOrderOptimised(optimised_);
    QWidget::changeEvent(e);
}

std::int32_t TDxfOrderPanel::OrderPosition(int row) const {
    // A row outside the list gives -1, which every caller rejects.
    return row >= 0 && std::size_t(row) < rows_.size() ? rows_[std::size_t(row)] : -1;
}

int TDxfOrderPanel::SelectedRow() const {
    const QTreeWidgetItem* item = ListView1->currentItem();
    // Gives -1 when no row is current.
    return item ? ListView1->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void TDxfOrderPanel::SelectRow(int i) {
    if (i < 0 || i >= ListView1->topLevelItemCount()) return;
    ListView1->setCurrentItem(ListView1->topLevelItem(i));
    // Called directly because `setCurrentItem` emits nothing when the row is already current.
    RowChosen();
}

void TDxfOrderPanel::RowChosen() {
    TDxfDocument& doc = form_->editableDocument();
    // Afterwards only the object of the current row is selected, or none at all, and the drawing
    // is redrawn.
    for (tpoly& p : doc.polys)
        p.selected = false;
    const std::int32_t i = OrderPosition(SelectedRow());
    if (i >= 0 && i < doc.anzpoly && std::size_t(i) < doc.order.size()) {
        const std::int32_t k = doc.order[std::size_t(i)];
        if (k >= 0 && std::size_t(k) < doc.polys.size()) doc.polys[std::size_t(k)].selected = true;
    }
    form_->DrawingChanged();
}

void TDxfOrderPanel::SwapRows(int a, int b) {
    TDxfDocument& doc = form_->editableDocument();
    const std::int32_t i = OrderPosition(a), j = OrderPosition(b);
    // Nothing is swapped while the order is optimised or either row is invalid. Hidden objects
    // between the two positions stay where they are; for example rows_ [0, 3] swaps order[0] and
    // order[3].
    if (optimised_ || i < 0 || j < 0 || std::size_t(std::max(i, j)) >= doc.order.size()) return;
    std::swap(doc.order[std::size_t(i)], doc.order[std::size_t(j)]);
    FillOrderList();
    // The selection follows the moved object to row `b`.
    SelectRow(b);
}

void TDxfOrderPanel::MoveUpBtnClick() {
    const int i = SelectedRow();
    // The top row cannot move up, and the bottom row cannot move down.
    if (i > 0) SwapRows(i, i - 1);
}

void TDxfOrderPanel::MoveDownBtnClick() {
    const int i = SelectedRow();
    if (i >= 0 && i + 1 < ListView1->topLevelItemCount()) SwapRows(i, i + 1);
}

QString TDxfOrderPanel::OperationCaption(std::uint8_t op) {
    static const char* const captions[] = {
        "auf der Linie",    "außen",          "innen", "links der Linie",
        "rechts der Linie", "nicht schneiden"};
    static_assert(std::size(captions) == objectOperations.size());
    // Operations 1 to 6 get captions; 0 and anything larger give an empty string. The
    // static_assert ties the list to `objectOperations`.
    return op >= 1 && op <= std::size(captions) ? Tr(captions[op - 1]) : QString();
}

void TDxfOrderPanel::SetOperation(int row, std::uint8_t op) {
    TDxfDocument& doc = form_->editableDocument();
    const std::int32_t i = OrderPosition(row);
    // Operation 0 is accepted and means "as set".
    if (!(i >= 0 && i < doc.anzpoly) || std::size_t(i) >= doc.order.size() ||
        op > objectOperations.size())
        return;
    const std::int32_t k = doc.order[std::size_t(i)];
    if (k < 0 || std::size_t(k) >= doc.polys.size()) return;
    doc.polys[std::size_t(k)].camop = op;
    FillOrderList();
    SelectRow(row);
}

void TDxfOrderPanel::SetPowerBtnClick() {
    TDxfDocument& doc = form_->editableDocument();
    const int row = SelectedRow();
    const std::int32_t i = OrderPosition(row);
    if (!(i >= 0 && i < doc.anzpoly) || std::size_t(i) >= doc.order.size()) return;
    const std::int32_t k = doc.order[std::size_t(i)];
    if (k < 0 || std::size_t(k) >= doc.polys.size()) return;
    TSetLaserPowerForm dialog(form_);
    // The dialog is filled from the object and written back only on OK; `execSetPower` lets a test
    // answer in place of the modal run.
    dialog.Preset(doc.polys[std::size_t(k)]);
    const bool ok = execSetPower ? execSetPower(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return;
    dialog.Store(doc.polys[std::size_t(k)]);
    FillOrderList();
    SelectRow(row);
}

namespace {

/// Ends the modal run when the window is gone. Not at the close request itself: the save
/// question may still refuse it (Abbrechen keeps the window and its drawing).
class TCloseWatch : public QObject {
public:
    explicit TCloseWatch(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Returning false lets the Hide event still reach the window.
        if (e->type() == QEvent::Hide) loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};

} // namespace

// Without an order panel this returns false at once. Otherwise a nested event loop runs until
// `accepted` (result true) or until the window is hidden (result false).
bool RunDxfWindowModal(TDXFMainForm* form, bool orderOptimised) {
    TDxfOrderPanel* panel = form->findChild<TDxfOrderPanel*>();
    if (!panel) return false;
    panel->SetOrderOptimised(orderOptimised);
    QEventLoop loop;
    bool ok = false;
    // The connection is kept so it can be removed afterwards, and a later `accepted` no longer
    // reaches this loop.
    const auto done = QObject::connect(panel, &TDxfOrderPanel::accepted, &loop, [&] {
        ok = true;
        loop.quit();
    });
    TCloseWatch watch(loop);
    form->installEventFilter(&watch);
    // Modality is set before `show`, since Qt applies a window's modality when it is shown.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    form->activateWindow();
    form->ZoomFullIn();
    loop.exec();
    // The filter is removed before `hide`, so hiding the window here does not reach the watch
    // again.
    form->removeEventFilter(&watch);
    QObject::disconnect(done);
    form->hide();
    form->setWindowModality(Qt::NonModal);
    return ok;
}

/*
 * Runs the drawing window: a paint box shows a cached rendering of the document with the tool and
 * edit overlays on top, and passes mouse, key and wheel events to the tools UI. The form owns the
 * document, its walk index, the current view (tab, zoom, scroll, line weight and preview flags)
 * and the per-tab views. OpenFile loads a document and hands it to SetDocument, which rebuilds the
 * index and the tabs and then fits the drawing. The scroll bars, ZoomAt and ZoomFullIn all write
 * the view and call SyncScrollBars. Picture renders again only when the image is stale or the size
 * changed, and DocumentEdited can paint just the new objects.
 */
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfModifyToolsUi.h"

#include "common/MessageTable.h"
#include "dxf/DxfMessages.h"
#include "dxfui/DxfOrderPanel.h"
#include "dxfui/DxfToolsUi.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TDxfPaintBox::TDxfPaintBox(TDXFMainForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    // paintEvent covers the whole widget with the image, so Qt need not clear the background
    // first. Mouse tracking lets moves without a button reach the tools.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(100, 100);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Painting order is the picture, then the tools' overlay, then the edit overlay on top.
void TDxfPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, form_->Picture());
    if (form_->tools_) form_->tools_->PaintOverlay(p);
    if (form_->editUi_) form_->editUi_->PaintOverlay(p);
}

void TDxfPaintBox::mousePressEvent(QMouseEvent* e) {
    if (form_->tools_) form_->tools_->MouseDown(e);
}

void TDxfPaintBox::mouseMoveEvent(QMouseEvent* e) {
    if (form_->tools_) form_->tools_->MouseMove(e);
}

void TDxfPaintBox::mouseReleaseEvent(QMouseEvent* e) {
    if (form_->tools_) form_->tools_->MouseUp(e);
}

void TDxfPaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
    if (form_->tools_) form_->tools_->DblClick(e);
}

void TDxfPaintBox::keyPressEvent(QKeyEvent* e) {
    // Keys the tools do not take go to the base handler.
    if (form_->tools_ && form_->tools_->KeyDown(e->key())) return;
    QWidget::keyPressEvent(e);
}

// A new size makes the picture stale and changes the page steps of the scroll bars.
void TDxfPaintBox::resizeEvent(QResizeEvent*) {
    form_->PictureChanged();
    form_->SyncScrollBars();
}

void TDxfPaintBox::wheelEvent(QWheelEvent* e) {
    if (form_->tools_) form_->tools_->Wheel(e);
    // Always accepted, so the wheel never reaches a parent widget.
    e->accept();
}

TDXFMainForm::TDXFMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("DXFMainForm"));
    resize(1000, 700);
    auto* central = new QWidget(this);
    auto* column = column_ = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TabControl1 = new QTabBar(central);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    column->addWidget(TabControl1);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    PaintBox1 = new TDxfPaintBox(this, central);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    HorzScrollbar = new QScrollBar(Qt::Horizontal, central);
    VertScrollbar = new QScrollBar(Qt::Vertical, central);
    HorzScrollbar->setObjectName(QStringLiteral("HorzScrollbar"));
    VertScrollbar->setObjectName(QStringLiteral("VertScrollbar"));
    grid->addWidget(PaintBox1, 0, 0);
    grid->addWidget(VertScrollbar, 0, 1);
    grid->addWidget(HorzScrollbar, 1, 0);
    column->addLayout(grid, 1);
    setCentralWidget(central);

    // Positions are hundredths of a pixel; the vertical bar runs downwards, the drawing up.
    connect(HorzScrollbar, &QScrollBar::valueChanged, this, [this](int v) {
        // While SyncScrollBars is moving the bars, donotdrawnow makes these handlers do nothing. A
        // bar value of 500 means a scroll of 5 pixels, negated for the vertical bar.
        if (donotdrawnow) return;
        view_.scrollx = v / 100.0;
        views_.StoreZoom(doc_, view_);
        PictureChanged();
    });
    connect(VertScrollbar, &QScrollBar::valueChanged, this, [this](int v) {
        if (donotdrawnow) return;
        view_.scrolly = -v / 100.0;
        views_.StoreZoom(doc_, view_);
        PictureChanged();
    });
    connect(TabControl1, &QTabBar::currentChanged, this, &TDXFMainForm::TabChanged);

    QMenu* ansicht = menuBar()->addMenu(QStringLiteral("Ansicht"));
    QAction* all = ansicht->addAction(QStringLiteral("Alles zeigen"));
    all->setObjectName(QStringLiteral("ZoomAll1"));
    connect(all, &QAction::triggered, this, &TDXFMainForm::ZoomFullIn);
    QAction* in = ansicht->addAction(QStringLiteral("Vergrößern"));
    in->setObjectName(QStringLiteral("ZoomIn1"));
    in->setShortcut(QKeySequence(Qt::Key_Plus));
    connect(in, &QAction::triggered, this, &TDXFMainForm::ZoomIn);
    QAction* out = ansicht->addAction(QStringLiteral("Verkleinern"));
    out->setObjectName(QStringLiteral("ZoomOut1"));
    out->setShortcut(QKeySequence(Qt::Key_Minus));
    connect(out, &QAction::triggered, this, &TDXFMainForm::ZoomOut);
    ansicht->addSeparator();
    Linienbreitezeigen1 = ansicht->addAction(QStringLiteral("Linienbreite zeigen"));
    Linienbreitezeigen1->setObjectName(QStringLiteral("Linienbreitezeigen1"));
    Linienbreitezeigen1->setCheckable(true);
    connect(Linienbreitezeigen1, &QAction::toggled, this, [this](bool on) {
        view_.showweight = on;
        PictureChanged();
    });
    Druckvorschau1 = ansicht->addAction(QStringLiteral("Druckvorschau"));
    Druckvorschau1->setObjectName(QStringLiteral("Druckvorschau1"));
    Druckvorschau1->setCheckable(true);
    connect(Druckvorschau1, &QAction::toggled, this, [this](bool on) {
        view_.printpreview = on;
        PictureChanged();
    });
    // SetDocument needs the tab bar, paint box and scroll bars created above. It runs after tools_
    // exists, so the empty document reaches the tools UI.
    tools_ = new TDxfToolsUi(*this);
    editUi_ = new TDxfEditUi(this);
    new TDxfModifyToolsUi(this);
    SetDocument(TDxfDocument{});
    new TDxfOrderPanel(this);
}

TDXFMainForm::~TDXFMainForm() = default;

QWidget& TDXFMainForm::paintArea() {
    return *PaintBox1;
}

TDxfEditor& TDXFMainForm::editor() {
    return tools_->editor();
}

bool TDXFMainForm::OpenFile(const QString& path) {
    // A changed drawing the window still holds gets the save question before it is replaced.
    if (editUi_ && !editUi_->AskSave()) return false;
    TDxfDocument doc;
    // If the load fails, the table message is shown with the path appended, and the window keeps
    // its old document.
    if (doc.openfilewithname(path.toStdString()) != TDxfLoadResult::Ok) {
        QMessageBox::critical(this, windowTitle(),
                              QString::fromStdString(GetMessageText(50)) + path);
        return false;
    }
    doc.afilename = path.toStdString();
    // The flag is read before the move; afterwards the warning takes its text from doc_.
    const bool truncated = doc.truncated;
    SetDocument(std::move(doc));
    if (truncated)
        QMessageBox::warning(this, windowTitle(),
                             path + QStringLiteral("\n") +
                                 QString::fromStdString(TruncatedDrawingText(doc_)));
    return true;
}

void TDXFMainForm::SetDocument(TDxfDocument doc) {
    // The index is dropped before the document it was built on is replaced.
    index_.reset();
    doc_ = std::move(doc);
    index_ = std::make_unique<TDxfWalkIndex>(doc_);
    // Blocks the tab signals, so removing and adding tabs does not call TabChanged each time.
    const QSignalBlocker block(TabControl1);
    while (TabControl1->count() > 0)
        TabControl1->removeTab(0);
    for (const std::string& name : TabNames(doc_))
        TabControl1->addTab(QString::fromStdString(name));
    TabControl1->setCurrentIndex(0);
    view_.tab = 0;
    // A preview belongs to the drawing it was asked for.
    if (Druckvorschau1) Druckvorschau1->setChecked(false);
    view_.printpreview = false;
    // Forgets the previous drawing's zoom and stored views before ZoomFullIn fits the new one.
    view_.zoomedvalue = 100;
    views_.Reset();
    ZoomFullIn();
    // The units label is created on the first call only and reused after that.
    if (!unitsLabel_) {
        unitsLabel_ = new QLabel(this);
        unitsLabel_->setObjectName(QStringLiteral("StatusUnits"));
        statusBar()->addPermanentWidget(unitsLabel_);
    }
    unitsLabel_->setText(QString::fromStdString(DrawingUnitsText(doc_.insunits)));
    if (tools_) tools_->DocumentReplaced();
    emit documentChanged();
}

void TDXFMainForm::TabChanged(int tab) {
    // The tab's own view when it had one, else everything; setting it is not the user's view.
    view_.tab = std::max(0, tab);
    views_.donotstorenow = true;
    if (views_.Restore(doc_, view_)) {
        SyncScrollBars();
        PictureChanged();
    } else {
        ZoomFullIn();
    }
    views_.donotstorenow = false;
}

const QImage& TDXFMainForm::Picture() {
    // Size is at least 1 by 1. The dpi is the paint box's logical dpi, or 96 if that is not
    // positive.
    const int w = std::max(1, PaintBox1->width()), h = std::max(1, PaintBox1->height());
    if (stale_ || picture_.width() != w || picture_.height() != h) {
        view_.dpi = PaintBox1->logicalDpiX() > 0 ? PaintBox1->logicalDpiX() : 96;
        PaintDxf(picture_, w, h, doc_, view_, index_.get());
        stale_ = false;
    }
    return picture_;
}

void TDXFMainForm::PictureChanged() {
    // While donotdrawnow is set, the picture is not even marked stale.
    if (donotdrawnow) return;
    stale_ = true;
    PaintBox1->update();
}

void TDXFMainForm::DocumentEdited(std::int32_t firstNew) {
    emit documentEdited();
    // The walk's look-ups point into the parsed tables, which the edit rebuilt.
    if (firstNew >= 0 && index_)
        index_ = std::make_unique<TDxfWalkIndex>(doc_, std::move(*index_), firstNew);
    else
        index_ = std::make_unique<TDxfWalkIndex>(doc_);
    // Only a current, non-empty picture gets the objects from firstNew painted onto it; anything
    // else is painted again in full.
    if (firstNew >= 0 && !stale_ && !picture_.isNull()) {
        PaintDxfFrom(picture_, doc_, view_, index_.get(), firstNew);
        PaintBox1->update();
        return;
    }
    PictureChanged();
}

void TDXFMainForm::SetViewPosition(double zoomedvalue, double scrollx, double scrolly) {
    view_.zoomedvalue = zoomedvalue;
    view_.scrollx = scrollx;
    view_.scrolly = scrolly;
    SyncScrollBars();
    PictureChanged();
}

void TDXFMainForm::AddBottomPanel(QWidget* panel) {
    column_->addWidget(panel);
}

void TDXFMainForm::SyncScrollBars() {
    // The bars reach from the drawing's extents at this zoom, one picture beyond each side.
    const int w = std::max(1, PaintBox1->width()), h = std::max(1, PaintBox1->height());
    // An empty drawing counts as 0 to 10 in both directions. Example: extents 0 to 100 in x, zoom
    // 200 % and width 400 give the range -400 to 200 pixels, stored as -40000 to 20000. The range
    // is widened to include the current scroll, so setValue is never clamped.
    TDxfExtents e = GetDimension(doc_, view_.tab, index_.get());
    if (e.empty) e = {0, 0, 10, 10, false};
    const double z = view_.zoomedvalue / 100;
    // Keeps the scaled values inside the int range the bars take.
    const auto clampi = [](double v) { return int(std::clamp(v, -2e9, 2e9)); };
    donotdrawnow = true;
    HorzScrollbar->setRange(clampi(std::min(e.minx * z - w, view_.scrollx) * 100),
                            clampi(std::max(e.maxx * z, view_.scrollx) * 100));
    HorzScrollbar->setPageStep(clampi(w * 100.0));
    HorzScrollbar->setSingleStep(clampi(w * 10.0));
    HorzScrollbar->setValue(clampi(view_.scrollx * 100));
    VertScrollbar->setRange(clampi(std::min(-e.maxy * z, -view_.scrolly) * 100),
                            clampi(std::max(-e.miny * z + h, -view_.scrolly) * 100));
    VertScrollbar->setPageStep(clampi(h * 100.0));
    VertScrollbar->setSingleStep(clampi(h * 10.0));
    VertScrollbar->setValue(clampi(-view_.scrolly * 100));
    donotdrawnow = false;
    views_.StoreZoom(doc_, view_);
}

void TDXFMainForm::ZoomFullIn() {
    const int w = std::max(1, PaintBox1->width()), h = std::max(1, PaintBox1->height());
    ZoomAll(view_, doc_, w, h, index_.get());
    SyncScrollBars();
    PictureChanged();
}

void TDXFMainForm::ZoomAt(double factor, double px, double py) {
    const int h = std::max(1, PaintBox1->height());
    const double z = view_.zoomedvalue / 100;
    // Finds the drawing point under the pixel; rows count down from the top while the drawing's y
    // runs up.
    const double x = (px + view_.scrollx) / z;
    const double y = (h - 1 - py - view_.scrolly) / z;
    // After clamping the zoom, the scroll is set so the same drawing point falls on (px, py)
    // again. Example: zoom 100 %, scrollx 0, px 100 gives x = 100; at 200 %, scrollx = 200 - 100 =
    // 100 and pixel 100 shows (100 + 100) / 2 = 100.
    view_.zoomedvalue = std::clamp(view_.zoomedvalue * factor, 5.0, 1000000.0);
    const double z2 = view_.zoomedvalue / 100;
    view_.scrollx = x * z2 - px;
    view_.scrolly = h - 1 - py - y * z2;
    SyncScrollBars();
    PictureChanged();
}

void TDXFMainForm::ZoomIn() {
    // Zooms in by a factor of 1.2 about the centre; ZoomOut's 1 / 1.2 takes it back.
    ZoomAt(1.2, PaintBox1->width() / 2.0, PaintBox1->height() / 2.0);
}

void TDXFMainForm::ZoomOut() {
    ZoomAt(1 / 1.2, PaintBox1->width() / 2.0, PaintBox1->height() / 2.0);
}

TDXFMainForm* ShowDxfWindow(QWidget* owner, const QString& file) {
    // Reuses a form that is a direct child of owner and named DXFMainForm; otherwise a new form
    // becomes its own top-level window.
    auto* form = owner ? owner->findChild<TDXFMainForm*>(QStringLiteral("DXFMainForm"),
                                                         Qt::FindDirectChildrenOnly)
                       : nullptr;
    if (!form) {
        form = new TDXFMainForm(owner);
        form->setWindowFlag(Qt::Window);
    }
    // If the file cannot be opened, the form is returned without being shown.
    if (!form->OpenFile(file)) return form;
    form->show();
    form->raise();
    form->activateWindow();
    // Fits again after showing, so the fit uses the paint box's size as shown.
    form->ZoomFullIn();
    return form;
}

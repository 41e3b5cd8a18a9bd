/*
 * Builds the Qt front end of the DXF window's drawing tools and relays the paint area's events to
 * a TDxfToolMachine that it owns. The constructor creates the checkable tool actions, the
 * keyboard-entry actions, undo and redo, the coordinate row and the polyline pop-up menu. Each
 * tool action is recorded with its kind and arcmode in actions_, so the machine's state can later
 * be mapped back to one button. Each mouse, wheel and key handler copies the current view into the
 * machine's screen through SyncScreen before handing the event on. The machine calls back through
 * the TDxfToolHost overrides for dialogs, menus, button state and view changes.
 */
#include "dxfui/DxfToolsUi.h"
#include "widgets/UiText.h"

#include "common/Translate.h"

#include "dxfdraw/DxfPainter.h"
#include "dxfui/DxfKeyboardForms.h"
#include "dxfui/DxfWindowParts.h"
#include "widgets/NumberField.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

// The window is the QObject parent, so this object lives as long as the window; editor_ is built
// on the window's editable document.
TDxfToolsUi::TDxfToolsUi(TDxfWindowParts& parts)
    : QObject(&parts.window()), form_(parts), editor_(parts.editableDocument()) {
    QMainWindow* form = &parts.window();
    // The machine is created after editor_ is initialised and gets this object as its host, so its
    // callbacks arrive in the TDxfToolHost overrides at the end of this file.
    machine_ = std::make_unique<TDxfToolMachine>(editor_, parts.editableDocument(), *this);
    group_ = new QActionGroup(this);
    // ExclusiveOptional keeps at most one tool checked but also allows none, which
    // ToolButtonChanged needs when no tool is armed.
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    QToolBar* left = new QToolBar(QStringLiteral("Zeichnen"), form);
    left->setObjectName(QStringLiteral("ToolBar1"));
    form->addToolBar(Qt::LeftToolBarArea, left);
    QMenu* zeichnen = form->menuBar()->addMenu(QStringLiteral("Zeichnen"));
    zeichnen->setObjectName(QStringLiteral("Zeichnen1"));

    QMenu* linie = zeichnen->addMenu(QStringLiteral("Linie"));
    // A tool chosen in a sub-menu gets the sub-menu's name as tool tip, so its text ("Maus") and
    // tool tip ("Linie") differ; the loop after the tool bar uses that difference to label the
    // button.
    AddTool(linie, left, "LineBtn", QStringLiteral("Maus"), TDxfToolKind::Line, 0)
        ->setToolTip(QStringLiteral("Linie"));
    // Same kind with arcmode 1 or 2: each variant is its own action, and ToolAction tells them
    // apart by the pair (kind, arcmode).
    AddTool(zeichnen, nullptr, "Konstruktionslinie1", QStringLiteral("Konstruktionslinie"),
            TDxfToolKind::Line, 1);
    AddTool(zeichnen, nullptr, "Strahl1", QStringLiteral("Strahl"), TDxfToolKind::Line, 2);
    AddTool(zeichnen, left, "PolyLineBtn", QStringLiteral("Polylinie"), TDxfToolKind::PolyLine, 0);
    AddTool(zeichnen, left, "PenBtn", QStringLiteral("Freihand"), TDxfToolKind::Freehand, 1);
    QMenu* rechteck = zeichnen->addMenu(QStringLiteral("Rechteck"));
    AddTool(rechteck, left, "RectangleBtn", QStringLiteral("Maus"), TDxfToolKind::Rectangle, 0)
        ->setToolTip(QStringLiteral("Rechteck"));
    AddTool(zeichnen, nullptr, "PolyGon1", QStringLiteral("Vieleck"), TDxfToolKind::Polygon, 5);
    QMenu* bogen = zeichnen->addMenu(QStringLiteral("Kreisbogen"));
    AddTool(bogen, left, "ArcBtn", QStringLiteral("3 Punkte (Start, Mitte, Ende)"),
            TDxfToolKind::Arc, 0)
        ->setToolTip(QStringLiteral("Kreisbogen"));
    AddTool(bogen, nullptr, "Arc3", QStringLiteral("3 Punkte (Start, Ende, Mitte)"),
            TDxfToolKind::Arc, 3);
    AddTool(bogen, nullptr, "Arc1", QStringLiteral("Mittelpunkt, Start, Ende"), TDxfToolKind::Arc,
            1);
    QMenu* kreis = zeichnen->addMenu(QStringLiteral("Kreis"));
    AddTool(kreis, left, "CircleBtn", QStringLiteral("Mittelpunkt, Radius"), TDxfToolKind::Circle,
            0)
        ->setToolTip(QStringLiteral("Kreis"));
    AddTool(kreis, nullptr, "Circle2", QStringLiteral("Mittelpunkt, Durchmesser"),
            TDxfToolKind::Circle, 2);
    AddTool(kreis, nullptr, "Circle3", QStringLiteral("2 Punkte"), TDxfToolKind::Circle, 3);
    AddTool(kreis, nullptr, "Circle1", QStringLiteral("3 Punkte"), TDxfToolKind::Circle, 1);
    QMenu* ellipse = zeichnen->addMenu(QStringLiteral("Ellipse"));
    AddTool(ellipse, left, "EllipseBtn", QStringLiteral("Achsen"), TDxfToolKind::Ellipse, 0)
        ->setToolTip(QStringLiteral("Ellipse"));
    AddTool(ellipse, nullptr, "Ellipse2", QStringLiteral("Mittelpunkt"), TDxfToolKind::Ellipse, 2);
    AddTool(ellipse, nullptr, "Ellipse1", QStringLiteral("Ellipsenbogen Achsen"),
            TDxfToolKind::Ellipse, 1);
    AddTool(ellipse, nullptr, "Ellipse3", QStringLiteral("Ellipsenbogen Mittelpunkt"),
            TDxfToolKind::Ellipse, 3);
    AddTool(zeichnen, left, "SplineBtn", QStringLiteral("Spline"), TDxfToolKind::Spline, 2);
    AddTool(zeichnen, left, "TextBtn", QStringLiteral("Text"), TDxfToolKind::Text, 0);
    AddTool(zeichnen, left, "PointBtn", QStringLiteral("Punkt"), TDxfToolKind::Point, 0);
    AddTool(zeichnen, left, "SolidBtn", QStringLiteral("Fläche"), TDxfToolKind::Solid, 0);
    AddTool(zeichnen, left, "ArrowBtn", QStringLiteral("Pfeil"), TDxfToolKind::Arrow, 0);
    AddTool(zeichnen, left, "DimensionBtn", QStringLiteral("Abmessung"), TDxfToolKind::Dimension,
            0);
    left->addSeparator();
    // Not "Verschieben": that is the modify tool that moves objects, and a language has
    // one word for each German text.
    AddTool(nullptr, left, "HandBtn", QStringLiteral("Ansicht verschieben"), TDxfToolKind::Hand, 0);
    // Hand and zoom are buttons only, with no menu; Select gives Hand an open-hand cursor and
    // every other tool a cross.
    AddTool(nullptr, left, "ZoomBtn", QStringLiteral("Vergrößern/Verkleinern"), TDxfToolKind::Zoom,
            0);
    // Buttons of tools chosen by a sub-menu show the tool, not the sub-menu entry.
    for (const TToolAction& t : actions_)
        if (t.action->toolTip() != t.action->text()) t.action->setIconText(t.action->toolTip());
    // The window's own zoom entries as buttons beside them.
    for (const char* name : {"ZoomIn1", "ZoomOut1", "ZoomAll1"})
        if (QAction* a = form->findChild<QAction*>(QString::fromLatin1(name))) left->addAction(a);

    // Keyboard entry: "Tastatur" in the menus and the buttons of a second tool bar.
    QToolBar* keys = new QToolBar(QStringLiteral("Tastatur"), form);
    keys->setObjectName(QStringLiteral("ToolBar2"));
    form->addToolBar(Qt::TopToolBarArea, keys);
    // Each row yields a "Tastatur" entry in the matching sub-menu plus a button on the second bar;
    // object names append "1" or "Btn" to the name, e.g. "astatur1" gives "astatur11" and
    // "astatur1Btn".
    const struct {
        QMenu* menu;
        const char* name;
        const char* hint;
        TDxfKeyboardForm::TKind kind;
    } entries[] = {
        {linie, "astatur1", "Linie über Tastatureingabe", TDxfKeyboardForm::Line},
        {rechteck, "astatur2", "Rechteck über Tastatureingabe", TDxfKeyboardForm::Rectangle},
        {kreis, "astatur3", "Kreis über Tastatureingabe", TDxfKeyboardForm::Circle},
        {ellipse, "astatur4", "Ellipse  über Tastatureingabe", TDxfKeyboardForm::Ellipse},
    };
    for (const auto& e : entries) {
        QAction* a = e.menu->addAction(QStringLiteral("Tastatur"));
        a->setObjectName(QString::fromLatin1(e.name) + QStringLiteral("1"));
        QAction* b = keys->addAction(QString::fromUtf8(e.hint));
        b->setObjectName(QString::fromLatin1(e.name) + QStringLiteral("Btn"));
        b->setToolTip(QString::fromUtf8(e.hint));
        // Copied out of the loop reference so the lambda captures the kind by value.
        const auto kind = e.kind;
        for (QAction* x : {a, b})
            connect(x, &QAction::triggered, this, [this, kind] {
                // Modal dialog; after acceptance the screen is synced before Apply, the buttons
                // are refreshed in case Apply changed the tool state, and the drawing is
                // repainted.
                TDxfKeyboardForm d(kind, &form_.window());
                if (d.exec() != QDialog::Accepted) return; // cancelled: nothing happens
                SyncScreen();
                d.Apply(*machine_);
                ToolButtonChanged();
                form_.paintArea().update();
            });
    }

    // "Rückgängig" in the window's edit menu.
    QMenu* bearbeiten = form->menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    // Undo first resets the tool state; only when the editor reports that a step was undone is the
    // machine told, the window notified with -1 (anything may have changed), and the caption
    // refreshed.
    Rckgngig1 = bearbeiten->addAction(QStringLiteral("Rückgängig"));
    Rckgngig1->setObjectName(QStringLiteral("Rckgngig1"));
    Rckgngig1->setShortcut(QKeySequence::Undo);
    connect(Rckgngig1, &QAction::triggered, this, [this] {
        machine_->SetAlltoFalse();
        if (editor_.Rckgngig1Click()) {
            machine_->DocumentReplaced();
            form_.DocumentEdited(-1);
            UpdateCaption();
        }
    });
    Wiederherstellen1 = bearbeiten->addAction(QStringLiteral("Wiederherstellen"));
    Wiederherstellen1->setObjectName(QStringLiteral("Wiederherstellen1"));
    // Redo answers to both Ctrl+Y and Ctrl+Shift+Z and follows the same sequence as undo.
    Wiederherstellen1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(Wiederherstellen1, &QAction::triggered, this, [this] {
        machine_->SetAlltoFalse();
        if (editor_.Redo()) {
            machine_->DocumentReplaced();
            form_.DocumentEdited(-1);
            UpdateCaption();
        }
    });

    // The coordinate fields under the drawing.
    auto* bar = new QWidget(form);
    // Both fields start at "0" and are read only when BenutzenBtn is clicked.
    bar->setObjectName(QStringLiteral("CoordPanel"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("X:"), bar));
    Xed = new QLineEdit(QStringLiteral("0"), bar);
    Xed->setObjectName(QStringLiteral("Xed"));
    row->addWidget(Xed);
    row->addWidget(new QLabel(QStringLiteral("Y:"), bar));
    YEd = new QLineEdit(QStringLiteral("0"), bar);
    YEd->setObjectName(QStringLiteral("YEd"));
    row->addWidget(YEd);
    BenutzenBtn = new QPushButton(QStringLiteral("Klick an diese Stelle (Anstatt Mausklick)"), bar);
    BenutzenBtn->setObjectName(QStringLiteral("BenutzenBtn"));
    row->addWidget(BenutzenBtn);
    row->addStretch(1);
    connect(BenutzenBtn, &QPushButton::clicked, this, &TDxfToolsUi::BenutzenBtnClick);
    // The window places the row under the drawing.
    form_.AddBottomPanel(bar);

    StatusCoords = new QLabel(form);
    StatusCoords->setObjectName(QStringLiteral("StatusCoords"));
    form->statusBar()->addWidget(StatusCoords);
    StatusPrompt = new QLabel(form);
    StatusPrompt->setObjectName(QStringLiteral("StatusPrompt"));
    // Stretch factor 1 lets the prompt take the status bar's remaining width, while the
    // coordinates keep their natural size.
    form->statusBar()->addWidget(StatusPrompt, 1);

    // Shown by PolylineMenu when the machine asks for it; each entry forwards directly to the
    // machine.
    PopupMenu1 = new QMenu(form);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* fertig = PopupMenu1->addAction(QStringLiteral("Fertig"));
    fertig->setObjectName(QStringLiteral("Fertig1"));
    connect(fertig, &QAction::triggered, this, [this] { machine_->Fertig1Click(); });
    QAction* schliessen = PopupMenu1->addAction(QStringLiteral("Linienzug schließen"));
    schliessen->setObjectName(QStringLiteral("Linienzugschlieen1"));
    connect(schliessen, &QAction::triggered, this, [this] { machine_->Linienzugschlieen1Click(); });
    QAction* arc = PopupMenu1->addAction(QStringLiteral("Kreisbogen"));
    arc->setObjectName(QStringLiteral("Kreisbogen2"));
    connect(arc, &QAction::triggered, this, [this] { machine_->Kreisbogen2Click(); });
    QAction* line = PopupMenu1->addAction(QStringLiteral("Linie"));
    line->setObjectName(QStringLiteral("Linie2"));
    connect(line, &QAction::triggered, this, [this] { machine_->Linie2Click(); });
    // The menu's entries end or change the tool; the band is drawn again at the next move.
    connect(PopupMenu1, &QMenu::triggered, this, [this] { form_.paintArea().update(); });
}

TDxfToolsUi::~TDxfToolsUi() = default;

// Creates a checkable action owned by this object and adds it to the exclusive group. It is placed
// in the menu and/or the tool bar, whichever is non-null, and wired to Select with its kind and
// arcmode. The action is also recorded in actions_, and returned so the caller can set a tool tip.
QAction* TDxfToolsUi::AddTool(QMenu* menu, QToolBar* bar, const char* name, const QString& text,
                              TDxfToolKind kind, int arcmode) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    group_->addAction(a);
    if (menu) menu->addAction(a);
    if (bar) bar->addAction(a);
    connect(a, &QAction::triggered, this, [this, kind, arcmode] { Select(kind, arcmode); });
    actions_.push_back({a, kind, arcmode});
    return a;
}

// Linear search that returns the first action with this kind and arcmode, or nullptr when the pair
// has no action (e.g. Line with arcmode 3).
QAction* TDxfToolsUi::ToolAction(TDxfToolKind kind, int arcmode) const {
    for (const TToolAction& t : actions_)
        if (t.kind == kind && t.arcmode == arcmode) return t.action;
    return nullptr;
}

// The screen is synced before SelectTool so the new tool starts with the current view.
// ToolButtonChanged then sets the checked state from the machine. This matters because clicking an
// already checked action in an ExclusiveOptional group unchecks it.
void TDxfToolsUi::Select(TDxfToolKind kind, int arcmode) {
    SyncScreen();
    machine_->SelectTool(kind, arcmode);
    ToolButtonChanged();
    form_.paintArea().setCursor(kind == TDxfToolKind::Hand ? Qt::OpenHandCursor : Qt::CrossCursor);
    form_.paintArea().update();
}

// Copies zoom, scroll and tab from the window's view into the machine's screen and editor. Width
// and height are clamped to at least 1, so a collapsed 0×0 paint area gives 1×1.
void TDxfToolsUi::SyncScreen() {
    const TDxfPaintView& v = form_.view();
    TDxfScreen& s = machine_->screen;
    s.zoomedvalue = v.zoomedvalue;
    s.scrollx = v.scrollx;
    s.scrolly = v.scrolly;
    s.width = std::max(1, form_.paintArea().width());
    s.height = std::max(1, form_.paintArea().height());
    editor_.currenttab = v.tab;
}

// Only the left and right buttons are passed on; the middle and other buttons, and moves (which
// report no button), become NoButton.
TDxfMouse TDxfToolsUi::Mouse(QMouseEvent* e) const {
    TDxfMouse m;
    m.x = e->position().x();
    m.y = e->position().y();
    m.button = e->button() == Qt::LeftButton    ? TDxfMouse::Left
               : e->button() == Qt::RightButton ? TDxfMouse::Right
                                                : TDxfMouse::NoButton;
    m.ctrl = e->modifiers() & Qt::ControlModifier;
    m.shift = e->modifiers() & Qt::ShiftModifier;
    return m;
}

void TDxfToolsUi::MouseDown(QMouseEvent* e) {
    form_.paintArea().setFocus(); // so that Escape reaches the tools
    SyncScreen();
    // Panning keeps the start position and the scroll offsets at press time; later moves are
    // measured from these, not from the previous move.
    if (e->button() == Qt::MiddleButton) {
        // The middle button drags the drawing along, whatever tool is active.
        panning_ = true;
        panFrom_ = e->position();
        panScrollX_ = machine_->screen.scrollx;
        panScrollY_ = machine_->screen.scrolly;
        return;
    }
    machine_->MouseDown(Mouse(e));
    ShowPrompt();
    form_.paintArea().update();
}

void TDxfToolsUi::MouseMove(QMouseEvent* e) {
    SyncScreen();
    if (panning_) {
        TDxfScreen& s = machine_->screen;
        // Dragging 30 px right from scrollx 100 gives scrollx 70, so the drawing follows the
        // mouse; ViewChanged passes the new offsets to the window.
        s.scrollx = panScrollX_ - (e->position().x() - panFrom_.x());
        s.scrolly = panScrollY_ - (e->position().y() - panFrom_.y());
        ViewChanged();
        return;
    }
    // Repaints when a band existed before or after the move, so a band that has just vanished is
    // still wiped; with no band either way, nothing is repainted.
    const bool had = !machine_->remove_.empty();
    machine_->MouseMove(Mouse(e));
    StatusCoords->setText(QString::fromStdString(machine_->StatusText()));
    ShowPrompt();
    // Only the band changes: the paint event copies the cached picture and draws it.
    if (had || !machine_->remove_.empty()) form_.paintArea().update();
}

void TDxfToolsUi::MouseUp(QMouseEvent* e) {
    SyncScreen();
    // Releasing the middle button only ends panning; the machine never sees it.
    if (e->button() == Qt::MiddleButton) {
        panning_ = false;
        return;
    }
    machine_->MouseUp(Mouse(e));
    ShowPrompt();
    form_.paintArea().update();
}

void TDxfToolsUi::ShowPrompt() {
    // The machine's prompt goes through Tr before it is shown.
    StatusPrompt->setText(Tr(machine_->Prompt()));
}

void TDxfToolsUi::DblClick(QMouseEvent* e) {
    SyncScreen();
    // No repaint here; whatever the machine changes must come back through its host callbacks.
    machine_->DoubleClick(Mouse(e));
}

void TDxfToolsUi::Wheel(QWheelEvent* e) {
    // A standard notch is 120 units of angleDelta: 240 gives 2 notches and -60 gives -0.5. A
    // purely horizontal scroll gives 0 and is ignored.
    const double notches = e->angleDelta().y() / 120.0;
    if (notches == 0) return;
    SyncScreen();
    machine_->Wheel(notches, e->position().x(), e->position().y(),
                    e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
}

bool TDxfToolsUi::KeyDown(int key) {
    // Any key other than Escape returns false so the caller can handle it.
    if (key != Qt::Key_Escape) return false;
    SyncScreen();
    machine_->Escape();
    ToolButtonChanged();
    ShowPrompt();
    form_.paintArea().update();
    return true;
}

void TDxfToolsUi::PaintOverlay(QPainter& p) {
    if (machine_->remove_.empty()) return;
    // White drawn exclusive-or: visible on every background, as the band always was.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen solid(Qt::white, 1), dotted(Qt::white, 1, Qt::DotLine);
    // Antialiasing is off so the XOR pen touches only whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const tremove& r : machine_->remove_) {
        // syl picks the dotted pen for a segment.
        p.setPen(r.syl ? dotted : solid);
        p.drawLine(r.x1, r.y1, r.x2, r.y2);
    }
    // The normal composition mode is restored so later painting on this painter is not XORed.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Called for a new document: the tools are reset first, then the undo list is cleared and the
// document is marked unchanged, so the caption built last shows the new file name without the
// change mark.
void TDxfToolsUi::DocumentReplaced() {
    machine_->SetAlltoFalse();
    machine_->DocumentReplaced();
    editor_.FreeUndos();
    editor_.SetUnChanged();
    editor_.afilename = form_.document().afilename;
    UpdateCaption();
}

void TDxfToolsUi::UpdateCaption() {
    form_.window().setWindowTitle(QString::fromStdString(editor_.Caption()));
}

// If either field fails ReadTypedCoordinate, an error box is shown and nothing else happens.
// Otherwise the machine gets the point through ClickAt in place of a mouse click.
void TDxfToolsUi::BenutzenBtnClick() {
    double x = 0, y = 0;
    if (!ReadTypedCoordinate(Xed->text().toStdString(), x) ||
        !ReadTypedCoordinate(YEd->text().toStdString(), y)) {
        ShowError("Bitte eine gültige Koordinate eingeben.");
        return;
    }
    SyncScreen();
    machine_->ClickAt(x, y);
    form_.paintArea().update();
}

void TDxfToolsUi::ShowError(const std::string& text) {
    QMessageBox::critical(&form_.window(), form_.window().windowTitle(),
                          QString::fromStdString(text));
}

void TDxfToolsUi::PolylineMenu(double x, double y) {
    // x and y are paint-area coordinates; they are truncated to int and mapped to screen
    // coordinates for the pop-up.
    PopupMenu1->popup(form_.paintArea().mapToGlobal(QPoint(int(x), int(y))));
}

// height goes in and out: it presets the field, which allows 0.0001 to 1e6 with 4 decimals. The
// text field starts empty. On cancel, false is returned and both arguments are left as they were.
bool TDxfToolsUi::AskText(std::string& text, double& height) {
    QDialog d(&form_.window());
    d.setObjectName(QStringLiteral("AddTextForm"));
    d.setWindowTitle(QStringLiteral("Text hinzufügen"));
    auto* form = new QFormLayout(&d);
    auto* memo = new QPlainTextEdit(&d);
    memo->setObjectName(QStringLiteral("Memo1"));
    auto* h = new TNumberField(&d);
    h->setObjectName(QStringLiteral("HeightEd"));
    h->setRange(0.0001, 1e6);
    h->setDecimals(4);
    h->setValue(height);
    form->addRow(memo);
    form->addRow(QStringLiteral("Höhe"), h);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return false;
    text = memo->toPlainText().toStdString();
    height = h->value();
    return true;
}

// Asks for 3 to 1000 corners in steps of 1, starting from the current value; corners changes only
// on OK.
bool TDxfToolsUi::AskCorners(int& corners) {
    bool ok = false;
    const int n = QInputDialog::getInt(&form_.window(), QStringLiteral("Vieleck"),
                                       QStringLiteral("Ecken"), corners, 3, 1000, 1, &ok);
    if (ok) corners = n;
    return ok;
}

void TDxfToolsUi::ToolButtonChanged() {
    // The button shows the tool that waits for its first click (or stays armed).
    QAction* down = nullptr;
    // An action is looked for only while the machine reports its button as down; otherwise, or
    // when no action matches, every tool button is left unchecked.
    if (machine_->ButtonDown()) down = ToolAction(machine_->kind(), machine_->arcmode());
    for (const TToolAction& t : actions_)
        if (t.action != down && t.action->isChecked()) t.action->setChecked(false);
    if (down && !down->isChecked()) down->setChecked(true);
    ShowPrompt();
    emit toolChanged();
}

// firstNew is passed on unchanged (-1 meaning anything changed), then the caption is refreshed for
// the change mark.
void TDxfToolsUi::DrawingChanged(std::int32_t firstNew) {
    form_.DocumentEdited(firstNew);
    UpdateCaption();
}

// Passes the machine's zoom and scroll to the window; panning calls it here and the machine calls
// it as host.
void TDxfToolsUi::ViewChanged() {
    const TDxfScreen& s = machine_->screen;
    form_.SetViewPosition(s.zoomedvalue, s.scrollx, s.scrolly);
}

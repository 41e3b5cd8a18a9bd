/*
 * A Qt scroll-area widget that shows the byte buffer as a grid of cells. Each layout starts at the
 * view's first byte (doc.posy). TCellLayout walks the bytes, and this class paints each cell from
 * a per-colour glyph atlas into an off-screen image. paintEvent copies that image to the viewport
 * and adds the caret. Buffer changes arrive through the TEditView hooks and end in UpdateCaretPos.
 * It redraws only when posy, posx or the memory version differ from what was last painted, then
 * refreshes the scroll bars and the status line.
 */
#include "editor/TTextEditorLightningFast.h"
#include "common/Translate.h"

#include "editor/EditorSearchForms.h"
#include "editor/EditorTexts.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char TAB = 9;

// Uses Lucida Console, else Courier New, else the system's fixed font. The cell grid gives every
// byte the advance of 'W', so only a monospace font lines up.
QFont EditorFont() {
    const QStringList families = QFontDatabase::families();
    QFont f;
    if (families.contains(QStringLiteral("Lucida Console")))
        f = QFont(QStringLiteral("Lucida Console"));
    else if (families.contains(QStringLiteral("Courier New")))
        f = QFont(QStringLiteral("Courier New"));
    else
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(11);
    return f;
}

// Colour of one byte while highlighting is on. Inside a comment everything is grey; '#' and '='
// are green, letters blue, digits and '.' red, and anything else keeps the font colour. Example:
// in "X1.5", X is blue and 1, . and 5 are red.
QColor HighlightColour(unsigned char b, bool incomment, const QColor& fontcolour) {
    if (incomment) return QColor(128, 128, 128);
    if (b == '#' || b == '=') return QColor(0, 128, 0);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return QColor(0, 0, 255);
    if ((b >= '0' && b <= '9') || b == '.') return QColor(221, 0, 0);
    return fontcolour;
}

} // namespace

const char* const TTextEditorLF::clipformat = "application/x-velquisttelf";

TTextEditorLF::TTextEditorLF(QWidget* parent) : QAbstractScrollArea(parent) {
    resize(200, 200);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    viewport()->setCursor(Qt::IBeamCursor);
    // The off-screen image covers the whole viewport, so Qt need not clear it before paintEvent.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    font0 = EditorFont();
    UpdateFontMetrics();
    doc.SetView(this);
    // Every buffer change refreshes the caption's change mark and is passed on as this widget's
    // OnChange signal.
    doc.OnChange = [this] {
        UpdateCaption();
        emit OnChange();
    };

    popupmenu1 = new QMenu(this);
    cutitem = popupmenu1->addAction(QString(), this, [this] { CutToClipBoard(); });
    copyitem = popupmenu1->addAction(QString(), this, [this] { copytoclipboardasText(); });
    copyitem2 = popupmenu1->addAction(QString(), this, [this] { copytoclipboard(); });
    pasteitem = popupmenu1->addAction(QString(), this, [this] { PasteFromClipBoard(); });
    deleteitem = popupmenu1->addAction(QString(), this, [this] { DeleteSelected(); });
    // ApplyTexts dereferences the five actions, so it must run after they are created.
    ApplyTexts();

    // Both bars are always there: the vertical one maps the byte offset onto 0…65535.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setRange(0, 65535);
    horizontalScrollBar()->setRange(0, 1024);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            &TTextEditorLF::VerticalAction);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            &TTextEditorLF::HorizontalAction);

    // Each timeout flips the caret, so the interval is half the platform's flash time; 500 ms is
    // used when the platform reports 0 or less.
    blinktimer.setInterval(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2
                                                               : 500);
    connect(&blinktimer, &QTimer::timeout, this, [this] {
        caretshown = !caretshown;
        // Only the caret's rectangle is repainted; the off-screen image is left as it is.
        viewport()->update(caretRect());
    });

    searchform_ = new TSearchForm(this);
    searchrepform_ = new TSearchRepForm(this);
    posform_ = new TPosForm(this);

    // Without a parent, no caption is set until SetOwnerWindow is called.
    if (parent) SetOwnerWindow(parent->window());
    modetext = GetTranslation(7);
}

TTextEditorLF::~TTextEditorLF() {
    // doc is destroyed after this body runs, so detaching keeps it from calling view hooks on a
    // half-destroyed widget.
    doc.SetView(nullptr);
}

// ---- texts, caption, status line -----------------------------------------------------------

QString TTextEditorLF::GetTranslation(int index) const {
    const QString s = QString::fromUtf8(EditorText(index));
    // Without a hook the German text is returned; the hook may leave `result` unchanged.
    if (!OnNeedTranslation) return s;
    QString result = s;
    OnNeedTranslation(s, result);
    return result;
}

void TTextEditorLF::InitTranslation() {
    // Passes every text index through the hook once, discarding the results, and then applies the
    // texts to the menu and status line.
    for (int i = 1; i <= editortextcount; ++i)
        GetTranslation(i);
    ApplyTexts();
}

void TTextEditorLF::ApplyTexts() {
    cutitem->setText(GetTranslation(2));
    copyitem->setText(GetTranslation(3));
    copyitem2->setText(GetTranslation(4));
    pasteitem->setText(GetTranslation(5));
    deleteitem->setText(GetTranslation(6));
    // The status line follows a change of language at once, too.
    modetext = GetTranslation(doc.overwrite ? 13 : 7);
    UpdateStatus();
}

void TTextEditorLF::ShowError(const QString& text, const QString& caption) {
    if (OnMessage) {
        OnMessage(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
    box.exec();
}

void TTextEditorLF::SetOwnerWindow(QWidget* owner) {
    theowner = owner;
    // The owner's title at this moment becomes the fixed prefix of every later caption.
    maincap = owner ? owner->windowTitle() : QString();
}

void TTextEditorLF::setdonotsetcaption0(bool on) {
    donotsetcaption0 = on;
    // Turning the option on puts back the plain prefix; turning it off rebuilds the caption with
    // the file name.
    if (on && theowner) theowner->setWindowTitle(maincap);
    if (!on) UpdateCaption();
}

void TTextEditorLF::UpdateCaption() {
    if (donotsetcaption0 || !theowner) return;
    QString name = afilename().isEmpty() ? GetTranslation(1) : QFileInfo(afilename()).fileName();
    // Example: prefix "Editor" and a changed file /a/prog.nc give "Editor - [prog.nc*]"; an
    // unnamed document uses text 1.
    theowner->setWindowTitle(maincap + " - [" + name + (doc.changed ? "*]" : "]"));
}

void TTextEditorLF::SetUnChanged() {
    doc.SetUnChanged();
    UpdateCaption();
}

void TTextEditorLF::SetInfoStatusBar(QStatusBar* bar) {
    infostatusbar = bar;
    if (!bar) return;
    modelabel = new QLabel(modetext, bar);
    poslabel = new QLabel(positiontext, bar);
    bar->addWidget(modelabel);
    bar->addWidget(poslabel, 1);
    // The position counts rows from the top of the screen; this field counts lines from the
    // start of the document, as "Zur Zeilennummer springen" does.
    linelabel = new QLabel(bar);
    linelabel->setObjectName(QStringLiteral("documentLineLabel"));
    bar->addWidget(linelabel);
    // While the line number is not ready, UpdateStatus restarts this single-shot timer, so it asks
    // again every 100 ms until a number arrives.
    linecountpoll.setSingleShot(true);
    linecountpoll.setInterval(100);
    connect(&linecountpoll, &QTimer::timeout, this, &TTextEditorLF::UpdateStatus);
}

void TTextEditorLF::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange && linelabel) UpdateStatus();
    QAbstractScrollArea::changeEvent(e);
}

void TTextEditorLF::UpdateStatus() {
    // Shows the caret's cell column and row, then curx in decimal and in upper-case hex padded to
    // 4 digits. Example: curx 300 gives "300" and "012C".
    positiontext = GetTranslation(8) + " " + QString::number(lay.px) + "; " + GetTranslation(9) +
                   " " + QString::number(lay.py) + "; " + GetTranslation(10) + " " +
                   QString::number(doc.curx) + "; " + GetTranslation(11) + " " +
                   QStringLiteral("%1").arg(doc.curx, 4, 16, QLatin1Char('0')).toUpper();
    if (poslabel) poslabel->setText(positiontext);
    if (modelabel) modelabel->setText(modetext);
    if (linelabel) {
        // Only a window with a status bar asks: a document read by a run is never counted.
        const std::int64_t line = doc.LineNumberAt(doc.curx);
        // A result of 0 or less means the count is not finished yet.
        if (line > 0) {
            linetext = QString::fromStdString(TranslateText("Zeile ab Dateianfang: %1")).arg(line);
        } else {
            linetext =
                QString::fromStdString(TranslateText("Zeile ab Dateianfang: wird gezählt ..."));
            linecountpoll.start();
        }
        linelabel->setText(linetext);
    }
    emit StatusChanged();
}

// ---- properties ------------------------------------------------------------------------------

void TTextEditorLF::SetLeftBar(bool on) {
    leftbar = on;
    UpdateCaretPos(true, true);
}

void TTextEditorLF::SetWordWarp(bool on) {
    wordwarp0 = on;
    UpdateCaretPos(true, true);
}

void TTextEditorLF::setbkcolor(const QColor& c) {
    bkcolor0 = c;
    UpdateCaretPos(true, true);
}

void TTextEditorLF::setfontcolor(const QColor& c) {
    fontcolor0 = c;
    UpdateCaretPos(true, true);
}

// ---- files -----------------------------------------------------------------------------------

QString TTextEditorLF::afilename() const {
    return QFile::decodeName(doc.afilename.c_str());
}

void TTextEditorLF::FileNew() {
    doc.FileNew();
    UpdateCaption();
}

bool TTextEditorLF::OpenFileWithName(const QString& sfn) {
    if (sfn.isEmpty()) return false;
    const TFileResult r = doc.OpenFileWithName(QFile::encodeName(sfn).toStdString());
    UpdateCaption();
    if (r != TFileResult::Ok) {
        ShowError(GetTranslation(12));
        return false;
    }
    return true;
}

bool TTextEditorLF::SaveAsFile(const QString& fname) {
    const TFileResult r = doc.SaveAsFile(QFile::encodeName(fname).toStdString());
    UpdateCaption();
    if (r == TFileResult::Ok) return true;
    // The file was written but cannot be read back: say so rather than "not created".
    ShowError(GetTranslation(r == TFileResult::CannotOpen ? 12 : 14));
    return false;
}

// ---- geometry, layout and painting
// ---------------------------------------------------------------

void TTextEditorLF::UpdateFontMetrics() {
    QFontMetrics fm(font0);
    // Both cell sizes are at least 1, because UpdateShape divides by them. The atlases hold glyphs
    // of the old cell size, so they are dropped.
    hei = std::max(1, fm.height());
    wid = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
    atlases.clear();
}

void TTextEditorLF::SetFontSize(int points) {
    points = std::clamp(points, 1, 100);
    // An unchanged size returns without relaying out.
    if (points == font0.pointSize()) return;
    font0.setPointSize(points);
    UpdateFontMetrics();
    RepaintAll();
}

const QImage& TTextEditorLF::GlyphAtlas(const QColor& colour) {
    // Linear search by RGB value; one atlas is kept for each colour used so far.
    for (const Atlas& a : atlases)
        if (a.colour == colour.rgb()) return a.image;
    // One row of 256 cells, every byte drawn once as its Latin-1 character.
    QImage img(wid * 256, hei, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(font0);
    p.setPen(colour);
    const int ascent = QFontMetrics(font0).ascent();
    // Cells below 0x21 (control bytes and space) stay transparent; Cell never draws them either.
    // Byte b sits at x = b * wid, drawn as the Latin-1 character with the same code.
    for (int b = 0x21; b < 256; ++b)
        p.drawText(b * wid, ascent, QString(QChar(char16_t(b))));
    p.end();
    atlases.push_back({colour.rgb(), std::move(img)});
    return atlases.back().image;
}

void TTextEditorLF::DrawByte(QPainter& p, unsigned char b, int c, int r, const QColor& colour) {
    const QImage& atlas = GlyphAtlas(colour);
    // Example: sx 5, wid 8, posx 10 and column 12 put the glyph at x = 5 + 8 * 2 = 21.
    p.drawImage(QPoint(sx + wid * (c - int(doc.posx)), sy + hei * r), atlas,
                QRect(b * wid, 0, wid, hei));
}

void TTextEditorLF::Paint() {
    LayOut(true);
}

void TTextEditorLF::UpdateShape() {
    const QSize area = viewport()->size();
    sx = leftbar ? 35 : 5;
    sy = 5;
    // Example: width 805, sx 5, wid 8 give 100 - 1 = 99 columns. Without word wrap the layout
    // width is a fixed 1024 columns, whatever the window width.
    pwreal = std::max(1, (area.width() - sx) / wid - 1);
    lay.pw = wordwarp0 ? pwreal : 1024;
    // rph is at least 1 even in a tiny window, while fitRows may be 0.
    lay.rph = std::max(1, (area.height() - sy) / hei);
    lay.fitRows = (area.height() - sy) / hei; // rows whose pixels fit the window
}

void TTextEditorLF::LayOut(bool draw) {
    UpdateShape();
    markpainted = false;
    if (!draw) {
        // Only the cells and the caret's cell are computed; the image is not touched.
        lay.LayOut(doc);
        return;
    }
    const QSize area = viewport()->size();
    // The image is reallocated only when the viewport size changes, and it is never smaller than
    // 1×1.
    if (bit.size() != area) bit = QImage(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    bit.fill(bkcolor0);

    // Draws each laid-out byte; the comment colour follows every byte, also those scrolled
    // out to the left, and ends with the row.
    struct TCellPainter : TCellSink {
        TTextEditorLF& ed;
        QPainter p;
        std::int64_t selstart, selend;
        int width;
        bool incomment = false, aftercr = false;
        TCellPainter(TTextEditorLF& e, QImage& image, int w)
            : ed(e), p(&image), selstart(std::min(e.doc.curx, e.doc.markx)),
              selend(std::max(e.doc.curx, e.doc.markx)), width(w) {}
        void Cell(std::int64_t off, unsigned char b, int r, int c) override {
            // The opening character turns comment colour on before the byte is drawn, and the
            // closing one turns it off after, so both brackets are grey. Bytes scrolled off to the
            // left still switch the state.
            if (ed.doCNCHilight && b == static_cast<unsigned char>(ed.commleft)) incomment = true;
            if (b != 0 && c >= ed.doc.posx) {
                const int x = ed.sx + ed.wid * (c - int(ed.doc.posx));
                if (x < width) {
                    if (b >= 0x21)
                        ed.DrawByte(p, b, c, r,
                                    ed.doCNCHilight ? HighlightColour(b, incomment, ed.fontcolor0)
                                                    : ed.fontcolor0);
                    // The selection is the half-open range [min, max) of caret and mark. XOR with
                    // white inverts the cell. An LF right after a CR is skipped, so a CR LF pair
                    // marks a single cell.
                    if (off >= selstart && off < selend && !(b == LF && aftercr)) {
                        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                        p.fillRect(x, ed.sy + ed.hei * r, ed.wid, ed.hei, Qt::white);
                        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                        // Tells the next caret update without markupt that a drawn selection must
                        // be erased.
                        ed.markpainted = true;
                    }
                }
            }
            if (ed.doCNCHilight && b == static_cast<unsigned char>(ed.commright)) incomment = false;
            aftercr = b == CR;
        }
        // A comment colour never carries over into the next row.
        void RowEnded() override { incomment = false; }
    };
    {
        // The painter lives in its own scope so its QPainter ends before the image is used.
        TCellPainter painter(*this, bit, area.width());
        lay.LayOut(doc, &painter);
    }
    // Records what the image now shows; UpdateCaretPos compares these values to decide whether to
    // redraw.
    paintedposy = doc.posy;
    paintedposx = doc.posx;
    paintedversion = doc.memory().version();
    UpdateScrollBars();
    viewport()->update();
}

bool TTextEditorLF::CaretOnScreen() const {
    return lay.CaretOnScreen(doc);
}

QRect TTextEditorLF::caretRect() const {
    // A hidden caret, or one left of the horizontal scroll position, gets a rectangle outside the
    // viewport. Overwrite mode draws a full cell; insert mode draws a 2-pixel bar.
    if (!CaretOnScreen() || lay.px < doc.posx) return QRect(-100, -100, 2, hei);
    return QRect(sx + int(lay.px - doc.posx) * wid, sy + lay.py * hei, doc.overwrite ? wid : 2,
                 hei);
}

void TTextEditorLF::UpdateScrollBars() {
    if (!firstone) {
        firstone = true;
        horizontalScrollBar()->setRange(0, 1024);
        verticalScrollBar()->setRange(0, 65535);
    }
    horizontalScrollBar()->setRange(0, lay.pw - 1);
    horizontalScrollBar()->setValue(int(doc.posx));
    // posy is scaled onto 0…65535; example: posy 500 of size 1000 gives 32767. An empty document
    // leaves the value as it is.
    if (doc.size() > 0) verticalScrollBar()->setValue(int(doc.posy * 65535 / doc.size()));
}

void TTextEditorLF::checksize() {
    const std::int64_t size = doc.size();
    doc.posy = std::clamp<std::int64_t>(doc.posy, 0, size);
    doc.curx = std::clamp<std::int64_t>(doc.curx, 0, size);
    doc.markx = std::clamp<std::int64_t>(doc.markx, 0, size);
}

void TTextEditorLF::UpdateCaretPos(bool newpaint, bool markupt, bool donotupdateposx) {
    // Calls made while the buffer is in an update are ignored.
    if (doc.inupdate) return;
    bool repaint = newpaint || markupt;
    // A plain caret move collapses the selection to the caret, and forces a redraw when a
    // selection was visible.
    if (!markupt && !insetpos) {
        if (markpainted) repaint = true;
        doc.markx = doc.curx;
    }
    // A layout without drawing gives the caret's cell (lay.px, lay.py).
    LayOut(false);
    if (doc.posy != paintedposy || doc.posx != paintedposx ||
        doc.memory().version() != paintedversion)
        repaint = true;
    // Scrolls horizontally so the caret lies between view column 0 and pwreal. Example: pwreal 99,
    // posx 0, px 120 gives posx 21.
    auto scrollToCaret = [&] {
        if (donotupdateposx || donotupdateposbeforepaint) return false;
        const std::int64_t old = doc.posx;
        if (lay.px - doc.posx < 1) doc.posx = lay.px;
        if (lay.px - doc.posx >= pwreal) doc.posx = lay.px - pwreal;
        return doc.posx != old;
    };
    if (scrollToCaret()) repaint = true;
    if (repaint) {
        LayOut(true);
        // The drawn layout recomputes the shape and the caret's cell, so the scroll is checked
        // once more.
        if (scrollToCaret()) LayOut(true);
    }
    UpdateScrollBars();
    UpdateStatus();
    // Restarting the timer gives the caret a full visible phase.
    caretshown = true; // a moved caret shows at once
    if (blinktimer.isActive()) blinktimer.start();
    viewport()->update();
}

void TTextEditorLF::paintEvent(QPaintEvent*) {
    // The viewport was resized but not yet laid out.
    if (bit.size() != viewport()->size()) LayOut(true);
    QPainter p(viewport());
    p.drawImage(0, 0, bit);
    if (hasFocus() && caretshown) p.fillRect(caretRect(), QColor(0, 0, 0));
}

void TTextEditorLF::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // A resize keeps the horizontal scroll position.
    UpdateCaretPos(true, true, true);
}

// ---- hooks of the buffer
// --------------------------------------------------------------------------

void TTextEditorLF::CaretUpdated(bool repaint) {
    UpdateCaretPos(repaint, true);
}

void TTextEditorLF::LineMarked() {
    UpdateCaretPos(true, true, true);
}

void TTextEditorLF::TextInserted() {
    LayOut(false);
    CheckIfMustScrollDown();
}

// ---- row stepping
// -----------------------------------------------------------------------------------

unsigned char TTextEditorLF::ByteAt(std::int64_t pos) const {
    unsigned char b = 0;
    // A position outside the document, or a failed read, gives 0.
    if (pos >= 0 && pos < doc.size()) doc.memory().getdata(pos, 1, &b);
    return b;
}

void TTextEditorLF::moveup() {
    // The window may have changed size since the last layout, so the grid's shape is taken again
    // before the caret moves.
    UpdateShape();
    lay.MoveUp(doc);
    emit OnLineChange();
}

void TTextEditorLF::movedown() {
    UpdateShape();
    lay.MoveDown(doc);
    emit OnLineChange();
}

void TTextEditorLF::goright() {
    UpdateShape();
    lay.GoRight(doc);
}

void TTextEditorLF::goleft() {
    UpdateShape();
    lay.GoLeft(doc);
}

void TTextEditorLF::ScrollUp() {
    ScrollUpLine();
    UpdateCaretPos(true, true, true);
}

void TTextEditorLF::ScrollDown() {
    LayOut(false);
    // cell(1, 0) is the second row's first byte + 1, so that byte becomes the top. With an empty
    // second row, the view stays.
    if (cell(1, 0)) doc.posy = cell(1, 0) - 1;
    UpdateCaretPos(true, true, true);
}

void TTextEditorLF::ScrollDownOnePage() {
    LayOut(false);
    // The last row's first byte becomes the top. Nothing is redrawn here.
    if (lay.ph > 1 && cell(lay.ph - 1, 0)) doc.posy = cell(lay.ph - 1, 0) - 1;
}

void TTextEditorLF::ShowCompleteLine() {
    const std::int64_t old = doc.posy;
    // Lays out from up to one row width of bytes earlier. If the caret is then shown, its row's
    // first byte becomes the top, so the caret's row starts the view; otherwise the old top is
    // kept. Example: posy 5000 and pw 1024 lay out from 3976.
    doc.posy = std::max<std::int64_t>(0, doc.posy - lay.pw);
    LayOut(false);
    if (CaretOnScreen() && cell(lay.py, 0)) {
        doc.posy = cell(lay.py, 0) - 1;
    } else {
        doc.posy = old;
    }
    UpdateCaretPos(true, true);
}

void TTextEditorLF::MoveToTheEnd(bool inmarkall) {
    // Caret and view jump to the end, then the view goes back rph - 2 rows (28 for rph 30), so the
    // end shows near the bottom. inmarkall is passed as markupt, so true keeps the mark where it
    // was.
    doc.curx = doc.size();
    doc.posy = doc.size();
    LayOut(false);
    for (int k = 0; k < lay.rph - 2 && doc.posy > 0; ++k)
        ScrollUpLine();
    UpdateCaretPos(true, inmarkall);
}

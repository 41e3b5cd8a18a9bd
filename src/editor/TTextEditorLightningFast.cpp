#include "editor/TTextEditorLightningFast.h"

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
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    font0 = EditorFont();
    UpdateFontMetrics();
    doc.SetView(this);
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

    blinktimer.setInterval(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2
                                                               : 500);
    connect(&blinktimer, &QTimer::timeout, this, [this] {
        caretshown = !caretshown;
        viewport()->update(caretRect());
    });

    searchform_ = new TSearchForm(this);
    searchrepform_ = new TSearchRepForm(this);
    posform_ = new TPosForm(this);

    if (parent) SetOwnerWindow(parent->window());
    modetext = GetTranslation(7);
}

TTextEditorLF::~TTextEditorLF() {
    doc.SetView(nullptr);
}

// ---- texts, caption, status line -----------------------------------------------------------

QString TTextEditorLF::GetTranslation(int index) const {
    const QString s = QString::fromUtf8(EditorText(index));
    if (!OnNeedTranslation) return s;
    QString result = s;
    OnNeedTranslation(s, result);
    return result;
}

void TTextEditorLF::InitTranslation() {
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
    maincap = owner ? owner->windowTitle() : QString();
}

void TTextEditorLF::setdonotsetcaption0(bool on) {
    donotsetcaption0 = on;
    if (on && theowner) theowner->setWindowTitle(maincap);
    if (!on) UpdateCaption();
}

void TTextEditorLF::UpdateCaption() {
    if (donotsetcaption0 || !theowner) return;
    QString name = afilename().isEmpty() ? GetTranslation(1) : QFileInfo(afilename()).fileName();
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
}

void TTextEditorLF::UpdateStatus() {
    positiontext = GetTranslation(8) + " " + QString::number(px) + "; " + GetTranslation(9) + " " +
                   QString::number(py) + "; " + GetTranslation(10) + " " +
                   QString::number(doc.curx) + "; " + GetTranslation(11) + " " +
                   QStringLiteral("%1").arg(doc.curx, 4, 16, QLatin1Char('0')).toUpper();
    if (poslabel) poslabel->setText(positiontext);
    if (modelabel) modelabel->setText(modetext);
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
    hei = std::max(1, fm.height());
    wid = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
    atlases.clear();
}

void TTextEditorLF::SetFontSize(int points) {
    points = std::clamp(points, 1, 100);
    if (points == font0.pointSize()) return;
    font0.setPointSize(points);
    UpdateFontMetrics();
    RepaintAll();
}

std::int64_t TTextEditorLF::cell(int r, int c) const {
    if (r < 0 || r >= rph || c < 0 || c >= pw) return 0;
    return posses[std::size_t(r) * std::size_t(pw) + std::size_t(c)];
}

const QImage& TTextEditorLF::GlyphAtlas(const QColor& colour) {
    for (const Atlas& a : atlases)
        if (a.colour == colour.rgb()) return a.image;
    // One row of 256 cells, every byte drawn once as its Latin-1 character.
    QImage img(wid * 256, hei, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(font0);
    p.setPen(colour);
    const int ascent = QFontMetrics(font0).ascent();
    for (int b = 0x21; b < 256; ++b)
        p.drawText(b * wid, ascent, QString(QChar(char16_t(b))));
    p.end();
    atlases.push_back({colour.rgb(), std::move(img)});
    return atlases.back().image;
}

void TTextEditorLF::DrawByte(QPainter& p, unsigned char b, int c, int r, const QColor& colour) {
    const QImage& atlas = GlyphAtlas(colour);
    p.drawImage(QPoint(sx + wid * (c - int(doc.posx)), sy + hei * r), atlas,
                QRect(b * wid, 0, wid, hei));
}

void TTextEditorLF::Paint() {
    LayOut(true);
}

void TTextEditorLF::LayOut(bool draw) {
    const QSize area = viewport()->size();
    sx = leftbar ? 35 : 5;
    sy = 5;
    pwreal = std::max(1, (area.width() - sx) / wid - 1);
    pw = wordwarp0 ? pwreal : 1024;
    rph = std::max(1, (area.height() - sy) / hei);
    posses.assign(std::size_t(pw) * std::size_t(rph), 0);

    if (draw) {
        if (bit.size() != area) bit = QImage(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        bit.fill(bkcolor0);
    }
    checksize();
    const std::int64_t posy = doc.posy;
    const std::int64_t size = doc.size();
    bufreaded = int(std::min<std::int64_t>(maxbuf, size - posy));
    if (bufreaded > 0 && !doc.memory().getdata(posy, bufreaded, buf.data())) bufreaded = 0;

    QPainter p;
    if (draw) p.begin(&bit);
    const std::int64_t selstart = std::min(doc.curx, doc.markx);
    const std::int64_t selend = std::max(doc.curx, doc.markx);
    const int height = area.height();
    const int width = area.width();
    int c = 0, r = 0;
    bool incomment = false, aftercr = false, full = false;
    pxfound = prematureend = markpainted = false;
    endr = -1;
    maxshowedpos = posy - 1;
    for (int j = 0; j < maxbuf; ++j) {
        if (j >= bufreaded) {
            endr = r;
            endc = c;
            break;
        }
        if (sy + hei * (r + 1) > height || r >= rph) {
            full = true;
            break;
        }
        const std::int64_t off = posy + j;
        maxshowedpos = off;
        posses[std::size_t(r) * std::size_t(pw) + std::size_t(c)] = off + 1;
        if (off == doc.curx) {
            px = c;
            py = r;
            pxfound = true;
        }
        const unsigned char b = buf[std::size_t(j)];
        // The comment state follows every byte, also those scrolled out to the left.
        if (doCNCHilight && b == static_cast<unsigned char>(commleft)) incomment = true;
        if (draw && b != 0 && c >= doc.posx) {
            const int x = sx + wid * (c - int(doc.posx));
            if (x < width) {
                if (b >= 0x21)
                    DrawByte(p, b, c, r,
                             doCNCHilight ? HighlightColour(b, incomment, fontcolor0) : fontcolor0);
                if (off >= selstart && off < selend && !(b == LF && aftercr)) {
                    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                    p.fillRect(x, sy + hei * r, wid, hei, Qt::white);
                    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                    markpainted = true;
                }
            }
        }
        if (doCNCHilight && b == static_cast<unsigned char>(commright)) incomment = false;
        if (b == TAB) {
            const int next = (c / 8 + 1) * 8;
            for (int k = c + 1; k < next && next <= pw; ++k)
                posses[std::size_t(r) * std::size_t(pw) + std::size_t(k)] = off + 1;
            c = next;
        } else {
            ++c;
        }
        if (b == LF && aftercr) {
            c = 0; // the CR has ended the row already
        } else if (b == CR || b == LF || c >= pw) {
            ++r;
            c = 0;
            incomment = false;
        }
        aftercr = b == CR;
        if (j == maxbuf - 1) prematureend = true;
    }
    if (endr >= 0 && !pxfound && doc.curx >= posy + bufreaded) {
        px = endc;
        py = endr;
    }
    ph = std::min(rph, full ? r : r + 1);
    if (!pxfound && !(endr >= 0 && doc.curx >= posy + bufreaded)) py = ph - 1;
    if (draw) {
        paintedposy = doc.posy;
        paintedposx = doc.posx;
        paintedversion = doc.memory().version();
        p.end();
        UpdateScrollBars();
        viewport()->update();
    }
}

bool TTextEditorLF::CaretOnScreen() const {
    if (pxfound) return true;
    return endr >= 0 && endr < rph && doc.curx == doc.size() &&
           sy + hei * (endr + 1) <= viewport()->height();
}

QRect TTextEditorLF::caretRect() const {
    if (!CaretOnScreen() || px < doc.posx) return QRect(-100, -100, 2, hei);
    return QRect(sx + int(px - doc.posx) * wid, sy + py * hei, doc.overwrite ? wid : 2, hei);
}

void TTextEditorLF::UpdateScrollBars() {
    if (!firstone) {
        firstone = true;
        horizontalScrollBar()->setRange(0, 1024);
        verticalScrollBar()->setRange(0, 65535);
    }
    horizontalScrollBar()->setRange(0, pw - 1);
    horizontalScrollBar()->setValue(int(doc.posx));
    if (doc.size() > 0) verticalScrollBar()->setValue(int(doc.posy * 65535 / doc.size()));
}

void TTextEditorLF::checksize() {
    const std::int64_t size = doc.size();
    doc.posy = std::clamp<std::int64_t>(doc.posy, 0, size);
    doc.curx = std::clamp<std::int64_t>(doc.curx, 0, size);
    doc.markx = std::clamp<std::int64_t>(doc.markx, 0, size);
}

void TTextEditorLF::UpdateCaretPos(bool newpaint, bool markupt, bool donotupdateposx) {
    if (doc.inupdate) return;
    bool repaint = newpaint || markupt;
    if (!markupt && !insetpos) {
        if (markpainted) repaint = true;
        doc.markx = doc.curx;
    }
    LayOut(false);
    if (doc.posy != paintedposy || doc.posx != paintedposx ||
        doc.memory().version() != paintedversion)
        repaint = true;
    auto scrollToCaret = [&] {
        if (donotupdateposx || donotupdateposbeforepaint) return false;
        const std::int64_t old = doc.posx;
        if (px - doc.posx < 1) doc.posx = px;
        if (px - doc.posx >= pwreal) doc.posx = px - pwreal;
        return doc.posx != old;
    };
    if (scrollToCaret()) repaint = true;
    if (repaint) {
        LayOut(true);
        if (scrollToCaret()) LayOut(true);
    }
    UpdateScrollBars();
    UpdateStatus();
    caretshown = true; // a moved caret shows at once
    if (blinktimer.isActive()) blinktimer.start();
    viewport()->update();
}

void TTextEditorLF::paintEvent(QPaintEvent*) {
    if (bit.size() != viewport()->size()) LayOut(true);
    QPainter p(viewport());
    p.drawImage(0, 0, bit);
    if (hasFocus() && caretshown) p.fillRect(caretRect(), QColor(0, 0, 0));
}

void TTextEditorLF::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateCaretPos(true, true, true);
}

// ---- hooks of the buffer
// --------------------------------------------------------------------------

void TTextEditorLF::CaretUpdated(bool repaint) {
    UpdateCaretPos(repaint, true);
}

void TTextEditorLF::TextInserted() {
    LayOut(false);
    CheckIfMustScrollDown();
}

// ---- row stepping
// -----------------------------------------------------------------------------------

unsigned char TTextEditorLF::ByteAt(std::int64_t pos) const {
    unsigned char b = 0;
    if (pos >= 0 && pos < doc.size()) doc.memory().getdata(pos, 1, &b);
    return b;
}

std::int64_t TTextEditorLF::LineStartBefore(std::int64_t pos) const {
    // The byte after the nearest line break before `pos`, looking back at most one row; an
    // LF at pos belongs to the CR before it.
    if (ByteAt(pos) == LF && ByteAt(pos - 1) == CR) --pos;
    const std::int64_t from = std::max<std::int64_t>(0, pos - pw);
    std::string bytes = doc.GetText(from, pos - from);
    for (std::int64_t i = std::int64_t(bytes.size()) - 1; i >= 0; --i)
        if (bytes[std::size_t(i)] == '\r' || bytes[std::size_t(i)] == '\n') return from + i + 1;
    return from;
}

void TTextEditorLF::ScrollUpLine() {
    const std::int64_t posy = doc.posy;
    if (posy <= 0) return;
    const std::int64_t from = std::max<std::int64_t>(0, posy - pw);
    const std::string bytes = doc.GetText(from, posy - from);
    int breaks = 0;
    for (std::int64_t i = std::int64_t(bytes.size()) - 1; i >= 0; --i) {
        const char b = bytes[std::size_t(i)];
        if (b != '\r' && b != '\n') continue;
        const std::int64_t after = from + i + 1;
        if (b == '\n' && i > 0 && bytes[std::size_t(i - 1)] == '\r') --i; // one break
        if (++breaks == 2) {
            doc.posy = after;
            return;
        }
    }
    doc.posy = from;
}

void TTextEditorLF::CheckIfMustScrollDown() {
    if (rph < 2) return;
    if (!CaretOnScreen() && doc.curx > maxshowedpos) {
        // far below the window (a large paste): start the view with the caret's line
        doc.posy = LineStartBefore(doc.curx);
        LayOut(false);
    }
    for (int guard = 0; guard < rph + 2; ++guard) {
        if (py < (prematureend ? ph : rph) - 1) return;
        const std::int64_t next = cell(1, 0);
        if (next <= 0) return;
        doc.posy = next - 1;
        LayOut(false);
    }
}

std::int64_t TTextEditorLF::LastFilledInRow(int row) const {
    for (int c = pw - 1; c >= 0; --c)
        if (cell(row, c)) return cell(row, c);
    return 0;
}

void TTextEditorLF::PlaceInRow(int row, int col) {
    // The filled cell at the column or the nearest one left of it; rows above if empty.
    for (int r = row; r >= 0; --r)
        for (int c = std::min(col, pw - 1); c >= 0; --c)
            if (cell(r, c)) {
                doc.curx = cell(r, c) - 1;
                return;
            }
    doc.curx = doc.posy;
}

void TTextEditorLF::moveup() {
    LayOut(false);
    if (py > 0) {
        const int col = px;
        PlaceInRow(py - 1, col);
    } else if (doc.posy > 0) {
        ScrollUpLine();
        doc.curx = doc.posy;
    }
    emit OnLineChange();
}

void TTextEditorLF::movedown() {
    LayOut(false);
    CheckIfMustScrollDown();
    const int col = px;
    const int row = py + 1;
    std::int64_t target = -1;
    for (int c = std::min(col, pw - 1); c >= 0 && target < 0; --c)
        if (cell(row, c)) target = cell(row, c) - 1;
    if (target < 0 && row == endr) target = doc.size(); // the empty row behind a last break
    if (target > doc.curx) doc.curx = target;
    emit OnLineChange();
}

void TTextEditorLF::goright() {
    LayOut(false);
    if (doc.curx >= doc.size()) {
        doc.curx = doc.size();
        return;
    }
    if (pxfound) {
        for (int c = px + 1; c < pw; ++c) {
            const std::int64_t v = cell(py, c);
            if (v == 0) break;
            if (v != doc.curx + 1) {
                doc.curx = v - 1;
                return;
            }
        }
        if (cell(py + 1, 0)) {
            doc.curx = cell(py + 1, 0) - 1;
            return;
        }
        if (py + 1 == endr || py + 1 >= ph) {
            // next row not laid out or the text's end: step over a CR LF as one
            std::int64_t next = doc.curx + 1;
            if (ByteAt(doc.curx) == CR && ByteAt(next) == LF) ++next;
            doc.curx = std::min(next, doc.size());
            return;
        }
    }
    doc.curx = std::min(doc.curx + 1, doc.size());
}

void TTextEditorLF::goleft() {
    if (doc.curx <= 0) return;
    LayOut(false);
    if (pxfound || CaretOnScreen()) {
        if (px > 0 && cell(py, px - 1)) {
            doc.curx = cell(py, px - 1) - 1;
            return;
        }
        if (py == 0 && doc.posy > 0) {
            ScrollUpLine();
            LayOut(false);
        }
        if (py > 0 && LastFilledInRow(py - 1)) {
            doc.curx = LastFilledInRow(py - 1) - 1;
            return;
        }
    }
    std::int64_t prev = doc.curx - 1;
    if (ByteAt(prev) == LF && ByteAt(prev - 1) == CR) --prev;
    doc.curx = prev;
}

void TTextEditorLF::ScrollUp() {
    ScrollUpLine();
    UpdateCaretPos(true, true, true);
}

void TTextEditorLF::ScrollDown() {
    LayOut(false);
    if (cell(1, 0)) doc.posy = cell(1, 0) - 1;
    UpdateCaretPos(true, true, true);
}

void TTextEditorLF::ScrollDownOnePage() {
    LayOut(false);
    if (ph > 1 && cell(ph - 1, 0)) doc.posy = cell(ph - 1, 0) - 1;
}

void TTextEditorLF::ShowCompleteLine() {
    const std::int64_t old = doc.posy;
    doc.posy = std::max<std::int64_t>(0, doc.posy - pw);
    LayOut(false);
    if (CaretOnScreen() && cell(py, 0)) {
        doc.posy = cell(py, 0) - 1;
    } else {
        doc.posy = old;
    }
    UpdateCaretPos(true, true);
}

void TTextEditorLF::MoveToTheEnd(bool inmarkall) {
    doc.curx = doc.size();
    doc.posy = doc.size();
    LayOut(false);
    for (int k = 0; k < rph - 2 && doc.posy > 0; ++k)
        ScrollUpLine();
    UpdateCaretPos(true, inmarkall);
}

// Keyboard, mouse, wheel, scroll bars, clipboard and the search commands of the editor
// control. Every change of the text goes through the core buffer's primitives.

#include "editor/EditorSearchForms.h"
#include "editor/EditorTexts.h"
#include "editor/TTextEditorLightningFast.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>

namespace {

// Delete and Backspace look for these two bytes so that a CR LF pair is removed as one line break
// rather than leaving half of it behind.
constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;

// Only ASCII letters and digits count; an underscore, punctuation or any byte above 127 ends a
// word for Ctrl+Left/Right and for the double-click selection.
bool IsWordByte(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

// Puts the byte count in front of the bytes as four bytes, lowest first. For example, 300 bytes
// (0x12C) give the header 2C 01 00 00. The count lets the bytes, NULs included, come back exactly.
QByteArray PrivateBlock(const std::string& bytes) {
    QByteArray block(4, '\0');
    const auto n = std::uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        block[i] = char((n >> (8 * i)) & 0xff);
    block.append(bytes.data(), qsizetype(bytes.size()));
    return block;
}

/// The bytes of a private block; a count larger than the block is cut to what is there.
std::string FromPrivateBlock(const QByteArray& block) {
    // A block too short to hold its four-byte count gives no bytes at all.
    if (block.size() < 4) return {};
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= std::uint32_t(static_cast<unsigned char>(block[i])) << (8 * i);
    // `have` is what follows the header; taking the smaller of it and the stored count keeps the
    // copy inside the block.
    const auto have = std::uint64_t(block.size() - 4);
    return std::string(block.constData() + 4, std::size_t(std::min<std::uint64_t>(n, have)));
}

/// The first character of `text` that has no Latin-1 byte; 0 when every one has one.
char32_t FirstNonLatin1(const QString& text) {
    // Going through UCS-4 checks a character outside the BMP as one code point, so the report
    // names the real character and not half of a surrogate pair. Everything up to 0xff maps to
    // exactly one Latin-1 byte.
    for (const char32_t c : text.toUcs4())
        if (c > 0xff) return c;
    return 0;
}

} // namespace

// ---- keys ------------------------------------------------------------------------------------

bool TTextEditorLF::event(QEvent* e) {
    // Tab is a character of the text here, not a focus step.
    if (e->type() == QEvent::KeyPress) {
        // Tab and Backtab are sent to keyPressEvent before QAbstractScrollArea::event can use them
        // to move the focus. Returning true marks the event as consumed.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TTextEditorLF::ToggleOverwrite() {
    // The mode text is looked up again each time, and the status bar and viewport are refreshed so
    // that the new mode shows at once.
    doc.overwrite = !doc.overwrite;
    modetext = GetTranslation(doc.overwrite ? 13 : 7);
    UpdateStatus();
    viewport()->update();
}

void TTextEditorLF::DeleteKey() {
    if (doc.IsSomethingSelected()) {
        doc.deleteRange();
    } else if (doc.curx < doc.size()) {
        // At the end of the document nothing is deleted. When the caret stands on a CR followed by
        // an LF, both bytes go, with two single-byte deletions.
        const bool pair = ByteAt(doc.curx) == CR && ByteAt(doc.curx + 1) == LF;
        doc.deletechar(false);
        if (pair) doc.deletechar(false);
    }
    UpdateCaretPos(true, false);
}

void TTextEditorLF::Backspace() {
    if (doc.IsSomethingSelected()) {
        doc.deleteRange();
    } else if (doc.curx > 0) {
        // LayOut runs first so that lay.px describes the caret's current column. column0 is true
        // only when the caret is visible and at the start of a row.
        LayOut(false);
        const bool column0 = CaretOnScreen() && lay.px == 0;
        goleft();
        // After goleft, the caret stands on the byte before the old position. A CR LF found there
        // at a row start is removed with two Backspace deletions, which the undo record for
        // deletions counts as Backspace presses.
        if (column0 && ByteAt(doc.curx) == CR && ByteAt(doc.curx + 1) == LF) {
            doc.deletechar(true);
            doc.deletechar(true);
        } else {
            doc.deletechar(true);
        }
    }
    UpdateCaretPos(true, false);
}

void TTextEditorLF::TypeChar(unsigned code) {
    // Typing replaces the selection.
    if (doc.IsSomethingSelected()) doc.deleteRange();
    if (code == '\r' || code == '\n') {
        // Enter writes the document's own line end, so a file that uses LF keeps getting LF.
        doc.insertText(doc.LineEnd()); // the document's own line end
    } else {
        // With insertuppercase, a to z become A to Z by subtracting 32; for example, 'q' (113)
        // becomes 'Q' (81).
        if (insertuppercase && code >= 'a' && code <= 'z') code -= 32;
        doc.insertchar(static_cast<unsigned char>(code & 0xff));
        // For a single byte the caret is moved past it here, and never beyond the end of the
        // document.
        doc.curx = std::min(doc.curx + 1, doc.size());
    }
    LayOut(false);
    // The layout is redone before CheckIfMustScrollDown, so that the check sees the new byte.
    CheckIfMustScrollDown();
    UpdateCaretPos(true, false);
}

void TTextEditorLF::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    LayOut(false);
    // Before any key is handled, a caret that is off screen brings the view to itself: the view
    // top moves to the caret and back to the start of its row.
    if (!CaretOnScreen()) {
        doc.posy = doc.curx;
        ShowCompleteLine();
    }
    switch (e->key()) {
    case Qt::Key_Delete:
        DeleteKey();
        return;
    case Qt::Key_Insert:
        ToggleOverwrite();
        return;
    case Qt::Key_Home:
        // cell values are offsets plus one, with 0 meaning an empty cell, hence the test and the
        // -1. Ctrl+Home also moves the view top to the start.
        if (ctrl)
            doc.curx = doc.posy = 0;
        else if (cell(lay.py, 0))
            doc.curx = cell(lay.py, 0) - 1;
        // shift goes on as the selection flag, so Shift+Home extends the selection.
        UpdateCaretPos(true, shift);
        return;
    case Qt::Key_End:
        if (ctrl) {
            MoveToTheEnd(shift);
            return;
        }
        // On the last text row (lay.endr), End goes to the end of the document; on other rows it
        // goes to the last filled cell.
        if (lay.py == lay.endr) {
            doc.curx = doc.size();
        } else if (const std::int64_t last = LastFilledInRow(lay.py)) {
            doc.curx = last - 1;
        }
        UpdateCaretPos(true, shift);
        return;
    case Qt::Key_PageUp: {
        const int oldpx = lay.px, oldpy = lay.py;
        const std::int64_t oldposy = doc.posy;
        // The caret first jumps to the view top. The view then scrolls up rph-1 rows, leaving one
        // row of overlap, and the caret returns to its old row and column. If the view could not
        // move because it was already at the top, the caret goes to row 0 instead.
        doc.curx = doc.posy;
        for (int k = 0; k < lay.rph - 1 && doc.posy > 0; ++k)
            ScrollUpLine();
        LayOut(false);
        PlaceInRow(doc.posy == oldposy ? 0 : oldpy, oldpx);
        emit OnLineChange();
        UpdateCaretPos(true, shift);
        return;
    }
    case Qt::Key_PageDown: {
        const int oldpx = lay.px, oldpy = lay.py;
        ScrollDownOnePage();
        LayOut(false);
        PlaceInRow(std::min(oldpy, lay.ph - 1), oldpx);
        // If the caret's old row was at or below the last text row, Page Down puts the caret at
        // the end of the document.
        if (lay.endr >= 0 && oldpy >= lay.endr) doc.curx = doc.size();
        emit OnLineChange();
        UpdateCaretPos(true, shift);
        return;
    }
    case Qt::Key_Up:
        moveup();
        checksize();
        UpdateCaretPos(false, shift);
        return;
    case Qt::Key_Down:
        movedown();
        checksize();
        UpdateCaretPos(false, shift);
        return;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        const bool right = e->key() == Qt::Key_Right;
        auto step = [&] {
            if (right)
                goright();
            else
                goleft();
            checksize();
        };
        step();
        // The Ctrl word step continues while the caret stands on a word byte. The check that curx
        // still moved stops the loop at an end of the document, where a step changes nothing.
        if (ctrl) {
            // word step: go on while the caret stands on a letter or digit and still moves
            for (;;) {
                const std::int64_t before = doc.curx;
                if (before >= doc.size() || !IsWordByte(ByteAt(before))) break;
                step();
                if (doc.curx == before) break;
            }
        }
        UpdateCaretPos(false, shift);
        return;
    }
    case Qt::Key_Backspace:
        Backspace();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TypeChar('\r');
        return;
    case Qt::Key_Tab:
        TypeChar('\t');
        return;
    default:
        break;
    }
    // With Ctrl held and Alt not, any key without a shortcut is swallowed, so Ctrl+letter never
    // types. Ctrl+Alt, which is how AltGr arrives on some systems, falls through to typing. Ctrl+C
    // copies as text and Ctrl+K copies in the private byte format.
    if (ctrl && !alt) {
        switch (e->key()) {
        case Qt::Key_A:
            SelectAll();
            return;
        case Qt::Key_C:
            copytoclipboardasText();
            return;
        case Qt::Key_K:
            copytoclipboard();
            return;
        case Qt::Key_X:
            CutToClipBoard();
            return;
        case Qt::Key_V:
            PasteFromClipBoard();
            return;
        case Qt::Key_Z:
            Undo();
            return;
        case Qt::Key_Y:
            ReDo();
            return;
        default:
            return;
        }
    }
    const QString text = e->text();
    // Keys that produce no text go to the base class.
    if (text.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // The document is bytes shown as Latin-1: a character without such a byte must not
    // become some other byte.
    if (const char32_t bad = FirstNonLatin1(text)) {
        RefuseCharacter(bad);
        return;
    }
    // Each character is typed on its own, so a key that produces several characters becomes
    // several single-byte inserts.
    for (QChar ch : text) {
        const unsigned code = ch.unicode();
        if (code < 32 && code != '\t') continue; // control characters are no text
        TypeChar(code);
    }
}

// ---- mouse ------------------------------------------------------------------------------------

std::int64_t TTextEditorLF::OffsetAt(QPoint pt) const {
    // The row is the distance below the top margin sy divided by the row height hei. Adding half a
    // cell width rounds the column to the nearest character boundary; for example, with wid 8 and
    // sx 4, x = 15 gives (15 - 4 + 4) / 8 = 1. Points above or left of the margins count as 0, and
    // posx adds the sideways scroll.
    const int row = pt.y() < sy ? 0 : (pt.y() - sy) / hei;
    const int col = pt.x() - sx + wid / 2 < 0 ? 0 : (pt.x() - sx + wid / 2) / wid;
    return lay.OffsetAt(doc, row, col + int(doc.posx));
}

void TTextEditorLF::MakeMausClick(QPoint pt, bool markupt, bool update) {
    // The layout is brought up to date before OffsetAt reads it.
    LayOut(false);
    doc.curx = OffsetAt(pt);
    if (update) UpdateCaretPos(false, markupt);
    emit OnLineChange();
}

void TTextEditorLF::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    lastmes = pt;
    if (e->button() == Qt::RightButton) {
        // A right click moves the caret only when nothing is selected, so the context menu acts on
        // an existing selection.
        if (!doc.IsSomethingSelected()) MakeMausClick(pt, false, true);
        ShowContextMenu(e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    LayOut(false);
    const std::int64_t at = OffsetAt(pt);
    const std::int64_t s = std::min(doc.markx, doc.curx), t = std::max(doc.markx, doc.curx);
    // A press strictly inside the selection starts a drag; the selection's two ends count as
    // outside. Anywhere else the press is a click, and Shift extends the selection.
    if (doc.IsSomethingSelected() && at > s && at < t) {
        indraganddrop = true;
        dragx = at;
        viewport()->setCursor(Qt::DragMoveCursor);
    } else {
        MakeMausClick(pt, e->modifiers() & Qt::ShiftModifier, true);
    }
    // insetpos lets mouseMoveEvent and wheelEvent follow the held button.
    insetpos = true;
}

void TTextEditorLF::mouseMoveEvent(QMouseEvent* e) {
    if (!insetpos || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint pt = e->position().toPoint();
    lastmes = pt;
    const QSize area = viewport()->size();
    // Within 5 pixels of the bottom edge, the view top advances one row to the first byte of row
    // 1. Near the top edge it scrolls up, and near the sides posx moves one column, kept within 0
    // … pw-1.
    if (pt.y() > area.height() - 5) {
        LayOut(false);
        if (cell(1, 0)) doc.posy = cell(1, 0) - 1;
    } else if (pt.y() < 5) {
        ScrollUpLine();
    }
    if (pt.x() > area.width() - 5)
        doc.posx = std::min<std::int64_t>(doc.posx + 1, lay.pw - 1);
    else if (pt.x() < 5)
        doc.posx = std::max<std::int64_t>(doc.posx - 1, 0);
    LayOut(false);
    // During a drag only the drop point follows the mouse; the caret and anchor stay, so the
    // dragged selection remains intact.
    if (indraganddrop) {
        dragx = OffsetAt(pt);
        UpdateCaretPos(true, true, true);
        return;
    }
    doc.curx = OffsetAt(pt);
    UpdateCaretPos(false, true, true);
    emit OnLineChange();
}

void TTextEditorLF::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    insetpos = false;
    if (!indraganddrop) return;
    indraganddrop = false;
    viewport()->setCursor(Qt::IBeamCursor);
    LayOut(false);
    dragx = OffsetAt(e->position().toPoint());
    const std::int64_t s = std::min(doc.markx, doc.curx), t = std::max(doc.markx, doc.curx);
    // A drop inside the selection, ends included, moves no text; it only collapses the selection
    // to the drop point.
    if (dragx >= s && dragx <= t) {
        doc.curx = doc.markx = dragx;
        UpdateCaretPos(true, false);
        return;
    }
    // The drag carries its own data in the private format, so NUL bytes survive it and the
    // clipboard stays as the user had it; the move is one undo step.
    const std::unique_ptr<QMimeData> dragged = SelectionMimeData();
    doc.StartUndoGroup();
    if (e->modifiers() & Qt::ControlModifier) {
        doc.curx = doc.markx = dragx;
        PasteMimeData(dragged.get());
    } else if (dragx < s) {
        doc.deleteRange();
        doc.curx = doc.markx = dragx;
        PasteMimeData(dragged.get());
    } else {
        // A drop after the selection inserts first and then deletes the original, which lies
        // before the insertion. Everything then shifts back by t-s. For example, with s=2, t=5 and
        // a drop at 10, the insertion ends at 13, and after the deletion the caret is at 10, the
        // end of the moved text.
        doc.curx = doc.markx = dragx;
        PasteMimeData(dragged.get());
        const std::int64_t end = doc.curx;
        doc.markx = s;
        doc.curx = t;
        doc.deleteRange();
        doc.curx = doc.markx = end - (t - s);
    }
    doc.EndUndoGroup();
    UpdateCaretPos(true, false);
}

// The click places the caret without refreshing, and the selection then grows over word bytes on
// both sides, with the anchor at the word start and the caret at its end.
void TTextEditorLF::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    MakeMausClick(e->position().toPoint(), false, false);
    std::int64_t start = doc.curx, end = doc.curx;
    while (start > 0 && IsWordByte(ByteAt(start - 1)))
        --start;
    while (end < doc.size() && IsWordByte(ByteAt(end)))
        ++end;
    doc.markx = start;
    doc.curx = end;
    UpdateCaretPos(true, true);
}

void TTextEditorLF::ShowContextMenu(QPoint globalpos) {
    const bool sel = doc.IsSomethingSelected();
    cutitem->setEnabled(sel);
    copyitem->setEnabled(sel);
    copyitem2->setEnabled(sel);
    deleteitem->setEnabled(sel);
    pasteitem->setEnabled(CanPaste());
    popupmenu1->popup(globalpos);
}

void TTextEditorLF::wheelEvent(QWheelEvent* e) {
    // Wheel deltas add up, and each 30 units scroll one row, so a standard notch of 120 scrolls
    // four rows. A remainder below 30 carries over to the next event.
    scrolldelta += e->angleDelta().y();
    auto replay = [this] {
        // While the button is held, the text under the mouse has moved, so the caret, or during a
        // drag the drop point, is placed again at the last mouse point.
        if (!insetpos) return;
        LayOut(false);
        doc.curx = indraganddrop ? doc.curx : OffsetAt(lastmes);
        if (indraganddrop) dragx = OffsetAt(lastmes);
    };
    while (scrolldelta > 30) {
        ScrollUpLine();
        replay();
        scrolldelta -= 30;
    }
    while (scrolldelta < -30) {
        LayOut(false);
        if (cell(1, 0)) doc.posy = cell(1, 0) - 1;
        replay();
        scrolldelta += 30;
    }
    UpdateCaretPos(true, true, true);
    e->accept();
}

void TTextEditorLF::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // The caret shows at once and the blink restarts when the focus returns.
    caretshown = true;
    blinktimer.start();
    viewport()->update();
}

void TTextEditorLF::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    blinktimer.stop();
    viewport()->update();
}

// ---- scroll bars --------------------------------------------------------------------------------

void TTextEditorLF::VerticalAction(int action) {
    QScrollBar* bar = verticalScrollBar();
    const std::int64_t size = doc.size();
    bool toline = false;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        ScrollUpLine();
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        LayOut(false);
        if (cell(1, 0)) doc.posy = cell(1, 0) - 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        // Page up scrolls rph-2 rows, one fewer than Page Up on the keyboard.
        for (int k = 0; k < lay.rph - 2; ++k)
            ScrollUpLine();
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollDownOnePage();
        break;
    case QAbstractSlider::SliderMove:
        // The slider runs from 0 to 65535 over the document's bytes. For example, with 1,000,000
        // bytes, slider 32768 gives posy 500,007, which is then pulled back to the start of its
        // line.
        doc.posy = size * bar->sliderPosition() / 65535;
        toline = true;
        break;
    case QAbstractSlider::SliderToMinimum:
        doc.posy = 0;
        toline = true;
        break;
    case QAbstractSlider::SliderToMaximum:
        doc.posy = std::max<std::int64_t>(0, size - 1);
        toline = true;
        break;
    default:
        return;
    }
    if (toline) {
        doc.posy = std::clamp<std::int64_t>(doc.posy, 0, size);
        doc.posy = LineStartBefore(doc.posy);
    }
    UpdateCaretPos(true, true, true);
    // The slider is set again from the final view top, since snapping to a line start may have
    // moved it.
    if (size > 0) bar->setSliderPosition(int(doc.posy * 65535 / size));
}

void TTextEditorLF::HorizontalAction(int action) {
    QScrollBar* bar = horizontalScrollBar();
    std::int64_t x = doc.posx;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        --x;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        ++x;
        break;
    case QAbstractSlider::SliderPageStepSub:
        // Horizontal page steps are 8 columns; every result is clamped to 0 … pw-1.
        x -= 8;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        x += 8;
        break;
    case QAbstractSlider::SliderMove:
        x = bar->sliderPosition();
        break;
    case QAbstractSlider::SliderToMinimum:
        x = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        x = lay.pw - 1;
        break;
    default:
        return;
    }
    doc.posx = std::clamp<std::int64_t>(x, 0, lay.pw - 1);
    // donotupdateposbeforepaint is raised only for this one UpdateCaretPos call.
    donotupdateposbeforepaint = true;
    UpdateCaretPos(true, true);
    donotupdateposbeforepaint = false;
    bar->setSliderPosition(int(doc.posx));
}

// ---- clipboard
// ------------------------------------------------------------------------------------

bool TTextEditorLF::CanPaste() const {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && (m->hasFormat(clipformat) || m->hasText());
}

void TTextEditorLF::copytoclipboard() {
    // Only the private format is set: the bytes, NULs included, are kept exactly, and the
    // clipboard offers no text.
    if (!doc.IsSomethingSelected()) return;
    const std::int64_t s = std::min(doc.markx, doc.curx), t = std::max(doc.markx, doc.curx);
    auto data = std::make_unique<QMimeData>();
    data->setData(clipformat, PrivateBlock(doc.GetText(s, t - s)));
    QApplication::clipboard()->setMimeData(data.release());
}

void TTextEditorLF::copytoclipboardasText() {
    if (!doc.IsSomethingSelected()) return;
    const std::int64_t s = std::min(doc.markx, doc.curx), t = std::max(doc.markx, doc.curx);
    std::string bytes = doc.GetText(s, t - s);
    // The text ends at the first NUL; when there is none, find returns npos and the minimum keeps
    // the whole string. Latin-1 turns each byte into one character.
    bytes.resize(std::min(bytes.size(), bytes.find('\0'))); // text ends at a NUL
    QApplication::clipboard()->setText(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
}

void TTextEditorLF::CutToClipBoard() {
    if (!doc.IsSomethingSelected()) return;
    copytoclipboardasText();
    DeleteSelected();
}

void TTextEditorLF::DeleteSelected() {
    doc.deleteRange();
    UpdateCaretPos(true, false);
}

void TTextEditorLF::PasteBytes(const std::string& bytes) {
    // Pasting replaces the selection.
    doc.deleteRange();
    doc.insertText(bytes);
}

void TTextEditorLF::PasteFromClipBoard() {
    PasteMimeData(QApplication::clipboard()->mimeData());
    UpdateCaretPos(true, false);
}

void TTextEditorLF::PasteMimeData(const QMimeData* m) {
    // The private format is preferred because it gives back the exact bytes. Plain text containing
    // a character outside Latin-1 is refused as a whole, and nothing is inserted.
    if (m && m->hasFormat(clipformat)) {
        PasteBytes(FromPrivateBlock(m->data(clipformat)));
    } else if (m && m->hasText()) {
        const QString text = m->text();
        if (const char32_t bad = FirstNonLatin1(text)) {
            RefuseCharacter(bad); // a part of the text would be a different text
            return;
        }
        const QByteArray latin1 = text.toLatin1();
        PasteBytes(std::string(latin1.constData(), std::size_t(latin1.size())));
    }
}

// Both formats are offered: the exact bytes, and text cut at the first NUL.
std::unique_ptr<QMimeData> TTextEditorLF::SelectionMimeData() const {
    auto data = std::make_unique<QMimeData>();
    const std::int64_t s = std::min(doc.markx, doc.curx), t = std::max(doc.markx, doc.curx);
    std::string bytes = doc.GetText(s, t - s);
    data->setData(clipformat, PrivateBlock(bytes));
    bytes.resize(std::min(bytes.size(), bytes.find('\0'))); // text ends at a NUL
    data->setText(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
    return data;
}

void TTextEditorLF::RefuseCharacter(char32_t c) {
    // Only the fixed part passes the translation hook: the database learns one text.
    const QString fixed = QString::fromUtf8(NotLatin1Text());
    QString shown = fixed;
    if (OnNeedTranslation) OnNeedTranslation(fixed, shown);
    // The code has at least four hex digits: 0x20AC gives U+20AC and 0x1F600 gives U+1F600. The
    // message stays in the status bar for 10000 ms.
    const QString code = QStringLiteral("%1").arg(std::uint32_t(c), 4, 16, QLatin1Char('0'));
    shown += " \"" + QString::fromUcs4(&c, 1) + "\" (U+" + code.toUpper() + ")";
    if (infostatusbar) infostatusbar->showMessage(shown, 10000);
}

// ---- search, replace, go-to
// -------------------------------------------------------------------------

void TTextEditorLF::InvalidHexChar(char16_t c) {
    ShowError(GetTranslation(15) + " \"" + QChar(c) + "\" (" + GetTranslation(16) + ")");
}

void TTextEditorLF::NotFound() {
    ShowError(GetTranslation(17), GetTranslation(18));
}

void TTextEditorLF::InvalidPosition() {
    ShowError(GetTranslation(19));
}

void TTextEditorLF::Suchen() {
    // The old search text is preselected, so typing replaces it. Accepting the dialog searches at
    // once.
    searchform_->Edit1->selectAll();
    if (searchform_->exec() == QDialog::Accepted) Weitersuchen();
}

void TTextEditorLF::Weitersuchen() {
    // The settings go to SearchNext by reference and are then stored back in the form with Keep.
    TSearchSettings s = searchform_->Settings();
    SearchNext(doc, s, *this);
    searchform_->Keep(s);
}

void TTextEditorLF::SuchenundErsetzen() {
    searchrepform_->Edit1->selectAll();
    if (searchrepform_->exec() == QDialog::Accepted) WeiterSuchenundErsetzen();
}

void TTextEditorLF::WeiterSuchenundErsetzen() {
    TSearchSettings s = searchrepform_->Settings();
    ReplaceNext(doc, s, *this);
    searchrepform_->Keep(s);
}

void TTextEditorLF::AnPositionspringen() {
    if (posform_->exec() != QDialog::Accepted) return;
    const QString t = posform_->Edit1->text();
    // The QString's UTF-16 units are copied unchanged into the u16string, together with whether
    // hex is checked.
    GoToPosition(doc, std::u16string(reinterpret_cast<const char16_t*>(t.utf16()), t.size()),
                 posform_->HexCheck->isChecked(), *this);
}

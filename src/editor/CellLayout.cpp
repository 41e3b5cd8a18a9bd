/*
 * Lays the bytes from the view top posy into a row-major grid that holds byte offset + 1 in each
 * filled cell, records where the caret and the text's end fall, and moves the caret and view top
 * on that grid. Each step calls LayOut first, or again after it moves posy, and then reads cells,
 * px/py, pxfound and endr/endc from that layout; these fields describe only the posy they were
 * built from. Vertical moves change posy through ScrollUpLine, LineStartBefore or the second row's
 * first cell and then lay out again.
 */
#include "editor/CellLayout.h"

#include "editor/EditBuffer.h"

#include <algorithm>

namespace {

constexpr unsigned char TAB = 9, LF = 10, CR = 13;

unsigned char ByteAt(const TEditBuffer& doc, std::int64_t pos) {
    unsigned char b = 0;
    if (pos >= 0 && pos < doc.size()) doc.memory().getdata(pos, 1, &b);
    return b;
}

} // namespace

std::int64_t TCellLayout::cell(int r, int c) const {
    if (r < 0 || r >= rph || c < 0 || c >= pw) return 0;
    const std::size_t i = std::size_t(r) * std::size_t(pw) + std::size_t(c);
    return i < posses.size() ? posses[i] : 0;
}

void TCellLayout::LayOut(TEditBuffer& doc, TCellSink* sink) {
    pw = std::max(1, pw);
    rph = std::max(1, rph);
    posses.assign(std::size_t(pw) * std::size_t(rph), 0);
    const std::int64_t size = doc.size();
    // Offsets may be stale after an edit shrank the text, so they are put into 0..size first; size
    // itself is the place behind the last byte.
    doc.posy = std::clamp<std::int64_t>(doc.posy, 0, size);
    doc.curx = std::clamp<std::int64_t>(doc.curx, 0, size);
    doc.markx = std::clamp<std::int64_t>(doc.markx, 0, size);
    const std::int64_t posy = doc.posy;
    buf_.resize(maxbuf);
    int bufreaded = int(std::min<std::int64_t>(maxbuf, size - posy));
    if (bufreaded > 0 && !doc.memory().getdata(posy, bufreaded, buf_.data())) bufreaded = 0;

    int c = 0, r = 0;
    bool aftercr = false, full = false;
    pxfound = prematureend = false;
    endr = -1;
    maxshowedpos = posy - 1;
    // Example with pw 80 and the text "ab\r\ncd" from posy 0: a, b and CR fill row 0 with 1, 2, 3;
    // the LF writes 4 into (1, 0) but leaves c at 0, so the c overwrites that cell with 5; d gives
    // (1, 1) = 6, and at j = 6 the end cell becomes row 1, column 2.
    for (int j = 0; j < maxbuf; ++j) {
        if (j >= bufreaded) {
            endr = r;
            endc = c;
            break;
        }
        if (r >= fitRows || r >= rph) {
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
        const unsigned char b = buf_[std::size_t(j)];
        if (sink) sink->Cell(off, b, r, c);
        if (b == TAB) {
            // A TAB covers the cells up to the next multiple of 8: from column 3 it fills 4 to 7
            // with its own offset + 1 and goes on at 8; when that stop lies past pw, nothing is
            // filled and the row wraps.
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
            if (sink) sink->RowEnded();
        }
        aftercr = b == CR;
        // Set at the last byte the buffer holds, because the text may go on beyond it;
        // CheckIfMustScrollDown then counts only the rows shown.
        if (j == maxbuf - 1) prematureend = true;
    }
    if (endr >= 0 && !pxfound && doc.curx >= posy + bufreaded) {
        px = endc;
        py = endr;
    }
    // A full grid counts only its completed rows; otherwise the row being filled counts too, so
    // the empty row behind a last break is shown.
    ph = std::min(rph, full ? r : r + 1);
    if (!pxfound && !(endr >= 0 && doc.curx >= posy + bufreaded)) py = ph - 1;
}

bool TCellLayout::CaretOnScreen(const TEditBuffer& doc) const {
    if (pxfound) return true;
    return endr >= 0 && endr < rph && doc.curx == doc.size() && endr < fitRows;
}

std::int64_t TCellLayout::OffsetAt(const TEditBuffer& doc, int row, int col) const {
    if (ph <= 0 || posses.empty()) return doc.size();
    col = std::clamp(col, 0, pw - 1);
    row = std::max(row, 0);
    if (endr >= 0 && (row > endr || (row == endr && col >= endc))) return doc.size();
    row = std::min(row, ph - 1);
    // Scans left to the nearest filled cell, so a click in the empty part of a row or on a TAB's
    // later cells lands on the row's last byte or on the TAB; after a line break that last byte is
    // the CR or LF, the end of that line.
    for (int c = col; c >= 0; --c)
        if (const std::int64_t v = cell(row, c)) {
            // right of the text's last byte: the end
            if (v == doc.size() && c < col && endr >= 0) return doc.size();
            return v - 1;
        }
    return doc.size();
}

std::int64_t TCellLayout::LineStartBefore(const TEditBuffer& doc, std::int64_t pos) const {
    // An LF at pos belongs to the CR before it.
    if (ByteAt(doc, pos) == LF && ByteAt(doc, pos - 1) == CR) --pos;
    const std::int64_t from = std::max<std::int64_t>(0, pos - pw);
    const std::string bytes = doc.GetText(from, pos - from);
    for (std::int64_t i = std::int64_t(bytes.size()) - 1; i >= 0; --i)
        if (bytes[std::size_t(i)] == '\r' || bytes[std::size_t(i)] == '\n') return from + i + 1;
    return from;
}

void TCellLayout::ScrollUpLine(TEditBuffer& doc) const {
    const std::int64_t posy = doc.posy;
    if (posy <= 0) return;
    const std::int64_t from = std::max<std::int64_t>(0, posy - pw);
    const std::string bytes = doc.GetText(from, posy - from);
    int breaks = 0;
    // Walks back from the view top and counts a CR LF as one break: for "ab\ncd\nef" with posy 6,
    // the LF at 5 is the first break and the LF at 2 the second, so posy becomes 3.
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

void TCellLayout::CheckIfMustScrollDown(TEditBuffer& doc) {
    if (rph < 2) return;
    if (!CaretOnScreen(doc) && doc.curx > maxshowedpos) {
        // far below the window (a large paste): start the view with the caret's line
        doc.posy = LineStartBefore(doc, doc.curx);
        LayOut(doc);
    }
    // Drops one row at a time by moving posy to the second row's first byte, until the caret is
    // above the last row (the last row shown when maxbuf cut the layout); the guard limits this to
    // rph + 2 relayouts, and an empty second row stops it.
    for (int guard = 0; guard < rph + 2; ++guard) {
        if (py < (prematureend ? ph : rph) - 1) return;
        const std::int64_t next = cell(1, 0);
        if (next <= 0) return;
        doc.posy = next - 1;
        LayOut(doc);
    }
}

std::int64_t TCellLayout::LastFilledInRow(int row) const {
    for (int c = pw - 1; c >= 0; --c)
        if (cell(row, c)) return cell(row, c);
    return 0;
}

void TCellLayout::PlaceInRow(TEditBuffer& doc, int row, int col) const {
    // The filled cell at the column or the nearest one left of it; rows above if empty.
    for (int r = row; r >= 0; --r)
        for (int c = std::min(col, pw - 1); c >= 0; --c)
            if (cell(r, c)) {
                doc.curx = cell(r, c) - 1;
                return;
            }
    doc.curx = doc.posy;
}

void TCellLayout::MoveUp(TEditBuffer& doc) {
    LayOut(doc);
    if (py > 0) {
        PlaceInRow(doc, py - 1, px);
    } else if (doc.posy > 0) {
        ScrollUpLine(doc);
        doc.curx = doc.posy;
    }
}

void TCellLayout::MoveDown(TEditBuffer& doc) {
    LayOut(doc);
    CheckIfMustScrollDown(doc);
    const int col = px;
    const int row = py + 1;
    std::int64_t target = -1;
    for (int c = std::min(col, pw - 1); c >= 0 && target < 0; --c)
        if (cell(row, c)) target = cell(row, c) - 1;
    if (target < 0 && row == endr) target = doc.size(); // the empty row behind a last break
    // The caret only moves forward: with no row below, target stays -1 and the caret stays where
    // it is.
    if (target > doc.curx) doc.curx = target;
}

void TCellLayout::GoRight(TEditBuffer& doc) {
    LayOut(doc);
    if (doc.curx >= doc.size()) {
        doc.curx = doc.size();
        return;
    }
    if (pxfound) {
        // Cells holding the caret's own offset are a TAB's later cells and are passed over; the
        // first cell with another value is the next byte of the row, and an empty cell ends the
        // row.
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
            if (ByteAt(doc, doc.curx) == CR && ByteAt(doc, next) == LF) ++next;
            doc.curx = std::min(next, doc.size());
            return;
        }
    }
    doc.curx = std::min(doc.curx + 1, doc.size());
}

void TCellLayout::GoLeft(TEditBuffer& doc) {
    if (doc.curx <= 0) return;
    LayOut(doc);
    if (pxfound || CaretOnScreen(doc)) {
        if (px > 0 && cell(py, px - 1)) {
            doc.curx = cell(py, px - 1) - 1;
            return;
        }
        if (py == 0 && doc.posy > 0) {
            ScrollUpLine(doc);
            LayOut(doc);
        }
        // From a row start the caret goes to the previous row's last filled cell, which after a
        // line break is its CR or LF, the end of that line.
        if (py > 0 && LastFilledInRow(py - 1)) {
            doc.curx = LastFilledInRow(py - 1) - 1;
            return;
        }
    }
    std::int64_t prev = doc.curx - 1;
    if (ByteAt(doc, prev) == LF && ByteAt(doc, prev - 1) == CR) --prev;
    doc.curx = prev;
}

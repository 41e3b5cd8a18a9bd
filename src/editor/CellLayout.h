#pragma once
// The grid of the editor's visible cells, laid out from the view top `posy`: which byte sits
// in which row and column, where the caret is and where the text ends; and the caret and view
// steps that move on that grid. Bytes, rows and columns only: the editor control turns cells
// into glyphs and pixels.
//
// Rules of the grid: every byte takes one cell, a TAB the cells up to the next multiple of 8;
// a CR, an LF or a CR LF pair ends the row (the LF of a pair sits in the next row's first
// cell's place without taking it); a row longer than `pw` wraps.

#include <cstdint>
#include <vector>

class TEditBuffer;

/// Receives every laid-out cell, for drawing.
class TCellSink {
public:
    /// Byte `byte` at `offset` lies in cell (`row`, `col`).
    virtual void Cell(std::int64_t offset, unsigned char byte, int row, int col) = 0;
    /// A row ended, at a line break or where it wrapped.
    virtual void RowEnded() {}

protected:
    ~TCellSink() = default;
};

class TCellLayout {
public:
    /// At most this many bytes are laid out from `posy`.
    static constexpr int maxbuf = 10240;

    // ---- the grid's shape, set by the control from its size --------------------------------
    int pw = 1024;   ///< columns of a row: the wrap width
    int rph = 1;     ///< rows of the grid (at least 1)
    int fitRows = 1; ///< rows whose pixels fit completely (may be 0)

    // ---- the last layout ----------------------------------------------------------------------
    int ph = 0;                     ///< rows shown
    int px = 0, py = 0;             ///< the caret's cell
    bool pxfound = false;           ///< the caret's byte was laid out
    bool prematureend = false;      ///< `maxbuf` bytes ended the layout
    std::int64_t maxshowedpos = -1; ///< the last byte laid out
    int endr = -1, endc = 0;        ///< the cell behind the text's end (-1: not reached)

    /// Lays the text out from `doc.posy` (posy, curx and markx are first put inside the
    /// text) and hands every cell to `sink`.
    void LayOut(TEditBuffer& doc, TCellSink* sink = nullptr);
    /// Cell (r, c): byte offset + 1, 0 for an empty cell or one outside the grid.
    std::int64_t cell(int r, int c) const;
    /// The caret is in a shown cell, or at the text's end right behind it.
    bool CaretOnScreen(const TEditBuffer& doc) const;
    /// The offset a click into cell (row, col) puts the caret at; `col` counts from the
    /// grid's first column (the horizontal scroll added).
    std::int64_t OffsetAt(const TEditBuffer& doc, int row, int col) const;

    // ---- steps; each lays out again as it needs ------------------------------------------------
    void MoveUp(TEditBuffer& doc);
    void MoveDown(TEditBuffer& doc);
    void GoRight(TEditBuffer& doc);
    void GoLeft(TEditBuffer& doc);
    /// The view top moves to the start of the row above.
    void ScrollUpLine(TEditBuffer& doc) const;
    /// Scrolls down until the caret's row is inside the window.
    void CheckIfMustScrollDown(TEditBuffer& doc);
    /// The byte after the nearest line break before `pos`, looking back at most one row.
    std::int64_t LineStartBefore(const TEditBuffer& doc, std::int64_t pos) const;

    /// The caret to the filled cell at column `col` of `row`, or the nearest one left of it;
    /// rows above when the row is empty.
    void PlaceInRow(TEditBuffer& doc, int row, int col) const;
    /// The last filled cell of `row` (0: none).
    std::int64_t LastFilledInRow(int row) const;

private:
    std::vector<std::int64_t> posses; ///< row-major cells
    std::vector<unsigned char> buf_;
};

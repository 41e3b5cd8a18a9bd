#pragma once
// Drawing of toolpath records into a 32-bit pixel buffer: one pass of a repaint or of the
// live drawing, with the pen position, the bounds and the work that may be left out because
// it cannot change a pixel.
//
// Lines are rasterised here and not by QPainter: millions of tiny segments per repaint need
// a few nanoseconds each, and deciding which draws can be left out needs to know exactly
// which pixels a segment sets.
//
// A segment covers the pixels of the line from its start to its end pixel, both included
// (one pixel per step along the longer axis, the other axis rounded). Its dash pattern
// starts afresh at its start pixel, and every pattern starts with a dash, so the start
// pixel is always set. The hit-test pen sets a 3 x 3 block around each of those pixels.

#include "backplot/ViewState.h"

#include <cstddef>
#include <cstdint>

struct TPixelTarget {
    std::uint32_t* bits = nullptr;
    std::ptrdiff_t stride = 0; ///< pixels per row
    int width = 0;
    int height = 0;
};

enum class TSquareMode : std::uint8_t {
    None,  ///< "Endpunkte nicht markieren"
    Rapid, ///< "Zeiche kleines Rechteck um Rapid Move Endpunkte": dotted segments only
    All,   ///< "Zeichne kleines Rechteck um alle Endpunkte"
};

/// 0x00BBGGRR -> 0xFFRRGGBB (a QImage::Format_RGB32 pixel).
inline std::uint32_t PixelFromColor(std::uint32_t bgr) {
    return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

class TPlotPen {
public:
    enum class TMode : std::uint8_t { Picture, HitTest };

    /// Picture: `background` is the pixel the squares are filled with. HitTest: every
    /// visible record draws index + 1 with a 3 pixel wide pen.
    TPlotPen(TPixelTarget target, const tmat44& m, TMode mode, TSquareMode squares,
             std::uint32_t background);

    /// One record; `index` is its place in the whole toolpath (for the hit-test value).
    void Add(const TBackplotLine& r, std::uint64_t index);
    /// Draws `count` records, the first with index `firstIndex`.
    void AddRange(const TBackplotLine* records, std::size_t count, std::uint64_t firstIndex);
    /// Draws what is still held back; call once after the last record.
    void Finish();

    /// Draws every record even where that cannot change a pixel (to check that leaving
    /// those draws out changes nothing).
    void SetDrawEverything(bool on) { drawEverything_ = on; }

    /// Picture: also finds the last visible record whose text range holds the byte offset
    /// `caret` (the record of the caret marker), on the way, since every record is read
    /// anyway. -1: none.
    void FindCaret(std::int64_t caret) { caret_ = caret; }
    std::int64_t CaretRecord() const { return s_.caretRecord; }

    const TScreenBounds& Bounds() const { return s_.bounds; }
    bool PenValid() const { return s_.penValid; }
    TScreenPoint PenPosition() const { return s_.pen; }

private:
    // What changes from record to record; a loop keeps it in a local (in registers).
    struct TState {
        TScreenBounds bounds;
        std::int64_t caretRecord = -1;
        TScreenPoint pen{0, 0};
        bool penValid = false;

        // A segment of zero length sets only the pixels around the pen position; any
        // visible segment that follows from there sets the same pixels again, so it is
        // held back and drawn only when a move or the end comes first.
        bool pending = false;
        std::uint32_t pendingValue = 0;

        // The last thing drawn was a square at pen with this outline: a zero-length
        // segment with the same square draws nothing new.
        bool lastSquare = false;
        std::uint32_t lastSquareColor = 0;
    };

    template <TMode kMode>
    void AddOne(const TBackplotLine& r, std::uint64_t index, const tmat44& m, TState& s);
    void Flush(TState& s);
    void Line(TScreenPoint a, TScreenPoint b, std::uint32_t value, std::uint8_t style);
    void Square(TScreenPoint p, std::uint32_t outline);
    void Dot(std::int64_t x, std::int64_t y, std::uint32_t value);
    void Block(std::int64_t x, std::int64_t y, std::uint32_t value);

    TPixelTarget t_;
    tmat44 m_;
    TMode mode_;
    TSquareMode squares_;
    std::uint32_t background_;

    bool drawEverything_ = false;
    std::int64_t caret_ = -1;
    TState s_;
};

#pragma once
// G-code from a drawing: an output mode of the object walk. The sink turns the walk's moves,
// lines and arcs into program lines; one sink lives for the whole conversion, so the tool's
// state (down or up, position, last words) carries across block inserts.

#include "common/AtomicFile.h"
#include "dxf/DxfGCodeOptions.h"
#include "dxf/DxfWalk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

/// The program as the sink writes it: one text, every line ended by CR LF, and the number of
/// lines counted for the dwell lines (a text put in front without counting is not among them).
struct TDxfProgramText {
    std::string text;
    std::size_t lines = 0;
    void Append(std::string_view line) {
        text += line;
        text += "\r\n";
        ++lines;
    }
};

/// Whether the conversion cuts an object: never construction lines (they run to infinity)
/// nor meshes; dimensions, hatches, solids and wipeouts as the options say.
bool CutsObject(const TDxfObjectProps& props, const TDxfGCodeOptions& o);

class TDxfGCodeSink final : public TDxfSink {
public:
    /// Appends to `strs`, which already holds the header (the dwell lines count it).
    /// `extents` are the drawing's exact extents (for the width, mirror and start options).
    TDxfGCodeSink(const TDxfDocument& doc, const TDxfGCodeOptions& options,
                  const TDxfExtents& extents, TDxfProgramText& strs);

    void BeginObject(const TDxfObjectProps& props) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void ArcTo(double x, double y, double cx, double cy, bool clockwise) override;
    /// Whole arcs are taken also without arc moves: they are cut in chords within the tolerance.
    bool WholeArcs() const override { return true; }
    bool ArcRest(double x, double y, double cx, double cy, bool clockwise, double radius,
                 double turn, int steps) override;
    bool WholeCurves() const override { return true; }
    bool Curve(const TCurveFunction& f, const TCurveFunction& df, double t0, double t1,
               int segments) override;
    void Close() override;
    void Arrow(double, double, double, double) override {}
    void Text(const TDxfTextItem&) override {}
    void EndObject() override;

    /// Writes what is still pending (call once after the walk).
    void Finish();
    /// The tool's Z as written so far (the header's safe height at the start).
    double CurrentZ() const { return tool_.z; }
    /// The written X and Y letters and the Z letter ("" with lathe output: no Z words).
    const std::string& ZLetter() const { return zletter_; }

private:
    struct TPoint {
        double x = 0, y = 0;
    };
    /// A point in program coordinates, rounded as written.
    struct TOut {
        double x = 0, y = 0;
        bool ok = false;
        /// x and y times 10^decimals where their texts are those integers' digits, else NaN.
        double ix = std::numeric_limits<double>::quiet_NaN();
        double iy = std::numeric_limits<double>::quiet_NaN();
    };

    TOut Output(TPoint p) const;
    TOut Transformed(TPoint p) const;
    /// The value of v as written; `integer` (when given) gets v * 10^decimals as an integer
    /// where the text is its digits, else NaN.
    double Round(double v, double* integer = nullptr) const;
    /// The text of a value Round gave, from its integer where there is one.
    std::string_view Digits(double value, double integer) const;
    /// The text of v as X, Y, I and J values are written, in a buffer of the sink's.
    std::string_view Number(double v) const;
    const std::string& ZNumber(double z) const;
    // The words are written into the line at o; each gives the end (o again when the duplicate
    // rule drops it).
    char* XWord(char* o, double x, double integer);
    char* YWord(char* o, double y, double integer);
    char* ZWord(char* o, double z);
    /// Copies a text of Number or Digits to o; gives its end.
    char* PutNumber(char* o, std::string_view n) const;
    void Motion(int digit, const TOut& to, const double* z);
    void Append(std::string_view line);
    /// Ends the line written into line_ up to o and appends it to the program.
    void EndLine(char* o);
    void DwellCheck();
    bool Same(const TOut& a, const TOut& b) const;

    void MoveToStart(TPoint s, TPoint towards, bool towardsIsCentre);
    void BeforeCut(const TOut& start);
    void Segment(TPoint p, TPoint q);
    /// One more straight cut since the laser was switched on.
    void CountCut();
    void FlushArc();
    /// An arc pending from the current point (its end set by the caller).
    void StartArc(double cx, double cy, bool clockwise, double radius, double sweep);
    /// One arc of an arc fit from the current point, cut as an arc move.
    void ArcPiece(double x, double y, double cx, double cy, bool clockwise);
    void WriteArc(TPoint s, TPoint e, TPoint c, bool clockwise, double sweep);

    const TDxfDocument& doc_;
    TDxfGCodeOptions o_;
    TDxfProgramText& strs_;
    mutable TPoint lastIn_{std::numeric_limits<double>::quiet_NaN(), 0};
    mutable TOut lastOut_;
    /// Room kept behind the number texts, so that a short one is copied in one fixed-size move.
    static constexpr std::size_t numberSlack = 32;
    mutable char number_[400];
    std::string line_; ///< the line being written (sized once for the longest)
    mutable std::string scratch_;
    struct TZText {
        double z = 0;
        std::string text;
        bool set = false;
    };
    mutable TZText zTexts_[4];
    mutable std::size_t nextZText_ = 0;
    std::string zero_; ///< the text of 0 (an increment the duplicate rule drops)
    std::string xletter_, yletter_, zletter_;
    std::string g0_, g1_;
    // The option transform: out = ((x * k) mirrored - lo + start) * scale.
    double k_ = 1, lox_ = 0, hix_ = 0, loy_ = 0, scale_ = 1;

    // The object being walked.
    std::int32_t object_ = -1;
    bool skip_ = false; ///< the object is drawn but not cut
    int pass_ = 1;
    bool have_ = false;
    TPoint prev_, figureStart_;

    // A run of arc points not yet written.
    bool arc_ = false;
    TPoint arcStart_, arcCentre_, arcEnd_;
    bool arcClockwise_ = false;
    double arcRadius_ = 0;
    double arcSweep_ = 0; ///< pseudo-angle units (4 a turn)

public:
    /// The last word written for an axis (its letter is fixed): the number, or none yet.
    struct TLastWord {
        char number[sizeof number_]; ///< no string: setting it is on the hot path
        std::size_t size = 0;
        bool set = false;
        /// Whether `letter` + `n` is that word again (before any word: the empty word).
        bool Repeats(const std::string& letter, std::string_view n) const {
            if (!set) return letter.empty() && n.empty();
            if (size != n.size()) return false;
            for (std::size_t i = 0; i < n.size(); ++i)
                if (number[i] != n[i]) return false;
            return true;
        }
        void Set(std::string_view n) {
            size = std::min(n.size(), sizeof number);
            // Two overlapping fixed-size moves for the usual short number: a copy of variable
            // length costs more than the rest of the word.
            if (size >= 8 && size <= 16) {
                std::memcpy(number, n.data(), 8);
                std::memcpy(number + size - 8, n.data() + size - 8, 8);
            } else if (size >= 4 && size < 8) {
                std::memcpy(number, n.data(), 4);
                std::memcpy(number + size - 4, n.data() + size - 4, 4);
            } else {
                std::memcpy(number, n.data(), size);
            }
            set = true;
        }
    };
    /// The tool between objects, for the whole conversion: everything the later lines depend
    /// on besides the line count (which only the dwell lines read). Two sinks in equal states
    /// write the same lines for the same objects.
    struct TToolState {
        bool cutting = false;
        bool firstMove = true;
        bool leadInPending = false;
        TOut pos{0, 0, true}; ///< where the last written move ended (program coordinates)
        double z = 0;
        TLastWord lastX, lastY, lastZ;
        double lastXv = 0, lastYv = 0; ///< G91: the absolute values behind the last increments
        long long lastfeedrate = -1, lastlaserpower = -1;
        int countgs = 0;
        bool operator==(const TToolState& other) const;
    };
    const TToolState& Tool() const { return tool_; }
    /// Goes on from another sink's state (a walk split into parts joins there).
    void SetTool(const TToolState& tool) { tool_ = tool; }

private:
    TToolState tool_;
    /// X or Y: the word of value v (integer: its rounded digits, NaN if unknown) on an axis
    /// with its letter, last word and, under G91, last absolute value.
    char* AxisWord(char* o, const std::string& letter, TLastWord& last, double& lastValue, double v,
                   double integer);
};

/// The program of the whole conversion of tab `tab` as text, every line ended by CR LF:
/// header, the objects' lines, trailer, and the begin and end texts. Renumbering and spaces
/// are left to the editor's tools. `cut` (when given) says whether anything is cut at all.
std::string MakeDxfGCodeText(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& options,
                             const TDxfWalkIndex* index = nullptr, bool* cut = nullptr);
/// Receives the program's text piece by piece, in order; false stops the conversion.
using TDxfGCodeEmit = std::function<bool(std::string_view piece)>;
/// The program of MakeDxfGCodeText handed to `emit` in pieces as they are ready. A large
/// drawing's list is walked in parts of `partSize` objects on two threads (0: chosen by size;
/// negative: one walk; never with the optimised order or dwell lines); the text is the same
/// for every partition. False when `emit` refused a piece. With `cut` given, it says whether
/// anything is cut, and a program without a cut is not handed to `emit` at all.
bool MakeDxfGCodePieces(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& options,
                        const TDxfWalkIndex* index, const TDxfGCodeEmit& emit,
                        std::int32_t partSize = 0, bool* cut = nullptr);
/// The program of MakeDxfGCodeText written to `path` (replaced safely) as its pieces are ready,
/// without holding the whole text. A program without a cut is not written (`cut` says so; the
/// result is Ok then).
TWriteResult WriteDxfGCodeFile(const std::string& path, const TDxfDocument& doc, int tab,
                               const TDxfGCodeOptions& options, bool* cut = nullptr);
/// The program of MakeDxfGCodeText as lines.
std::vector<std::string> MakeDxfGCode(const TDxfDocument& doc, int tab,
                                      const TDxfGCodeOptions& options,
                                      const TDxfWalkIndex* index = nullptr);

/// The lines of a multi-line text ("\n" or "\r\n" between them; none for an empty text).
std::vector<std::string> SplitTextLines(const std::string& text);

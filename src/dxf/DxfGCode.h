#pragma once
// G-code from a drawing: an output mode of the object walk. The sink turns the walk's moves,
// lines and arcs into program lines; one sink lives for the whole conversion, so the tool's
// state (down or up, position, last words) carries across block inserts.

#include "dxf/DxfGCodeOptions.h"
#include "dxf/DxfWalk.h"

#include <string>
#include <vector>

class TDxfGCodeSink final : public TDxfSink {
public:
    /// Appends to `strs`, which already holds the header (the dwell lines count it).
    /// `extents` are the drawing's exact extents (for the width, mirror and start options).
    TDxfGCodeSink(const TDxfDocument& doc, const TDxfGCodeOptions& options,
                  const TDxfExtents& extents, std::vector<std::string>& strs);

    void BeginObject(const TDxfObjectProps& props) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void ArcTo(double x, double y, double cx, double cy, bool clockwise) override;
    bool WholeArcs() const override { return !o_.donotcreatearcs; }
    bool ArcRest(double x, double y, double cx, double cy, bool clockwise, double radius,
                 double turn) override;
    void Close() override;
    void Arrow(double, double, double, double) override {}
    void Text(const TDxfTextItem&) override {}
    void EndObject() override;

    /// Writes what is still pending (call once after the walk).
    void Finish();
    /// The tool's Z as written so far (the header's safe height at the start).
    double CurrentZ() const { return z_; }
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
    };

    TOut Output(TPoint p) const;
    double Round(double v) const;
    std::string Number(double v) const;
    std::string ZNumber(double z) const;
    std::string XWord(double x);
    std::string YWord(double y);
    std::string ZWord(double z);
    void Motion(int digit, const TOut& to, const double* z);
    void Append(std::string line);
    void DwellCheck();
    bool Same(const TOut& a, const TOut& b) const;

    void MoveToStart(TPoint s, TPoint towards, bool towardsIsCentre);
    void BeforeCut(TPoint s);
    void Segment(TPoint p, TPoint q);
    void FlushArc();
    void WriteArc(TPoint s, TPoint e, TPoint c, bool clockwise, double sweep);

    const TDxfDocument& doc_;
    TDxfGCodeOptions o_;
    std::vector<std::string>& strs_;
    std::string xletter_, yletter_, zletter_;
    std::string g0_, g1_;
    // The option transform: out = ((x * k) mirrored - lo + start) * scale.
    double k_ = 1, lox_ = 0, hix_ = 0, loy_ = 0, scale_ = 1;

    // The object being walked.
    std::int32_t object_ = -1;
    int pass_ = 1;
    bool have_ = false;
    TPoint prev_, figureStart_;

    // A run of arc points not yet written.
    bool arc_ = false;
    TPoint arcStart_, arcCentre_, arcEnd_;
    bool arcClockwise_ = false;
    double arcRadius_ = 0;
    double arcSweep_ = 0; ///< pseudo-angle units (4 a turn)

    // The tool, for the whole conversion.
    bool cutting_ = false;
    bool firstMove_ = true;
    bool leadInPending_ = false;
    TOut pos_{0, 0, true}; ///< where the last written move ended (program coordinates)
    double z_ = 0;
    std::string lastX_, lastY_, lastZ_;
    double lastXv_ = 0, lastYv_ = 0; ///< G91: the absolute values behind the last increments
    long long lastfeedrate_ = -1, lastlaserpower_ = -1;
    int countgs_ = 0;
};

/// The program lines of the whole conversion of tab `tab`: header, the objects' lines,
/// trailer, and the begin and end texts. Renumbering and spaces are left to the editor's
/// tools.
std::vector<std::string> MakeDxfGCode(const TDxfDocument& doc, int tab,
                                      const TDxfGCodeOptions& options,
                                      const TDxfWalkIndex* index = nullptr);

/// The lines of a multi-line text ("\n" or "\r\n" between them; none for an empty text).
std::vector<std::string> SplitTextLines(const std::string& text);

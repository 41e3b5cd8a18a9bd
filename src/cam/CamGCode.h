#pragma once
// Contour milling of a drawing as a program: the contours the walk gives, offset for the
// operation, milled in passes, written as program lines in the style of the plain conversion
// (header, words, numbers, duplicate rule).

#include "cam/MillPath.h"
#include "dxf/DxfDocument.h"
#include "dxf/DxfGCodeOptions.h"

#include <string>
#include <vector>

/// Whether `operation` names a milling operation ("on" is the plain conversion).
bool IsCamOperation(const std::string& operation);
/// Empty when the options suit contour milling, else why not.
std::string CamOptionsProblem(const TDxfGCodeOptions& o);

/// Applies a layer's settings ("KEY=VALUE": the flag of an option without its dashes, as
/// "operation=inside" or "tool-diameter=3"; "cut=no"; "climb=yes") to `o`. Empty when all
/// are understood, else what is wrong (the settings before it are applied).
std::string ApplyLayerSettings(TDxfGCodeOptions& o, const std::vector<std::string>& settings);

struct TCamProgram {
    std::string text; ///< every line ended by CR LF
    std::vector<std::string> messages;
    bool cut = false; ///< anything is cut
};

/// Writes moves as program lines (one writer for a whole program: the duplicate rule carries
/// over from path to path).
class TCamWriter {
public:
    TCamWriter(const TDxfGCodeOptions& o, std::string& out);
    void Write(const TMillMove& m);

    /// What the lines that follow depend on: the last words written and the feed.
    struct TState {
        std::string x, y, z;
        bool plungeFeed = false;
    };
    TState State() const;
    void SetState(const TState& s);
    /// Whether two heights are written differently.
    static bool Differ(const TDxfGCodeOptions& o, double z0, double z1);

private:
    void XY(double v, std::string& s) const;
    void ZText(double v, std::string& s);
    void Word(std::string& line, const std::string& letter, const std::string& value,
              std::string& last);

    const TDxfGCodeOptions& o_;
    std::string& out_;
    std::string g0_, g1_, g2_, g3_, xl_, yl_, zl_;
    std::string lastX_, lastY_, lastZ_;
    // Kept from move to move: their room is reused.
    std::string line_, x_, y_, z_, word_, zText_;
    double zValue_ = 0;
    bool plungeFeed_ = false; ///< the last feed word was the plunge feed
};

/// The milling program of tab `tab`.
TCamProgram MakeCamGCode(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o);

/// Which contours are holes: the number of closed contours each lies inside (even: an outline
/// or an island, odd: a hole). `parents`, if given, gets the innermost contour around each
/// (-1: none).
std::vector<int> NestingDepths(const std::vector<TContour>& contours, double tolerance,
                               std::vector<int>* parents = nullptr);

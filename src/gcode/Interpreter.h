#pragma once
// TInterpreter: runs a CNC program and builds its toolpath, the list of TBackplotLine
// records. It reads the program block by block through the line cursor of an edit buffer,
// keeps the modal state of a control (motion mode, plane, absolute/incremental, the
// registers of the address letters) and turns every move into records: straight moves into
// one record, arcs into 99 chords per turn.
//
// The list starts with six records for the axis cross and one for the start point; every
// other record comes from AddLineSegment. Each record carries the text range of the line
// that made it and the pen it is drawn with.

#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"
#include "gcode/BlockText.h"
#include "gcode/Expression.h"
#include "gcode/InterpreterHost.h"
#include "gcode/InterpreterOptions.h"
#include "gcode/Variables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TEditBuffer;

/// The nine axes of a position, in this order.
enum TAxis { axX, axY, axZ, axA, axB, axC, axU, axV, axW, axisCount };
using TAxes = std::array<double, axisCount>;

/// Bounds for unattended runs (the command-line tool, the fuzz target).
struct TRunLimits {
    std::uint64_t maxBlocks = UINT64_MAX;  ///< stop after this many blocks
    std::uint64_t maxRecords = UINT64_MAX; ///< stop when the list holds this many records
};

/// The one-shot codes of a block whose actions run in the block's action sequence, and the
/// codes that act at once. Cleared at the start of every block.
struct TBlockCodes {
    bool g10 = false;          ///< G10: offset setting (with L2)
    bool g12 = false;          ///< G12: circle milling clockwise
    bool g13 = false;          ///< G13: circle milling counter-clockwise
    bool g28 = false;          ///< G28: reference return
    bool g51 = false;          ///< G51: scaling on
    bool g51_1 = false;        ///< G51.1: mirroring on
    bool g52 = false;          ///< G52: local shift
    bool g53 = false;          ///< G53: machine coordinates in this block
    bool g65 = false;          ///< G65: macro call instead of the move
    bool g66 = false;          ///< G66: modal macro call on
    bool g68 = false;          ///< G68: rotation on
    bool preset = false;       ///< G92, or G50 in lathe code system A: position preset
    bool cycleWord = false;    ///< a canned cycle word (G73 ... G89 and the others)
    char holePattern = 0;      ///< 'B'olt circle, 'A'rc, 'L'ine of holes, 'G'rid; 0: none
    int workOffset = 0;        ///< G54 ... G59 read: 1 ... 6
    int units = 0;             ///< G20 or G21 read
    int polar = 0;             ///< G15 or G16 read
    bool modalOff = false;     ///< G67 read
    bool cycleOff = false;     ///< G80 read
    bool rotationOff = false;  ///< G69 read
    bool scalingOff = false;   ///< G50 read in mill mode
    bool mirroringOff = false; ///< G50.1 read
};

class TInterpreter {
public:
    explicit TInterpreter(TInterpreterHost& host);
    TInterpreter(const TInterpreter&) = delete;
    TInterpreter& operator=(const TInterpreter&) = delete;

    /// Runs the whole program in `program` from its first line, rebuilding the list.
    /// Refused (AlreadyRunning) while a run is in progress.
    TRunResult CalcBtnClick(TEditBuffer& program);

    TRunControl control;
    TRunLimits limits;

    /// The toolpath of the last run (kept until the next run starts).
    const TDynaArray<TBackplotLine>& lines() const { return lines_; }
    TDynaArray<TBackplotLine>& lines() { return lines_; }
    const TVariables& variables() const { return vars_; }
    TVariables& variables() { return vars_; }
    /// The evaluator with the run's brackets and variables (for the expression dialog).
    TExpressionEvaluator& evaluator() { return eval_; }
    bool inrender() const { return inrender_; }

    // The run state as the last run left it.
    const TAxes& position() const { return cur_; }
    int motionMode() const { return motion_; }
    int plane() const { return plane_; }
    bool absolute() const { return absolute_; }

private:
    struct TRegister {
        double value = 0;
        bool given = false;
    };
    struct TPen {
        std::uint32_t color = 0;
        std::uint8_t style = psSolid;
    };

    TRegister& Reg(char letter) { return reg_[letter - 'A']; }
    const TRegister& Reg(char letter) const { return reg_[letter - 'A']; }
    void Stop(TRunEnd why) {
        if (stop_ == TRunEnd::EndOfText) stop_ = why;
    }
    bool Stopping() const { return stop_ != TRunEnd::EndOfText; }

    // ---- the run (Interpreter.cpp) ----------------------------------------------------------
    void StartRun(TEditBuffer& program);
    void MakeAxisRecords();
    void RunBlocks();
    void RunBlock();
    void ClearBlockRegisters();
    bool FlowStatements(std::string& block);
    void BlockActions();
    void ApplyAxisWords();
    void Move();
    void MCodes();
    void AfterBlock();
    void EndRun();
    void Fail(const std::string& why);

    /// Appends a record for a move to p with the current pen; drawn unless `donotdraw`.
    void AddLineSegment(const TAxes& p);
    /// Appends an invisible record for a pen-up move to p.
    void AddMoveSegment(const TAxes& p);
    void AddRecord(const TAxes& p, bool visible);
    /// The machine zero in work coordinates: -(local shift + work offset).
    double MachineZero(int axis) const { return -localShift_[axis] - workOffset_[axis]; }

    // ---- words (Words.cpp) ----------------------------------------------------------------
    void ReadWords(std::string_view block);
    void ProcessWord(char letter, std::string_view number);
    void ProcessG(double code);
    void ProcessM(double code);

    // ---- arcs and ESSI (Arcs.cpp, Essi.cpp) -----------------------------------------------
    void ArcMove();
    void CentreArc(bool clockwise);
    void RadiusArc(bool clockwise);
    void DrawArc(bool increasing, double c1, double c2, double radius, const TAxes& start,
                 const TAxes& end);
    void RunEssi();
    void EssiLine(std::string_view line, double& cx, double& cy, bool& rapid);

    TInterpreterHost& host_;

    TBackplotLine* aline = nullptr;
    TDynaArray<TBackplotLine> lines_{&aline};
    TVariables vars_;
    TExpressionEvaluator eval_{vars_, host_};

    // ---- options of the run -----------------------------------------------------------------
    TInterpreterOptions options_;
    TBracketPairs brackets_;
    bool ignoremcodes = false;
    bool diametermode = false;
    bool live_ = false;

    // ---- run state ----------------------------------------------------------------------------
    bool inrender_ = false;
    bool donotdraw = false;
    TRunEnd stop_ = TRunEnd::EndOfText; ///< EndOfText: not stopping
    TRunResult result_;
    TEditBuffer* active_ = nullptr; ///< the editor the blocks are read from
    std::int64_t curLineNr_ = -1;   ///< line number of the running block; -1: no text range
    int subFileLevel_ = 0;          ///< open subprogram files
    std::int64_t rangeVon_ = -1;    ///< text range while a subprogram file is open
    std::int64_t rangeBis_ = -1;

    TAxes cur_{};
    TAxes prev_{};
    TAxes localShift_{}; ///< G52
    TAxes workOffset_{}; ///< active work offset (G54 ... G59)
    int motion_ = 0;     ///< 0, 1, 2, 3, 33 or 38
    bool motionSeen_ = false;
    int plane_ = 17;
    bool absolute_ = true;
    TPen pen_;

    // ---- the block ----------------------------------------------------------------------------
    std::array<TRegister, 26> reg_{};
    TBlockCodes codes_;
    std::string block_; ///< the cleaned block being run
};

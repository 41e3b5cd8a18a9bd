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
#include "editor/EditBuffer.h"
#include "gcode/BackplotLine.h"
#include "gcode/BlockText.h"
#include "gcode/Expression.h"
#include "gcode/InterpreterHost.h"
#include "gcode/InterpreterOptions.h"
#include "gcode/PendingMoves.h"
#include "gcode/Variables.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

/// The nine axes of a position, in this order.
enum TAxis { axX, axY, axZ, axA, axB, axC, axU, axV, axW, axisCount };
using TAxes = std::array<double, axisCount>;

/// Bounds for unattended runs (the command-line tool, the fuzz target).
struct TRunLimits {
    std::uint64_t maxBlocks = UINT64_MAX;  ///< stop after this many blocks
    std::uint64_t maxRecords = UINT64_MAX; ///< stop when the list holds this many records
};

/// The record limit for a run the user cannot watch fill the memory: the records that fit
/// in half of the machine's physical memory.
std::uint64_t DefaultRecordLimit();

/// The one-shot codes of a block whose actions run in the block's action sequence (G54 ...
/// G59, G15/G16 and G20/G21 act at once when read). Cleared at the start of every block.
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
    bool modalOff = false;     ///< G67 read
    bool cycleOff = false;     ///< G80 read
    bool rotationOff = false;  ///< G69 read
    bool scalingOff = false;   ///< G50 read in mill mode
    bool mirroringOff = false; ///< G50.1 read
};

/// One entry of the call stack: a subprogram call (M98, M97), a macro call (G65) or a modal
/// macro call (G66), from the call until its return (M99).
struct tcall {
    std::int64_t linenr = 0;         ///< line number of the calling block in the caller's text
    std::int64_t prognr = 0;         ///< number of the called program
    std::int64_t count = 0;          ///< remaining repetitions
    std::array<double, 100> args{};  ///< #0 ... #99 to install on entry (modal calls)
    std::array<double, 100> saved{}; ///< #0 ... #99 at the call, restored at the return
    bool fromfile = false;           ///< the called program was opened from a file
    bool modal = false;              ///< made by the modal macro call
    TEditBuffer* editor = nullptr;   ///< the text read before the file was opened
    std::string filename;            ///< that text's file name
    bool changed = false;            ///< that text's changed flag
    /// Where the calling block's line starts in the caller's text: the return goes back
    /// there directly instead of reading the text again from its start.
    std::int64_t callStart = 0;
    std::unique_ptr<TEditBuffer> file; ///< the subprogram file opened for this call
    int fileTextId = 0;                ///< label cache key of that file
};

/// A transformation of what is stored and drawn (the run's positions stay untransformed).
struct TTransforms {
    bool rotation = false;
    double rotCx = 0, rotCy = 0, rotAngle = 0; ///< centre; angle in radians
    bool scaling = false;
    double scaleCx = 0, scaleCy = 0, scaleCz = 0, scaleFactor = 1;
    std::array<bool, 3> mirror{}; ///< X, Y, Z
    std::array<double, 3> mirrorCentre{};
    bool Any() const { return rotation || scaling || mirror[0] || mirror[1] || mirror[2]; }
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
    /// Calls nested deeper than this end the run as failed (a program calling itself).
    static constexpr std::size_t maxCallDepth = 10000;

    /// Work offsets, local shifts, presets and unit changes re-express the records drawn so
    /// far; during a run that is held back (the host hears of it through RecordsMoved) until
    /// this is called or the run ends. Hosts that read the list during a run call it first;
    /// it tells the host ListWillChange before it changes records.
    void ApplyCoordinateChanges();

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
    bool metric() const { return metric_; }
    bool polar() const { return polar_; }
    const TAxes& workOffset() const { return workOffset_; }
    const TAxes& localShift() const { return localShift_; }
    const TTransforms& transforms() const { return transforms_; }
    bool cycleActive() const { return cycleActive_; }
    /// Calls still on the call stack, and subprogram files open (both 0 after every run).
    std::size_t callDepth() const { return calls_.size(); }
    int subprogramFilesOpen() const { return subFileLevel_; }
    /// Subprogram files opened and closed since this interpreter was made (closed includes
    /// those a run's end closed).
    std::uint64_t subprogramFilesOpened() const { return filesOpened_; }
    std::uint64_t subprogramFilesClosed() const { return filesClosed_; }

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
    void BlockActions();
    void ApplyAxisWords();
    void Move();
    void MCodes();
    void AfterBlock();
    void EndRun();
    void Fail(const std::string& why);
    /// The records one block asks for (a hole count, the chords of many turns): false, and
    /// the run fails, when they are beyond the record limit, so that nothing is allocated.
    bool CountWithinLimit(double count, const char* what);
    /// True when any of X, Y, Z, A, B, C, U, V, W, I, J, K is given in the block.
    bool GivesAxisOrCentre() const;

    // ---- program flow (Flow.cpp) ----------------------------------------------------------
    /// IF, GOTO, END, WHILE and DO on the block without its block number: they may empty or
    /// shorten the block or move the line cursor. False when a condition failed (the run
    /// ends).
    bool FlowStatements(std::string& block);
    bool IfStatement(std::string& block, bool& handled);
    void GotoStatement(std::string& block);
    void EndStatement(std::string& block);
    bool WhileStatement(std::string& block);
    /// Evaluates the condition group that starts at `open`; sets `close` to its closing
    /// bracket and `isFalse` when the result is "0". False when the block has no closed group
    /// there (not a statement) or when the evaluation failed (`failed` set).
    bool Condition(const std::string& block, std::size_t open, std::size_t& close, bool& isFalse,
                   bool& failed);
    /// Searches the text being read from its first line for a line that, without spaces and
    /// comments, has `key` with `number`, passing over the line that starts at `skip`; puts
    /// the cursor on that line. False when none has it (the cursor is then at the end of the
    /// text). Results are kept for the run.
    bool FindLabelFromStart(char key, std::int64_t number, std::int64_t skip = -1);
    struct TLabelHit {
        bool found = false;
        std::int64_t start = 0, nr = 0;
    };
    /// The line found by a search from the cursor's line (forward or back, passing over the
    /// line that starts at `skip`) for `key` with `number`, kept under `cacheKey` for the
    /// run. A search leaves the cursor where it stopped; a kept answer does not move it.
    const TLabelHit* SearchLines(const std::tuple<int, char, std::int64_t, std::int64_t>& cacheKey,
                                 bool forward, std::string_view key, std::int64_t number,
                                 std::int64_t skip);
    /// The next line read is the line after the one that starts at `start` (number `nr`).
    void ContinueAfter(std::int64_t start, std::int64_t nr);
    void GoToEndOfText();

    // ---- calls (Calls.cpp) ----------------------------------------------------------------
    void SubprogramCall(); ///< M98, M97
    void MacroCall();      ///< G65
    void ModalTemplate();  ///< G66, G67
    void ModalCallAfterMove();
    void ReturnFromCall(); ///< M99
    void CallSubprogram(std::int64_t n);
    /// The new call on top of the stack; null (the run fails) when it would be too deep.
    tcall* PushCall(std::int64_t prognr, std::int64_t count);
    /// Writes the given argument words into `to` (#1 ... #26).
    void WriteArguments(std::array<double, 100>& to) const;
    /// The entries of the subprogram folder (regular files), listed once per run.
    const std::vector<std::string>& FolderEntries();
    bool OpenSubprogramFile(const std::string& path);
    void CloseSubprogramFile(tcall& call);
    void UnwindCalls();

    // ---- canned cycles and hole patterns (Cycles.cpp) -------------------------------------
    void CycleWord();
    void Plunge();
    void DrillingStroke();
    void CircleMilling();
    void HolePattern();
    void Hole(double x, double y);

    // ---- coordinate systems (Coordinates.cpp) ---------------------------------------------
    void SelectWorkOffset(int k); ///< G54 ... G59, at once
    void SetUnits(bool metric);   ///< G21 / G20, at once
    void SetPolar(bool on);       ///< G16 / G15, at once
    void MirroringSetUp();        ///< G51.1
    void PolarShiftValues();      ///< G52/G92 words in polar form
    void ToCartesian();
    void ToPolar();
    void OffsetSetting();        ///< G10 L2
    void ScalingOn();            ///< G51
    void RotationOn();           ///< G68
    void LocalShift();           ///< G52
    void PositionPreset();       ///< G92, G50 in lathe code system A
    void MirroringMCodes(int m); ///< M87, M88, M89
    /// Moves every record by `delta` (nine values) and tells the host. The run fails instead
    /// when a moved value would not be finite.
    void MoveRecords(const TAxes& delta);
    /// Holds a move of every record by `delta` on the `moved` axes and tells the host.
    void HoldShift(const TAxes& delta, const TPendingMoves::TMask& moved);
    /// True when every record's value on each axis stays finite moved by `delta` / scaled
    /// by `factor` (on x, y, z, u, v, w); else the run fails.
    bool CanMove(const TAxes& delta);
    bool CanScale(double factor);
    void Transform(TAxes& p) const;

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

    TDynaArray<TBackplotLine> lines_;
    /// The re-expression of the records held back (see ApplyCoordinateChanges).
    TPendingMoves pending_;
    /// The smallest and largest value of each axis over the list: a move or scaling of every
    /// record stays finite when it does for these two (both are monotone).
    TAxes lowest_{}, highest_{};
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
    std::int64_t blockVon_ = -1; ///< text range of the running block's line
    std::int64_t blockBis_ = -1;
    TEditBuffer* program_ = nullptr; ///< the main program
    int textId_ = 0;                 ///< label cache key of the text being read
    int nextTextId_ = 0;

    // ---- calls --------------------------------------------------------------------------------
    std::vector<tcall> calls_;
    bool modalCall_ = false; ///< G66 active
    tcall modalTemplate_;
    /// Search results of the run: (text, 'N' or 'O', number, line passed over) for labels,
    /// (text, 'E' or 'W', line start, -1) for the DO of an END and the END of a WHILE.
    std::map<std::tuple<int, char, std::int64_t, std::int64_t>, TLabelHit> labels_;
    std::vector<std::string> folder_;
    bool folderListed_ = false;
    std::uint64_t filesOpened_ = 0, filesClosed_ = 0;

    // ---- cycles and coordinate systems
    // ------------------------------------------------------------
    bool cycleActive_ = false;
    int drillAxis_ = axZ;
    double drillDepth_ = 0;
    bool depthGiven_ = false;
    std::array<TAxes, 6> offsetTable_{}; ///< G54 ... G59
    TTransforms transforms_;
    bool polar_ = false;
    bool metric_ = false;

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

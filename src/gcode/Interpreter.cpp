#include "gcode/Interpreter.h"

#include "common/MemoryBudget.h"
#include "editor/EditBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>

namespace {

constexpr char axisLetters[axisCount] = {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'};

} // namespace

std::uint64_t DefaultRecordLimit() {
    return RecordsInHalfOf(PhysicalMemoryBytes(), sizeof(TBackplotLine));
}

TInterpreter::TInterpreter(TInterpreterHost& host) : host_(host) {
    // The live view draws records on a second thread straight from the list's block: the
    // block must not move or go away under it.
    lines_.SetMoveGuard([this] { host_.ListWillChange(); });
}

TRunResult TInterpreter::CalcBtnClick(TEditBuffer& program) {
    if (inrender_) {
        TRunResult refused;
        refused.end = TRunEnd::AlreadyRunning;
        return refused;
    }
    inrender_ = true;
    try {
        StartRun(program);
        if (options_.machine == TMachine::Essi)
            RunEssi();
        else
            RunBlocks();
    } catch (const std::bad_alloc&) {
        Stop(TRunEnd::OutOfMemory);
    }
    EndRun();
    return result_;
}

void TInterpreter::StartRun(TEditBuffer& program) {
    options_ = host_.Options();
    brackets_ = TBracketPairs::For(options_.squareComments);
    eval_.SetBrackets(brackets_);
    ignoremcodes = options_.ignoreMCodes;
    diametermode = options_.DiameterMode();
    live_ = host_.LiveSegments();
    active_ = program_ = &program;
    textId_ = nextTextId_ = 0;
    labels_.clear();
    folder_.clear();
    folderListed_ = false;
    calls_.clear();
    modalCall_ = false;
    modalTemplate_ = tcall{};
    stop_ = TRunEnd::EndOfText;
    result_ = TRunResult{};

    // The list is rebuilt in the same block: a toolpath of a gigabyte is not faulted in anew
    // on every run (a program is usually run again after a small edit).
    lines_.ClearKeepingBlock();
    pending_.Reset(false);
    lowest_.fill(std::numeric_limits<double>::infinity());
    highest_.fill(-std::numeric_limits<double>::infinity());
    donotdraw = false;
    vars_.Reset();
    plane_ = options_.IsLathe() ? 18 : 17;
    host_.RunStarted();

    curLineNr_ = -1;
    transforms_ = TTransforms{}; // the axis cross is drawn untransformed
    MakeAxisRecords();

    cur_ = prev_ = localShift_ = workOffset_ = TAxes{};
    offsetTable_ = {};
    polar_ = metric_ = false;
    cycleActive_ = false;
    drillAxis_ = axZ;
    drillDepth_ = 0;
    depthGiven_ = false;
    absolute_ = true;
    subFileLevel_ = 0;
    rangeVon_ = rangeBis_ = -1;
    reg_ = {};
    codes_ = {};
    if (control.plotvon > 0) donotdraw = true;

    // The start point: an invisible move to the origin, with the text range the line cursor
    // has at the start (before the first line).
    active_->FirstLine();
    curLineNr_ = 0;
    blockVon_ = active_->linecursor().olpos;
    blockBis_ = active_->linecursor().lpos - 1;
    pen_.style = psSolid;
    AddMoveSegment(TAxes{});

    motion_ = 0;
    motionSeen_ = false;
    control.breakprogram = false;
}

void TInterpreter::MakeAxisRecords() {
    pen_ = {options_.colors.axis, psDashDotDot};
    for (int a : {axZ, axY, axX}) {
        TAxes p{};
        p[a] = -1000;
        AddMoveSegment(p);
        p[a] = 1000;
        AddLineSegment(p);
    }
}

void TInterpreter::RunBlocks() {
    while (!Stopping()) {
        if (control.breakprogram) {
            Stop(TRunEnd::Stopped);
            break;
        }
        if (!active_->NextLine()) break; // end of the text (or it could not be read)
        if (result_.blocks >= limits.maxBlocks) {
            result_.failedLine = active_->alinenr(); // the block that would run: in the loop
            Stop(TRunEnd::BlockLimit);
            break;
        }
        ++result_.blocks;
        RunBlock();
    }
}

void TInterpreter::RunBlock() {
    const TLineCursor& c = active_->linecursor();
    curLineNr_ = c.alinenr;
    blockVon_ = c.olpos;
    blockBis_ = c.lpos - 1;
    if (control.plotvon > 0 && c.olpos <= control.plotvon && control.plotvon <= c.lpos &&
        subFileLevel_ == 0)
        donotdraw = false; // drawing starts with this block
    if (control.animatesleep > 0) host_.MarkLine(*active_);

    vars_.BeginBlock();
    CleanBlock(c.line, brackets_, options_.semicolonComments, block_);
    if (options_.skipDeleted && !block_.empty() && block_[0] == '/') block_.clear();
    ClearBlockRegisters();
    // From here on the block is read without its block number.
    StripBlockNumber(block_, brackets_);
    if (!FlowStatements(block_)) return; // a condition failed: the run ends
    if (block_.find(brackets_.exprOpen) != std::string::npos &&
        !eval_.ReplaceBracketGroups(block_)) {
        Fail(eval_.failure());
        return;
    }
    if (block_.find('#') != std::string::npos) {
        eval_.AssignMacroVariables(block_, c.line, control.animatesleep > 0);
        eval_.VariablenEinsetzen(block_);
    }
    vars_.Commit();

    ReadWords(block_);
    prev_ = cur_;
    BlockActions();
    if (Stopping()) return;
    AfterBlock();
}

void TInterpreter::ClearBlockRegisters() {
    for (char letter : {'X', 'Y', 'Z', 'U', 'V', 'W', 'R'})
        Reg(letter) = TRegister{};
    for (char letter : {'A', 'B', 'C', 'L', 'P', 'O', 'M'})
        Reg(letter).given = false;
    if (!options_.ijkModal)
        for (char letter : {'I', 'J', 'K'})
            Reg(letter).given = false;
    // D, E, F, H, Q, S and T stay given once given.
    codes_ = TBlockCodes{};
}

void TInterpreter::BlockActions() {
    // The actions of a block run in this fixed order.
    if (codes_.g51_1) MirroringSetUp();
    if (polar_ && (codes_.g52 || codes_.preset)) PolarShiftValues();
    CycleWord();
    if (!codes_.g65) ApplyAxisWords();
    if (polar_) ToCartesian();
    if (codes_.g10) OffsetSetting();
    if (codes_.g51) ScalingOn();
    if (codes_.scalingOff) transforms_.scaling = false;
    if (codes_.g68) RotationOn();
    if (codes_.rotationOff) transforms_.rotation = false;
    if (codes_.mirroringOff) transforms_.mirror = {};
    if (codes_.g52) LocalShift();
    if (codes_.preset) PositionPreset();
    ModalTemplate();
    if (codes_.g12 || codes_.g13) CircleMilling();
    if (codes_.holePattern) HolePattern();
    if (Stopping()) return;
    if (codes_.g65)
        MacroCall();
    else
        Move();
    if (Stopping()) return;
    MCodes();
    if (Stopping()) return;
    DrillingStroke();
    if (polar_) ToPolar();
    ModalCallAfterMove();
}

bool TInterpreter::GivesAxisOrCentre() const {
    for (char letter : {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W', 'I', 'J', 'K'})
        if (Reg(letter).given) return true;
    return false;
}

void TInterpreter::ApplyAxisWords() {
    // With G53, and with G28 in absolute mode, the words are machine coordinates.
    const bool machine = codes_.g53 || (codes_.g28 && absolute_);
    for (int a = 0; a < axisCount; ++a) {
        const TRegister& r = Reg(axisLetters[a]);
        if (!r.given) continue;
        if (machine)
            cur_[a] = r.value + MachineZero(a);
        else if (absolute_ || (codes_.g68 && a <= axY))
            cur_[a] = r.value;
        else
            cur_[a] += r.value;
    }
}

void TInterpreter::Move() {
    // An X before the first motion code of a run does not move; any other axis word does.
    bool moves = Reg('X').given && motionSeen_;
    for (char letter : {'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W', 'I', 'J', 'K'})
        moves = moves || Reg(letter).given;
    if (!moves) return;

    // G28: a second leg of the same kind to the machine zero of every given axis.
    auto secondLeg = [this] {
        for (int a = 0; a < axisCount; ++a)
            if (Reg(axisLetters[a]).given) cur_[a] = MachineZero(a);
        AddLineSegment(cur_);
    };
    if (motion_ == 0 || (codes_.g28 && motion_ != 1)) {
        pen_ = {options_.colors.g0, psDot};
        AddLineSegment(cur_);
        if (codes_.g28) secondLeg();
        pen_.style = psSolid;
    } else if (motion_ == 1) {
        pen_.color = options_.colors.g1;
        AddLineSegment(cur_);
        if (codes_.g28) secondLeg();
    } else if (motion_ == 2 || motion_ == 3) {
        ArcMove();
    }
    // G33 and G38.2: the position follows without a drawing.
}

void TInterpreter::MCodes() {
    const TRegister& m = Reg('M');
    if (!m.given) return;
    const double v = m.value;
    if (v == 2 || v == 30)
        Stop(TRunEnd::ProgramEnd);
    else if (v == 87 || v == 88 || v == 89)
        MirroringMCodes(int(v));
    else if (v == 97 || v == 98)
        SubprogramCall();
    else if (v == 99)
        ReturnFromCall();
}

void TInterpreter::AfterBlock() {
    // The block's own line, even when a jump or a call moved the cursor.
    if (control.plotbis > 0 && blockVon_ <= control.plotbis && control.plotbis <= blockBis_ + 1 &&
        subFileLevel_ == 0) {
        control.pause = true;
        control.animatesleep = 100;
    }
    ++curLineNr_;
    if (control.animatesleep > 0) {
        const double ms = control.verzoeg;
        host_.Sleep(ms > 0 ? (ms < INT_MAX ? int(ms) : INT_MAX) : 0);
    }
    host_.ProcessMessages(control);
    while (control.pause && !control.oneline && !control.breakprogram)
        host_.WaitMessages(control);
    control.oneline = false;
}

void TInterpreter::Fail(const std::string& why) {
    result_.failure = why;
    result_.failedLine = curLineNr_;
    Stop(TRunEnd::Failed);
}

bool TInterpreter::CountWithinLimit(double count, const char* what) {
    // Compared as reals: a count of 1e300 must not wrap into a small integer.
    if (!(std::fabs(std::nearbyint(count)) > double(limits.maxRecords))) return true;
    Fail(std::string(what) + " beyond the record limit");
    return false;
}

void TInterpreter::EndRun() {
    // Subprogram files still open are closed, innermost first, and the main program is the
    // text read again.
    UnwindCalls();
    active_ = nullptr;
    program_ = nullptr;
    subFileLevel_ = 0;
    result_.end = stop_;
    control.animatesleep = 0;
    control.plotbis = 0;
    control.plotvon = 0;
    inrender_ = false;
    ApplyCoordinateChanges(); // the list shows the run's final coordinate system
    host_.ListWillChange();
    lines_.Trim(); // the block was kept from the last run: give back what this one left over
    host_.RunFinished(result_);
}

void TInterpreter::AddLineSegment(const TAxes& p) {
    // Rotation, scaling and mirroring apply to what is stored and drawn; the run's
    // positions stay untransformed.
    if (!transforms_.Any()) {
        AddRecord(p, !donotdraw);
        return;
    }
    TAxes q = p;
    Transform(q);
    AddRecord(q, !donotdraw);
}

void TInterpreter::AddMoveSegment(const TAxes& p) {
    AddRecord(p, false);
}

void TInterpreter::AddRecord(const TAxes& p, bool visible) {
    if (Stopping()) return; // a run that ends makes no more records
    if (lines_.count() >= limits.maxRecords) {
        result_.failedLine = curLineNr_;
        Stop(TRunEnd::RecordLimit);
        return;
    }
    // An overflow (incremental sums, rotation, scaling) never reaches the list: the picture
    // and every printed value stay numbers.
    // One test for all axes: a value times zero is zero unless the value is not finite.
    double zero = 0;
    for (int a = 0; a < axisCount; ++a)
        zero += p[a] * 0.0;
    if (zero != 0) {
        Fail("coordinate is not finite");
        return;
    }
    TBackplotLine r{};
    if (curLineNr_ == -1) {
        r.posvon = r.posbis = -1;
    } else if (subFileLevel_ > 0) {
        r.posvon = rangeVon_;
        r.posbis = rangeBis_;
    } else {
        r.posvon = blockVon_;
        r.posbis = blockBis_;
    }
    r.x = p[axX];
    r.y = p[axY];
    r.z = p[axZ];
    r.a = p[axA];
    r.b = p[axB];
    r.c = p[axC];
    r.u = p[axU];
    r.v = p[axV];
    r.w = p[axW];
    r.color = pen_.color;
    r.visible = visible ? 1 : 0;
    r.style = pen_.style;
    if (!lines_.Add(r)) {
        Stop(TRunEnd::OutOfMemory);
        return;
    }
    pending_.RecordAdded(lines_.count() - 1);
    for (int a = 0; a < axisCount; ++a) {
        lowest_[a] = std::min(lowest_[a], p[a]);
        highest_[a] = std::max(highest_[a], p[a]);
    }
    if (live_) host_.SegmentAdded(r, lines_.count() - 1);
}

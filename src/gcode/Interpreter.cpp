#include "gcode/Interpreter.h"

#include "editor/EditBuffer.h"

#include <climits>
#include <new>

namespace {

constexpr char axisLetters[axisCount] = {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'};

} // namespace

TInterpreter::TInterpreter(TInterpreterHost& host) : host_(host) {}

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
    active_ = &program;
    stop_ = TRunEnd::EndOfText;
    result_ = TRunResult{};

    lines_.Clear();
    donotdraw = false;
    vars_.Reset();
    plane_ = options_.IsLathe() ? 18 : 17;
    host_.RunStarted();

    curLineNr_ = -1;
    MakeAxisRecords();

    cur_ = prev_ = localShift_ = workOffset_ = TAxes{};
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
    if (!FlowStatements(block_)) {
        AfterBlock();
        return;
    }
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

bool TInterpreter::FlowStatements(std::string& block) {
    // The flow statements IF, GOTO, END, WHILE and DO are read here, on the block without
    // its block number: they may empty or shorten the block or move the line cursor; false
    // would end the block. They are not recognised yet, so every block runs as words.
    (void)block;
    return true;
}

void TInterpreter::BlockActions() {
    // The actions of a block run in this fixed order: mirroring set-up (G51.1); polar
    // conversion of shift values; the canned cycle word; the axis words; polar to cartesian;
    // G10 L2; G51; G68; G52; G92/G50; the G66 template; G12/G13; hole patterns; the move
    // (or, with G65, the macro call); M codes; the drilling stroke; cartesian to polar; the
    // modal macro call after a move. Those not handled here are read into `codes_` only.
    if (!codes_.g65) {
        ApplyAxisWords();
        Move();
    }
    MCodes();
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
    // M2 and M30 end the program; so does M99 outside a subprogram (no subprogram runs
    // yet). M87 ... M89 (mirroring) and M97/M98 (calls) are not handled here.
    if (m.value == 2 || m.value == 30 || m.value == 99) Stop(TRunEnd::ProgramEnd);
}

void TInterpreter::AfterBlock() {
    const TLineCursor& c = active_->linecursor();
    if (control.plotbis > 0 && c.olpos <= control.plotbis && control.plotbis <= c.lpos &&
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

void TInterpreter::EndRun() {
    // Subprogram files still open would be closed here, innermost first, and the main
    // program's editor made active again.
    active_ = nullptr;
    subFileLevel_ = 0;
    result_.end = stop_;
    control.animatesleep = 0;
    control.plotbis = 0;
    control.plotvon = 0;
    inrender_ = false;
    lines_.DoneGrowing(); // the list is complete: cheap to read from now on
    host_.RunFinished(result_);
}

void TInterpreter::AddLineSegment(const TAxes& p) {
    // Rotation, scaling and mirroring of the coordinate systems apply here, to what is
    // stored and drawn; the run's positions stay untransformed.
    AddRecord(p, !donotdraw);
}

void TInterpreter::AddMoveSegment(const TAxes& p) {
    AddRecord(p, false);
}

void TInterpreter::AddRecord(const TAxes& p, bool visible) {
    if (lines_.count() >= limits.maxRecords) {
        Stop(TRunEnd::RecordLimit);
        return;
    }
    TBackplotLine r{};
    if (curLineNr_ == -1) {
        r.posvon = r.posbis = -1;
    } else if (subFileLevel_ > 0) {
        r.posvon = rangeVon_;
        r.posbis = rangeBis_;
    } else {
        const TLineCursor& c = active_->linecursor();
        r.posvon = c.olpos;
        r.posbis = c.lpos - 1;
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
    const TBackplotLine* added = lines_.Add(r);
    if (!added) {
        Stop(TRunEnd::OutOfMemory);
        return;
    }
    if (live_) host_.SegmentAdded(*added, lines_.count() - 1);
}

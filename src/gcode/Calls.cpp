// Subprogram and macro calls: M98/M97, G65, the modal call G66/G67, the return M99, and the
// search for a called program in the program text and in the subprogram folder.

#include "gcode/Interpreter.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

/// Nearest integer, halves away from zero; values beyond the 64-bit range saturate, NaN
/// gives 0.
std::int64_t Round(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return std::llround(v);
}

/// The variables the argument letters of G65 and G66 are written to (#1 ... #26); 0: none.
constexpr int argumentVariable[26] = {
    1,  // A
    2,  // B
    3,  // C
    7,  // D
    8,  // E
    9,  // F
    0,  // G
    11, // H
    4,  // I
    5,  // J
    6,  // K
    0,  // L
    13, // M
    0,  // N
    0,  // O
    0,  // P
    17, // Q
    18, // R
    19, // S
    20, // T
    21, // U
    22, // V
    23, // W
    24, // X
    25, // Y
    26, // Z
};

} // namespace

tcall* TInterpreter::PushCall(std::int64_t prognr, std::int64_t count) {
    // A program that calls itself without end would fill the memory within seconds (a
    // call keeps #0 ... #99 twice): far beyond any control's nesting, the run ends.
    if (calls_.size() >= maxCallDepth) {
        Fail("calls nested more than " + std::to_string(maxCallDepth) + " deep");
        return nullptr;
    }
    tcall& call = calls_.emplace_back();
    call.linenr = curLineNr_;
    call.callStart = blockVon_;
    call.prognr = prognr;
    call.count = count;
    for (int n = 0; n < 100; ++n)
        call.saved[n] = vars_.va(n);
    return &call;
}

void TInterpreter::WriteArguments(std::array<double, 100>& to) const {
    for (int letter = 0; letter < 26; ++letter) {
        const int n = argumentVariable[letter];
        if (n && reg_[letter].given) to[n] = reg_[letter].value;
    }
}

void TInterpreter::SubprogramCall() {
    const TRegister& p = Reg('P');
    const TRegister& o = Reg('O');
    std::int64_t prognr = p.given ? Round(p.value) : o.given ? Round(o.value) : 0;
    std::int64_t count = 1;
    if (Reg('L').given) {
        count = Round(Reg('L').value);
    } else if (Reg('K').given) {
        count = Round(Reg('K').value);
    } else if (p.given && prognr > 9999) {
        // P30010: program 10, three times
        count = prognr / 10000;
        prognr %= 10000;
    }
    if (PushCall(prognr, count) && count > 0) CallSubprogram(prognr);
}

void TInterpreter::MacroCall() {
    const std::int64_t prognr = Reg('P').given ? Round(Reg('P').value) : 0;
    if (!PushCall(prognr, 1)) return;
    std::array<double, 100> va;
    for (int n = 0; n < 100; ++n)
        va[n] = vars_.va(n);
    WriteArguments(va);
    for (int n = 0; n < 100; ++n)
        vars_.Set(n, va[n]);
    CallSubprogram(prognr);
}

void TInterpreter::ModalTemplate() {
    if (codes_.modalOff) modalCall_ = false;
    if (!codes_.g66) return;
    modalCall_ = true;
    modalTemplate_.prognr = Reg('P').given ? Round(Reg('P').value) : 0;
    modalTemplate_.count = 1;
    for (int n = 0; n < 100; ++n)
        modalTemplate_.args[n] = vars_.va(n);
    WriteArguments(modalTemplate_.args);
}

void TInterpreter::ModalCallAfterMove() {
    if (!modalCall_ || codes_.g66 || !GivesAxisOrCentre()) return;
    modalCall_ = false; // set again at the return
    tcall* pushed = PushCall(modalTemplate_.prognr, modalTemplate_.count);
    if (!pushed) return;
    tcall& call = *pushed;
    call.modal = true;
    call.args = modalTemplate_.args;
    for (int n = 0; n < 100; ++n)
        vars_.Set(n, call.args[n]);
    CallSubprogram(call.prognr);
}

void TInterpreter::CallSubprogram(std::int64_t n) {
    // O n in the text, then a file in the folder (which wins), then N n in the text. The
    // calling block is no label: "N20 M98 P20" or "M98 O20" would call themselves.
    const tcall& caller = calls_.back();
    const std::int64_t skip = caller.callStart; // the caller's text is the one searched
    bool found = FindLabelFromStart('O', n, skip);
    if (!options_.subprogramFolder.empty()) {
        for (const std::string& name : FolderEntries()) {
            if (!FindLabel(name, 'O', n)) continue;
            const std::filesystem::path path =
                std::filesystem::path(options_.subprogramFolder) / name;
            if (OpenSubprogramFile(path.string())) found = true;
            break;
        }
    }
    if (!found) found = FindLabelFromStart('N', n, skip);
    if (!found) {
        // Nothing to run: back to the calling line, so the call has no effect.
        const tcall& call = calls_.back();
        ContinueAfter(call.callStart, call.linenr);
    }
}

const std::vector<std::string>& TInterpreter::FolderEntries() {
    // Listed once per run, in the order the file system gives.
    if (folderListed_) return folder_;
    folderListed_ = true;
    std::error_code ec;
    std::filesystem::directory_iterator it(options_.subprogramFolder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        folder_.push_back(it->path().filename().string());
    }
    return folder_;
}

bool TInterpreter::OpenSubprogramFile(const std::string& path) {
    auto file = std::make_unique<TEditBuffer>();
    if (file->OpenFileWithName(path) != TFileResult::Ok) return false; // as if not there
    if (calls_.empty()) return false; // cannot happen: every call pushes first
    tcall& call = calls_.back();
    call.fromfile = true;
    call.editor = active_;
    call.filename = active_->afilename;
    call.changed = active_->changed;
    if (subFileLevel_ == 0) {
        // Records made inside the file carry the outermost calling block's range.
        rangeVon_ = blockVon_;
        rangeBis_ = blockBis_;
    }
    ++subFileLevel_;
    ++filesOpened_;
    file->SetUnChanged();
    file->FirstLine();
    call.fileTextId = textId_ = ++nextTextId_;
    active_ = file.get();
    call.file = std::move(file);
    curLineNr_ = -1; // records the calling block still makes get no range
    host_.SubprogramOpened(*active_);
    return true;
}

void TInterpreter::CloseSubprogramFile(tcall& call) {
    if (!call.fromfile) return;
    call.fromfile = false;
    --subFileLevel_;
    ++filesClosed_;
    active_ = call.editor;
    // Back in the caller's text: its label searches count again.
    textId_ = 0;
    for (const tcall& c : calls_)
        if (c.fromfile) textId_ = c.fileTextId;
    host_.SubprogramClosed(*call.file, *active_, call.filename, call.changed);
    // Labels found in the closed file are no longer valid for a later file.
    std::erase_if(labels_, [&](const auto& e) { return std::get<0>(e.first) == call.fileTextId; });
    call.file.reset();
    curLineNr_ = -1; // the block's own range belongs to the closed file
}

void TInterpreter::ReturnFromCall() {
    if (calls_.empty()) {
        Stop(TRunEnd::ProgramEnd); // M99 without a call ends the program
        return;
    }
    tcall& call = calls_.back();
    CloseSubprogramFile(call);
    if (call.modal) {
        modalCall_ = true;
        codes_.g66 = true; // the return block itself makes no new modal call
    }
    --call.count;
    for (int n = 0; n < 100; ++n)
        vars_.Set(n, call.saved[n]);
    ContinueAfter(call.callStart, call.linenr);
    if (call.count < 1) {
        calls_.pop_back();
    } else {
        // The next repetition, made from the calling line as the first one was.
        blockVon_ = call.callStart;
        blockBis_ = active_->linecursor().lpos - 1;
        curLineNr_ = call.linenr;
        CallSubprogram(call.prognr);
    }
}

void TInterpreter::UnwindCalls() {
    while (!calls_.empty()) {
        CloseSubprogramFile(calls_.back());
        calls_.pop_back();
    }
    active_ = program_;
    textId_ = 0;
}

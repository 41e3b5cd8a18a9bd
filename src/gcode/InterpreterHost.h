#pragma once
// What the interpreter needs from the window it runs in. The main window implements it with
// Qt (live drawing, event processing, the editor's selection); the command-line tool and the
// tests implement it without a window.

#include "gcode/BackplotLine.h"
#include "gcode/Expression.h"
#include "gcode/InterpreterOptions.h"

#include <cstdint>
#include <string>

class TEditBuffer;

/// The run-control fields the user interface changes while a run is in progress (from the
/// host's event processing) and the interpreter reads after every block.
struct TRunControl {
    bool breakprogram = false; ///< stop after the current block
    bool pause = false;        ///< wait after each block until `oneline` is set
    bool oneline = false;      ///< run one more block while paused
    int animatesleep = 0;      ///< animation on when above 0: blocks are marked, then delayed
    double verzoeg = 0;        ///< the delay per block while animating, in milliseconds
    std::int64_t plotvon = 0;  ///< byte offset to start drawing at (0: from the start)
    std::int64_t plotbis = 0;  ///< byte offset to pause at (0: none)
};

enum class TRunEnd {
    EndOfText,      ///< the program text has no more lines
    ProgramEnd,     ///< M2, M30, or M99 outside a subprogram
    Stopped,        ///< `breakprogram`
    BlockLimit,     ///< TRunLimits::maxBlocks blocks were run
    RecordLimit,    ///< TRunLimits::maxRecords records were made
    Failed,         ///< an expression failed where nothing catches it
    OutOfMemory,    ///< the toolpath list could not grow
    AlreadyRunning, ///< refused: a run is in progress
};

struct TRunResult {
    TRunEnd end = TRunEnd::EndOfText;
    std::uint64_t blocks = 0;     ///< blocks (lines) run
    std::int64_t failedLine = -1; ///< Failed, RecordLimit: the line number of the block
    std::string failure;          ///< Failed: what went wrong
};

class TInterpreterHost : public TMacroHost {
public:
    /// Asked once at the start of every run.
    virtual TInterpreterOptions Options() { return {}; }

    /// A run starts: the list is empty; clear the picture.
    virtual void RunStarted() {}
    /// True when every new record is to be handed to SegmentAdded (live drawing).
    virtual bool LiveSegments() { return false; }
    /// A record was appended to the list (index `index`).
    virtual void SegmentAdded(const TBackplotLine& record, std::size_t index) {
        (void)record;
        (void)index;
    }

    /// Called once after every block: process pending events. The host may skip work when
    /// called again within a few milliseconds, but not while `control.animatesleep` > 0 or
    /// `control.pause` is set, so that pause, step, stop and animation act at the next block.
    virtual void ProcessMessages(TRunControl& control) { (void)control; }
    /// Called while `control.pause` is set and `control.oneline` is not: wait for and process
    /// events. A host without events cannot resume a pause, so by default it ends the pause.
    virtual void WaitMessages(TRunControl& control) { control.pause = false; }
    /// While animating: the block about to run is selected in the editor it is read from.
    virtual void MarkLine(TEditBuffer& editor) { (void)editor; }
    /// While animating: the delay after a block.
    virtual void Sleep(int milliseconds) { (void)milliseconds; }

    /// A subprogram file was opened for a call and is read from now on: the window shows it
    /// (when "Zeige gelandene Unterprogramme im Editor" is checked) and its caption names
    /// `file.afilename` as an unchanged file.
    virtual void SubprogramOpened(TEditBuffer& file) { (void)file; }
    /// The subprogram file is closed (at its return or at the end of the run); reading goes
    /// on in `back`. The caption goes back to `filename` with the changed flag `changed`.
    virtual void SubprogramClosed(TEditBuffer& file, TEditBuffer& back, const std::string& filename,
                                  bool changed) {
        (void)file;
        (void)back;
        (void)filename;
        (void)changed;
    }
    /// Records already in the list are about to be changed in place or the list's block to
    /// be resized: whoever reads them on another thread stops now.
    virtual void ListWillChange() {}
    /// Records already in the list are to be moved (a work offset, a local shift, a position
    /// preset or a change of units re-expressed the toolpath). The list shows it once the
    /// host calls TInterpreter::ApplyCoordinateChanges, and at the latest when the run ends;
    /// a host that draws during the run does both at its next update, then redraws.
    virtual void RecordsMoved() {}

    /// The run has ended (also after a failure): repaint from the list.
    virtual void RunFinished(const TRunResult& result) { (void)result; }
};

#include "app/RunController.h"

#include "backplot/BackplotView.h"
#include "backplot/CalcForms.h"
#include "editor/TTextEditorLightningFast.h"
#include "l10n/ComponentWalker.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

TRunController::TRunController(QMainWindow& window, TRunWindow& host)
    : QObject(&window), window_(window), host_(host) {
    setObjectName(QStringLiteral("runController"));
    interp = std::make_unique<TInterpreter>(static_cast<TInterpreterHost&>(*this));
    auto timer = [this](int interval) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(interval);
        return t;
    };
    Timer2 = timer(1000);
    connect(Timer2, &QTimer::timeout, this, [this] {
        // Events are processed during a run, so this can fire inside the run an edit or a
        // newly opened file ends: wait until it has returned, or the fit would frame the
        // old program and the new one would never run.
        if (interp->inrender()) {
            Timer2->start(10);
            return;
        }
        CalcBtnClick();
        if (freshloaded) {
            freshloaded = false;
            PaintBox1->FitAll(true);
        }
    });
    // The plot commands pressed during a run wait for it to end, then put the editor's
    // view back as it was when the button was pressed.
    auto restoreEditor = [this] {
        memo1->buffer().posy = oposy2;
        memo1->buffer().curx = memo1->buffer().markx = ocurx2;
    };
    Timer5 = timer(100);
    connect(Timer5, &QTimer::timeout, this, [this, restoreEditor] {
        restoreEditor();
        PlotBisZumCursor();
    });
    Timer6 = timer(1000);
    connect(Timer6, &QTimer::timeout, this, [this, restoreEditor] {
        restoreEditor();
        PlotAbDemCursor();
    });
    Timer7 = timer(100);
    connect(Timer7, &QTimer::timeout, this, [this, restoreEditor] {
        restoreEditor();
        auswahlDeferred_ = true;
        AuswahlPlotten();
    });
    Timer8 = timer(100);
    connect(Timer8, &QTimer::timeout, this, &TRunController::EineZeileWeiter);
}

TRunController::~TRunController() = default;

void TRunController::Attach(TTextEditorLF* editor, TBackplotView* view, QDoubleSpinBox* delay,
                            TShowVariablesForm* variables) {
    memo1 = editor;
    PaintBox1 = view;
    verzoeg = delay;
    ShowVariablesForm = variables;
}

void TRunController::CalcBtnClick() {
    if (interp->inrender()) return;
    control().verzoeg = verzoeg->value();
    // A run (an endless loop, a block of a billion holes) stops before it could fill the
    // machine's memory; what it made stays and is drawn. A large list grows in place, so
    // its memory is what its records use.
    const TWindowRunLimits limits = host_.RunLimits();
    interp->limits.maxBlocks = std::max<std::uint64_t>(1, limits.maxBlocks);
    interp->limits.maxRecords =
        std::max<std::uint64_t>(1, limits.memoryBytes / sizeof(TBackplotLine));
    memoryBudget_ = limits.memoryBytes;
    lastrun = interp->CalcBtnClick(memo1->buffer());
}

void TRunController::EditorChanged(bool autoRefresh) {
    if (interp->inrender()) {
        control().pause = false;
        control().breakprogram = true;
    }
    // The timer fires after the ended run has returned, so it may be started during one.
    if (autoRefresh) Timer2->start();
}

void TRunController::EndForClose() {
    for (QTimer* t : {Timer2, Timer5, Timer6, Timer7, Timer8})
        t->stop();
    if (!interp->inrender()) return;
    control().pause = false;
    control().breakprogram = true;
}

void TRunController::DarstellungAktuallisieren() {
    control().pause = false;
    control().animatesleep = 0;
    if (interp->inrender()) { // end this run; the new one starts once it has returned
        control().breakprogram = true;
        Timer2->start(10);
        return;
    }
    CalcBtnClick();
}

void TRunController::BerechnungUnterbrechen() {
    control().breakprogram = true;
    control().pause = false;
}

void TRunController::ZumAnfang() {
    control().pause = false;
    control().breakprogram = true;
    Timer8->start();
}

void TRunController::Animieren() {
    if (interp->inrender() && control().pause) {
        control().pause = false;
        return;
    }
    control().animatesleep = 100;
    CalcBtnClick();
}

void TRunController::PauseClick() {
    if (interp->inrender()) control().pause = true;
}

void TRunController::EineZeileWeiter() {
    control().pause = true;
    control().animatesleep = 100;
    if (interp->inrender())
        control().oneline = true;
    else
        CalcBtnClick();
}

bool TRunController::EndRunForPlot(QTimer* deferred) {
    if (!interp->inrender()) return false;
    control().pause = false;
    control().breakprogram = true;
    oposy2 = memo1->buffer().posy;
    ocurx2 = memo1->buffer().curx;
    deferred->start();
    return true;
}

void TRunController::PlotBisZumCursor() {
    if (EndRunForPlot(Timer5)) return;
    control().animatesleep = 0;
    control().plotbis = memo1->buffer().curx;
    CalcBtnClick();
}

void TRunController::PlotAbDemCursor() {
    if (EndRunForPlot(Timer6)) return;
    control().animatesleep = 0;
    control().plotvon = memo1->buffer().curx;
    CalcBtnClick();
}

void TRunController::AuswahlPlotten() {
    const bool deferred = auswahlDeferred_;
    auswahlDeferred_ = false;
    if (EndRunForPlot(Timer7)) return;
    control().pause = false;
    control().animatesleep = 0;
    const TEditBuffer& doc = memo1->buffer();
    control().plotvon = deferred ? doc.curx : std::min(doc.curx, doc.markx);
    control().plotbis = deferred ? doc.curx : std::max(doc.curx, doc.markx);
    CalcBtnClick();
}

void TRunController::RunStarted() {
    PaintBox1->BeginLive();
}

void TRunController::ProcessMessages(TRunControl& c) {
    // Events every block would cost more than the run itself on big programs: every 15 ms
    // is enough for typing and buttons; while animating or stepping every block counts.
    const bool everyBlock = c.animatesleep > 0 || c.pause;
    if (!everyBlock && (++blocksSinceClock_ & 63) != 0) return; // the clock costs too
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    const auto now = std::uint64_t(clock.elapsed());
    if (c.animatesleep <= 0 && !c.pause && now - lastEvents_ < 15) return;
    lastEvents_ = now;
    c.verzoeg = verzoeg->value();
    ShowMovedRecords(everyBlock);
    PaintBox1->FlushLive(everyBlock); // animating or stepping: show every block
    QCoreApplication::processEvents();
    // The records since this update are drawn on the second core while the run goes on.
    if (c.animatesleep <= 0 && !c.pause && !c.breakprogram) PaintBox1->StartLiveBatch();
}

void TRunController::WaitMessages(TRunControl&) {
    ShowMovedRecords(true);
    PaintBox1->FlushLive(true);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void TRunController::MarkLine(TEditBuffer& editor) {
    editor.MarkLine();
    if (&editor == &memo1->buffer()) {
        memo1->RepaintAll();
        return;
    }
    // A subprogram file: its shown editor reads the same file; select the same line there.
    for (const TShownSubprogram& s : subprograms_) {
        if (s.file != &editor || !s.editor) continue;
        TEditBuffer& shown = s.editor->buffer();
        const TLineCursor& c = editor.linecursor();
        shown.linecursor().SeekLine(c.olpos, c.alinenr);
        shown.linecursor().NextLine();
        shown.MarkLine();
        s.editor->RepaintAll();
    }
}

TTextEditorLF* TRunController::ShownEditor() const {
    for (auto it = subprograms_.rbegin(); it != subprograms_.rend(); ++it)
        if (it->editor) return it->editor;
    return memo1;
}

void TRunController::SubprogramOpened(TEditBuffer& file) {
    // The caption names the subprogram file while it runs. The window's own file name stays
    // the main program's, so that saving during a run still writes the main program.
    const QString path = QFile::decodeName(file.afilename.c_str());
    host_.ShowFileCaption(path, false);
    TTextEditorLF* shown = nullptr;
    if (host_.ShowSubprograms()) {
        // A view of the file in place of the editor shown so far. It takes no input: the
        // file is only read, and edits in a view that closes with the return would be lost.
        TTextEditorLF* before = ShownEditor();
        auto* split = static_cast<QSplitter*>(memo1->parentWidget());
        shown = new TTextEditorLF(split);
        shown->setObjectName(QStringLiteral("subprogramEditor"));
        shown->doCNCHilight = true;
        shown->setdonotsetcaption0(true);
        shown->OpenFileWithName(path);
        shown->setEnabled(false);
        split->insertWidget(split->indexOf(before), shown);
        before->hide();
        shown->show();
    }
    subprograms_.push_back({&file, shown});
}

void TRunController::SubprogramClosed(TEditBuffer& file, TEditBuffer& back,
                                      const std::string& filename, bool isChanged) {
    if (subprograms_.empty() || subprograms_.back().file != &file) return;
    TTextEditorLF* shown = subprograms_.back().editor;
    subprograms_.pop_back();
    if (shown) {
        ShownEditor()->show();
        // At once, not later: a run may open and close a file many thousand times before
        // the event loop could delete them.
        delete shown;
    }
    if (&back == &memo1->buffer())
        host_.ShowOwnCaption();
    else
        host_.ShowFileCaption(QFile::decodeName(filename.c_str()), isChanged);
}

void TRunController::ListWillChange() {
    PaintBox1->JoinLive();
}

void TRunController::RecordsMoved() {
    // A work offset, shift, preset or unit change re-expressed the path drawn so far. Any
    // number of them cost one pass over the list and one redraw, at a live update.
    PaintBox1->LiveRecordsMoved();
}

void TRunController::ShowMovedRecords(bool now) {
    if (!PaintBox1->LiveRedrawDue(now)) return;
    interp->ApplyCoordinateChanges();
    PaintBox1->RedrawLive();
}

void TRunController::Sleep(int milliseconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds && !control().breakprogram)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents,
                                        int(std::max<qint64>(1, milliseconds - t.elapsed())));
}

void TRunController::RunFinished(const TRunResult& result) {
    PaintBox1->EndLive();
    // The picture stops where the run failed: say where and why.
    if (result.end == TRunEnd::Failed)
        window_.statusBar()->showMessage(TrText("Berechnung abgebrochen in Zeile %1: %2")
                                             .arg(result.failedLine + 1)
                                             .arg(QString::fromStdString(result.failure)),
                                         15000);
    else if (result.end == TRunEnd::RecordLimit)
        window_.statusBar()->showMessage(
            TrText("Berechnung abgebrochen in Zeile %1: mehr als %2 Datensätze "
                   "(Speichergrenze %3 MB, Optionen → Grenzen der Berechnung)")
                .arg(result.failedLine + 1)
                .arg(interp->limits.maxRecords)
                .arg(memoryBudget_ >> 20),
            15000);
    else if (result.end == TRunEnd::BlockLimit)
        window_.statusBar()->showMessage(
            TrText("Berechnung abgebrochen in Zeile %1: mehr als %2 Blöcke "
                   "(Optionen → Grenzen der Berechnung)")
                .arg(result.failedLine + 1)
                .arg(interp->limits.maxBlocks),
            15000);
}

void TRunController::VariableAssigned(int n, double value) {
    ShowVariablesForm->VariableAssigned(n, value);
}

void TRunController::MacroOutput(const std::string& caption, const std::string& text) {
    if (!host_.ModalBoxesAllowed()) return;
    QMessageBox::information(&window_, QString::fromLatin1(caption.c_str()),
                             QString::fromLatin1(text.c_str()));
}

#pragma once
// The run control of the program view: it hosts the interpreter, keeps the run, plot, step
// and animation state with its timers, and shows the subprogram files a run opens. The main
// window wires its buttons and menus to it.

#include "app/RunLimitsForm.h"
#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"
#include "gcode/Interpreter.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QDoubleSpinBox;
class QMainWindow;
class QTimer;
class TBackplotView;
class TShowVariablesForm;
class TTextEditorLF;

/// What a run needs from the window it runs in.
class TRunWindow {
public:
    /// The options of the next run, as the menus set them.
    virtual TInterpreterOptions RunOptions() const = 0;
    /// How far the next run may go, as the settings say.
    virtual TWindowRunLimits RunLimits() const = 0;
    /// The caption names `path` (a subprogram file while it runs).
    virtual void ShowFileCaption(const QString& path, bool changed) = 0;
    /// The caption names the window's own file again.
    virtual void ShowOwnCaption() = 0;
    /// "Zeige gelandene Unterprogramme im Editor" is checked now.
    virtual bool ShowSubprograms() const = 0;
    /// False in tests, which answer no modal boxes.
    virtual bool ModalBoxesAllowed() const = 0;

protected:
    ~TRunWindow() = default;
};

class TRunController : public QObject, private TInterpreterHost {
    Q_OBJECT
public:
    TRunController(QMainWindow& window, TRunWindow& host);
    ~TRunController() override;

    /// The window's parts the run uses; called once they exist, before the first run.
    void Attach(TTextEditorLF* editor, TBackplotView* view, QDoubleSpinBox* delay,
                TShowVariablesForm* variables);

    TInterpreter& interpreter() { return *interp; }
    TRunControl& control() { return interp->control; }
    const TDynaArray<TBackplotLine>& lines() const { return interp->lines(); }
    bool inrender() const { return interp->inrender(); }

    std::unique_ptr<TInterpreter> interp;
    TRunResult lastrun;
    /// A file was loaded: the first automatic run fits the view to it.
    bool freshloaded = false;

    QTimer* Timer2 = nullptr; ///< automatic refresh 1000 ms after the last edit
    QTimer* Timer5 = nullptr; ///< deferred "Plot bis zum Cursor"
    QTimer* Timer6 = nullptr; ///< deferred "Plot ab dem Cursor"
    QTimer* Timer7 = nullptr; ///< deferred "Auswahl bzw aktuelle Zeile plotten"
    QTimer* Timer8 = nullptr; ///< deferred restart in single-step mode

    /// Runs the program in the editor and shows its toolpath (nothing while a run is on).
    void CalcBtnClick();
    /// The editor's text changed: a run in progress ends at once; with `autoRefresh` a new
    /// one follows the last edit.
    void EditorChanged(bool autoRefresh);

    // The run and plot controls of the first tool bar.
    void DarstellungAktuallisieren();
    void BerechnungUnterbrechen();
    void ZumAnfang();
    void Animieren();
    void PauseClick();
    void EineZeileWeiter();
    void PlotBisZumCursor();
    void PlotAbDemCursor();
    void AuswahlPlotten();

    /// The window closes: a run in progress ends (a paused one too) and nothing starts a
    /// new one, so that the event loop the run holds can return.
    void EndForClose();

private:
    // TInterpreterHost
    TInterpreterOptions Options() override { return host_.RunOptions(); }
    void RunStarted() override;
    // The view draws new records from the list in batches while events are processed.
    void ProcessMessages(TRunControl& control) override;
    void WaitMessages(TRunControl& control) override;
    void MarkLine(TEditBuffer& editor) override;
    void SubprogramOpened(TEditBuffer& file) override;
    void SubprogramClosed(TEditBuffer& file, TEditBuffer& back, const std::string& filename,
                          bool changed) override;
    void RecordsMoved() override;
    /// Brings the moved records up to date and draws them anew when the view is due for it.
    void ShowMovedRecords(bool now);
    void ListWillChange() override;
    void Sleep(int milliseconds) override;
    void RunFinished(const TRunResult& result) override;
    void MacroOutput(const std::string& caption, const std::string& text) override;
    void VariableAssigned(int n, double value) override;

    /// Ends a run in progress and remembers the editor's view, before a plot command.
    bool EndRunForPlot(QTimer* deferred);
    /// The editor that is shown in the editor area: the window's or the innermost
    /// subprogram's.
    TTextEditorLF* ShownEditor() const;

    QMainWindow& window_;
    TRunWindow& host_;
    TTextEditorLF* memo1 = nullptr;
    TBackplotView* PaintBox1 = nullptr;
    QDoubleSpinBox* verzoeg = nullptr;
    TShowVariablesForm* ShowVariablesForm = nullptr;

    std::int64_t oposy2 = 0, ocurx2 = 0;
    bool auswahlDeferred_ = false; ///< the selection plot comes from its timer
    std::uint64_t lastEvents_ = 0;
    std::uint32_t blocksSinceClock_ = 0;
    std::uint64_t memoryBudget_ = 0; ///< of the run in progress or the last one, in bytes
    /// The subprogram files a run has open, innermost last, with the editor that shows
    /// each (null when "Zeige gelandene Unterprogramme im Editor" was off at its opening).
    struct TShownSubprogram {
        TEditBuffer* file;
        TTextEditorLF* editor;
    };
    std::vector<TShownSubprogram> subprograms_;
};

#pragma once
// TMainform: the main window. It owns the program editor `memo1`, the page control with
// the file browsers, the program view and the DXF conversion options, the menus and the
// settings files of the window.

#include "app/FormatTools.h"
#include "app/SettingsFiles.h"
#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"
#include "gcode/Interpreter.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QSettings;
class QSplitter;
class QTabWidget;
class QTimer;
class TBackplotView;
enum class TStandardView;
class TFileBrowserTab;
class TFormStorage;
class TGotoLineForm;
class TNummerBlocksForm;
class TOptionenForm;
class TShowVariablesForm;
class TAusdruckberechnenForm;
class TSubprogramFolderForm;
class TQtUserDialogs;
class TTextEditorLF;

class TMainform : public QMainWindow, private TInterpreterHost {
    Q_OBJECT
public:
    /// `settingsFolder`: where options.dat and the other settings files live (with a
    /// trailing "/"); empty: the per-user settings folder.
    explicit TMainform(const QString& settingsFolder = QString(), QWidget* parent = nullptr);
    ~TMainform() override;

    // ---- files ---------------------------------------------------------------------
    /// The unsaved-changes question; false when the user cancels (or the save fails).
    bool AskToSave();
    void NewAll();
    void OpenFile();
    bool OpenFileWithName(const QString& sfn);
    bool SaveFile();
    bool SaveTheFile(const QString& name);
    /// The save dialog, then SaveTheFile; the name gets ".nc" when it has no extension.
    bool SaveAs();
    void SetChanged();
    void SetUnChanged();
    void UpdateCaption();
    void AddtoFavorites(const QString& s);

    // ---- formatting ------------------------------------------------------------------
    TBracketPairs CommentBrackets() const;
    void RenumberBlocks(const TRenumberOptions& options);
    bool GotoLineNumber(std::int64_t n, bool fromNBlocks);
    TGotoLineForm* gotoLineForm = nullptr;
    TNummerBlocksForm* nummerBlocksForm = nullptr;
    TOptionenForm* OptionenForm = nullptr; ///< view colours and editor font size
    TSubprogramFolderForm* subprogramFolderForm = nullptr;
    TShowVariablesForm* ShowVariablesForm = nullptr;
    TAusdruckberechnenForm* AusdruckberechnenForm = nullptr;
    /// After the view settings dialog: colours to the view, font size to the editor.
    void ApplyViewOptions();

    // ---- settings ------------------------------------------------------------------
    void LoadOptions0();
    void SaveOptions();
    /// Restores the stored properties (first show) and saves them (close).
    void RestoreStoredProperties();
    void SaveStoredProperties();
    static QStringList StoredProperties();

    // ---- state the other parts use -------------------------------------------------------
    TTextEditorLF* memo1 = nullptr;
    QString progpath;
    QString maincap;
    QString afilename;
    bool changed = false;
    bool nosavenow = false;
    bool freshloaded = false;
    bool notfirst = false;
    bool dontchlang = false;
    int languagesetto = 0;
    TOptionsData options;
    TRecentFiles recent;

    QTabWidget* PageControl1 = nullptr;
    TFileBrowserTab* cncBrowser = nullptr;
    TFileBrowserTab* dxfBrowser = nullptr;
    QWidget* viewPane = nullptr; ///< right half of "G-Code ansehen": tool bars and view
    TBackplotView* PaintBox1 = nullptr;
    QTimer* Timer2 = nullptr;          ///< automatic refresh 1000 ms after the last edit
    QTimer* Timer3 = nullptr;          ///< automatic rotation every 30 ms
    QTimer* Timer4 = nullptr;          ///< repaint after the caret line changed
    QTimer* Timer5 = nullptr;          ///< deferred "Plot bis zum Cursor"
    QTimer* Timer6 = nullptr;          ///< deferred "Plot ab dem Cursor"
    QTimer* Timer7 = nullptr;          ///< deferred "Auswahl bzw aktuelle Zeile plotten"
    QTimer* Timer8 = nullptr;          ///< deferred restart in single-step mode
    QDoubleSpinBox* verzoeg = nullptr; ///< "Verzögerung:" milliseconds per animated block

    // ---- the interpreter run ------------------------------------------------------------
    std::unique_ptr<TInterpreter> interp;
    TRunControl& control() { return interp->control; }
    const TDynaArray<TBackplotLine>& lines() const { return interp->lines(); }
    bool inrender() const { return interp->inrender(); }
    TRunResult lastrun;
    /// The view buttons "Drehmaschine Durchmesser" / "Drehmaschine Radius" override the menu.
    TDiameterView diameterView = TDiameterView::FromMenu;
    /// Runs the program in the editor and shows its toolpath (nothing while a run is on).
    void CalcBtnClick();
    TInterpreterOptions CurrentOptions() const;
    /// A standard view button: the diameter mode follows the menu again.
    void StandardView(TStandardView which);
    void Memo1Change();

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
    std::array<QAction*, TRecentFiles::count> recentItems{};
    QAction* action(const char* name) const;

    /// Dialogs, replaceable so that tests can answer them: the unsaved-changes question
    /// (QMessageBox::Yes, No or Cancel) and the open and save dialogs (empty: cancelled).
    std::function<int(const QString& text, const QString& caption)> askYesNoCancel;
    std::function<QString()> openDialog;
    std::function<QString()> saveDialog;
    /// A program file to open at the first show (the command line's argument).
    QString startfile;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // TInterpreterHost
    TInterpreterOptions Options() override { return CurrentOptions(); }
    void RunStarted() override;
    // The view draws new records from the list in batches while events are processed.
    void ProcessMessages(TRunControl& control) override;
    void WaitMessages(TRunControl& control) override;
    void MarkLine(TEditBuffer& editor) override;
    void SubprogramOpened(TEditBuffer& file) override;
    void SubprogramClosed(TEditBuffer& file, TEditBuffer& back, const std::string& filename,
                          bool changed) override;
    void RecordsMoved() override;
    void ListWillChange() override;
    void Sleep(int milliseconds) override;
    void RunFinished(const TRunResult& result) override;
    void MacroOutput(const std::string& caption, const std::string& text) override;
    void VariableAssigned(int n, double value) override;
    /// Ends a run in progress and remembers the editor's view, before a plot command.
    bool EndRunForPlot(QTimer* deferred);
    std::int64_t oposy2 = 0, ocurx2 = 0;
    bool auswahlDeferred_ = false; ///< the selection plot comes from its timer
    std::uint64_t lastEvents_ = 0;
    std::uint32_t blocksSinceClock_ = 0;
    /// The subprogram files a run has open, innermost last, with the editor that shows
    /// each (null when "Zeige gelandene Unterprogramme im Editor" was off at its opening).
    struct TShownSubprogram {
        TEditBuffer* file;
        TTextEditorLF* editor;
    };
    std::vector<TShownSubprogram> subprograms_;
    /// The editor that is shown in the editor area: memo1 or the innermost subprogram's.
    TTextEditorLF* ShownEditor() const;
    void SetCaption(const QString& path, bool changed);

    void CreateMenus();
    void CreateToolBar();
    void CreatePages();
    QWidget* CreateViewPane(QWidget* parent);
    void UpdateEditMenu();
    /// Undo, redo and the selection commands: cheap enough for every caret update.
    void UpdateEditActions();
    void UpdateRecentItems();
    void ShowHelp();
    void ShowAbout();
    QString SettingsFile(const char* name) const;
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut = {});

    QString settingsFolder_;
    /// Out-of-memory reports of core code appear as message boxes while the window lives.
    std::unique_ptr<TQtUserDialogs> dialogs_;
    std::unique_ptr<TFormStorage> storage_;
    std::unique_ptr<TFormStorage> optionenStorage_;
    std::unique_ptr<TFormStorage> subprogramStorage_;
    QMenu* bearbeiten_ = nullptr;
    std::vector<QAction*> editActions_;
    QLabel* pointerLabel_ = nullptr; ///< program point under the mouse in the view
    std::int64_t markedRow_ = 0;     ///< the caret row's first byte + 1 when last marked
};

#pragma once
// TMainform: the main window. It owns the program editor `memo1`, the page control with
// the file browsers, the program view and the DXF conversion options, the menus and the
// settings files of the window.

#include "app/DxfConversion.h"
#include "app/FormatTools.h"
#include "app/RunController.h"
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
class TRunLimitsForm;
class TQtUserDialogs;
class TTextEditorLF;
class TTranslateForm;
class TTranslationStore;

class TMainform : public QMainWindow, private TRunWindow, public TDxfConversionHost {
    Q_OBJECT
public:
    /// `settingsFolder`: where options.dat and the other settings files live (with a
    /// trailing "/"); empty: the per-user settings folder.
    explicit TMainform(const QString& settingsFolder = QString(), QWidget* parent = nullptr);
    ~TMainform() override;

    // ---- the DXF conversion --------------------------------------------------------
    QWidget& HostWidget() override { return *this; }
    TDxfGCodeOptions ConversionOptions() override;
    void ShowConvertedProgram(const TDxfGCodeOptions& options) override;
    void AutoSaveAs(const QString& name) override;

    // ---- files ---------------------------------------------------------------------
    /// The unsaved-changes question; false when the user cancels (or the save fails).
    bool AskToSave() override;
    void NewAll();
    void OpenFile();
    bool OpenFileWithName(const QString& sfn) override;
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
    TRunLimitsForm* runLimitsForm = nullptr; ///< "Grenzen der Berechnung"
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
    bool notfirst = false;
    bool dontchlang = false;
    int languagesetto = 0;
    TOptionsData options;
    TRecentFiles recent;

    // ---- languages -----------------------------------------------------------------------
    /// The translation database with its files (loaded when the window is made).
    TTranslationStore& translations() { return *translations_; }
    TTranslateForm* TranslateForm = nullptr; ///< "Übersetzen..."
    /// A language of the "Sprache" menu: every open window changes to it at once, and
    /// options.dat keeps it.
    void ChangeLanguage(int language);

    QTabWidget* PageControl1 = nullptr;
    TFileBrowserTab* cncBrowser = nullptr;
    TFileBrowserTab* dxfBrowser = nullptr;
    /// Where both save dialogs (program and DXF export) open: the folder of the last file
    /// opened from a file-browser tab (empty: the dialogs' own choice).
    QString saveFolder;
    QWidget* viewPane = nullptr; ///< right half of "G-Code ansehen": tool bars and view
    TBackplotView* PaintBox1 = nullptr;
    QTimer* Timer3 = nullptr;          ///< automatic rotation every 30 ms
    QTimer* Timer4 = nullptr;          ///< repaint after the caret line changed
    QDoubleSpinBox* verzoeg = nullptr; ///< "Verzögerung:" milliseconds per animated block

    // ---- the interpreter run ------------------------------------------------------------
    /// Hosts the interpreter and keeps the run, plot, step and animation state.
    TRunController* run = nullptr;
    const TDynaArray<TBackplotLine>& lines() const { return run->lines(); }
    /// The view buttons "Drehmaschine Durchmesser" / "Drehmaschine Radius" override the menu.
    TDiameterView diameterView = TDiameterView::FromMenu;
    /// Runs the program in the editor and shows its toolpath (nothing while a run is on).
    void CalcBtnClick();
    TInterpreterOptions CurrentOptions() const;
    /// A standard view button: the diameter mode follows the menu again.
    void StandardView(TStandardView which);
    void Memo1Change();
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
    // TRunWindow
    TInterpreterOptions RunOptions() const override;
    TWindowRunLimits RunLimits() const override;
    void ShowFileCaption(const QString& path, bool changed) override;
    void ShowOwnCaption() override;
    bool ShowSubprograms() const override;
    bool ModalBoxesAllowed() const override;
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
    std::unique_ptr<TTranslationStore> translations_;
    /// Out-of-memory reports of core code appear as message boxes while the window lives.
    std::unique_ptr<TQtUserDialogs> dialogs_;
    std::unique_ptr<TFormStorage> storage_;
    std::unique_ptr<TFormStorage> optionenStorage_;
    std::unique_ptr<TFormStorage> subprogramStorage_;
    std::unique_ptr<TFormStorage> runLimitsStorage_;
    QMenu* bearbeiten_ = nullptr;
    std::vector<QAction*> editActions_;
    QLabel* pointerLabel_ = nullptr; ///< program point under the mouse in the view
    std::int64_t markedRow_ = 0;     ///< the caret row's first byte + 1 when last marked
};

#pragma once
// The drawing tools in the DXF window: tool buttons and the "Zeichnen" menu, the coordinate
// fields under the drawing, the pop-up menu of the polyline tools, the status bar, and the
// rubber band painted over the cached picture. The logic is the core tool machine; this
// class feeds it the paint box's events and shows what it asks for.

#include "dxfeditor/DxfTools.h"

#include <QObject>
#include <QPointF>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPainter;
class QPushButton;
class QToolBar;
class QWheelEvent;
class TDxfWindowParts;

class TDxfToolsUi : public QObject, public TDxfToolHost {
    Q_OBJECT
public:
    explicit TDxfToolsUi(TDxfWindowParts& form);
    ~TDxfToolsUi() override;

    TDxfToolMachine& machine() { return *machine_; }
    TDxfEditor& editor() { return editor_; }

    // Events of the paint box.
    void MouseDown(QMouseEvent* e);
    void MouseMove(QMouseEvent* e);
    void MouseUp(QMouseEvent* e);
    void DblClick(QMouseEvent* e);
    void Wheel(QWheelEvent* e);
    /// Escape (`keyeditKeyDown`); true when the key was used.
    bool KeyDown(int key);
    /// Paints the rubber band over the picture.
    void PaintOverlay(QPainter& p);

    /// The window shows another document (a file was opened): undo and index start afresh.
    void DocumentReplaced();
    /// The caption: "NAME*" while changed.
    void UpdateCaption();

    /// "Klick an diese Stelle (Anstatt Mausklick)".
    void BenutzenBtnClick();

    QAction* ToolAction(TDxfToolKind kind, int arcmode = 0) const;
    QLineEdit* Xed = nullptr;
    QLineEdit* YEd = nullptr;
    QPushButton* BenutzenBtn = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QLabel* StatusCoords = nullptr;
    QLabel* StatusPrompt = nullptr; ///< what the active tool wants next
    /// Shows the active tool's prompt in the status line.
    void ShowPrompt();
    QAction* Rckgngig1 = nullptr;
    QAction* Wiederherstellen1 = nullptr; ///< "Wiederherstellen": redo

    // TDxfToolHost.
    void ShowError(const std::string& text) override;
    void PolylineMenu(double x, double y) override;
    bool AskText(std::string& text, double& height) override;
    bool AskCorners(int& corners) override;
    void ToolButtonChanged() override;
    void DrawingChanged(std::int32_t firstNew) override;
    void ViewChanged() override;

signals:
    /// The machine's tool was set, ended or released its button.
    void toolChanged();

private:
    TDxfMouse Mouse(QMouseEvent* e) const;
    void SyncScreen();
    void Select(TDxfToolKind kind, int arcmode);
    QAction* AddTool(QMenu* menu, QToolBar* bar, const char* name, const QString& text,
                     TDxfToolKind kind, int arcmode);

    TDxfWindowParts& form_;
    TDxfEditor editor_;
    std::unique_ptr<TDxfToolMachine> machine_;
    QActionGroup* group_ = nullptr;
    struct TToolAction {
        QAction* action;
        TDxfToolKind kind;
        int arcmode;
    };
    std::vector<TToolAction> actions_;
    bool syncing_ = false;
    bool panning_ = false; ///< the middle button is down
    QPointF panFrom_;
    double panScrollX_ = 0, panScrollY_ = 0;
};

#pragma once
// The DXF window: the drawing in a paint box with scroll bars, zoom and layout tabs. It owns
// the document; the picture is painted into a cached image, so scrolling and zooming only
// paint the picture again and a window repaint only copies it.

#include "dxfdraw/DxfPainter.h"
#include "dxfui/DxfLayoutViews.h"
#include "dxfui/DxfWindowParts.h"

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <memory>

class QAction;
class QScrollBar;
class QTabBar;
class TDXFMainForm;
class TDxfToolsUi;

/// The drawing surface.
class TDxfPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TDxfPaintBox(TDXFMainForm* form, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDXFMainForm* form_;
};

class TDXFMainForm : public QMainWindow, public TDxfWindowParts {
    Q_OBJECT
public:
    explicit TDXFMainForm(QWidget* parent = nullptr);
    ~TDXFMainForm() override;

    /// Opens FILE; on failure shows message 50 with the path and keeps the old drawing.
    bool OpenFile(const QString& path);
    /// Shows `doc` (taken over).
    void SetDocument(TDxfDocument doc);
    const TDxfDocument& document() const override { return doc_; }
    /// For changes of order and per-object values; call DrawingChanged afterwards.
    TDxfDocument& editableDocument() override { return doc_; }
    /// For the page settings of the layout tabs and the print preview; call DrawingChanged
    /// afterwards.
    TDxfPaintView& editableView() override { return view_; }
    /// The view each tab was last seen with.
    TDxfLayoutViews& layoutViews() { return views_; }
    void DrawingChanged() override { PictureChanged(); }

    /// Zoom and scroll offsets so that the current tab's drawing fills the paint box.
    void ZoomFullIn();
    /// Zoom by `factor` keeping the drawing point under pixel (px, py) in place.
    void ZoomAt(double factor, double px, double py);
    void ZoomIn();
    void ZoomOut();

    /// The cached picture (the paint box's size), painted again when stale.
    const QImage& Picture();
    const TDxfPaintView& view() const override { return view_; }
    /// The walk's look-ups for the document shown.
    const TDxfWalkIndex* walkIndex() const { return index_.get(); }
    TDxfPaintBox* paintBox() const { return PaintBox1; }
    QMainWindow& window() override { return *this; }
    QWidget& paintArea() override;
    TDxfEditor& editor() override;
    QAction& previewAction() override { return *Druckvorschau1; }
    QTabBar* tabs() const { return TabControl1; }
    QAction* Linienbreitezeigen1 = nullptr;
    QAction* Druckvorschau1 = nullptr;

    /// The drawing tools (mouse state machine, tool buttons, coordinate fields).
    TDxfToolsUi* tools() const { return tools_; }
    /// The editing menus, dialogs, property boxes and files.
    class TDxfEditUi* editUi() const {
        return editUi_;
    }
    /// After an edit of the document: objects from `firstNew` on were appended and the
    /// others kept (-1: anything changed). Only the new objects are painted then.
    void DocumentEdited(std::int32_t firstNew) override;
    /// Zoom and scroll offsets (pixels) set by a tool.
    void SetViewPosition(double zoomedvalue, double scrollx, double scrolly) override;
    /// Adds a row under the drawing.
    void AddBottomPanel(QWidget* panel) override;
signals:
    /// Another drawing is shown.
    void documentChanged();
    /// The drawing shown was edited (its objects were parsed again).
    void documentEdited();

private:
    friend class TDxfPaintBox;
    void PictureChanged();
    void SyncScrollBars();
    void TabChanged(int tab);

    TDxfDocument doc_;
    std::unique_ptr<TDxfWalkIndex> index_;
    TDxfPaintView view_;
    TDxfLayoutViews views_;
    QImage picture_;
    bool stale_ = true;
    bool donotdrawnow = false;
    TDxfToolsUi* tools_ = nullptr;
    class TDxfEditUi* editUi_ = nullptr;
    class QVBoxLayout* column_ = nullptr;
    TDxfPaintBox* PaintBox1 = nullptr;
    QScrollBar* HorzScrollbar = nullptr;
    QScrollBar* VertScrollbar = nullptr;
    QTabBar* TabControl1 = nullptr;
    class QLabel* unitsLabel_ = nullptr; ///< the drawing's units in the status bar
};

/// The DXF window of `owner` (made on first use, kept while the owner lives) showing FILE;
/// FILE is read before the window appears, so a file that cannot be read shows only the
/// message.
TDXFMainForm* ShowDxfWindow(QWidget* owner, const QString& file);

#pragma once
// What the parts of the DXF window (the drawing tools, the page and print dialogs) need of
// it: the window for menus, bars and dialogs, its drawing and view, and the notices of a
// change. The parts see only this, so none of them calls back into the window's own file.

#include <cstdint>

class QAction;
class QMainWindow;
class QWidget;
class TDxfDocument;
class TDxfEditor;
struct TDxfPaintView;

class TDxfWindowParts {
public:
    virtual ~TDxfWindowParts() = default;
    /// The window: menus, tool bars, the status bar; the parent of dialogs and messages.
    virtual QMainWindow& window() = 0;
    /// The surface the drawing is painted on (cursor, focus, size, repaint).
    virtual QWidget& paintArea() = 0;
    virtual const TDxfDocument& document() const = 0;
    /// For the editor that changes the drawing; call DocumentEdited afterwards.
    virtual TDxfDocument& editableDocument() = 0;
    /// The editor of the drawing shown (its undo list and selection).
    virtual TDxfEditor& editor() = 0;
    virtual const TDxfPaintView& view() const = 0;
    /// For the page settings and the print preview; call DrawingChanged afterwards.
    virtual TDxfPaintView& editableView() = 0;
    /// The menu item of the print preview.
    virtual QAction& previewAction() = 0;
    virtual void DrawingChanged() = 0;
    /// After an edit: objects from `firstNew` on were appended (-1: anything changed).
    virtual void DocumentEdited(std::int32_t firstNew) = 0;
    /// Zoom and scroll offsets (pixels) set by a tool.
    virtual void SetViewPosition(double zoomedvalue, double scrollx, double scrolly) = 0;
    /// Adds a row under the drawing.
    virtual void AddBottomPanel(QWidget* panel) = 0;
};

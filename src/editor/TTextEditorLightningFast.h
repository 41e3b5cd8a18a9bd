#pragma once
// TTextEditorLF: the program editor control. It never splits the text into lines: the view
// is the byte offset of its first shown byte (`posy`), and every paint lays out at most
// 10240 bytes from there into a grid of cells (TCellLayout, in core). Caret, selection and
// movement are byte offsets and cells of that grid. Editing, undo and saving are the core buffer's
// (TEditBuffer); this class only shows it and turns input into its primitives.

#include "editor/ByteSearch.h"
#include "editor/CellLayout.h"
#include "editor/EditBuffer.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QStatusBar;
class TSearchForm;
class TSearchRepForm;
class TPosForm;

class TTextEditorLF : public QAbstractScrollArea, private TEditView, private TSearchMessages {
    Q_OBJECT
public:
    /// Name of the private clipboard format: a 32-bit little-endian count, then the bytes.
    static const char* const clipformat;
    static constexpr int maxbuf = TCellLayout::maxbuf;

    explicit TTextEditorLF(QWidget* parent = nullptr);
    ~TTextEditorLF() override;

    // ---- the document ----------------------------------------------------------------
    TEditBuffer& buffer() { return doc; }
    const TEditBuffer& buffer() const { return doc; }

    void FileNew();
    bool OpenFileWithName(const QString& sfn);
    bool SaveAsFile(const QString& fname);
    bool FileOpened() const { return doc.FileOpened(); }
    QString afilename() const;
    bool changed() const { return doc.changed; }
    void SetChanged() { doc.SetChanged(); }
    void SetUnChanged();

    // ---- properties --------------------------------------------------------------------
    bool LeftBar() const { return leftbar; }
    void SetLeftBar(bool on);
    bool WordWarp() const { return wordwarp0; }
    void SetWordWarp(bool on);
    QColor BackgroundColor() const { return bkcolor0; }
    void setbkcolor(const QColor& c);
    QColor FontColor() const { return fontcolor0; }
    void setfontcolor(const QColor& c);
    int FontSize() const { return font0.pointSize(); }
    /// The editor font's size in points (1 … 100); the view keeps its place.
    void SetFontSize(int points);
    bool DoNotSetCaption() const { return donotsetcaption0; }
    void setdonotsetcaption0(bool on);
    bool doCNCHilight = true;
    bool insertuppercase = true;
    char commleft = '(';
    char commright = ')';
    /// The window whose caption shows the file name (by default the one the control is in).
    void SetOwnerWindow(QWidget* owner);
    /// Line that shows the mode and the caret position; may be null.
    void SetInfoStatusBar(QStatusBar* bar);

    // ---- texts ------------------------------------------------------------------------
    /// Translation hook: receives a German text, sets the text to show.
    std::function<void(const QString& s, QString& result)> OnNeedTranslation;
    void InitTranslation();
    QString GetTranslation(int index) const;
    /// Where message boxes go; null shows a modal box. (Tests record instead.)
    std::function<void(const QString& text, const QString& caption)> OnMessage;

    // ---- queries and commands -------------------------------------------------------------
    bool IsSomethingSelected() const { return doc.IsSomethingSelected(); }
    bool CanUndo() const { return doc.CanUndo(); }
    bool CanRedo() const { return doc.CanRedo(); }
    bool CanPaste() const;
    void RepaintAll() { UpdateCaretPos(true, true); }
    void SelectAll() { doc.SelectAll(); }
    void DeleteSelected();
    void copytoclipboard();
    void copytoclipboardasText();
    void CutToClipBoard();
    void PasteFromClipBoard();
    void Undo() { doc.Undo(); }
    void ReDo() { doc.ReDo(); }

    // ---- search, replace, go-to ---------------------------------------------------------
    void Suchen();
    void Weitersuchen();
    void SuchenundErsetzen();
    void WeiterSuchenundErsetzen();
    void AnPositionspringen();
    TSearchForm* searchform() const { return searchform_; }
    TSearchRepForm* searchrepform() const { return searchrepform_; }
    TPosForm* posform() const { return posform_; }

    // ---- view state, read by tests and the main window -----------------------------------
    int hei = 0, wid = 0, sx = 5, sy = 5;
    int pwreal = 1; ///< columns that fit the window's width
    /// The visible cells of the last layout, the caret's cell and the text's end.
    TCellLayout lay;
    /// Cell (r, c) of the last layout: byte offset + 1, 0 for an empty cell.
    std::int64_t cell(int r, int c) const { return lay.cell(r, c); }
    const QImage& image() const { return bit; }
    /// Where the caret is drawn, in viewport coordinates (off the window when not shown).
    QRect caretRect() const;
    QString modeText() const { return modetext; }
    QString positionText() const { return positiontext; }
    /// The caret's line counted from the start of the document, as the status bar shows it.
    QString documentLineText() const { return linetext; }
    QMenu* contextMenu() const { return popupmenu1; }
    /// Lays out and draws into the off-screen image now.
    void Paint();
    void UpdateCaretPos(bool newpaint, bool markupt, bool donotupdateposx = false);

    // row stepping
    void moveup();
    void movedown();
    void goright();
    void goleft();
    void ScrollUp();
    void ScrollDown();
    void ScrollDownOnePage();
    void ShowCompleteLine() override;
    void MoveToTheEnd(bool inmarkall);

signals:
    void OnChange();
    void OnLineChange();
    /// After every caret update: caret, selection or undo state may have changed.
    void StatusChanged();

protected:
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // TEditView
    void CaretUpdated(bool repaint) override;
    void LineMarked() override;
    void TextInserted() override;
    std::int64_t LastShownByte() const override { return lay.maxshowedpos; }
    // TSearchMessages
    void InvalidHexChar(char16_t c) override;
    void NotFound() override;
    void InvalidPosition() override;

    void ShowError(const QString& text, const QString& caption = QString());
    void LayOut(bool draw);
    void DrawByte(QPainter& p, unsigned char b, int c, int r, const QColor& colour);
    const QImage& GlyphAtlas(const QColor& colour);
    void UpdateFontMetrics();
    void UpdateCaption();
    void UpdateStatus();
    void UpdateScrollBars();
    void checksize();
    /// The grid's shape from the window's size and font.
    void UpdateShape();
    void ScrollUpLine() { lay.ScrollUpLine(doc); }
    std::int64_t LineStartBefore(std::int64_t pos) const { return lay.LineStartBefore(doc, pos); }
    void CheckIfMustScrollDown() { lay.CheckIfMustScrollDown(doc); }
    void PlaceInRow(int row, int col) { lay.PlaceInRow(doc, row, col); }
    std::int64_t LastFilledInRow(int row) const { return lay.LastFilledInRow(row); }
    bool CaretOnScreen() const;
    std::int64_t OffsetAt(QPoint pt) const;
    void MakeMausClick(QPoint pt, bool markupt, bool update);
    void PasteBytes(const std::string& bytes);
    /// Pastes the private block of `m`, else its text (refused whole when a character has
    /// no Latin-1 byte).
    void PasteMimeData(const QMimeData* m);
    /// The selection in the private format and as text (what a drag carries).
    std::unique_ptr<QMimeData> SelectionMimeData() const;
    /// Says in the status line that `c` has no byte in the document and was not inserted.
    void RefuseCharacter(char32_t c);
    unsigned char ByteAt(std::int64_t pos) const;
    void TypeChar(unsigned code);
    void Backspace();
    void DeleteKey();
    void ToggleOverwrite();
    void ShowContextMenu(QPoint globalpos);
    void VerticalAction(int action);
    void HorizontalAction(int action);
    void ApplyTexts();

    TEditBuffer doc;
    QImage bit;
    QFont font0;
    bool leftbar = false;
    bool wordwarp0 = false;
    QColor bkcolor0 = Qt::white;
    QColor fontcolor0 = Qt::black;
    bool donotsetcaption0 = false;
    bool insetpos = false;
    bool indraganddrop = false;
    bool markpainted = false;
    bool donotupdateposbeforepaint = false;
    bool firstone = false;
    bool caretshown = true;
    QTimer blinktimer;
    // What the off-screen image shows: a caret update repaints when any of it changed.
    std::int64_t paintedposy = -1, paintedposx = -1;
    std::uint64_t paintedversion = 0;
    std::int64_t dragx = 0;
    int scrolldelta = 0;
    QPoint lastmes;
    QString modetext, positiontext;

    QWidget* theowner = nullptr;
    QString maincap;
    QStatusBar* infostatusbar = nullptr;
    QLabel* modelabel = nullptr;
    QLabel* poslabel = nullptr;
    QLabel* linelabel = nullptr;
    QString linetext;
    QTimer linecountpoll; ///< asks again while a large document is still being counted

    QMenu* popupmenu1 = nullptr;
    QAction* cutitem = nullptr;
    QAction* copyitem = nullptr;
    QAction* copyitem2 = nullptr;
    QAction* pasteitem = nullptr;
    QAction* deleteitem = nullptr;

    TSearchForm* searchform_ = nullptr;
    TSearchRepForm* searchrepform_ = nullptr;
    TPosForm* posform_ = nullptr;

    struct Atlas {
        QRgb colour;
        QImage image;
    };
    std::vector<Atlas> atlases; ///< the 256 glyphs per colour, drawn once
};

#pragma once
// TEditBuffer: the program editor's document without a window. It owns the source file,
// the paged bytes (TMemory), the caret `curx`, the anchor `markx`, the view top `posy`,
// the line cursor and the undo list. The editor widget owns one and paints it; the
// interpreter and the formatting tools use one directly.
//
// Positions are byte offsets. The selection is the bytes from min(markx, curx) up to,
// not including, max(markx, curx).

#include "common/DynaArray.h"
#include "editor/LineCursor.h"
#include "editor/LineIndex.h"
#include "editor/Memory.h"
#include "editor/SourceFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/// One undo record. Plain data: the two byte blocks belong to the record and are released
/// by the buffer when the record is dropped.
struct teditundo {
    std::uint32_t undogroup;
    std::int32_t kind; ///< undokind_insert, undokind_overwrite or undokind_delete
    std::int64_t pos;
    std::int32_t backspaces; ///< deletion: Backspace presses merged into the record
    std::int64_t oldlen;     ///< overwrite: length of oldbytes
    unsigned char* oldbytes; ///< overwrite: the bytes that were replaced
    std::int64_t newlen;
    unsigned char* newbytes; ///< inserted, new (overwrite) or deleted bytes
    std::int64_t toppos;     ///< posy when the record was made
};

constexpr std::int32_t undokind_insert = 0;
constexpr std::int32_t undokind_overwrite = 1;
constexpr std::int32_t undokind_delete = 2;

/// What the buffer needs of the window that shows it. The defaults suit a buffer without
/// a window.
class TEditView {
public:
    virtual ~TEditView() = default;
    /// The caret moved; the anchor has been set as wanted. `repaint`: draw anew.
    virtual void CaretUpdated(bool repaint) { (void)repaint; }
    /// A whole line was marked (a run stepping through the program): shown from its start,
    /// not scrolled sideways to the caret at its end.
    virtual void LineMarked() { CaretUpdated(true); }
    /// Text was inserted at the caret: refresh the layout and scroll down if needed.
    virtual void TextInserted() {}
    /// Offset of the last byte the view shows (everything counts as shown without a view).
    virtual std::int64_t LastShownByte() const { return INT64_MAX; }
    /// Move the view top back so that the whole row holding the caret shows.
    virtual void ShowCompleteLine() {}
};

enum class TFileResult {
    Ok,
    CannotOpen,   ///< the file cannot be opened for reading (or is no regular file)
    CannotCreate, ///< the target cannot be created or written
    CannotRead,   ///< the document's source file no longer holds its bytes
};

class TEditBuffer {
public:
    TEditBuffer();
    ~TEditBuffer();
    TEditBuffer(const TEditBuffer&) = delete;
    TEditBuffer& operator=(const TEditBuffer&) = delete;

    // ---- the document --------------------------------------------------------------
    std::int64_t size() const { return mem->size(); }
    const TMemory& memory() const { return *mem; }
    /// Bytes pos … pos+len-1 that exist (fewer at the end). Empty on a read failure.
    std::string GetText(std::int64_t pos, std::int64_t len) const;
    std::string GetAllText() const { return GetText(0, size()); }

    // ---- files ---------------------------------------------------------------------
    void FileNew();
    void NewItNow();
    /// Maps the file onto unloaded pages; reads nothing. On failure the document is empty.
    TFileResult OpenFileWithName(const std::string& sfn);
    /// Writes the document byte for byte. The target is replaced only once it is fully
    /// written; saving the open file reopens it and keeps the undo list.
    TFileResult SaveAsFile(const std::string& fname);
    bool FileOpened() const { return !afilename.empty(); }

    std::string afilename;
    bool changed = false;
    /// Fired after SetChanged, after a file was opened (or failed to open) and after FileNew.
    std::function<void()> OnChange;
    void SetChanged();
    void SetUnChanged() { changed = false; }

    // ---- caret, selection, view ------------------------------------------------------
    std::int64_t curx = 0;
    std::int64_t markx = 0;
    std::int64_t posy = 0;
    std::int64_t posx = 0;
    bool overwrite = false;
    bool IsSomethingSelected() const { return markx != curx; }
    void SetView(TEditView* view) { view_ = view ? view : &noview_; }
    TEditView& view() const { return *view_; }

    // ---- edit primitives (false: the document could not be read; nothing changed) ----
    bool insertchar(unsigned char bb);
    bool insertText(const void* buf, std::int64_t len);
    bool insertText(const std::string& s) { return insertText(s.data(), std::int64_t(s.size())); }
    bool deletechar(bool isbackspace);
    bool deleteRange();
    void SelectAll();

    // ---- undo ----------------------------------------------------------------------
    void FreeUndoneUndos();
    void Undo();
    void ReDo();
    bool CanUndo() const { return undos.count() > 0 && undone > 0; }
    bool CanRedo() const { return undos.count() > 0 && undone < std::int64_t(undos.count()); }
    void StartUndoGroup();
    void EndUndoGroup() { isinoneundogroup = false; }
    void BeginUpdate();
    void EndUpdate();
    const TDynaArray<teditundo>& undolist() const { return undos; }
    std::int64_t undonecount() const { return undone; }

    bool onlyonestep = false;    ///< Undo/ReDo handle one record instead of a group
    bool donotclearundo = false; ///< NewItNow keeps caret, view and undo list
    bool inupdate = false;       ///< a batch edit is running

    // ---- line cursor and line operations ---------------------------------------------
    void FirstLine() { cursor.FirstLine(); }
    bool NextLine() { return cursor.NextLine(); }
    bool PrevLine() { return cursor.PrevLine(); }
    bool GetLinenr(std::int64_t nr) { return cursor.GetLinenr(nr); }
    const std::string& line() const { return cursor.line; }
    std::int64_t olpos() const { return cursor.olpos; }
    std::int64_t lpos() const { return cursor.lpos; }
    std::int64_t alinenr() const { return cursor.alinenr; }
    TLineCursor& linecursor() { return cursor; }

    /// The line end of every line the program writes into this document: the end of its
    /// first line (CR LF, LF or a lone CR), CR LF while it has none. A document keeps the
    /// line ends it came with.
    const std::string& LineEnd() const;

    /// The 1-based number of the line byte `pos` lies on, counted from the start of the
    /// document; 0 while a large document is still being counted (the first call starts
    /// the count on a thread of its own).
    std::int64_t LineNumberAt(std::int64_t pos);
    /// Waits for a count started by LineNumberAt (tests, benchmarks).
    void WaitForLineNumbers() { lineIndex_.Wait(); }

    void MarkLine();
    /// Replaces the current line and its end by `s` followed by LineEnd().
    bool ReplaceLine(const std::string& s);
    bool DeleteLine();

private:
    teditundo* NewUndoRecord(std::int32_t kind, std::int64_t pos);
    void ReleaseRecord(teditundo& r);
    bool RevertRecord(const teditundo& r);
    bool ReapplyRecord(const teditundo& r);
    /// Undo (back) or redo one group of records, or one record with `onlyonestep`.
    void StepThroughGroup(bool back);
    /// A change at `pos` may have changed the first line end.
    void ForgetLineEnd(std::int64_t pos);
    /// Makes `mem` the document from now on.
    void AttachMemory(std::unique_ptr<TMemory> memory);

    std::unique_ptr<TSourceFile> f;
    std::unique_ptr<TMemory> mem;
    TLineCursor cursor;

    teditundo* aundo = nullptr;
    TDynaArray<teditundo> undos{&aundo};
    std::int64_t undone = 0; ///< records 0 … undone-1 are in effect
    std::uint32_t aundogroup = 0;
    bool isinoneundogroup = false;
    bool noundo = false;

    // LineEnd() scans up to the first line break once; changes behind it keep the answer.
    mutable std::string lineend_;
    mutable bool lineendknown_ = false;
    mutable std::int64_t lineendat_ = -1; ///< offset of the first break, -1: none

    TEditView noview_;
    TEditView* view_ = &noview_;
    // Last: destroyed first, so that a count still reading the file has stopped before the
    // file is closed.
    TLineIndex lineIndex_;
};

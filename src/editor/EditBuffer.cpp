/*
 * Keeps the edited document as a TMemory, either empty or reading unchanged pages from an open
 * TSourceFile, together with the caret curx, the mark markx, the view top posy and a list of undo
 * records. Edits go through insertchar, insertText, deletechar or deleteRange: each writes the
 * bytes, calls ForgetLineEnd, adds or grows an undo record unless noundo is set, and reports the
 * change unless inupdate is set. Undo and ReDo replay the records of one group in either direction
 * with noundo and inupdate set, so replaying records nothing new. Opening and saving replace the
 * TMemory through AttachMemory, which also forwards page changes to the line index.
 */
#include "editor/EditBuffer.h"

#include "common/AtomicFile.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

unsigned char* CopyBytes(const void* src, std::int64_t len) {
    // At least one byte is allocated, so an empty copy is still a block the record can free; a
    // failed allocation throws.
    auto* block = static_cast<unsigned char*>(std::malloc(len > 0 ? std::size_t(len) : 1));
    if (!block) throw std::bad_alloc();
    if (len > 0) std::memcpy(block, src, std::size_t(len));
    return block;
}

/// Grows `block` (holding `len` bytes) by one byte, put at the end or in front.
unsigned char* AddByte(unsigned char* block, std::int64_t len, unsigned char b, bool infront) {
    auto* grown = static_cast<unsigned char*>(std::realloc(block, std::size_t(len + 1)));
    if (!grown) throw std::bad_alloc();
    if (infront) {
        std::memmove(grown + 1, grown, std::size_t(len));
        grown[0] = b;
    } else {
        grown[len] = b;
    }
    return grown;
}

} // namespace

TEditBuffer::TEditBuffer() {
    AttachMemory(std::make_unique<TMemory>(0, true, nullptr));
}

void TEditBuffer::AttachMemory(std::unique_ptr<TMemory> memory) {
    lineIndex_.Reset(); // before the old file may go
    // The callback below captures this rather than the memory and reads mem when it runs.
    mem = std::move(memory);
    mem->onPagesChanged = [this](std::int64_t first, std::int64_t last) {
        lineIndex_.PagesChanged(*mem, first, last);
    };
    cursor.Attach(mem.get());
}

std::int64_t TEditBuffer::LineNumberAt(std::int64_t pos) {
    const std::int64_t before = lineIndex_.LinesBefore(*mem, f.get(), pos);
    // Line numbers count from 1; 0 means the index cannot answer yet.
    return before == TLineIndex::notReady ? 0 : before + 1;
}

TEditBuffer::~TEditBuffer() {
    // Each record owns malloc'd byte blocks, which are freed here.
    for (std::size_t i = 0; i < undos.count(); ++i)
        ReleaseRecord(undos[i]);
}

std::string TEditBuffer::GetText(std::int64_t pos, std::int64_t len) const {
    if (pos < 0 || len <= 0 || pos >= size()) return {};
    // The length is cut at the text's end: size 10, pos 8 and len 5 give 2 bytes. A failed read
    // gives an empty string, as a position outside the text does.
    std::string s(std::size_t(std::min(len, size() - pos)), '\0');
    if (!mem->getdata(pos, std::int64_t(s.size()), s.data())) return {};
    return s;
}

void TEditBuffer::SetChanged() {
    changed = true;
    if (OnChange) OnChange();
}

// ---- files ---------------------------------------------------------------------------

void TEditBuffer::NewItNow() {
    lineendknown_ = false;
    lineIndex_.Reset(); // it may read the file
    f.reset();
    AttachMemory(std::make_unique<TMemory>(0, true, nullptr));
    // With donotclearundo set, as in the reopen after a save, caret, mark, view and the undo list
    // are kept; otherwise they all go back to the start.
    if (!donotclearundo) {
        curx = markx = posx = posy = 0;
        for (std::size_t i = 0; i < undos.count(); ++i)
            ReleaseRecord(undos[i]);
        undos.Clear();
        undone = 0;
        view_->CaretUpdated(true);
    }
}

void TEditBuffer::FileNew() {
    afilename.clear();
    NewItNow();
    SetUnChanged();
    if (OnChange) OnChange();
}

TFileResult TEditBuffer::OpenFileWithName(const std::string& sfn) {
    if (sfn.empty()) return TFileResult::CannotOpen;
    afilename = sfn;
    NewItNow();
    auto file = std::make_unique<TSourceFile>();
    TFileResult result = TFileResult::Ok;
    if (file->Open(sfn)) {
        f = std::move(file);
        // The new memory reads its unread pages through f.
        AttachMemory(std::make_unique<TMemory>(f->Size(), false, f.get()));
        lineendknown_ = false;
        SetUnChanged();
    } else {
        // Forget the name: a later save must not write the empty document over a file
        // that merely could not be read.
        afilename.clear();
        result = TFileResult::CannotOpen;
    }
    view_->CaretUpdated(true);
    if (OnChange) OnChange();
    return result;
}

TFileResult TEditBuffer::SaveAsFile(const std::string& fname) {
    if (fname.empty()) return TFileResult::CannotCreate;
    // Compare by identity too: another spelling of the open file's name is still the file
    // whose unread pages the document needs.
    const bool own = fname == afilename || (f && f->IsSameFile(fname));
    // The target is replaced only once the new bytes are all on disk. Another file may be
    // written in place when its folder allows no temporary file; the open file never is,
    // since its unread pages are still needed.
    const TWriteResult written = WriteFileAtomically(fname, !own, [this](const TChunkSink& sink) {
        // The whole document is streamed chunk by chunk into the sink the writer provides.
        return mem->WriteAll(
            [&](const unsigned char* data, std::size_t len) { return sink(data, len); });
    });
    if (written == TWriteResult::CannotCreate) return TFileResult::CannotCreate;
    if (written == TWriteResult::SourceFailed) return TFileResult::CannotRead;
    TFileResult result;
    const bool keep = donotclearundo;
    // The saved file becomes the document's new source. donotclearundo keeps the caret and undo
    // history across that reopen and is restored to its earlier value afterwards.
    donotclearundo = true;
    result = OpenFileWithName(fname);
    donotclearundo = keep;
    return result;
}

// ---- edit primitives -------------------------------------------------------------------

teditundo* TEditBuffer::NewUndoRecord(std::int32_t kind, std::int64_t pos) {
    // Outside a group each record starts a new group and is undone alone; inside a group every
    // record shares the number StartUndoGroup set.
    if (!isinoneundogroup) ++aundogroup;
    teditundo* r = undos.Add();
    if (!r) throw std::bad_alloc();
    r->undogroup = aundogroup;
    r->kind = kind;
    r->pos = pos;
    r->toppos = posy;
    // undone counts the applied records; the records at undone and after are redo records.
    undone = std::int64_t(undos.count());
    return r;
}

void TEditBuffer::ReleaseRecord(teditundo& r) {
    std::free(r.oldbytes);
    std::free(r.newbytes);
    r.oldbytes = r.newbytes = nullptr;
}

void TEditBuffer::FreeUndoneUndos() {
    // A new edit drops the redo records, from the last one back to index undone.
    for (std::int64_t i = std::int64_t(undos.count()) - 1; i >= undone; --i) {
        ReleaseRecord(undos[std::size_t(i)]);
        undos.Delete(i);
    }
}

bool TEditBuffer::insertchar(unsigned char bb) {
    // Overwrite at the very end has nothing to replace: the byte is appended.
    if (overwrite && curx < size()) {
        unsigned char old = 0;
        if (!mem->getdata(curx, 1, &old) || !mem->setdata(curx, 1, &bb)) return false;
        ForgetLineEnd(curx);
        if (!noundo) {
            FreeUndoneUndos();
            teditundo* last = undos.count() ? &undos[undos.count() - 1] : nullptr;
            // Typing on merges into the last overwrite record when that record ends at the caret:
            // overwriting at 5 and then at 6 leaves one record at 5 holding two old and two new
            // bytes.
            if (last && last->kind == undokind_overwrite && last->pos + last->newlen == curx) {
                last->newbytes = AddByte(last->newbytes, last->newlen++, bb, false);
                last->oldbytes = AddByte(last->oldbytes, last->oldlen++, old, false);
            } else {
                teditundo* r = NewUndoRecord(undokind_overwrite, curx);
                r->newbytes = CopyBytes(&bb, 1);
                r->newlen = 1;
                r->oldbytes = CopyBytes(&old, 1);
                r->oldlen = 1;
            }
        }
    } else {
        if (!mem->insertdata(curx, 1, &bb)) return false;
        ForgetLineEnd(curx);
        if (!noundo) {
            FreeUndoneUndos();
            teditundo* last = undos.count() ? &undos[undos.count() - 1] : nullptr;
            if (last && last->kind == undokind_insert && last->pos + last->newlen == curx) {
                last->newbytes = AddByte(last->newbytes, last->newlen++, bb, false);
            } else {
                teditundo* r = NewUndoRecord(undokind_insert, curx);
                r->newbytes = CopyBytes(&bb, 1);
                r->newlen = 1;
            }
        }
    }
    // Within an update nothing is reported here; EndUpdate reports the change once.
    if (!inupdate) {
        SetChanged();
        view_->TextInserted();
    }
    return true;
}

bool TEditBuffer::insertText(const void* buf, std::int64_t len) {
    if (len <= 0) return true;
    if (!mem->insertdata(curx, len, buf)) return false;
    ForgetLineEnd(curx);
    if (!noundo) {
        FreeUndoneUndos();
        // A text insert always gets its own record; only single typed bytes merge.
        teditundo* r = NewUndoRecord(undokind_insert, curx);
        r->newbytes = CopyBytes(buf, len);
        r->newlen = len;
    }
    curx = markx = curx + len;
    SetChanged();
    if (!inupdate) view_->TextInserted();
    return true;
}

bool TEditBuffer::deletechar(bool isbackspace) {
    if (curx < 0 || curx >= size()) return true; // nothing behind the caret
    unsigned char b = 0;
    if (!mem->getdata(curx, 1, &b) || !mem->deletedata(curx, 1)) return false;
    ForgetLineEnd(curx);
    if (!noundo) {
        FreeUndoneUndos();
        teditundo* last = undos.count() ? &undos[undos.count() - 1] : nullptr;
        // A delete at the record's position grows it at its end (repeated forward deletes); a
        // delete just before its start grows it in front, moves its start back and counts a
        // backspace. Deleting 'd' at 3 and then 'c' at 2 gives one record at 2 holding "cd".
        if (last && last->kind == undokind_delete && last->pos == curx) {
            last->newbytes = AddByte(last->newbytes, last->newlen++, b, false);
        } else if (last && last->kind == undokind_delete && last->pos == curx + 1) {
            last->newbytes = AddByte(last->newbytes, last->newlen++, b, true);
            last->backspaces++;
            last->pos--;
        } else {
            teditundo* r = NewUndoRecord(undokind_delete, curx);
            r->newbytes = CopyBytes(&b, 1);
            r->newlen = 1;
            r->backspaces = isbackspace ? 1 : 0;
        }
    }
    SetChanged();
    return true;
}

bool TEditBuffer::deleteRange() {
    // The range runs from the smaller of mark and caret to the larger, put inside the text.
    const std::int64_t s = std::max<std::int64_t>(0, std::min(markx, curx));
    const std::int64_t e = std::min(std::max(markx, curx), size());
    if (e <= s) {
        curx = markx = std::min(s, size());
        return true;
    }
    if (!noundo) {
        // The bytes are read before they are deleted, because undo inserts them again.
        auto* bytes = static_cast<unsigned char*>(std::malloc(std::size_t(e - s)));
        if (!bytes) throw std::bad_alloc();
        if (!mem->getdata(s, e - s, bytes) || !mem->deletedata(s, e - s)) {
            std::free(bytes);
            return false;
        }
        FreeUndoneUndos();
        const std::int64_t top = posy;
        posy = 0; // a range deletion records the view top 0
        teditundo* r = NewUndoRecord(undokind_delete, s);
        posy = top;
        r->newbytes = bytes;
        r->newlen = e - s;
    } else if (!mem->deletedata(s, e - s)) {
        return false;
    }
    ForgetLineEnd(s);
    // A view top past the deleted start is pulled back to s.
    posy = std::min(posy, s);
    curx = markx = s;
    if (!inupdate) {
        SetChanged();
        view_->CaretUpdated(true);
    }
    return true;
}

void TEditBuffer::SelectAll() {
    markx = 0;
    curx = size();
    view_->CaretUpdated(true);
}

// ---- undo ------------------------------------------------------------------------------

void TEditBuffer::StartUndoGroup() {
    isinoneundogroup = true;
    ++aundogroup;
}

// Records made between BeginUpdate and EndUpdate share one group number, so Undo reverts them
// together; the primitives report nothing meanwhile.
void TEditBuffer::BeginUpdate() {
    inupdate = true;
    StartUndoGroup();
}

void TEditBuffer::EndUpdate() {
    inupdate = false;
    // The update ends with caret, mark and view top at the start and a single change report.
    curx = markx = posy = 0;
    SetChanged();
    view_->CaretUpdated(true);
    EndUndoGroup();
}

bool TEditBuffer::RevertRecord(const teditundo& r) {
    switch (r.kind) {
    case undokind_insert:
        // An insert is undone by selecting the inserted bytes and deleting them.
        markx = r.pos;
        curx = r.pos + r.newlen;
        posy = r.toppos;
        return deleteRange();
    case undokind_overwrite:
        curx = markx = r.pos;
        posy = r.toppos;
        ForgetLineEnd(r.pos);
        // An overwrite is undone by writing the old bytes back; the caret stays at the record's
        // start.
        return mem->setdata(r.pos, r.oldlen, r.oldbytes);
    default:
        curx = markx = r.pos;
        posy = r.toppos;
        if (!insertText(r.newbytes, r.newlen)) return false;
        // A delete is undone by inserting its bytes again, with the caret behind the bytes removed
        // by backspace: two backspaces recorded at position 2 put the caret at 4.
        curx = r.pos + r.backspaces;
        return true;
    }
}

bool TEditBuffer::ReapplyRecord(const teditundo& r) {
    switch (r.kind) {
    case undokind_insert:
        curx = markx = r.pos;
        posy = r.toppos;
        if (!insertText(r.newbytes, r.newlen)) return false;
        curx = markx = r.pos + r.newlen;
        return true;
    case undokind_overwrite:
        curx = markx = r.pos;
        posy = r.toppos;
        ForgetLineEnd(r.pos);
        if (!mem->setdata(r.pos, r.newlen, r.newbytes)) return false;
        curx = markx = r.pos + r.newlen;
        return true;
    default:
        curx = r.pos;
        markx = r.pos + r.newlen;
        posy = r.toppos;
        return deleteRange();
    }
}

void TEditBuffer::StepThroughGroup(bool back) {
    const bool oldupdate = inupdate;
    // Set so that the primitives do not report each record; a single CaretUpdated follows at the
    // end.
    inupdate = true;
    bool any = false;
    std::uint32_t group = 0;
    while (back ? undone > 0 : undone < std::int64_t(undos.count())) {
        const teditundo r = undos[std::size_t(back ? undone - 1 : undone)];
        // Stops at the first record of another group: with groups [1, 2, 2] and undone 3, Undo
        // reverts indexes 2 and 1 and leaves undone at 1.
        if (any && r.undogroup != group) break;
        group = r.undogroup;
        noundo = true;
        const bool ok = back ? RevertRecord(r) : ReapplyRecord(r);
        noundo = false;
        if (!ok) break; // the document could not be read: the record stays as it is
        undone += back ? -1 : 1;
        any = true;
        // onlyonestep limits a call to one record even within a group.
        if (onlyonestep) break;
    }
    inupdate = oldupdate;
    markx = curx;
    // Undoing and redoing change the text whatever the record was, also right after a save.
    if (any) SetChanged();
    view_->CaretUpdated(true);
}

void TEditBuffer::Undo() {
    StepThroughGroup(true);
}

void TEditBuffer::ReDo() {
    StepThroughGroup(false);
}

// ---- line operations -------------------------------------------------------------------

const std::string& TEditBuffer::LineEnd() const {
    if (lineendknown_) return lineend_;
    static const std::string crlf = "\r\n", lf = "\n", cr = "\r";
    const std::string* end = &crlf;
    lineendat_ = -1;
    constexpr std::int64_t chunk = 65536;
    std::string bytes;
    // Scans from the start in 64 KiB chunks until the first break; with no break, or when a chunk
    // cannot be read, the line end stays CR LF.
    for (std::int64_t pos = 0; pos < size() && lineendat_ < 0; pos += chunk) {
        // One byte more than the chunk, so that a CR at its end sees the LF after it.
        bytes = GetText(pos, chunk + 1);
        if (bytes.empty()) break; // unreadable: the program's own line end
        const std::size_t n = std::min<std::size_t>(bytes.size(), std::size_t(chunk));
        for (std::size_t i = 0; i < n; ++i) {
            if (bytes[i] == '\n') {
                end = &lf;
            } else if (bytes[i] == '\r') {
                end = i + 1 < bytes.size() && bytes[i + 1] == '\n' ? &crlf : &cr;
            } else {
                continue;
            }
            // lineendat_ keeps where the first break starts, for ForgetLineEnd.
            lineendat_ = pos + std::int64_t(i);
            break;
        }
    }
    lineend_ = *end;
    lineendknown_ = true;
    return lineend_;
}

// Example: a first break CR LF at 2 covers bytes 2 and 3, so a change at 4 or before drops the
// cached line end, while one at 5 keeps it.
void TEditBuffer::ForgetLineEnd(std::int64_t pos) {
    // A change up to the byte after the first break can make or change the first line end;
    // without a break any change can make one.
    if (lineendknown_ && (lineendat_ < 0 || pos <= lineendat_ + std::int64_t(lineend_.size())))
        lineendknown_ = false;
}

void TEditBuffer::MarkLine() {
    // Selects the cursor's line from cursor.olpos to the byte before cursor.lpos, with the mark at
    // its start.
    markx = cursor.olpos;
    curx = cursor.lpos - 1;
    // The view top moves to the line's start when the line begins above the view or past the last
    // shown byte; the check after LineMarked does the same for the caret's end.
    if (cursor.olpos < posy) posy = cursor.olpos;
    if (markx > view_->LastShownByte()) posy = markx;
    posx = 0;
    view_->LineMarked();
    if (curx > view_->LastShownByte()) posy = markx;
}

bool TEditBuffer::ReplaceLine(const std::string& s) {
    // Taken before the line goes: it may be the first line, which sets the line end.
    const std::string line = s + LineEnd();
    markx = cursor.olpos;
    curx = cursor.lpos;
    if (!deleteRange()) return false;
    if (!insertText(line)) return false;
    // cursor.lpos is moved behind the new line, line end included.
    cursor.lpos = cursor.olpos + std::int64_t(line.size());
    return true;
}

bool TEditBuffer::DeleteLine() {
    markx = cursor.olpos;
    curx = cursor.lpos;
    if (!deleteRange()) return false;
    // The cursor's line is now gone, so its end is set back to its start.
    cursor.lpos = cursor.olpos;
    return true;
}

// Long random edit sequences on a file-backed buffer, checked after every step against a
// plain byte string, with undo and redo checked against the document as it was.

#include "editor/EditBuffer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class UndoModel : public ::testing::TestWithParam<unsigned> {
protected:
    TTempDir dir;
    TEditBuffer doc;
    std::string model;
    // snapshots[k]: the document with exactly k undo records in effect
    std::vector<std::string> snapshots;
    std::mt19937 rng{GetParam()};

    std::int64_t Pick(std::int64_t lo, std::int64_t hi) { // inclusive
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    }
    /// A position, often right at a page boundary or the end of the document.
    std::int64_t Position(std::int64_t size) {
        switch (Pick(0, 5)) {
        case 0:
            return size;
        case 1: {
            std::int64_t b = Pick(0, size / 4096) * 4096 + Pick(-1, 1);
            return std::clamp<std::int64_t>(b, 0, size);
        }
        default:
            return Pick(0, size);
        }
    }
    /// Records what an edit did to the undo list: a merge replaces the last snapshot.
    void AfterEdit(std::size_t countBefore, std::int64_t undoneBefore) {
        snapshots.resize(std::size_t(undoneBefore) + 1);
        const std::size_t count = doc.undolist().count();
        ASSERT_EQ(std::int64_t(count), doc.undonecount());
        if (count == std::size_t(undoneBefore) && count > 0 && countBefore >= count)
            snapshots.back() = model; // merged into the last record
        else
            snapshots.push_back(model);
        ASSERT_EQ(snapshots.size(), count + 1);
    }
};

TEST_P(UndoModel, RandomEditsUndoAndRedoMatchAPlainString) {
    model = PatternBytes(3 * 4096 + 777, GetParam());
    for (std::size_t i = 0; i < model.size(); i += 61)
        model[i] = '\n';
    WriteFile(dir.File("prog.nc"), model);
    ASSERT_EQ(doc.OpenFileWithName(dir.File("prog.nc")), TFileResult::Ok);
    snapshots = {model};
    int groupDepth = 0;

    for (int step = 0; step < 2500; ++step) {
        const std::size_t countBefore = doc.undolist().count();
        const std::int64_t undoneBefore = doc.undonecount();
        const std::int64_t size = std::int64_t(model.size());
        const int op = int(Pick(0, 99));
        bool edited = true;
        if (op < 20) { // typed byte, insert mode; often continuing a run
            if (Pick(0, 2) == 0 || doc.curx > size) doc.curx = Position(size);
            unsigned char b = static_cast<unsigned char>(Pick(0, 255));
            doc.overwrite = false;
            ASSERT_TRUE(doc.insertchar(b));
            model.insert(std::size_t(doc.curx), 1, char(b));
            doc.curx++;
        } else if (op < 30) { // typed byte, overwrite mode
            if (Pick(0, 1) || doc.curx > size) doc.curx = Position(size);
            unsigned char b = static_cast<unsigned char>(Pick(0, 255));
            doc.overwrite = true;
            ASSERT_TRUE(doc.insertchar(b));
            if (doc.curx < size)
                model[std::size_t(doc.curx)] = char(b);
            else
                model.push_back(char(b));
            doc.curx++;
            doc.overwrite = false;
        } else if (op < 42) { // Delete or Backspace, often repeated
            const bool back = Pick(0, 1);
            if (Pick(0, 2) == 0 || doc.curx > size) doc.curx = Position(size);
            if (back) {
                if (doc.curx == 0) {
                    edited = false;
                } else {
                    doc.curx--;
                    ASSERT_TRUE(doc.deletechar(true));
                    model.erase(std::size_t(doc.curx), 1);
                }
            } else if (doc.curx < size) {
                ASSERT_TRUE(doc.deletechar(false));
                model.erase(std::size_t(doc.curx), 1);
            } else {
                edited = false;
            }
        } else if (op < 50) { // range deletion, sometimes of everything
            if (Pick(0, 9) == 0) {
                doc.SelectAll();
            } else {
                doc.markx = Position(size);
                doc.curx = std::clamp<std::int64_t>(doc.markx + Pick(-6000, 6000), 0, size);
            }
            const std::int64_t s = std::min(doc.markx, doc.curx);
            const std::int64_t e = std::max(doc.markx, doc.curx);
            ASSERT_TRUE(doc.deleteRange());
            EXPECT_EQ(doc.curx, s);
            if (e == s) edited = false;
            model.erase(std::size_t(s), std::size_t(e - s));
        } else if (op < 60) { // pasted text
            doc.curx = doc.markx = Position(size);
            std::string text = PatternBytes(std::size_t(Pick(1, Pick(0, 3) ? 40 : 9000)), step);
            const std::int64_t at = doc.curx;
            ASSERT_TRUE(doc.insertText(text));
            model.insert(std::size_t(at), text);
            EXPECT_EQ(doc.curx, at + std::int64_t(text.size()));
        } else if (op < 75) { // undo
            edited = false;
            doc.onlyonestep = Pick(0, 1);
            doc.Undo();
            const std::int64_t u = doc.undonecount();
            if (undoneBefore == 0) {
                EXPECT_EQ(u, 0);
            } else if (doc.onlyonestep) {
                EXPECT_EQ(u, undoneBefore - 1);
            } else { // the whole group of the last record in effect, nothing more
                const auto g = doc.undolist()[std::size_t(undoneBefore - 1)].undogroup;
                for (std::int64_t k = u; k < undoneBefore; ++k)
                    EXPECT_EQ(doc.undolist()[std::size_t(k)].undogroup, g);
                if (u > 0) {
                    EXPECT_NE(doc.undolist()[std::size_t(u - 1)].undogroup, g);
                }
            }
            model = snapshots[std::size_t(u)];
            doc.onlyonestep = false;
        } else if (op < 85) { // redo
            edited = false;
            doc.onlyonestep = Pick(0, 1);
            doc.ReDo();
            const std::int64_t u = doc.undonecount();
            EXPECT_GE(u, undoneBefore);
            if (doc.onlyonestep) {
                EXPECT_LE(u, undoneBefore + 1);
            }
            model = snapshots[std::size_t(u)];
            doc.onlyonestep = false;
        } else if (op < 92) { // open or close a group
            edited = false;
            if (groupDepth == 0) {
                doc.StartUndoGroup();
                groupDepth = 1;
            } else {
                doc.EndUndoGroup();
                groupDepth = 0;
            }
        } else if (op < 94) { // save over the open file: the undo list must survive
            edited = false;
            ASSERT_EQ(doc.SaveAsFile(dir.File("prog.nc")), TFileResult::Ok);
            ASSERT_EQ(ReadFile(dir.File("prog.nc")), model);
            EXPECT_EQ(doc.memory().LoadedBytes(), 0);
            EXPECT_EQ(doc.undonecount(), undoneBefore);
        } else { // caret moves away
            edited = false;
            doc.curx = doc.markx = Position(size);
        }
        if (edited) AfterEdit(countBefore, undoneBefore);
        ASSERT_EQ(doc.size(), std::int64_t(model.size())) << "step " << step << " op " << op;
        ASSERT_EQ(doc.GetAllText(), model) << "step " << step << " op " << op;
        if (HasFatalFailure()) return;
    }
    // everything undone gives the file as it was opened, everything redone the last state
    const std::string last = snapshots.back();
    while (doc.CanUndo())
        doc.Undo();
    EXPECT_EQ(doc.GetAllText(), snapshots.front());
    while (doc.CanRedo())
        doc.ReDo();
    EXPECT_EQ(doc.GetAllText(), last);
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoModel, ::testing::Values(1u, 2u, 3u, 4u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

} // namespace

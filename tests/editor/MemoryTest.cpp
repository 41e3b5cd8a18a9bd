/*
 * Tests TMemory's paged storage, both empty and backed by a TSourceFile. The tests check page
 * counts and fill, which reads and edits load pages, where insertions at page boundaries land,
 * bounds checks, and behaviour when the backing file shrinks. The fixture opens a 10000-byte file.
 * All reads the whole content through getdata, and Loaded lists PageLoaded for each page, so tests
 * can see which pages were brought into memory.
 */
#include "editor/Memory.h"
#include "editor/SourceFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A buffer over a file of 10000 bytes: pages of 4096, 4096 and 1808 bytes.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        content = PatternBytes(10000);
        WriteFile(dir.File("prog.nc"), content);
        ASSERT_TRUE(file.Open(dir.File("prog.nc")));
        // file is declared before mem, so mem is destroyed first and never outlives the file it
        // reads from.
        mem = std::make_unique<TMemory>(file.Size(), false, &file);
    }
    std::string All() {
        std::string s(std::size_t(mem->size()), '\0');
        EXPECT_TRUE(mem->getdata(0, mem->size(), s.data()));
        return s;
    }
    std::vector<bool> Loaded() {
        std::vector<bool> v;
        for (std::int64_t i = 0; i < mem->numbufs(); ++i)
            v.push_back(mem->PageLoaded(i));
        return v;
    }

    TTempDir dir;
    std::string content;
    TSourceFile file;
    std::unique_ptr<TMemory> mem;
};

TEST(MemoryEmpty, NewDocumentHasOneEmptyPageThatTakesInsertions) {
    TMemory mem(0, true, nullptr);
    EXPECT_EQ(mem.numbufs(), 1);
    EXPECT_EQ(mem.size(), 0);
    ASSERT_TRUE(mem.insertdata(0, 5, "G1X10"));
    EXPECT_EQ(mem.size(), 5);
    EXPECT_EQ(mem.PageUsed(0), 5);
    char out[6] = {};
    ASSERT_TRUE(mem.getdata(0, 5, out));
    EXPECT_STREQ(out, "G1X10");
}

TEST_F(MemoryTest, OpeningMapsPagesWithoutReadingOrAllocating) {
    EXPECT_EQ(mem->numbufs(), 3);
    EXPECT_EQ(mem->PageUsed(0), 4096);
    EXPECT_EQ(mem->PageUsed(1), 4096);
    EXPECT_EQ(mem->PageUsed(2), 1808);
    // Right after construction no page is loaded and LoadedBytes is 0.
    EXPECT_EQ(Loaded(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(mem->LoadedBytes(), 0);
}

TEST_F(MemoryTest, GetdataAcrossPagesLeavesThemUnloaded) {
    std::string out(200, '\0');
    // Bytes 4000 to 4199 span the last 96 bytes of page 0 and the first 104 of page 1. Both are
    // copied without loading either page.
    ASSERT_TRUE(mem->getdata(4000, 200, out.data()));
    EXPECT_EQ(out, content.substr(4000, 200));
    EXPECT_EQ(Loaded(), (std::vector<bool>{false, false, false}));
}

TEST_F(MemoryTest, GetdataPastTheEndCopiesOnlyExistingBytes) {
    std::string out(100, '#');
    // 9950 + 100 runs 50 bytes past the end of 10000. The call still succeeds, copies 50 bytes and
    // leaves the rest of out as '#'.
    ASSERT_TRUE(mem->getdata(9950, 100, out.data()));
    EXPECT_EQ(out.substr(0, 50), content.substr(9950));
    EXPECT_EQ(out.substr(50), std::string(50, '#'));
}

TEST_F(MemoryTest, InsertAtPageBoundaryGoesToTheLaterPage) {
    // Offset 4096 is both the end of page 0 and the start of page 1. The insertion loads only page
    // 1, and page 0 keeps 4096 bytes.
    ASSERT_TRUE(mem->insertdata(4096, 3, "abc"));
    EXPECT_EQ(mem->PageUsed(0), 4096);
    EXPECT_EQ(mem->PageUsed(1), 4099);
    EXPECT_EQ(Loaded(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(All(), content.substr(0, 4096) + "abc" + content.substr(4096));
}

TEST_F(MemoryTest, InsertAtTheEndGrowsTheLastPage) {
    ASSERT_TRUE(mem->insertdata(10000, 2, "\r\n"));
    // 1808 + 2 = 1810.
    EXPECT_EQ(mem->PageUsed(2), 1810);
    EXPECT_EQ(All(), content + "\r\n");
}

TEST_F(MemoryTest, DeletingWholePagesReadsNothing) {
    // Deleting exactly page 0's 4096 bytes empties it without loading any page.
    ASSERT_TRUE(mem->deletedata(0, 4096));
    EXPECT_EQ(mem->PageUsed(0), 0);
    EXPECT_EQ(Loaded(), (std::vector<bool>{false, false, false}));
    std::string out(10, '\0');
    ASSERT_TRUE(mem->getdata(0, 10, out.data()));
    // Offset 0 now maps to the first bytes of page 1.
    EXPECT_EQ(out, content.substr(4096, 10));
    // an empty page is skipped by every lookup, also for insertions
    ASSERT_TRUE(mem->insertdata(0, 1, "X"));
    EXPECT_EQ(mem->PageUsed(0), 0);
    EXPECT_EQ(mem->PageUsed(1), 4097);
}

TEST_F(MemoryTest, PartialDeleteAcrossPagesLoadsOnlyTheCutPages) {
    // 4000 + 4200 = 8200 covers 96 bytes of page 0, all 4096 of page 1 and 8 of page 2 (8200 -
    // 8192). Page 1 is emptied without being read.
    ASSERT_TRUE(mem->deletedata(4000, 4200)); // end of page 0, all of page 1, start of page 2
    EXPECT_EQ(mem->PageUsed(0), 4000);
    EXPECT_EQ(mem->PageUsed(1), 0);
    EXPECT_EQ(mem->PageUsed(2), 1808 - 8);
    EXPECT_EQ(Loaded(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(All(), content.substr(0, 4000) + content.substr(8200));
}

TEST_F(MemoryTest, SetdataOverwritesAcrossPagesWithoutChangingSize) {
    // Bytes 4094 to 4097 are 2 in page 0 and 2 in page 1, so both pages load. The size stays
    // 10000.
    ASSERT_TRUE(mem->setdata(4094, 4, "WXYZ"));
    std::string expected = content;
    expected.replace(4094, 4, "WXYZ");
    EXPECT_EQ(All(), expected);
    EXPECT_EQ(Loaded(), (std::vector<bool>{true, true, false}));
}

TEST_F(MemoryTest, DeletingEverythingThenInsertingWorks) {
    ASSERT_TRUE(mem->deletedata(0, 10000));
    EXPECT_EQ(mem->size(), 0);
    ASSERT_TRUE(mem->insertdata(0, 3, "N10"));
    EXPECT_EQ(All(), "N10");
}

TEST_F(MemoryTest, VersionChangesWithEveryEdit) {
    auto v = mem->version();
    ASSERT_TRUE(mem->insertdata(5, 1, "x"));
    EXPECT_NE(mem->version(), v);
}

TEST_F(MemoryTest, RejectsPositionsOutsideTheDocument) {
    // 10000 is the last valid insertion point. 9999 + 2 ends past the size, and negative offsets
    // are refused.
    EXPECT_FALSE(mem->insertdata(10001, 1, "x"));
    EXPECT_FALSE(mem->deletedata(9999, 2));
    EXPECT_FALSE(mem->setdata(-1, 1, "x"));
    EXPECT_EQ(All(), content);
}

// The file shrinks on disk after it was opened: reads and edits that need the lost bytes
// fail, and the document stays as it was.
TEST_F(MemoryTest, FileShortenedOnDiskFailsWithoutCorruptingTheBuffer) {
    ASSERT_TRUE(mem->insertdata(10, 2, "ab")); // page 0 loaded before the file changes
    std::filesystem::resize_file(dir.File("prog.nc"), 5000);
    std::string out(200, '\0');
    // After the 2-byte insertion, offset 8000 falls in page 1, whose file bytes 4096 to 8191 now
    // partly lie past 5000.
    EXPECT_FALSE(mem->getdata(8000, 200, out.data())); // page 1 beyond the new end
    EXPECT_FALSE(mem->insertdata(9000, 1, "x"));       // page 2 cannot be loaded
    // The write crosses from page 0 into page 1, and page 1 cannot be loaded.
    EXPECT_FALSE(mem->setdata(4090, 20, "01234567890123456789"));
    EXPECT_FALSE(mem->deletedata(4000, 5000)); // cuts into page 2
    EXPECT_EQ(mem->size(), 10002);
    // No failed call loaded a page or changed the size of 10002.
    EXPECT_EQ(Loaded(), (std::vector<bool>{true, false, false}));
    // what is still there stays readable
    ASSERT_TRUE(mem->getdata(0, 14, out.data()));
    // Page 0 is already in memory: 10 original bytes, the inserted "ab", then the original bytes
    // 10 and 11.
    EXPECT_EQ(out.substr(0, 14), content.substr(0, 10) + "ab" + content.substr(10, 2));
}

} // namespace

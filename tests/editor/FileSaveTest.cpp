#include "editor/EditBuffer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class FileSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // every byte value, NUL and all three line ends, over several pages
        content = PatternBytes(3 * 4096 + 100) + std::string("\0\r\n\n\r\xe4", 6);
        WriteFile(dir.File("prog.nc"), content);
        ASSERT_EQ(doc.OpenFileWithName(dir.File("prog.nc")), TFileResult::Ok);
    }
    void Edit() {
        // Equal curx and markx make an empty selection, so insertText only inserts and replaces
        // nothing.
        doc.curx = doc.markx = 4096;
        doc.insertText("N10 G1 X5\r\n");
        // edited is 12394 + 11 = 12405 bytes, the byte-for-byte image every successful save must
        // produce.
        edited = content.substr(0, 4096) + "N10 G1 X5\r\n" + content.substr(4096);
    }

    TTempDir dir;
    TEditBuffer doc;
    std::string content, edited;
};

TEST_F(FileSaveTest, SavingOverTheOpenFileKeepsUndoAndLeavesNoTemporaryFile) {
    Edit();
    ASSERT_EQ(doc.SaveAsFile(dir.File("prog.nc")), TFileResult::Ok);
    EXPECT_EQ(ReadFile(dir.File("prog.nc")), edited);
    // With only prog.nc in the directory, no temporary file is left beside the saved one.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"prog.nc"});
    EXPECT_FALSE(doc.changed);
    // The 11 inserted bytes put the caret at 4107, and the save must not move it.
    EXPECT_EQ(doc.curx, 4096 + 11); // caret kept
    ASSERT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), content);
    // Undoing past the save point makes the document differ from the disk again, so changed is set
    // once more.
    EXPECT_TRUE(doc.changed);
}

TEST_F(FileSaveTest, SavingUnderAnotherNameWritesByteForByteAndSwitchesToIt) {
    Edit();
    ASSERT_EQ(doc.SaveAsFile(dir.File("copy.nc")), TFileResult::Ok);
    EXPECT_EQ(ReadFile(dir.File("copy.nc")), edited);
    EXPECT_EQ(ReadFile(dir.File("prog.nc")), content);
    EXPECT_EQ(doc.afilename, dir.File("copy.nc"));
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_EQ(doc.GetAllText(), edited);
}

TEST_F(FileSaveTest, AnotherSpellingOfTheOpenFileIsStillTheOpenFile) {
    Edit();
    // The string differs from dir.File("prog.nc") but names the same file through a "." component,
    // and the save must land in prog.nc.
    const std::string other = (dir.path() / "." / "prog.nc").string();
    ASSERT_EQ(doc.SaveAsFile(other), TFileResult::Ok);
    EXPECT_EQ(ReadFile(dir.File("prog.nc")), edited);
}

TEST_F(FileSaveTest, KeepsThePermissionsAndFollowsASymlink) {
    ::chmod(dir.File("prog.nc").c_str(), 0640);
    // Saving through link.nc must write into its target prog.nc, keep link.nc a symlink and keep
    // prog.nc's 0640 mode.
    fs::create_symlink(dir.File("prog.nc"), dir.File("link.nc"));
    Edit();
    ASSERT_EQ(doc.SaveAsFile(dir.File("link.nc")), TFileResult::Ok);
    EXPECT_TRUE(fs::is_symlink(dir.File("link.nc")));
    EXPECT_EQ(ReadFile(dir.File("prog.nc")), edited);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("prog.nc").c_str(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileSaveTest, TargetThatCannotBeCreatedLeavesEverythingAsItWas) {
    Edit();
    EXPECT_EQ(doc.SaveAsFile(dir.File("no/such/folder/x.nc")), TFileResult::CannotCreate);
    // The directory path names a folder, where no file can be written, and the empty path names
    // nothing. Both fail the same way.
    EXPECT_EQ(doc.SaveAsFile(dir.path().string()), TFileResult::CannotCreate); // a folder
    EXPECT_EQ(doc.SaveAsFile(""), TFileResult::CannotCreate);
    EXPECT_EQ(doc.GetAllText(), edited);
    EXPECT_TRUE(doc.changed);
    EXPECT_EQ(doc.afilename, dir.File("prog.nc"));
    EXPECT_EQ(ReadFile(dir.File("prog.nc")), content);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"prog.nc"});
}

// The file shrinks on disk while the document still needs unread pages of it: the save
// fails, nothing is replaced, no temporary file is left, and the document is unchanged.
TEST_F(FileSaveTest, SourceShortenedOnDiskMakesTheSaveFailWithoutDamage) {
    Edit();
    // Truncating to 5000 bytes removes bytes the document still refers to.
    fs::resize_file(dir.File("prog.nc"), 5000);
    // shortened is read after truncation, so the failed save can be shown to leave the truncated
    // file as it was.
    const std::string shortened = ReadFile(dir.File("prog.nc"));
    EXPECT_EQ(doc.SaveAsFile(dir.File("prog.nc")), TFileResult::CannotRead);
    EXPECT_EQ(ReadFile(dir.File("prog.nc")), shortened);
    EXPECT_EQ(doc.SaveAsFile(dir.File("other.nc")), TFileResult::CannotRead);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"prog.nc"});
    // The size is still the 12405 edited bytes, though the disk no longer holds them all.
    EXPECT_EQ(doc.size(), std::int64_t(edited.size()));
    EXPECT_EQ(doc.afilename, dir.File("prog.nc"));
    EXPECT_TRUE(doc.changed);
}

TEST(FileSaveNew, NewDocumentSavesAndBecomesTheOpenFile) {
    TTempDir dir;
    TEditBuffer doc;
    doc.FileNew();
    doc.insertText("G0 X0\r\nM30\r\n");
    ASSERT_EQ(doc.SaveAsFile(dir.File("new.nc")), TFileResult::Ok);
    EXPECT_EQ(ReadFile(dir.File("new.nc")), "G0 X0\r\nM30\r\n");
    EXPECT_TRUE(doc.FileOpened());
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("new.nc").c_str(), &st), 0);
    // Masking with 0600 passes if the owner has read or write permission.
    EXPECT_NE(st.st_mode & 0600, 0u); // not left with the temporary file's private mode only
}

} // namespace

#include <csignal>
#include <sys/resource.h>

namespace {

// A disk that fills up halfway through the save, simulated by a file-size limit.
TEST_F(FileSaveTest, FullDiskLeavesTheOriginalIntactAndTheDocumentChanged) {
    Edit();
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal
    // ending the test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // A 6000-byte limit is below the 12405 bytes to write, so both saves run out partway through.
    small.rlim_cur = 6000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TFileResult own = doc.SaveAsFile(dir.File("prog.nc"));
    const TFileResult other = doc.SaveAsFile(dir.File("other.nc"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(own, TFileResult::CannotCreate);
    EXPECT_EQ(other, TFileResult::CannotCreate);
    EXPECT_EQ(ReadFile(dir.File("prog.nc")), content);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"prog.nc"});
    EXPECT_TRUE(doc.changed);
    EXPECT_EQ(doc.GetAllText(), edited);
}

} // namespace

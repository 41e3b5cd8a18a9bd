// A reader of the toolpath on another thread (the live view's second core) reads records
// straight from the list's block through a snapshot; the interpreter tells the host before anything
// can move that block or change those records.

#include "GcodeTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// Hands out batches as the live view does: after a block, the records not yet handed out
/// of a list that grows in place. A batch is read ten blocks later, or at ListWillChange if
/// that comes first: the latest moment the real reader may still run.
class TBatchReadingHost : public TTestHost {
public:
    const TDynaArray<TBackplotLine>* lines = nullptr;
    TBackplotSnapshot batch; ///< the records of the batch being read
    bool reading = false;
    const void* batchBlock = nullptr;
    std::size_t batchFirst = 0, batchSize = 0, handedOut = 0, batches = 0, readRecords = 0;
    int movedUnderTheReader = 0;   ///< the block moved (and was given back) while read
    int changedUnderTheReader = 0; ///< records of an unread batch changed their values
    double batchSum = 0;           ///< a record of the batch as handed out
    double checksum = 0;
    std::uint64_t blocksRead_ = 0;

    void ProcessMessages(TRunControl& control) override {
        TTestHost::ProcessMessages(control);
        CheckBlock();
        // The reader takes a while: a batch is done after ten blocks.
        if (reading && ++blocksRead_ % 10 == 0) Finish();
        if (reading || !lines->GrowsInPlace() || lines->count() <= handedOut) return;
        batch = lines->Snapshot();
        reading = true;
        batchBlock = batch.block();
        batchFirst = handedOut;
        batchSize = lines->count() - handedOut;
        batchSum = batch[batchFirst].x + batch[batchFirst].y;
        handedOut = lines->count();
        ++batches;
    }
    void ListWillChange() override {
        CheckBlock();
        Finish(); // joins the reader
    }
    void RunFinished(const TRunResult& result) override {
        CheckBlock();
        TTestHost::RunFinished(result);
    }

private:
    void Finish() {
        if (!reading) return;
        if (batch[batchFirst].x + batch[batchFirst].y != batchSum) ++changedUnderTheReader;
        for (std::size_t i = 0; i < batchSize; ++i)
            checksum += batch[batchFirst + i].x;
        readRecords += batchSize;
        reading = false;
    }
    void CheckBlock() {
        if (!reading || (lines->count() > 0 && lines->Snapshot().block() == batchBlock)) return;
        ++movedUnderTheReader;
        reading = false; // its block is gone: reading it now would fault
    }
};

struct TReaderCase {
    const char* name;
    std::string program;
};

class ListReaderTest : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(ListReaderTest, NothingMovesOrChangesTheRecordsWhileTheyAreRead) {
    TSmallReservation small;
    TBatchReadingHost host;
    TInterpreter interpreter(host);
    host.lines = &interpreter.lines();
    TEditBuffer doc;
    doc.insertText(GetParam().program);
    const TRunResult result = interpreter.CalcBtnClick(doc);
    EXPECT_EQ(int(result.end), int(TRunEnd::EndOfText));
    EXPECT_GT(interpreter.lines().count(), 20000u);
    EXPECT_GT(host.batches, 100u); // the reader was busy during most of the run
    EXPECT_EQ(host.movedUnderTheReader, 0);
    EXPECT_EQ(host.changedUnderTheReader, 0);
    EXPECT_FALSE(host.reading); // the last batch was finished before the run's end
    EXPECT_EQ(host.readRecords, host.handedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ListReaderTest,
    ::testing::Values(
        // The list grows past its reservation several times.
        TReaderCase{"Growing", "#1=0\nWHILE[#1LT30000]DO1\nG1 X[#1] Y1\n#1=#1+1\nEND1\n"},
        // Offsets and presets: the records handed out are moved too.
        TReaderCase{"WithCoordinateChanges",
                    "G10 L2 P1 X5\n#1=0\nWHILE[#1LT30000]DO1\nG1 X[#1] Y1\n"
                    "IF[[#1MOD1000]EQ0]THEN G54\nIF[[#1MOD1000]EQ500]THEN G92 X0\n"
                    "#1=#1+1\nEND1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

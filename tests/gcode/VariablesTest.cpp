#include "gcode/Variables.h"

#include <gtest/gtest.h>

namespace {

TEST(Variables, StartAtZero) {
    TVariables v;
    for (int n : {0, 1, 3000, 6000}) {
        EXPECT_EQ(v.va(n), 0);
        EXPECT_EQ(v.nva(n), 0);
        EXPECT_EQ(v.ova(n), 0);
    }
}

TEST(Variables, AssignmentsActFromTheNextBlock) {
    TVariables v;
    v.BeginBlock();
    v.Assign(1, 5);
    EXPECT_EQ(v.va(1), 0); // a reference in the same block sees the old value
    EXPECT_EQ(v.nva(1), 5);
    v.Commit();
    EXPECT_EQ(v.va(1), 5);
    EXPECT_EQ(v.ova(1), 0); // the value before the block
    v.BeginBlock();
    v.Commit();
    EXPECT_EQ(v.ova(1), 5); // a block without assignments: ova == va
}

TEST(Variables, TheLastAssignmentOfABlockWins) {
    TVariables v;
    v.BeginBlock();
    v.Assign(2, 1);
    v.Assign(2, 7);
    EXPECT_EQ(v.nva(2), 7);
    v.Commit();
    EXPECT_EQ(v.va(2), 7);
    EXPECT_EQ(v.ova(2), 0);
}

TEST(Variables, TransientValuesAreSeenByOvaOnly) {
    TVariables v;
    v.BeginBlock();
    v.SetTransient(3001, 42);
    EXPECT_EQ(v.va(3001), 42);
    EXPECT_EQ(v.nva(3001), 0);
    v.Commit();
    EXPECT_EQ(v.va(3001), 0);   // va := nva
    EXPECT_EQ(v.ova(3001), 42); // ova := va before
}

TEST(Variables, DirectWritesKeepOvaOfTheBlock) {
    TVariables v;
    v.BeginBlock();
    v.Assign(4, 1);
    v.Commit();
    v.Set(4, 9); // a macro argument written after the block's assignments
    v.Set(5, 3);
    EXPECT_EQ(v.va(4), 9);
    EXPECT_EQ(v.ova(4), 0);
    EXPECT_EQ(v.ova(5), 0);
    v.BeginBlock();
    v.Commit();
    EXPECT_EQ(v.ova(4), 9);
}

TEST(Variables, ResetClearsEverything) {
    TVariables v;
    v.BeginBlock();
    v.Assign(6000, 1);
    v.Commit();
    v.Reset();
    EXPECT_EQ(v.va(6000), 0);
    EXPECT_EQ(v.ova(6000), 0);
    EXPECT_TRUE(TVariables::InRange(6000));
    EXPECT_FALSE(TVariables::InRange(6001));
    EXPECT_FALSE(TVariables::InRange(-1));
}

} // namespace

#pragma once
// Running programs in tests: a recording host and a run of a program text.

#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

/// A host that records what the interpreter tells it.
class TTestHost : public TInterpreterHost {
public:
    TInterpreterOptions options;
    bool live = false;
    std::uint64_t ticks = 0x12345678;
    std::tm now = [] {
        std::tm t{};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 2; // March
        t.tm_mday = 7;
        t.tm_hour = 9;
        t.tm_min = 5;
        t.tm_sec = 3;
        return t;
    }();

    std::vector<std::string> macroOutput; ///< "caption|text"
    std::vector<std::pair<int, double>> assigned;
    std::vector<TBackplotLine> segments; ///< records handed over live
    std::vector<std::int64_t> marked;    ///< olpos of every MarkLine
    std::vector<int> sleeps;
    int started = 0, finished = 0, processed = 0, waits = 0, moved = 0;
    std::vector<std::string> opened; ///< file name of every subprogram file opened
    /// Every close: "file name|file name handed back|changed flag handed back"
    std::vector<std::string> closed;
    int openNow = 0; ///< subprogram files open at this moment
    TRunResult lastResult;
    /// Called from ProcessMessages after every block (the user's clicks).
    std::function<void(TRunControl&)> onBlock;
    std::function<void(TRunControl&)> onWait;

    TInterpreterOptions Options() override { return options; }
    std::uint64_t TickCount() override { return ticks; }
    std::tm LocalTime() override { return now; }
    void MacroOutput(const std::string& caption, const std::string& text) override {
        macroOutput.push_back(caption + "|" + text);
    }
    void VariableAssigned(int n, double value) override { assigned.emplace_back(n, value); }
    void RunStarted() override { ++started; }
    bool LiveSegments() override { return live; }
    void SegmentAdded(const TBackplotLine& r, std::size_t index) override {
        EXPECT_EQ(index, segments.size());
        segments.push_back(r);
    }
    void ProcessMessages(TRunControl& control) override {
        ++processed;
        if (onBlock) onBlock(control);
    }
    void WaitMessages(TRunControl& control) override {
        ++waits;
        if (onWait)
            onWait(control);
        else
            control.pause = false;
    }
    void MarkLine(TEditBuffer& editor) override { marked.push_back(editor.olpos()); }
    void Sleep(int ms) override { sleeps.push_back(ms); }
    void SubprogramOpened(TEditBuffer& file) override {
        opened.push_back(file.afilename);
        ++openNow;
    }
    void SubprogramClosed(TEditBuffer& file, TEditBuffer& back, const std::string& filename,
                          bool changed) override {
        (void)back;
        closed.push_back(file.afilename + "|" + filename + "|" + (changed ? "1" : "0"));
        --openNow;
    }
    void RecordsMoved() override { ++moved; }
    void RunFinished(const TRunResult& result) override {
        ++finished;
        lastResult = result;
    }
};

/// A program in an edit buffer and an interpreter to run it.
struct TProgramRun {
    TTestHost host;
    TInterpreter interpreter{host};
    TEditBuffer doc;
    TRunResult result;

    explicit TProgramRun(const std::string& text, const TInterpreterOptions& options = {}) {
        host.options = options;
        doc.insertText(text);
        doc.SetUnChanged();
    }
    TRunResult& Run() {
        result = interpreter.CalcBtnClick(doc);
        return result;
    }
    const TDynaArray<TBackplotLine>& lines() const { return interpreter.lines(); }
    /// The records made by the program's blocks (after the axis cross and the start record).
    std::vector<TBackplotLine> Records() const {
        std::vector<TBackplotLine> out;
        for (std::size_t i = 7; i < lines().count(); ++i)
            out.push_back(lines()[i]);
        return out;
    }
};

/// Runs `text` and returns the records its blocks made.
inline std::vector<TBackplotLine> RunProgram(const std::string& text,
                                             const TInterpreterOptions& options = {}) {
    TProgramRun run(text, options);
    run.Run();
    return run.Records();
}

struct TPoint {
    double x, y, z;
};

inline std::ostream& operator<<(std::ostream& os, const TPoint& p) {
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

inline TPoint PointOf(const TBackplotLine& r) {
    return {r.x, r.y, r.z};
}

inline std::vector<TPoint> Points(const std::vector<TBackplotLine>& records) {
    std::vector<TPoint> out;
    for (const auto& r : records)
        out.push_back(PointOf(r));
    return out;
}

inline ::testing::AssertionResult Near(const TPoint& got, const TPoint& want, double tol = 1e-9) {
    if (std::abs(got.x - want.x) <= tol && std::abs(got.y - want.y) <= tol &&
        std::abs(got.z - want.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

inline ::testing::AssertionResult NearAll(const std::vector<TPoint>& got,
                                          const std::vector<TPoint>& want, double tol = 1e-9) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure()
               << "got " << got.size() << " points, want " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        auto r = Near(got[i], want[i], tol);
        if (!r) return r << " at point " << i;
    }
    return ::testing::AssertionSuccess();
}

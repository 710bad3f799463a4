// SPDX-License-Identifier: GPL-3.0-or-later
// Which hand-overs make the shown data another measurement: what the window's partial-sweep mark
// is tied to, whatever second the clock shows.
#include "core/app/AppState.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives one AppState through a chain of hand-overs and checks after each whether dataGeneration()
// changed. The steps share that object and run in array order, so each expectation rests on what
// the earlier steps left behind. points() builds the small sweeps they pass, with frequencies 1 Hz
// apart from a given start.
DatapointList points(int64_t first, int n) {
    DatapointList out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(first + i, 0.1 * i, 0.0);
    return out;
}

TEST(DataGeneration, NewMeasurementsChangeItReCorrectionsAndLaterSegmentsDoNot) {
    AppState app;
    const DatapointList a = points(1000, 3), b = points(2000, 3);
    struct Step {
        const char *what;
        std::function<void()> run;
        bool changes;
    };
    // "same file again" expects no change only because the step before it passed the same source
    // string. Keep the two adjacent when adding steps.
    const Step steps[] = {
        {"first segment", [&] { app.appendSweepData(true, a, a); }, true},
        {"later segment", [&] { app.appendSweepData(false, b, b); }, false},
        {"continuous pass", [&] { app.updateSweepData(0, a, a); }, false},
        {"re-corrected, same source", [&] { app.saveData(a, a, app.sweepSource()); }, false},
        {"file", [&] { app.saveData(b, b, QStringLiteral("/tmp/x.s1p")); }, true},
        {"same file again", [&] { app.saveData(b, b, QStringLiteral("/tmp/x.s1p")); }, false},
        {"whole sweep", [&] { app.saveSweep(a, a); }, true},
        {"next sweep's first segment", [&] { app.appendSweepData(true, a, a); }, true},
        {"stamped anew", [&] { app.saveData(a, a); }, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Only inequality is tested, so the size of a change stays open.
        const quint64 before = app.dataGeneration();
        s.run();
        EXPECT_EQ(app.dataGeneration() != before, s.changes);
    }
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/CalibrationStore.h"
#include "SyntheticAnalyser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A calibration of `points` points from an analyser told apart by `variant`.
Calibration recomputed(int variant, size_t points) {
    SyntheticAnalyser analyser;
    analyser.variant = variant * 0.01;
    Calibration cal;
    analyser.capture(cal, frequency_grid(1000000, 3000000, points), {}, true);
    // The source text carries the variant number along with the terms, so a thread that holds only
    // a snapshot can rebuild the analyser that produced it.
    cal.source = QString::number(variant);
    cal.calculateCorrections();
    return cal;
}

} // namespace

TEST(CalibrationStore, PublishModifyReset) {
    CalibrationStore store;
    const auto fresh = store.snapshot();
    EXPECT_FALSE(fresh->isCalculated);

    store.publish(recomputed(1, 5));
    const auto held = store.snapshot();
    // modify passes on what the callable returns, here the message of the failed recalculation.
    // The edit is kept even though the calculation refused it.
    const QString message = store.modify([](Calibration &c) {
        c.s11short.clear();
        return c.calculateCorrections().second;
    });
    EXPECT_EQ(message, "All of short, open and load calibration steps must be completed for "
                       "calibration to be applied.");
    EXPECT_EQ(held->s11short.size(), 5u); // a snapshot never changes under its holder
    EXPECT_TRUE(store.snapshot()->s11short.empty());

    store.modify([](Calibration &c) { c.source = "edited"; });
    EXPECT_EQ(store.snapshot()->source, "edited");
    store.reset();
    EXPECT_EQ(store.snapshot()->source, "Manual");
    // Readers use the snapshot without a null check, so publishing a null pointer must still leave
    // an object in the store.
    store.publish(std::shared_ptr<const Calibration>());
    ASSERT_NE(store.snapshot(), nullptr);
}

// The GUI thread recomputes and replaces the calibration (other lengths, other terms) while the
// sweep thread corrects; every correction must match the snapshot it was made with.
TEST(CalibrationStore, CorrectingWhileRecomputing) {
    CalibrationStore store;
    std::atomic<bool> done{false};
    const std::complex<double> load(0.3, -0.2);
    const std::complex<double> dut(0.5, 0.25);

    std::thread gui([&] {
        for (int k = 1; k <= 300; ++k) {
            // Lengths range from 2 to 42 and change at each step: k = 1 gives 9 points, k = 2
            // gives 16, k = 6 gives 3. Terms and data of different rounds would therefore differ
            // in size.
            const size_t points = 2 + size_t(k * 7) % 41;
            if (k % 2)
                store.publish(recomputed(k, points));
            else
                store.modify([&](Calibration &c) { c = recomputed(k, points); });
        }
        done = true;
    });

    size_t checked = 0;
    // The writer may finish before this thread has checked anything, so the loop also runs until
    // one calculated snapshot has been verified.
    while (!done || checked == 0) {
        // One snapshot serves the whole pass. Asking the store again further down could return a
        // different calibration than the one whose source and points are in use.
        const auto cal = store.snapshot();
        // The store starts with an uncalculated calibration, which would return raw readings
        // unchanged and fail the comparison below.
        if (!cal->isCalculated)
            continue;
        ASSERT_EQ(cal->e00.size(), cal->s11short.size());
        ASSERT_EQ(cal->e10e32.size(), cal->s21through.size());
        SyntheticAnalyser analyser;
        analyser.variant = cal->source.toInt() * 0.01;
        for (const Datapoint &p : cal->s11short) {
            const double f = double(p.freq);
            const auto raw11 = analyser.measure11(f, load);
            const auto raw21 = analyser.measure21(f, dut);
            const auto s11 = cal->correct11(raw11.real(), raw11.imag(), p.freq);
            const auto s21 = cal->correct21(raw21.real(), raw21.imag(), p.freq);
            ASSERT_LT(std::abs(std::complex<double>(s11.first, s11.second) - load), 1e-9);
            ASSERT_LT(std::abs(std::complex<double>(s21.first, s21.second) - dut), 1e-9);
        }
        ++checked;
    }
    // The thread uses the store and the flag by reference, so it has to end before they go out of
    // scope.
    gui.join();
    EXPECT_GT(checked, 0u);
}

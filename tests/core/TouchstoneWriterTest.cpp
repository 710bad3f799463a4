// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/TouchstoneWriter.h"
#include "DatapointAsserts.h"
#include "LogCapture.h"
#include "core/touchstone/Touchstone.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <limits>
#include <random>
#include <sys/resource.h>

namespace {

using vlog::Level;

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison with
// the expected content fails visibly rather than passing for an empty file.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// WriteOnly truncates, so whatever stood at the path is replaced. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Values that catch a writer losing digits or the sign, and frequencies with duplicates.
DatapointList awkwardPoints(uint32_t seed, size_t count = 400) {
    // Edge values of double: 5e-324 is the smallest subnormal, 1.7976931348623157e308 the largest
    // finite value, and 0.1 + 0.2 needs 17 significant digits (0.30000000000000004). The two zeros
    // differ only in their sign bit.
    const double fixed[] = {0.5,
                            -0.0123,
                            1.0,
                            3.5e-05,
                            -0.0,
                            0.0,
                            1.0 / 3.0,
                            -2.0 / 3.0,
                            1e-300,
                            5e-324,
                            1.7976931348623157e308,
                            1e16,
                            123456789.125,
                            0.1 + 0.2};
    // A fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    DatapointList points;
    int64_t freq = 50000;
    for (size_t i = 0; i < count; ++i) {
        // With i = 3, 10, 17 and so on the step is skipped, so point 3 has the frequency of point
        // 2 but its own values.
        if (i % 7 != 3) // every seventh point repeats the frequency before it
            freq += 1 + int64_t(rng() % 100000);
        const double re = i < std::size(fixed) ? fixed[i] : uniform(rng);
        // The imaginary part takes the table from its far end: point 0 is (0.5, 0.1 + 0.2), point
        // 13 the reverse. From point 14 on both parts are random.
        const double im = i < std::size(fixed) ? fixed[std::size(fixed) - 1 - i] : uniform(rng);
        points.emplace_back(freq, re, im);
    }
    // Steps of at most 100000 Hz keep 3000 points below about 300 MHz, so this last frequency
    // still ascends. The list must not be empty here, so count has to be at least 1.
    points.back().freq = 2700000000000; // above 2^32 Hz
    return points;
}

// The list as the writer leaves it: consecutive duplicate frequencies dropped.
DatapointList withoutRepeats(const DatapointList &points) {
    // Each point is compared with the last one kept, so the first of a run of equal frequencies
    // survives.
    DatapointList out;
    for (const Datapoint &p : points)
        if (out.empty() || out.back().freq != p.freq)
            out.push_back(p);
    return out;
}

} // namespace

TEST(TouchstoneWriter, LineForms) {
    // The repeated 1000 Hz entries carry values of their own (9 and 8), so keeping the wrong one
    // of a pair would show in the text.
    const DatapointList s11 = {{1000, 0.5, -0.0123}, {1000, 9, 9}, {2000, 1.0, 3.5e-05}};
    const DatapointList s21 = {{1000, 0.25, -1}, {1000, 8, 8}, {2000, -0.0, 1e20}};
    EXPECT_EQ(s1p_text(s11), "# Hz S RI R 50\n1000 0.5 -0.0123\n2000 1.0 3.5e-05\n");
    // Columns run S11, S21, S12, S22, and the two that were not measured are plain zeros. Whole
    // numbers keep a ".0", and negative zero keeps its sign.
    EXPECT_EQ(s2p_text(s11, s21), "# Hz S RI R 50\n"
                                  "1000 0.5 -0.0123 0.25 -1.0 0 0 0 0\n"
                                  "2000 1.0 3.5e-05 -0.0 1e+20 0 0 0 0\n");
}

TEST(TouchstoneWriter, RoundTripIsBitExact) {
    QTemporaryDir dir;
    const DatapointList s11 = awkwardPoints(1);
    DatapointList s21 = awkwardPoints(2);
    // Seed 2 also produced other frequencies. The two lists are paired by index, so S21 takes over
    // those of S11.
    for (size_t i = 0; i < s21.size(); ++i)
        s21[i].freq = s11[i].freq;

    LogCapture capture;
    const QString s1p = dir.filePath("out.s1p");
    ASSERT_TRUE(write_s1p(s1p, s11));
    // Only the first message has a placeholder; QString::arg returns the other two unchanged.
    for (const char *line : {"Opening %1 for writing", "Writing file", "File written"})
        EXPECT_TRUE(capture.has(Level::Debug, QString(line).arg(s1p))) << line;
    Touchstone one(s1p);
    ASSERT_TRUE(one.load());
    expect_bit_exact(one.s11data(), withoutRepeats(s11));
    EXPECT_TRUE(one.s21data().empty());

    const QString s2p = dir.filePath("out.s2p");
    QString error;
    ASSERT_TRUE(write_s2p(s2p, s11, s21, &error)) << error.toStdString();
    Touchstone two(s2p);
    ASSERT_TRUE(two.load());
    expect_bit_exact(two.s11data(), withoutRepeats(s11));
    // S21 points are dropped by the repeats in S11: index 3 goes from both lists because S11
    // repeats index 2 there.
    DatapointList s21Kept;
    for (size_t i = 0; i < s11.size(); ++i)
        if (i == 0 || s11[i].freq != s11[i - 1].freq)
            s21Kept.push_back(s21[i]);
    expect_bit_exact(two.s21data(), s21Kept);
    for (const DatapointList *zero : {&two.s12data(), &two.s22data()}) {
        ASSERT_EQ(zero->size(), s21Kept.size());
        for (const Datapoint &p : *zero)
            EXPECT_TRUE(p.re == 0 && p.im == 0);
    }
    // The capture has been open since before the first write, so this covers both writes and both
    // loads.
    EXPECT_FALSE(capture.contains("Frequency not ascending"));
}

TEST(TouchstoneWriter, EmptyListsWriteNothing) {
    QTemporaryDir dir;
    const DatapointList some = {{1, 0, 0}};
    struct Case {
        DatapointList s11, s21;
        bool twoPort;
    };
    // The last case also has lists of different length, yet it must give the message for empty
    // data.
    const Case cases[] = {{{}, {}, false}, {{}, some, true}, {some, {}, true}};
    for (const Case &c : cases) {
        LogCapture capture;
        const QString path = dir.filePath("empty.s2p");
        QString error;
        EXPECT_FALSE(c.twoPort ? write_s2p(path, c.s11, c.s21, &error)
                               : write_s1p(path, c.s11, &error));
        EXPECT_EQ(error, "No data stored, nothing written.");
        EXPECT_TRUE(capture.has(Level::Warning, "No data stored, nothing written."));
        // No case creates the file, which is why all three can share one path.
        EXPECT_FALSE(QFile::exists(path));
    }
}

// Every failed write leaves what was at the path before and tells the caller.
TEST(TouchstoneWriter, FailedWriteKeepsPreviousFile) {
    QTemporaryDir dir;
    const QByteArray previous = "# Hz S RI R 50\n1 0.5 0.5\n";
    const DatapointList s11 = awkwardPoints(3);

    // S21 shorter than S11: refused before anything is written.
    const QString existing = dir.filePath("existing.s2p");
    ASSERT_TRUE(writeFile(existing, previous));
    {
        LogCapture capture;
        QString error;
        // Ten points against 400.
        const DatapointList shortS21(s11.begin(), s11.begin() + 10);
        EXPECT_FALSE(write_s2p(existing, s11, shortS21, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(capture.has(Level::Error, "Error during file export: " + error));
        EXPECT_EQ(readAll(existing), previous);
    }

    // The parent is a regular file; a directory stands where the file should go.
    ASSERT_TRUE(writeFile(dir.filePath("plain"), previous));
    // The inner directory keeps folder.s1p from being empty, so it cannot simply be removed or
    // renamed over.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.s1p/inside"));
    for (const QString &path : {dir.filePath("plain/out.s1p"), dir.filePath("folder.s1p")}) {
        SCOPED_TRACE(path.toStdString());
        LogCapture capture;
        QString error;
        EXPECT_FALSE(write_s1p(path, s11, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(capture.has(Level::Error, "Error during file export: " + error));
    }
    EXPECT_EQ(readAll(dir.filePath("plain")), previous);
    EXPECT_TRUE(QDir(dir.filePath("folder.s1p/inside")).exists());

    // The disk fills up in the middle of the write (a file size limit stands in for it), with
    // a text small enough to be buffered and one large enough to go straight to the disk.
    for (size_t points : {100, 3000}) {
        SCOPED_TRACE(points);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Once ignored,
        // the write fails with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered; with the hard limit untouched, an unprivileged process
        // may raise it again.
        rlimit small = old;
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        LogCapture capture;
        QString error;
        const bool written = write_s1p(existing, awkwardPoints(4, points), &error);
        // The limit holds for the whole process, so it is lifted before the checks, which may
        // themselves print to a file.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_TRUE(capture.has(Level::Error, "Error during file export: " + error));
        EXPECT_EQ(readAll(existing), previous);
        // The two are existing.s2p and plain; folder.s1p is a directory and is not counted.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left
    }
}

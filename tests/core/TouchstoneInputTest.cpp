// SPDX-License-Identifier: GPL-3.0-or-later
// The Touchstone reader on data that is not plain S at 50 ohm, and on hostile input: long lines,
// inputs that are not files, and failures naming their line.
#include "LogCapture.h"
#include "core/files/InputFile.h"
#include "core/touchstone/Touchstone.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <complex>
#include <string>

#include <sys/stat.h>

namespace {

using Complex = std::complex<double>;

void expect_point(const Datapoint &p, int64_t freq, Complex want) {
    EXPECT_EQ(p.freq, freq);
    EXPECT_NEAR(p.re, want.real(), 1e-12);
    EXPECT_NEAR(p.im, want.imag(), 1e-12);
}

} // namespace

// Values worked out by hand from the networks the lines describe.
TEST(TouchstoneConversion, ZAndYAndOtherReferencesBecomeSAt50Ohm) {
    struct Case {
        const char *name;
        const char *text;
        Complex s11, s21, s12, s22; // s21.. unused for one-port cases (left at 0)
        bool twoPort;
    };
    const Complex z0{0, 0};
    const Case cases[] = {
        // 100 ohm load: (100 - 50) / (100 + 50).
        {"Z one-port", "# Hz Z RI R 50\n1000 2 0\n", {1.0 / 3, 0}, z0, z0, z0, false},
        // 25 ohm: y = 50 / 25 = 2, S = (1 - 2) / (1 + 2).
        {"Y one-port", "# Hz Y RI R 50\n1000 2 0\n", {-1.0 / 3, 0}, z0, z0, z0, false},
        // z normalised to 75 ohm: z = 1 is a 75 ohm load, (75 - 50) / 125.
        {"Z at 75 ohm", "# Hz Z RI R 75\n1000 1 0\n", {0.2, 0}, z0, z0, z0, false},
        // A load matched to 75 ohm seen from 50 ohm.
        {"S MA at 75 ohm", "# GHz S MA R 75\n1 0 0\n", {0.2, 0}, z0, z0, z0, false},
        // A short stays a short at any reference.
        {"short at 75 ohm", "# Hz S RI R 75\n1000 -1 0\n", {-1, 0}, z0, z0, z0, false},
        // Shunt 50 ohm across the line: Z = [[50, 50], [50, 50]]; S11 = -Z0 / (Z0 + 2R).
        {"Z two-port shunt",
         "# Hz Z RI R 50\n1000 1 0 1 0 1 0 1 0\n",
         {-1.0 / 3, 0},
         {2.0 / 3, 0},
         {2.0 / 3, 0},
         {-1.0 / 3, 0},
         true},
        // Series 50 ohm: Y = [[1, -1], [-1, 1]] / 50; S11 = R / (R + 2 Z0).
        {"Y two-port series",
         "# Hz Y RI R 50\n1000 1 0 -1 0 -1 0 1 0\n",
         {1.0 / 3, 0},
         {2.0 / 3, 0},
         {2.0 / 3, 0},
         {1.0 / 3, 0},
         true},
        // Series 100 ohm described at 100 ohm: y = 100 * Y = [[1, -1], [-1, 1]];
        // at 50 ohm S11 = 100 / 200, S21 = 100 / 200.
        {"Y two-port at 100 ohm",
         "# Hz Y RI R 100\n1000 1 0 -1 0 -1 0 1 0\n",
         {0.5, 0},
         {0.5, 0},
         {0.5, 0},
         {0.5, 0},
         true},
        // A matched 75 ohm through (S = [[0, 1], [1, 0]] at 75) seen from 50 ohm: a 75 ohm
        // line of zero length is no line at all, so S at 50 is [[0, 1], [1, 0]] too.
        {"S two-port through at 75",
         "# Hz S RI R 75\n1000 0 0 1 0 1 0 0 0\n",
         {0, 0},
         {1, 0},
         {1, 0},
         {0, 0},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Touchstone t("conv.s2p");
        ASSERT_TRUE(t.loads(c.text)) << t.failure().toStdString();
        ASSERT_EQ(t.s11data().size(), 1u);
        const bool ghz = std::string(c.text).find("GHz") != std::string::npos;
        expect_point(t.s11data()[0], ghz ? 1000000000 : 1000, c.s11);
        if (c.twoPort) {
            expect_point(t.s21data()[0], 1000, c.s21);
            expect_point(t.s12data()[0], 1000, c.s12);
            expect_point(t.s22data()[0], 1000, c.s22);
        }
    }
}

TEST(TouchstoneConversion, GAndHAndMixedParametersAreRefused) {
    for (const char *line : {"# Hz G RI R 50", "# Hz H RI R 50", "# Hz SY RI R 50"}) {
        SCOPED_TRACE(line);
        LogCapture capture;
        Touchstone t("gh.s2p");
        EXPECT_FALSE(t.loads(std::string(line) + "\n1000 0 0 0 0 0 0 0 0\n"));
        EXPECT_EQ(t.failure(), QStringLiteral("Only S, Y and Z parameters can be read: ") + line);
        EXPECT_EQ(t.failureLine(), 1);
        EXPECT_TRUE(t.s11data().empty());
        EXPECT_TRUE(capture.contains("Only S, Y and Z parameters can be read"));
    }
}

TEST(TouchstoneConversion, ValuesWithoutSEquivalentStopTheRead) {
    // z = -1 at 50 ohm: a -50 ohm load, where S would be infinite.
    Touchstone t("neg.s1p");
    EXPECT_FALSE(t.loads("# Hz Z RI R 50\n1000 0.5 0\n2000 -1 0\n"));
    EXPECT_EQ(t.failure(), "No S-parameter equivalent: 2000 -1 0");
    EXPECT_EQ(t.failureLine(), 3);
    EXPECT_EQ(t.s11data().size(), 1u);
    // Three pairs are a three-port file's first row: refused whole.
    Touchstone three("three.s3p");
    EXPECT_FALSE(three.loads("# Hz Z RI R 50\n1000 1 0 1 0 1 0\n"));
    EXPECT_EQ(three.failure(),
              "Only 1- and 2-port files can be read (this file has 6 values per frequency)");
}

TEST(TouchstoneInput, FailuresNameTheLineAndQuoteAtMost80Characters) {
    const std::string longField(500, '7');
    struct Case {
        const char *name;
        std::string text;
        qint64 line;
        QString failure;
    };
    const Case cases[] = {
        {"garbage mid-file", "! c\n# Hz S RI R 50\n1 0 0\n2 x 0\n3 0 0\n", 4,
         "Not a number: 2 x 0"},
        {"cut-off last line", "# Hz S RI R 50\n1 0 0 0 0 0 0 0 0\n2 0 0 0", 3,
         "Inconsistent number of pairs: 2 0 0 0"},
        {"long field", "# Hz S RI R 50\n1 " + longField + " 0\n", 2,
         "Value is not a finite number: 1 " + QString(78, '7') + "..."},
        // The writers keep one line per frequency: a second reading would be lost.
        {"frequency repeated with other values", "# Hz S RI R 50\n1 0 0\n2 0.5 0\n2 0.5 1e-9\n", 4,
         "Frequency repeated with other values: 2 0.5 1e-9"},
        {"two-port repeat differing in S22 only",
         "# Hz S RI R 50\n5 1 0 0 0 0 0 0 0\n5 1 0 0 0 0 0 0 -0.5\n", 3,
         "Frequency repeated with other values: 5 1 0 0 0 0 0 0 -0.5"},
    };
    {
        // The same line twice loses nothing and is read.
        Touchstone same("same.s1p");
        EXPECT_TRUE(same.loads("# Hz S RI R 50\n1 0 0\n2 0.5 0\n2 0.5 0\n"));
        EXPECT_EQ(same.s11data().size(), 3u);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        Touchstone t("f.s2p");
        EXPECT_FALSE(t.loads(c.text));
        EXPECT_EQ(t.failure(), c.failure);
        EXPECT_EQ(t.failureLine(), c.line);
        EXPECT_TRUE(capture.has(vlog::Level::Error, "Failed to parse f.s2p: " + c.failure));
    }
}

// A line beyond the cap ends the read at once from text and from a file alike, without
// holding the line (the file is read in blocks).
TEST(TouchstoneInput, OverlongLineEndsTheReadAtOnce) {
    QTemporaryDir dir;
    std::string text = "# Hz S RI R 50\n1 0 0\n2 0.5 ";
    text.append(size_t(files::kMaxLineBytes) + 10, '1');
    text += " 0\n3 0 0\n";
    const QString path = dir.filePath("long.s1p");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    const QString expected =
        "Line 3 is longer than " + QString::number(files::kMaxLineBytes) + " bytes";
    Touchstone fromText("long.s1p");
    EXPECT_FALSE(fromText.loads(text));
    EXPECT_EQ(fromText.failure(), expected);
    EXPECT_EQ(fromText.s11data().size(), 1u);

    LogCapture capture;
    Touchstone fromFile(path);
    EXPECT_FALSE(fromFile.load());
    EXPECT_EQ(fromFile.failure(), expected);
    EXPECT_EQ(fromFile.failureLine(), 3);
    EXPECT_EQ(fromFile.s11data().size(), 1u);
    for (const QString &m : capture.messages())
        EXPECT_LT(m.size(), 400) << "a log line quotes too much";
}

TEST(TouchstoneInput, LineEndsAcrossBlocksReadAlike) {
    // Line ends falling on every position of several read blocks: CR LF with lone CRs between,
    // only lone CRs (no LF anywhere), and LF.
    struct Case {
        const char *name;
        int crEvery; // every n-th line ends in a lone CR, the others in `end`
        const char *end;
    };
    const Case cases[] = {{"crlf", 3, "\r\n"}, {"cr", 1, "\r\n"}, {"lf", 0, "\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        std::string text = std::string("# Hz S RI R 50") + c.end;
        int lines = 0;
        for (int i = 1; text.size() < 1200000; ++i, ++lines)
            text += std::to_string(i) + " 0.5 -0.25" +
                    (c.crEvery > 0 && i % c.crEvery == 0 ? "\r" : c.end);
        const QString path = dir.filePath("ends.s1p");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
        f.close();
        Touchstone fromFile(path), fromText(path);
        ASSERT_TRUE(fromFile.load()) << fromFile.failure().toStdString();
        ASSERT_TRUE(fromText.loads(text));
        EXPECT_EQ(fromFile.s11data().size(), size_t(lines));
        EXPECT_EQ(fromFile.s11data(), fromText.s11data());
        EXPECT_EQ(fromFile.s11data().back().freq, lines);
    }
}

TEST(TouchstoneInput, InputsThatAreNotFilesAreNamed) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.s1p");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        QString failure;
    };
    const Case cases[] = {
        {dir.path(), "Is a directory"},
        {fifo, "Is a FIFO (named pipe), not a regular file"}, // would wait for a writer
        {dir.filePath("none.s1p"), "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LogCapture capture;
        Touchstone t(c.path);
        EXPECT_FALSE(t.load());
        EXPECT_EQ(t.failure(), c.failure);
        EXPECT_TRUE(capture.contains("Failed to open " + c.path + ": " + c.failure));
    }
}

TEST(TouchstoneInput, LaterDataLinesFollowTheSameRulesAsTheFirst) {
    // Lines after the first data line are read in one pass; every field form the first line
    // accepts or refuses must come out the same there. Each case is read as the first data line
    // and after one ("1 0 0"); both reads must agree with the row.
    struct Case {
        std::string line;
        bool ok;
        int64_t freq;
        double re, im;
        const char *failure; // without the quoted line
    };
    const Case cases[] = {
        {"2 0.5 -0.25", true, 2, 0.5, -0.25, ""},
        {"+2 +0.5 +1e-3", true, 2, 0.5, 0.001, ""},
        {"2\t0.5\t\t-1E+02 \t", true, 2, 0.5, -100, ""},
        {"2 0.5 0.25 ! a note", true, 2, 0.5, 0.25, ""},
        {"2 0.5 0.25!note", true, 2, 0.5, 0.25, ""},
        {"2.5e0 inf -inf", false, 0, 0, 0, "Value is not a finite number: "},
        {"2 nan 0", false, 0, 0, 0, "Value is not a finite number: "},
        // Beyond a double's range: infinite, as every number parser reads it; below it: zero.
        {"2 1e999 0", false, 0, 0, 0, "Value is not a finite number: "},
        {"2 1e-999 0", true, 2, 0, 0, ""},
        {"2 +-5 0", false, 0, 0, 0, "Not a number: "},
        {"2 ++5 0", false, 0, 0, 0, "Not a number: "},
        {"2 + 5", false, 0, 0, 0, "Not a number: "},
        {"2 1e 0", false, 0, 0, 0, "Not a number: "},
        {"2 0x10 0", false, 0, 0, 0, "Not a number: "},
        {"2 1.5.5 0", false, 0, 0, 0, "Not a number: "},
        {"2 1,5 0", false, 0, 0, 0, "Not a number: "},
        {"2 .5 5.", true, 2, 0.5, 5, ""},
        {"x2 0 0", false, 0, 0, 0, "Not a frequency: "},
        {"1e30 0 0", false, 0, 0, 0, "Not a frequency: "},
        {"2 0 0 0", false, 0, 0, 0, "Data values aren't pairs: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        for (bool afterFirst : {false, true}) {
            SCOPED_TRACE(afterFirst ? "after a first data line" : "as the first data line");
            const std::string text =
                std::string("# Hz S RI R 50\n") + (afterFirst ? "1 0 0\n" : "") + c.line + "\n";
            Touchstone ts("case.s1p");
            EXPECT_EQ(ts.loads(text), c.ok) << ts.failure().toStdString();
            if (c.ok) {
                ASSERT_EQ(ts.s11data().size(), afterFirst ? 2u : 1u);
                EXPECT_EQ(ts.s11data().back().freq, c.freq);
                EXPECT_EQ(ts.s11data().back().re, c.re);
                EXPECT_EQ(ts.s11data().back().im, c.im);
                continue;
            }
            EXPECT_EQ(ts.s11data().size(), afterFirst ? 1u : 0u);
            // After a first line an odd count is an inconsistent one.
            const QString failure =
                afterFirst && std::string(c.failure) == "Data values aren't pairs: "
                    ? QStringLiteral("Inconsistent number of pairs: ")
                    : QString::fromLatin1(c.failure);
            EXPECT_EQ(ts.failure(), failure + QString::fromStdString(c.line));
        }
    }
}

TEST(TouchstoneInput, ListsLeftOutAreStillChecked) {
    const std::string good =
        "# Hz S RI R 50\n1 0.1 0 0.2 0 0.3 0 0.4 0\n2 0.5 0 0.6 0 0.7 0 0.8 0\n";
    Touchstone all("all.s2p"), some("some.s2p");
    some.keep = {{true, true, false, false}};
    ASSERT_TRUE(all.loads(good));
    ASSERT_TRUE(some.loads(good));
    EXPECT_EQ(some.s11data(), all.s11data());
    EXPECT_EQ(some.s21data(), all.s21data());
    EXPECT_TRUE(some.s12data().empty());
    EXPECT_TRUE(some.s22data().empty());
    EXPECT_EQ(all.s22data().size(), 2u);

    Touchstone bad("bad.s2p");
    bad.keep = {{true, true, false, false}};
    EXPECT_FALSE(bad.loads("# Hz S RI R 50\n1 0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0 x\n"));
    EXPECT_EQ(bad.failure(), "Not a number: 2 0 0 0 0 0 0 0 x");
    EXPECT_EQ(bad.s11data().size(), 1u);
}

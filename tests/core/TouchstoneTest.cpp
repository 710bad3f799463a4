// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/Touchstone.h"
#include "LogCapture.h"
#include "core/touchstone/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>

namespace {

using Complex = std::complex<double>;
using vlog::Level;

// VANTREL_TEST_DATA_DIR has to expand to a string literal, because it is joined to the adjacent
// "/touchstone/" at compile time. The trailing slash lets tests append a bare file name.
const QString kDataDir = QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/");

// std::polar takes radians, while the expected values are noted in degrees. The result carries
// rounding: polarDeg(0.5, 90) has a real part near 3e-17, not 0, so compare it with a tolerance.
Complex polarDeg(double mag, double deg) { return std::polar(mag, deg * M_PI / 180.0); }

// Frequencies are whole hertz and must match exactly; the tolerance applies to the real and
// imaginary parts separately, and a tolerance of 0 demands equal values. EXPECT rather than ASSERT
// reports all three mismatches of a point at once.
void expectPoint(const Datapoint &p, int64_t freq, Complex value, double tolerance) {
    EXPECT_EQ(p.freq, freq);
    EXPECT_NEAR(p.re, value.real(), tolerance);
    EXPECT_NEAR(p.im, value.imag(), tolerance);
}

// Keeps the list's order, which the reordering tests depend on, and yields a vector that one
// EXPECT_EQ can compare and print whole.
std::vector<int64_t> freqs(const DatapointList &list) {
    std::vector<int64_t> out;
    for (const Datapoint &p : list)
        out.push_back(p.freq);
    return out;
}

} // namespace

TEST(TouchstoneFiles, OneAndTwoPortFilesRead) {
    // The firstS21 and lastS22 members are read only when twoPort is set, so one-port rows leave
    // them as {}. Frequencies are in hertz after the file's unit is applied.
    struct Case {
        const char *file;
        size_t points;
        bool twoPort;
        int64_t firstHz;
        Complex firstS11, firstS21;
        int64_t lastHz;
        Complex lastS11, lastS22;
    };
    // The ring_slot_measured row ends at 109999999992 Hz, which shows that a frequency close to a
    // round number is not snapped to it. The HFSS rows are written as magnitude and angle through
    // polarDeg.
    const Case cases[] = {
        {"ntwk1.s2p",
         91,
         true,
         1000000000,
         {0.0217920488, -0.151514165},
         {0.926746562, -0.170089428},
         10000000000,
         {-0.779645363, -0.304914933},
         {-0.667177736, -0.0670406733}},
        {"ntwk_arbitrary_frequency.s2p",
         4,
         true,
         1,
         {0.0217920488, -0.151514165},
         {0.926746562, -0.170089428},
         20,
         {0.00458796245, -0.193689477},
         {0.00741732005, -0.155084364}},
        {"qucs_capacitor_0p01pF.s2p",
         101,
         true,
         75000000000,
         {0.818286343757, -0.385608354912},
         {0.181713656243, 0.385608354912},
         110000000000,
         {0.676732451464, -0.467723893552},
         {0.676732451464, -0.467723893552}},
        {"hfss_twoport.s2p", 101, true, 75000000000,
         polarDeg(0.00704607529970448, -86.1700776742048),
         polarDeg(0.984080364193039, -108.439410263506), 110000000000,
         polarDeg(0.0138640586287806, -86.7045174007573),
         polarDeg(0.0139996754078869, -88.7527832111119)},
        {"hfss_oneport.s1p",
         401,
         false,
         500000000000,
         polarDeg(1.980929748548814E-01, -7.512776572697453E+01),
         {},
         750000000000,
         polarDeg(1.716134018216175E-01, -9.129160644802278E+01),
         {}},
        {"ring_slot_measured.s1p",
         101,
         false,
         75000000000,
         {-0.067684517179, 0.659208635995},
         {},
         109999999992,
         {-0.871806027248, 0.177393311906},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Created before the object and inside the loop, so that the check below concerns the
        // messages of this file's read.
        LogCapture capture;
        Touchstone ts(kDataDir + c.file);
        EXPECT_TRUE(ts.load());
        // Both "Failed to open" and "Failed to parse" messages contain this word, so one check
        // covers either kind of failure.
        EXPECT_FALSE(capture.contains(QStringLiteral("Failed")));
        // front() and back() below are undefined on an empty list, so a wrong size has to end the
        // test here. That also skips the remaining files of the table.
        ASSERT_EQ(ts.s11data().size(), c.points);
        expectPoint(ts.s11data().front(), c.firstHz, c.firstS11, 1e-12);
        expectPoint(ts.s11data().back(), c.lastHz, c.lastS11, 1e-12);
        // The comparison is strict, so equal neighbouring frequencies would still pass as sorted.
        EXPECT_TRUE(std::is_sorted(ts.s11data().begin(), ts.s11data().end(),
                                   [](auto &a, auto &b) { return a.freq < b.freq; }));
        if (c.twoPort) {
            // The four lists are parallel: the same index means the same frequency in each of
            // them. Only then can a row be put together again from S11, S21, S12 and S22.
            for (const char *name : {"21", "12", "22"})
                EXPECT_EQ(freqs(ts.s(name)), freqs(ts.s11data())) << name;
            expectPoint(ts.s21data().front(), c.firstHz, c.firstS21, 1e-12);
            expectPoint(ts.s22data().back(), c.lastHz, c.lastS22, 1e-12);
        } else {
            // One-port data must leave the other lists empty, not filled with zeros: a stored zero
            // is a valid measured value.
            EXPECT_TRUE(ts.s21data().empty());
            EXPECT_TRUE(ts.s22data().empty());
        }
    }
}

TEST(TouchstoneFiles, CommentsKeptInFileOrder) {
    LogCapture capture;
    Touchstone ts(kDataDir + "ntwk1.s2p");
    ASSERT_TRUE(ts.load());
    // Comments keep their leading "!" and a bare "!" counts as one. The last entry stands after
    // the option line in the file, which is why it is logged as a warning below while the first
    // one is plain information.
    const QStringList expected = {"! Created Thu Nov 11 11:09:06 2010", "!",
                                  "!Created with skrf (http://scikit-rf.org).",
                                  "!freq ReS11 ImS11 ReS21 ImS21 ReS12 ImS12 ReS22 ImS22"};
    EXPECT_EQ(ts.comments, expected);
    EXPECT_TRUE(capture.has(Level::Info, expected[0]));
    EXPECT_TRUE(capture.has(Level::Warning, "Comment after header: " + expected[3]));
    EXPECT_TRUE(capture.has(Level::Info, "Attempting to open file " + kDataDir + "ntwk1.s2p"));
    EXPECT_EQ(ts.r(), 50);
    // toString() writes the unit, parameter and format in upper case, whatever their case in the
    // file.
    EXPECT_EQ(ts.opts.toString(), "# GHZ S RI R 50");
}

// Files of more than two ports are refused whole, with the count of values per frequency
// (2 N^2 for N ports), whatever line the read notices it on; none of their points stay.
TEST(TouchstoneFiles, MultiPortFilesAreRefused) {
    for (const char *file : {"tee.s3p", "designer_wilkinson_splitter.s3p"}) {
        SCOPED_TRACE(file);
        LogCapture capture;
        Touchstone ts(kDataDir + file);
        EXPECT_FALSE(ts.load());
        // Three ports give 2 * 3 * 3 = 18 values per frequency.
        EXPECT_EQ(ts.failure(), "Only 1- and 2-port files can be read (this file has 18 values "
                                "per frequency)");
        // The log line is the path followed by the same text failure() returns, so the two must
        // stay in step.
        EXPECT_TRUE(
            capture.has(Level::Error, "Failed to parse " + kDataDir + file + ": " + ts.failure()));
        for (const char *name : {"11", "21", "12", "22"})
            EXPECT_TRUE(ts.s(name).empty());
    }
    struct Case {
        const char *name;
        const char *text;
        int values;
        qint64 line;
    };
    // A 4-port file looks like a two-port one on its first line; a 5-port row spans two lines.
    const Case cases[] = {
        {"four ports",
         "# Hz S RI\n1 1 2 3 4 5 6 7 8\n1 2 3 4 5 6 7 8\n1 2 3 4 5 6 7 8\n"
         "1 2 3 4 5 6 7 8\n2 1 2 3 4 5 6 7 8\n",
         32, 3},
        {"five ports, one frequency",
         "# Hz S RI\n1 1 2 3 4 5 6 7 8\n1 2\n1 2 3 4 5 6 7 8\n1 2\n1 2 3 4 5 6 7 8\n1 2\n"
         "1 2 3 4 5 6 7 8\n1 2\n1 2 3 4 5 6 7 8\n1 2\n",
         50, 3},
        {"all on one line", "# Hz S RI\n1 1 2 3 4 5 6 7 8 9 10\n", 10, 2},
        {"two pairs", "# Hz S RI\n1 1 2 3 4\n 1 2 3 4\n", 8, 2},
    };
    // A two-port file cut off in its second line is damaged, not a multi-port file.
    Touchstone cut("cut.s2p");
    // The last line has 8 numbers, a frequency and 7 values, just like the second line of the
    // four-port text below. What differs is that no further lines follow it.
    EXPECT_FALSE(cut.loads("# Hz S RI\n1 0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0"));
    EXPECT_EQ(cut.failure(), "Inconsistent number of pairs: 2 0 0 0 0 0 0 0");
    EXPECT_EQ(cut.failureLine(), 3);
    // Damage keeps the points read before it, here the one at 1 Hz, whereas the multi-port refusal
    // empties the lists.
    EXPECT_EQ(cut.s11data().size(), 1u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name says four ports for each row of the table, so the expected counts of 32, 50, 10
        // and 8 can only come from the text.
        Touchstone ts("multi.s4p");
        EXPECT_FALSE(ts.loads(c.text));
        EXPECT_EQ(ts.failure(), QStringLiteral("Only 1- and 2-port files can be read (this file "
                                               "has %1 values per frequency)")
                                    .arg(c.values));
        EXPECT_EQ(ts.failureLine(), c.line);
        EXPECT_TRUE(ts.s11data().empty());
    }
}

TEST(TouchstoneFiles, ComplexReferenceImpedanceIsIllegal) {
    LogCapture capture;
    const QString path = kDataDir + "simple_touchstone.s2p";
    Touchstone ts(path);
    EXPECT_FALSE(ts.load());
    // The failure quotes the option line as the file spells it, with "GHz" in mixed case, not in
    // the upper-case form of toString().
    EXPECT_TRUE(capture.has(Level::Error, "Failed to parse " + path +
                                              ": Illegal option line: # GHz S RI R (50+50j)"));
    for (const char *name : {"11", "21", "12", "22"})
        EXPECT_TRUE(ts.s(name).empty());
}

TEST(TouchstoneFiles, UnreadableFileLogsAndKeepsLists) {
    // Two ways to fail on opening: a file that does not exist, and a path that is a directory.
    for (const QString &path : {kDataDir + "no-such-file.s1p", kDataDir}) {
        LogCapture capture;
        Touchstone ts(path);
        EXPECT_FALSE(ts.load());
        // The text after the colon is the reason for the failure and may differ between systems,
        // so only the part before it is checked.
        EXPECT_TRUE(capture.contains("Failed to open " + path + ": "));
        EXPECT_TRUE(ts.s11data().empty());
    }
}

TEST(TouchstoneOptions, OptionLines) {
    // Expected unit, parameter and format are in lower case, the form Options stores. The failure
    // member is only the prefix; the offending line is appended to it in the check.
    struct Case {
        QString line;
        bool ok;
        QString unit, parameter, format;
        double resistance;
        QString failure;
    };
    const QString illegal = QStringLiteral("Illegal option line: ");
    // The accepted rows show that fields may come in any order, be left out, be split by tabs or
    // repeated spaces, and follow "#" directly. The refused ones show that a unit, format or
    // resistance may be given only once, that R needs a finite number after it, and that a
    // trailing "!" comment is not allowed here although it is on data lines. 1e300 passes because
    // it is huge but finite.
    const Case cases[] = {
        {"#", true, "ghz", "s", "ma", 50, ""},
        {"# hz s ri r 50", true, "hz", "s", "ri", 50, ""},
        {"# Hz S RI R 50.5", true, "hz", "s", "ri", 50.5, ""},
        {"#MHZ Y DB R 75", true, "mhz", "y", "db", 75, ""},
        {"# r 75 \tkHz  sy", true, "khz", "sy", "ma", 75, ""},
        {"# GHz Z R +100", true, "ghz", "z", "ma", 100, ""},
        {"# Hz S RI R 50 R 75", false, "", "", "", 0, illegal},
        {"# Hz Hz S RI", false, "", "", "", 0, illegal},
        {"# Hz S RI R 50 ! VNA", false, "", "", "", 0, illegal},
        {"# GHz S RI R (50+50j)", false, "", "", "", 0, illegal},
        {"# Hz S RI R", false, "", "", "", 0, illegal},
        {"# Hz S RI R 1e300", true, "hz", "s", "ri", 1e300, ""},
        {"# Hz S RI R inf", false, "", "", "", 0, illegal},
        {"# Hz S RI R nan", false, "", "", "", 0, illegal},
        {"# Hz sz", false, "", "", "", 0, illegal},
        {"# Hz S MA DB", false, "", "", "", 0, illegal},
        {"Hz S RI", false, "", "", "", 0, "Not an option line: "},
        {"", false, "", "", "", 0, "Not an option line: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A new object for each row, so that the check after a failure compares with the defaults
        // and not with the previous row's result.
        Options o;
        QString failure;
        EXPECT_EQ(o.parse(c.line, &failure), c.ok);
        if (c.ok) {
            EXPECT_EQ(o.unit, c.unit);
            EXPECT_EQ(o.parameter, c.parameter);
            EXPECT_EQ(o.format, c.format);
            EXPECT_EQ(o.resistance, c.resistance);
        } else {
            EXPECT_EQ(failure, c.failure + c.line);
            // Lines such as "# Hz S RI R 50 R 75" go wrong only near the end. The fields parsed up
            // to then must not reach the object, so parse() has to succeed as a whole or change
            // nothing.
            EXPECT_EQ(o.toString(), "# GHZ S MA R 50"); // unchanged
        }
    }
}

TEST(TouchstoneOptions, NonIntegerResistanceIsExact) {
    LogCapture capture;
    Options o;
    ASSERT_TRUE(o.parse("# Hz S RI R 15.063"));
    // 15.063 has no exact binary form, but the parser and the compiler must both pick the nearest
    // double, so plain equality holds. toString() must then print it back without extra digits.
    EXPECT_EQ(o.resistance, 15.063);
    EXPECT_EQ(o.toString(), "# HZ S RI R 15.063");
    EXPECT_FALSE(capture.contains("Non integer"));
}

// A reference resistance of 0 or below has no meaning: the option line is illegal.
TEST(TouchstoneOptions, ResistanceAtOrBelowZeroIsIllegal) {
    // 0.5 ohm is a resistance above 0, taken exactly.
    for (const char *line :
         {"# Hz S RI R 0", "# Hz S RI R -75", "# Hz S RI R -0.5", "# Hz S RI R -75.9"}) {
        SCOPED_TRACE(line);
        Options o;
        QString failure;
        EXPECT_FALSE(o.parse(line, &failure));
        EXPECT_EQ(failure, QStringLiteral("Illegal option line: ") + line);
        // The refused value must not be stored: the object still holds the default of 50.
        EXPECT_EQ(o.resistance, 50);
    }
}

// Each option line starts from the defaults, so a second file read into the same object is not
// read with the first file's units.
TEST(TouchstoneOptions, EachLineStartsFromTheDefaults) {
    Options o;
    ASSERT_TRUE(o.parse("# Hz Z RI R 75"));
    // A bare "#" names no field, so anything left over from the line before, such as Hz, Z, RI or
    // 75, would show up in the string below.
    ASSERT_TRUE(o.parse("#"));
    EXPECT_EQ(o.toString(), "# GHZ S MA R 50");

    Touchstone t("two.s1p");
    ASSERT_TRUE(t.loads("# Hz S RI R 50\n1000 0.5 0.25\n"));
    // This line gives no format, so MA applies: 0.5 at 90 degrees is 0 + 0.5j. Had RI been carried
    // over from the first text, the imaginary part would be 90, and with Hz carried over the
    // frequency would be 2 instead of 2000000.
    ASSERT_TRUE(t.loads("# MHz\n2 0.5 90\n"));
    ASSERT_EQ(t.s11data().size(), 2u);
    // Index 1 is the new point, since a second loads() adds to the lists instead of replacing
    // them.
    EXPECT_EQ(t.s11data()[1].freq, 2000000);
    EXPECT_NEAR(t.s11data()[1].re, 0.0, 1e-15);
    EXPECT_NEAR(t.s11data()[1].im, 0.5, 1e-15);
}

TEST(TouchstoneOptions, StringFormFactorsAndChecks) {
    EXPECT_EQ(Options().toString(), "# GHZ S MA R 50");
    // The constructor takes names in any mix of case, as parse() does.
    EXPECT_EQ(Options("mhz", "z", "RI", 75).toString(), "# MHZ Z RI R 75");
    // The factor turns a frequency in the file's unit into hertz.
    const std::pair<const char *, int64_t> factors[] = {
        {"GHz", 1000000000}, {"MHz", 1000000}, {"kHz", 1000}, {"Hz", 1}};
    for (const auto &f : factors)
        EXPECT_EQ(Options(f.first).factor(), f.second) << f.first;
    // The constructor reports a bad argument by throwing, where parse() returns false and fills in
    // the failure text.
    EXPECT_THROW(Options("THz"), std::invalid_argument);
    EXPECT_THROW(Options("Hz", "x"), std::invalid_argument);
    EXPECT_THROW(Options("Hz", "S", "dbm"), std::invalid_argument);
    EXPECT_THROW(Options("Hz", "S", "ri", 0), std::invalid_argument);
}

TEST(TouchstoneText, ValueFormats) {
    struct Case {
        const char *text;
        int64_t freq;
        Complex s11;
        double tolerance;
    };
    // In the first row -6.0206 dB is 10^(-6.0206 / 20), about 0.5; the decibel figure is itself
    // rounded, hence the loose 1e-5. A negative magnitude is kept as written, so -2 at 0 degrees
    // stays -2. The other rows cover CRLF and bare CR line ends, a UTF-8 byte order mark before
    // "#", blank lines after the option line, and frequencies that are scaled first and then
    // rounded to whole hertz: 2.5 kHz is exactly 2500, while 2.5 Hz has to round.
    const Case cases[] = {
        {"! one\n! two\n# MHz S DB R 50\n1 -6.0206 90\n", 1000000, {0, 0.5}, 1e-5},
        {"# Hz S MA\n100 2 180\n", 100, {-2, 0}, 1e-12},
        {"# Hz S MA\n100 -2 0\n", 100, {-2, 0}, 0},
        {"#\n1.5 0.5 -90\n", 1500000000, {0, -0.5}, 1e-12},
        {"# kHz S RI\n2.5 0.25 -0.125\n", 2500, {0.25, -0.125}, 0},
        {"# Hz S RI\n1000000 0.5 0.1 ! note\n", 1000000, {0.5, 0.1}, 0},
        {"# Hz S RI\r\n\r\n7\t+0.5\t-1e-3\t\r\n", 7, {0.5, -0.001}, 0},
        {"\xEF\xBB\xBF# Hz S RI\r7 0.5 0\r", 7, {0.5, 0}, 0},
        {"# Hz S RI\n2.5 1 0\n", 2, {1, 0}, 0}, // ties to even
        {"# Hz S RI\n3.5 1 0\n", 4, {1, 0}, 0},
        {"# Hz S RI\n7 1e-400 -1E-400\n", 7, {0, 0}, 0}, // below a double's range: zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Touchstone ts("t.s1p");
        EXPECT_TRUE(ts.loads(c.text));
        // Guards the index below and ensures that comments and blank lines add no points.
        ASSERT_EQ(ts.s11data().size(), 1u);
        expectPoint(ts.s11data()[0], c.freq, c.s11, c.tolerance);
    }
}

TEST(TouchstoneText, FailuresKeepPointsReadBefore) {
    // The kept member counts the S11 points read before the failing line; lines after it are not
    // read, even if they are valid.
    struct Case {
        const char *text;
        size_t kept;
        QString failure;
    };
    // A blank line before the option line is an error, and its message ends after the colon
    // because the quoted line is empty. 1e300 GHz cannot be held in a 64-bit count of hertz, so it
    // is no frequency. 7000 dB is 10^350, beyond the largest double of about 1.8e308, so a finite
    // number in the text still gives a value that is not finite.
    const Case cases[] = {
        {"! c\n\n# Hz S RI\n1 0 0\n", 0, "Not an option line: "},
        {"! v2\n[Version] 2.0\n# Hz S RI R 50\n[Number of Ports] 1\n1 0 0\n", 0,
         "Touchstone 2.0 files are not read yet: [Version] 2.0"},
        {"", 0, "Missing option line"},
        {"! only comments\n!\n", 0, "Missing option line"},
        {"# Hz S RI\n1 0.5 0.1 0.2\n2 0 0\n", 0, "Data values aren't pairs: 1 0.5 0.1 0.2"},
        {"# Hz S RI\n1 0 0\n2 0 0 0 0\n3 0 0\n", 1, "Inconsistent number of pairs: 2 0 0 0 0"},
        {"# Hz S RI\n1 0 0\n2 abc 0\n", 1, "Not a number: 2 abc 0"},
        {"# Hz S RI\n1 0 0\n2 0 0 ! c\n3x 0 0\n", 2, "Not a frequency: 3x 0 0"},
        {"# GHz S RI\n1 0 0\n1e300 0 0\n", 1, "Not a frequency: 1e300 0 0"},
        {"# GHz S RI\nnan 0 0\n", 0, "Not a frequency: nan 0 0"},
        {"# Hz S RI\n1 0 0\n2 nan 0\n3 0 0\n", 1, "Value is not a finite number: 2 nan 0"},
        {"# Hz S RI\n1 0 0\n2 0 -inf\n", 1, "Value is not a finite number: 2 0 -inf"},
        {"# Hz S DB\n1 0 0\n2 7000 0\n", 1, "Value is not a finite number: 2 7000 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture capture;
        // loads() opens no file; the name given here serves the messages.
        Touchstone ts("bad.s2p");
        EXPECT_FALSE(ts.loads(c.text));
        EXPECT_EQ(ts.s11data().size(), c.kept);
        EXPECT_TRUE(capture.has(Level::Error, "Failed to parse bad.s2p: " + c.failure))
            << capture.messages().join('\n').toStdString();
    }
}

TEST(TouchstoneText, UnsortedFrequenciesReorderedStably) {
    LogCapture capture;
    Touchstone ts("u.s2p");
    ASSERT_TRUE(ts.loads("# MHz S RI\n3 0.3 0 3 0 0 0 0 0\n1 0.1 0 1 0 0 0 0 0\n"
                         "2 0.2 0 2 0 0 0 0 0\n"));
    EXPECT_TRUE(capture.has(Level::Warning, "Frequency not ascending: 1 0.1 0 1 0 0 0 0 0"));
    // 2 MHz is above the 1 MHz line just before it but below the 3 MHz already read, so it is
    // reported too: comparing with only the previous line would miss it.
    EXPECT_TRUE(capture.has(Level::Warning, "Frequency not ascending: 2 0.2 0 2 0 0 0 0 0"));
    EXPECT_TRUE(capture.has(Level::Warning, "Reordering data"));
    const std::vector<int64_t> sorted = {1000000, 2000000, 3000000};
    // The four lists must be reordered alike, or an index would no longer mean the same frequency
    // in each.
    for (const char *name : {"11", "21", "12", "22"})
        EXPECT_EQ(freqs(ts.s(name)), sorted) << name;
    // The S21 values equal the frequencies in MHz, so finding 2 at index 1 proves that values move
    // together with their frequency.
    EXPECT_EQ(ts.s21data()[1].re, 2);

    // Equal frequencies keep their file order; with other values they could not be written
    // back, so they are refused, consecutive or not.
    Touchstone equal("e.s1p");
    // The three points at 5 Hz carry the same value, so they are accepted, and all three stay in
    // the list instead of being merged.
    ASSERT_TRUE(equal.loads("# Hz S RI\n9 0.9 0\n5 0.1 0\n5 0.1 0\n1 0.3 0\n5 0.1 0\n"));
    std::vector<double> order;
    for (const Datapoint &p : equal.s11data())
        order.push_back(p.re);
    EXPECT_EQ(order, (std::vector<double>{0.3, 0.1, 0.1, 0.1, 0.9}));
    Touchstone apart("a.s1p");
    // The two points at 5 Hz are separated by the one at 1 Hz, so comparing neighbouring lines as
    // they are read would not find the conflict between 0.1 and 0.4.
    EXPECT_FALSE(apart.loads("# Hz S RI\n9 0.9 0\n5 0.1 0\n1 0.3 0\n5 0.4 0\n"));
    EXPECT_EQ(apart.failure(), "Frequency repeated with other values at 5 Hz");
}

TEST(TouchstoneText, NoReorderAfterFailure) {
    Touchstone ts("f.s1p");
    // The last line has one value and no partner, which fails the read. Sorting belongs to a
    // completed read, so the points stay in file order, 2 before 1.
    EXPECT_FALSE(ts.loads("# Hz S RI\n2 0 0\n1 0 0\n3 0\n"));
    EXPECT_EQ(freqs(ts.s11data()), (std::vector<int64_t>{2, 1}));
}

TEST(TouchstoneText, SecondLoadsAppends) {
    Touchstone ts("a.s1p");
    ASSERT_TRUE(ts.loads("! first\n# Hz S RI\n1 0 0\n2 0 0\n"));
    // Each text is scaled by its own option line: 3 kHz becomes 3000 while the earlier 1 and 2 Hz
    // stay as they are.
    ASSERT_TRUE(ts.loads("! second\n# kHz S RI\n3 0 0\n"));
    EXPECT_EQ(freqs(ts.s11data()), (std::vector<int64_t>{1, 2, 3000}));
    EXPECT_EQ(ts.comments, (QStringList{"! first", "! second"}));
    // An unknown parameter name gives an empty list, not an error.
    EXPECT_TRUE(ts.s("33").empty());
}

// Comments are kept up to 64 KiB, before and after the option line alike; the rest are counted
// in one INFO line.
TEST(TouchstoneText, CommentsBeyond64KiBAreCounted) {
    // Each comment is 1000 bytes without its line end. 64 KiB is 65536 bytes, so 65 comments
    // (65000 bytes) fit and the next would pass the limit. Of the 80 written, 40 before and 40
    // after the option line, 15 are left over, or 15000 bytes.
    const QByteArray comment = "!" + QByteArray(999, 'c') + "\n";
    LogCapture log;
    Touchstone ts("many.s1p");
    ASSERT_TRUE(ts.loads(
        (comment.repeated(40) + "# Hz S RI\n1 0 0\n" + comment.repeated(40)).toStdString()));
    EXPECT_EQ(ts.comments.size(), 65);
    EXPECT_EQ(ts.comments.first(), QString::fromLatin1(comment.trimmed()));
    EXPECT_EQ(ts.s11data().size(), 1u);
    EXPECT_TRUE(log.has(vlog::Level::Info, "15 more comment lines (15000 bytes) were not kept: "
                                           "only the first 64 KiB are"))
        << log.messages().join('\n').toStdString();
}

// Files other tools write, read through the reader; expected values computed apart from the
// code under test (python3 complex arithmetic: Z = R (I + S)(I - S)^-1, S' = (Z - 50)(Z + 50)^-1).
TEST(TouchstoneText, HostileFiles) {
    // The expected values are referred to 50 ohm, so rows given with R 15.063 differ from the
    // numbers in their text, while rows at the default of 50 keep theirs. The complete member is
    // what loads() returns; after a refusal the vectors hold just the points read before it.
    struct Case {
        const char *name;
        const char *text;
        bool complete;
        std::vector<Complex> s11, s21, s12, s22; // expected points at 1, 2, 3 ... MHz
        const char *log;                         // a line the read logs ("" for none)
    };
    const Case cases[] = {
        {"non-whole reference resistance, one port",
         "# MHz S MA R 15.063\n1 0.5 30\n",
         true,
         {{-0.18671794540975423, 0.2930801456884073}},
         {},
         {},
         {},
         ""},
        {"non-whole reference resistance, two port",
         "# MHz S MA R 15.063\n1 0.5 30 0.8 -45 0.8 -45 0.3 60\n",
         true,
         {{-0.07835239104598479, -0.14979010274325577}},
         {{0.622470867989128, -0.5443931887107609}},
         {{0.622470867989128, -0.544393188710761}},
         {{-0.3709205668609639, -0.15920594935663823}},
         ""},
        {"zero S21 is kept as zero",
         "# MHz S RI\n1 0.1 0 0 0 0 0 0.1 0\n",
         true,
         {{0.1, 0}},
         {{0, 0}},
         {{0, 0}},
         {{0.1, 0}},
         ""},
        {"S11 just over unity",
         "# MHz S RI\n1 1.0000001 0\n",
         true,
         {{1.0000001, 0}},
         {},
         {},
         {},
         ""},
        {"noise block after two-port data",
         "# MHz S RI\n1 0.1 0 0.9 0 0.9 0 0.2 0\n2 0.3 0 0.8 0 0.8 0 0.4 0\n"
         "! noise\n1 1.5 0.3 40 0.5\n2 1.7 0.35 60 0.6\n",
         true,
         {{0.1, 0}, {0.3, 0}},
         {{0.9, 0}, {0.8, 0}},
         {{0.9, 0}, {0.8, 0}},
         {{0.2, 0}, {0.4, 0}},
         "Noise parameters from line 5 on skipped"},
        {"a nan refuses the rest",
         "# MHz S RI\n1 0.1 0\n2 nan 0\n3 0.2 0\n",
         false,
         {{0.1, 0}},
         {},
         {},
         {},
         "Value is not a finite number: 2 nan 0"},
        {"an inf refuses the rest",
         "# MHz S RI\n1 0.1 0\n2 0.1 inf\n",
         false,
         {{0.1, 0}},
         {},
         {},
         {},
         "Value is not a finite number: 2 0.1 inf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        Touchstone ts("hostile.s2p");
        EXPECT_EQ(ts.loads(c.text), c.complete) << ts.failure().toStdString();
        // Must follow the order of sdata: S11, S21, S12, S22, which is also the column order of a
        // two-port row.
        const std::vector<Complex> *expected[] = {&c.s11, &c.s21, &c.s12, &c.s22};
        for (size_t k = 0; k < 4; ++k) {
            // Equal sizes are needed before the loop indexes both lists.
            ASSERT_EQ(ts.sdata[k].size(), expected[k]->size()) << "list " << k;
            // The expected frequency is derived from the index, so a new row in the table has to
            // start at 1 MHz and go up in steps of 1 MHz. The tolerance of 1e-14 leaves room for
            // the last digits, which depend on the order of the arithmetic.
            for (size_t i = 0; i < ts.sdata[k].size(); ++i)
                expectPoint(ts.sdata[k][i], int64_t(i + 1) * 1000000, (*expected[k])[i], 1e-14);
        }
        EXPECT_FALSE(capture.contains("Reordering"));
        // An empty string starts with its terminating zero, so rows without an expected message
        // skip the check.
        if (*c.log) {
            EXPECT_TRUE(capture.contains(c.log)) << capture.messages().join('\n').toStdString();
        }
    }
}

// The line of a non-finite value is named; with dropNonFinite only those points go.
TEST(TouchstoneText, NonFiniteValuesDroppedOnRequest) {
    LogCapture capture;
    Touchstone ts("drop.s1p");
    // Has to be set before loads(), which decides line by line whether to drop or refuse.
    ts.dropNonFinite = true;
    EXPECT_TRUE(ts.loads("# MHz S RI\n1 0.1 0\n2 nan 0\n3 0.2 0\n4 0 -inf\n5 0.3 0\n"));
    EXPECT_EQ(freqs(ts.s11data()), (std::vector<int64_t>{1000000, 3000000, 5000000}));
    EXPECT_EQ(ts.droppedLines(), 2);
    EXPECT_EQ(ts.firstDroppedLine(), 3);
    EXPECT_TRUE(capture.has(Level::Warning, "Dropped 2 lines with values that are not finite "
                                            "numbers, the first at line 3"));

    // Without the flag the same nan ends the read, and failureLine() gives the number that
    // firstDroppedLine() gave above.
    Touchstone strict("strict.s1p");
    EXPECT_FALSE(strict.loads("# MHz S RI\n1 0.1 0\n2 nan 0\n"));
    EXPECT_EQ(strict.failureLine(), 3);
}

// HFSS writes data referred to each port's own impedance when it says "not renormalized": read
// as they are, with one warning for the whole file.
TEST(TouchstoneFiles, HfssPortImpedancesWarnOnce) {
    for (const char *file : {"hfss_oneport.s1p", "hfss_twoport.s2p"}) {
        SCOPED_TRACE(file);
        LogCapture capture;
        Touchstone ts(kDataDir + file);
        EXPECT_TRUE(ts.load());
        EXPECT_FALSE(ts.s11data().empty());
        const QStringList lines =
            capture.messages().filter(QStringLiteral("The data are not renormalized"));
        // Also protects lines[0] below from an empty list.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], "WARNING - The data are not renormalized: they are referenced to "
                            "the port impedances the file's comments give, not to R 50");
        // Kept for callers whose log is quiet (vantrel-cli); a second read starts afresh.
        EXPECT_EQ(ts.notices(), QStringList{lines[0].mid(10)});
        // The points of the first read stay, but its notices do not. The check looks for this one
        // text only, so some other notice from the second read would not fail it.
        EXPECT_TRUE(ts.loads("# Hz S RI R 50\n1000 0.5 0\n"));
        EXPECT_TRUE(ts.notices().filter(QStringLiteral("renormalized")).isEmpty());
    }
    // The counterpart: a file without the HFSS remark must give neither the warning nor any
    // notice.
    LogCapture capture;
    Touchstone plain(kDataDir + "ntwk1.s2p");
    EXPECT_TRUE(plain.load());
    EXPECT_FALSE(capture.contains("not renormalized"));
    EXPECT_TRUE(plain.notices().isEmpty());
}

// A one-port file named .s2p says so; a one-port .s1p and a two-port .s2p say nothing.
TEST(TouchstoneText, OnePortFileNamedS2pSaysSo) {
    struct Case {
        const char *name;
        const char *text;
        bool notice;
    };
    // "B.S2P" shows that the suffix is matched whatever its case. The last row has 8 values per
    // frequency, a true two-port file, so its name fits.
    const Case cases[] = {{"a.s2p", "# Hz S RI\n1 0.5 0\n", true},
                          {"B.S2P", "# Hz S RI\n1 0.5 0\n", true},
                          {"a.s1p", "# Hz S RI\n1 0.5 0\n", false},
                          {"a.s2p", "# Hz S RI\n1 0.5 0 1 0 0 0 0 0\n", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        Touchstone ts(c.name);
        ASSERT_TRUE(ts.loads(c.text));
        const QString text = "The file is named .s2p but is a one-port file: it holds S11 only";
        // The notice and the logged warning must carry the same text and appear together or not at
        // all.
        EXPECT_EQ(ts.notices().contains(text), c.notice);
        EXPECT_EQ(capture.has(Level::Warning, text), c.notice);
    }
}

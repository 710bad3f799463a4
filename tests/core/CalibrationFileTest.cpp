// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatapointAsserts.h"
#include "LogCapture.h"
#include "core/calibration/Calibration.h"
#include "core/files/InputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include <unistd.h>

namespace {

// Writes calibrations to text files, reads them back and compares points, settings, notes, log
// messages and load reports with what the format demands. Every test works in its own temporary
// folder, either saving a Calibration and inspecting the bytes or writing bytes by hand and
// loading them. Tables of cases cover the parser's choices, and each case starts with a fresh
// Calibration so nothing carries over. Where log messages matter, a LogCapture is set up before
// the call that should produce them. This column line separates the settings from the data, and
// data lines count only after it.
const char *const header =
    "# Hz ShortR ShortI OpenR OpenI LoadR LoadI ThroughR ThroughI IsolationR IsolationI";

// A file that can't be opened gives the same empty array as an empty file, so compare the result
// with real contents.
QByteArray read_file(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failure here ends the helper but not the calling
// test. The file is closed on return, so the loader sees all the bytes.
void write_file(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Random values of every magnitude, signed zeros and subnormals included.
Calibration random_calibration(size_t points, bool twoPort, uint64_t seed) {
    // The seed is fixed, so a failing value turns up again on the next run.
    std::mt19937_64 rng(seed);
    const double specials[] = {
        0.0,  -0.0,         1.0,    -0.25,     1e-4,
        1e-5, 1e16,         5e-324, -2.5e-307, std::numeric_limits<double>::max(),
        0.1,  123456789.123};
    auto value = [&] {
        // About one value in four comes from the list, since random bits would almost never give a
        // signed zero or the smallest subnormal.
        if (rng() % 4 == 0)
            return specials[rng() % (sizeof specials / sizeof *specials)];
        double v;
        do {
            // Random bits taken as a double spread evenly over the exponents, where a uniform
            // distribution would favour large numbers. Patterns for infinity and NaN are drawn
            // again, as the file format refuses them.
            const uint64_t b = rng();
            std::memcpy(&v, &b, sizeof v);
        } while (!std::isfinite(v));
        return v;
    };
    Calibration cal;
    // The order matters: the loop below fills the first three lists for one port and all five for
    // two, so the one-port sets must come first.
    DatapointList *sets[] = {&cal.s11short, &cal.s11open, &cal.s11load, &cal.s21through,
                             &cal.s21isolation};
    // All lists get the same frequencies: 50 kHz, 1.05 MHz and so on, up to 199.05 MHz for 200
    // points. Which of the two value() calls runs first is up to the compiler, so compare results
    // with this object and not with stored numbers.
    for (size_t i = 0; i < points; ++i)
        for (int k = 0; k < (twoPort ? 5 : 3); ++k)
            sets[k]->emplace_back(int64_t(50000 + i * 1000000), value(), value());
    return cal;
}

} // namespace

TEST(CalibrationFile, RoundTripIsBitExact) {
    QTemporaryDir dir;
    for (bool twoPort : {false, true}) {
        SCOPED_TRACE(twoPort ? "two-port" : "one-port");
        Calibration cal = random_calibration(200, twoPort, twoPort ? 7 : 8);
        cal.notes = QStringList{"Cable 3 m – 50 Ω, µ-metal shield", "", "second  note"};
        if (twoPort) {
            // The short list of another calibration serves as the through reflection: same 200
            // frequencies, but other values because of seed 9, so a mix-up with s11short would
            // show.
            cal.s11through = random_calibration(200, false, 9).s11short;
            cal.s21Correction = S21Correction::Response;
            // Open and through become modelled while short and load keep their defaults, so the
            // flags compared below aren't all alike.
            cal.useIdealOpen = cal.useIdealThrough = false;
            cal.openC0 = 5e-324, cal.openC1 = -2.5e-307, cal.openC2 = 1e16;
            cal.openC3 = -0.0, cal.openLength = 0.1, cal.throughLength = 12.5e-12;
        }
        const QString path = dir.filePath("round.cal");
        QString error;
        ASSERT_TRUE(cal.saveCalibration(path, &error)) << error.toStdString();

        Calibration back;
        back.loadCalibration(path);
        EXPECT_EQ(back.notes, cal.notes);
        // The source is the bare file name, without its folder.
        EXPECT_EQ(back.source, "round.cal");
        expect_bit_exact(back.s11short, cal.s11short);
        expect_bit_exact(back.s11open, cal.s11open);
        expect_bit_exact(back.s11load, cal.s11load);
        expect_bit_exact(back.s21through, cal.s21through);
        expect_bit_exact(back.s21isolation, cal.s21isolation);
        expect_bit_exact(back.s11through, cal.s11through);
        EXPECT_TRUE(back.modelsFromFile);
        EXPECT_EQ(back.s21Correction, cal.s21Correction);
        for (bool Calibration::*flag : {&Calibration::useIdealShort, &Calibration::useIdealOpen,
                                        &Calibration::useIdealLoad, &Calibration::useIdealThrough})
            EXPECT_EQ(back.*flag, cal.*flag);
        // The bytes are compared because == takes -0.0 and 0.0 for equal, and openC3 is -0.0 in
        // the two-port round.
        for (double Calibration::*v :
             {&Calibration::openC0, &Calibration::openC1, &Calibration::openC2,
              &Calibration::openC3, &Calibration::openLength, &Calibration::throughLength})
            EXPECT_EQ(std::memcmp(&(back.*v), &(cal.*v), sizeof(double)), 0);

        const QList<QByteArray> lines = read_file(path).split('\n');
        EXPECT_EQ(lines[0], "# Calibration data for Vantrel");
        EXPECT_EQ(lines[1], "! Cable 3 m – 50 Ω, µ-metal shield");
        // An empty note still gets its own line, or the list read back would be one shorter.
        EXPECT_EQ(lines[2], "! ");
        const int at = lines.indexOf(header);
        // The title and three notes make 4 lines, the S21 correction and four standards 5 more, so
        // the header has index 9. With two ports, 200 through reflections come before it, which
        // makes 209.
        EXPECT_EQ(at, twoPort ? 4 + 5 + 200 : 4 + 5);
        // Fields are parted by single spaces, so 11 columns have 10 of them and 7 columns have 6.
        EXPECT_EQ(lines[at + 1].count(' '), twoPort ? 10 : 6);
    }
}

TEST(CalibrationFile, WritesPlainDecimalText) {
    QTemporaryDir dir;
    Calibration cal;
    // The values sit on both sides of the switch in notation: 0.0001 stays plain while 1e-05 gets
    // an exponent of at least two digits. Whole numbers keep their .0 and the zero keeps its sign.
    cal.s11short = {{1000000, 0.5, -0.25}};
    cal.s11open = {{1000000, 1.0, 0.0}};
    cal.s11load = {{1000000, -0.0, 0.0001}};
    cal.s21through = {{1000000, 1e-05, -2.5e-07}};
    cal.s21isolation = {{1000000, 1e16, 123.0}};
    ASSERT_TRUE(cal.saveCalibration(dir.filePath("a.cal")));
    // A Calibration with untouched settings is saved as enhanced with four ideal standards, and
    // these lines are written even so.
    EXPECT_EQ(read_file(dir.filePath("a.cal")),
              QByteArray("# Calibration data for Vantrel\n"
                         "# S21Correction enhanced\n"
                         "# Standard short ideal\n"
                         "# Standard open ideal\n"
                         "# Standard load ideal\n"
                         "# Standard through ideal\n") +
                  header + "\n1000000 0.5 -0.25 1.0 0.0 -0.0 0.0001 1e-05 -2.5e-07 1e+16 123.0\n");
    // Modelled standards carry their parameters in SI units, the through its reflection.
    cal.useIdealShort = cal.useIdealLoad = false;
    cal.shortL0 = 2e-11, cal.shortL1 = 0.0, cal.shortL2 = 1e-33, cal.shortL3 = 0.0;
    cal.shortLength = 1.5e-11;
    cal.loadR = 49.5, cal.loadL = 3e-12, cal.loadLength = 0.0;
    cal.s11through = {{1000000, 0.0125, -0.5}};
    ASSERT_TRUE(cal.saveCalibration(dir.filePath("b.cal")));
    const QList<QByteArray> lines = read_file(dir.filePath("b.cal")).split('\n');
    // Index 0 is the title and 1 the S21 correction, so the standards follow at 2 to 5. Open, at
    // 3, is still ideal and isn't looked at here.
    EXPECT_EQ(lines[2], "# Standard short ShortL0 2e-11 ShortL1 0.0 ShortL2 1e-33 ShortL3 0.0 "
                        "ShortDelay 1.5e-11");
    EXPECT_EQ(lines[4], "# Standard load LoadR 49.5 LoadL 3e-12 LoadDelay 0.0");
    EXPECT_EQ(lines[6], "# ThroughReflection 1000000 0.0125 -0.5");
}

// Files of older versions hold no settings lines: response S21 correction, models unknown.
// Settings lines that do not parse are skipped and counted like bad data lines.
TEST(CalibrationFile, SettingsLines) {
    QTemporaryDir dir;
    // The row has all 11 fields, so each case must end as a valid two-port calibration: a damaged
    // settings line may not cost any data.
    const QByteArray data =
        QByteArray(header) + "\n1000000 -1.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n";
    struct Case {
        const char *name;
        QByteArray before;
        S21Correction kind;
        // True as soon as a standard's line is present, even one that fails to parse.
        bool models;
        int skipped;
        size_t throughReflections;
    };
    // Without a settings line the loader must set Response itself, because a fresh Calibration is
    // saved as enhanced. An unknown kind falls back to Response too, but counts as a skipped line.
    const Case cases[] = {
        {"older file", "", S21Correction::Response, false, 0, 0},
        {"enhanced", "# S21Correction enhanced\n", S21Correction::Enhanced, false, 0, 0},
        {"unknown kind", "# S21Correction best\n", S21Correction::Response, false, 1, 0},
        {"one standard named", "# Standard through ThroughDelay 1e-11\n", S21Correction::Response,
         true, 0, 0},
        // A damaged model line still marks a file with models (reported as skipped).
        {"wrong key", "# Standard load LoadR 50 LoadX 0 LoadDelay 0\n", S21Correction::Response,
         true, 1, 0},
        {"value not a number", "# Standard through ThroughDelay nan\n", S21Correction::Response,
         true, 1, 0},
        {"through reflection", "# ThroughReflection 1000000 0.1 -0.2\n", S21Correction::Response,
         false, 0, 1},
        {"bad through reflection", "# ThroughReflection 1000000 0.1\n", S21Correction::Response,
         false, 1, 0},
        {"other comment", "# made on bench 3\n", S21Correction::Response, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("s.cal");
        write_file(path, "# Calibration data for Vantrel\n" + c.before + data);
        Calibration cal;
        cal.useIdealShort = false; // a file with models says the short was ideal
        LogCapture log;
        const CalibrationLoadReport report = cal.loadCalibration(path);
        EXPECT_EQ(cal.s21Correction, c.kind);
        EXPECT_EQ(cal.modelsFromFile, c.models);
        EXPECT_EQ(report.skippedLines, c.skipped);
        EXPECT_EQ(cal.s11through.size(), c.throughReflections);
        EXPECT_TRUE(cal.isValid2Port());
        if (c.models) {
            EXPECT_TRUE(cal.useIdealShort);
        }
        // Of the cases only "one standard named" gets here: its delay of 1e-11 must arrive in
        // throughLength and switch the ideal through off.
        if (c.models && c.skipped == 0) {
            EXPECT_FALSE(cal.useIdealThrough);
            EXPECT_EQ(cal.throughLength, 1e-11);
        }
    }
}

TEST(CalibrationFile, Reading) {
    struct Case {
        const char *name;
        QByteArray content;
        size_t onePortPoints;
        size_t twoPortPoints;
        QStringList notes;
        // An empty text means the log isn't checked, not that it must be empty.
        QString logged; // part of a log message that must appear
    };
    const QByteArray h = header;
    const QByteArray d7 = "1000000 -1.0 0.0 1.0 0.0 0.0 0.0";
    const QByteArray d11 = "2000000 -1.0 0.0 1.0 0.0 0.0 0.0 0.9 0.1 0.001 0.0";
    // 70 notes of 1000 bytes: the first 65 fit in 64 KiB.
    const QString longNote(1000, QLatin1Char('n'));
    // 65 notes make 65000 bytes, within the 65536 allowed, and one more would make 66000. The 5
    // left over are reported as 5000 bytes, so the leading mark and the line end aren't counted.
    QStringList kept;
    for (int i = 0; i < 65; ++i)
        kept << longNote;
    const QByteArray manyNotes = ("! " + longNote.toLatin1() + "\n").repeated(70);
    // A note starts at the third character of its line, whatever the second is: "!xyz" gives "yz"
    // and a lone "!" an empty note. Spaces at its end are dropped. The header may have a trailing
    // space but no doubled one; if it isn't recognised, the data after it is refused.
    const Case cases[] = {
        {"notes beyond 64 KiB", h + "\n" + manyNotes + d7 + "\n", 1, 0, kept,
         "5 more note lines (5000 bytes) were not kept: only the first 64 KiB are"},
        {"notes before and after the header",
         "# Calibration data for Vantrel\n! first\n" + h + "\n! after  \n" + d7 + "\n!\n!xyz\n",
         1,
         0,
         {"first", "after", "", "yz"},
         ""},
        {"CR LF line ends",
         "# Calibration data for Vantrel\r\n! n\r\n" + h + "\r\n" + d11 + "\r\n",
         1,
         1,
         {"n"},
         ""},
        {"header with a trailing space", h + " \n" + d7 + "\n", 1, 0, {}, ""},
        {"header with a double space",
         "# Hz  ShortR ShortI OpenR OpenI LoadR LoadI ThroughR ThroughI IsolationR IsolationI\n" +
             d7 + "\n",
         0,
         0,
         {},
         "Warning: Read line without having read header: " + QString(d7)},
        {"no header",
         "# something\n" + d7 + "\n" + d11 + "\n",
         0,
         0,
         {},
         "Read line without having read header"},
        {"double space in a data line",
         h + "\n1000000 -1.0  0.0 1.0 0.0 0.0 0.0\n" + d7 + "\n",
         1,
         0,
         {},
         "Error parsing calibration data \"1000000 -1.0  0.0 1.0 0.0 0.0 0.0\""},
        {"malformed open value",
         h + "\n1000000 -1.0 0.0 1.0x 0.0 0.0 0.0\n",
         0,
         0,
         {},
         "Error parsing calibration data"},
        {"frequency with a decimal point",
         h + "\n1000000.0 -1.0 0.0 1.0 0.0 0.0 0.0\n",
         0,
         0,
         {},
         "Error parsing calibration data"},
        {"frequency with two signs",
         h + "\n+-1000000 -1.0 0.0 1.0 0.0 0.0 0.0\n",
         0,
         0,
         {},
         "Error parsing calibration data"},
        {"frequency in scientific notation",
         h + "\n1e6 -1.0 0.0 1.0 0.0 0.0 0.0\n",
         0,
         0,
         {},
         "Error parsing calibration data"},
        {"not-a-number value",
         h + "\n1000000 nan 0.0 1.0 0.0 0.0 0.0\n",
         0,
         0,
         {},
         "Error parsing calibration data"},
        {"tab between fields",
         h + "\n1000000\t-1.0 0.0 1.0 0.0 0.0 0.0\n",
         0,
         0,
         {},
         "Error parsing calibration data"},
        {"empty line and # line after the header",
         h + "\n\n# x\n" + d7 + "\n",
         1,
         0,
         {},
         "Error parsing calibration data \"# x\""},
        {"11 then 7 fields", h + "\n" + d11 + "\n" + d11 + "\n" + d7 + "\n", 3, 2, {}, ""},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("in.cal");
        write_file(path, c.content);
        Calibration cal;
        // Old points and an old note are put in first: the exact counts below then show that
        // loading replaces the contents and doesn't add to them.
        cal.s11short = {{1, 2, 3}};
        cal.notes = QStringList{"old"};
        LogCapture log;
        cal.loadCalibration(path);
        EXPECT_EQ(cal.s11short.size(), c.onePortPoints);
        EXPECT_EQ(cal.s11open.size(), c.onePortPoints);
        EXPECT_EQ(cal.s11load.size(), c.onePortPoints);
        EXPECT_EQ(cal.s21through.size(), c.twoPortPoints);
        EXPECT_EQ(cal.s21isolation.size(), c.twoPortPoints);
        EXPECT_EQ(cal.notes, c.notes);
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logged)) << log.messages().join('\n').toStdString();
        }
        EXPECT_EQ(cal.isValid1Port(), c.onePortPoints > 0);
        // Both counts must agree: lines of 11, 11 and 7 fields give 3 one-port points but 2
        // two-port ones, which is valid for one port only.
        EXPECT_EQ(cal.isValid2Port(), c.twoPortPoints > 0 && c.twoPortPoints == c.onePortPoints);
    }
}

TEST(CalibrationFile, ReadValues) {
    QTemporaryDir dir;
    // Number forms the writer doesn't produce but the reader accepts: a leading plus, a missing
    // digit on either side of the point, a capital E and a bare -0.
    write_file(dir.filePath("v.cal"), QByteArray(header) + "\n+5 1 -2. .5 +3e2 1E-3 -0\n");
    Calibration cal;
    cal.loadCalibration(dir.filePath("v.cal"));
    ASSERT_EQ(cal.s11short.size(), 1u);
    EXPECT_EQ(cal.s11short[0], Datapoint(5, 1.0, -2.0));
    EXPECT_EQ(cal.s11open[0], Datapoint(5, 0.5, 300.0));
    EXPECT_EQ(cal.s11load[0], Datapoint(5, 0.001, 0.0));
    // The comparison above passes against 0.0, so the sign of the zero needs a check of its own.
    EXPECT_TRUE(std::signbit(cal.s11load[0].im));
}

TEST(CalibrationFile, MissingFileClearsAndLogs) {
    QTemporaryDir dir;
    Calibration cal;
    cal.s11short = {{1, -1, 0}};
    cal.s11open = {{1, 1, 0}};
    cal.s11load = {{1, 0, 0}};
    // Correction terms must exist before the failed load, or the isCalculated check below would
    // prove nothing.
    ASSERT_TRUE(cal.calculateCorrections().first);
    LogCapture log;
    cal.loadCalibration(dir.filePath("sub/missing.cal"));
    EXPECT_TRUE(log.contains("Failed loading calibration data"));
    // The source takes the new name even though the load failed.
    EXPECT_EQ(cal.source, "missing.cal");
    EXPECT_TRUE(cal.s11short.empty());
    EXPECT_TRUE(cal.isCalculated); // terms stay until the next calculation

    // Without this the message from the missing file would satisfy the next check.
    log.clear();
    cal.loadCalibration(dir.path()); // a directory
    EXPECT_TRUE(log.contains("Failed loading calibration data"));

    // An empty name leaves the source alone, unlike a file that can't be opened.
    cal.source = "kept";
    cal.loadCalibration(QString());
    EXPECT_EQ(cal.source, "kept");
}

TEST(CalibrationFile, FailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    Calibration cal;
    cal.s11short = {{1000000, -1.0, 0.0}};
    cal.s11open = {{1000000, 1.0, 0.0}};
    cal.s11load = {{1000000, 0.0, 0.0}};

    // Nothing to write, or no name.
    const QString kept = dir.filePath("kept.cal");
    write_file(kept, "old contents\n");
    // The first save has a good name but no points, the second has points but no name. Both must
    // fail before kept.cal is touched.
    Calibration empty;
    EXPECT_FALSE(empty.saveCalibration(kept));
    EXPECT_FALSE(cal.saveCalibration(QString()));
    EXPECT_EQ(read_file(kept), "old contents\n");

    // A directory in the way, and a folder that does not exist.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.cal"));
    // The caller's error text and the log must both tell of the failure.
    for (const QString &path : {dir.filePath("taken.cal"), dir.filePath("none/x.cal")}) {
        LogCapture log;
        QString error;
        EXPECT_FALSE(cal.saveCalibration(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(log.contains("Error saving calibration data: "));
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.cal")).isDir());
}

// A shared calibration file the user may write, in a folder the user may not: saved in place.
// A new file there, or one the user may not write, fails and leaves the old file.
TEST(CalibrationFile, SaveInReadOnlyFolder) {
    QTemporaryDir dir;
    Calibration cal;
    cal.s11short = {{1000000, -1.0, 0.0}};
    cal.s11open = {{1000000, 1.0, 0.0}};
    cal.s11load = {{1000000, 0.0, 0.0}};
    const QString ro = dir.filePath("ro");
    ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
    // Both files have to be made before the folder loses its write permission.
    write_file(ro + "/shared.cal", "old contents\n");
    write_file(ro + "/locked.cal", "old contents\n");
    QFile::setPermissions(ro + "/locked.cal", QFile::ReadOwner);
    // The execute right stays, since without it the files inside couldn't be reached at all.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    // Asks the system instead of reading the mode, because root may write here whatever the mode
    // says and the refusals below wouldn't happen.
    const bool writable = ::access(QFile::encodeName(ro).constData(), W_OK) == 0;
    if (!writable) {
        QString error;
        EXPECT_TRUE(cal.saveCalibration(ro + "/shared.cal", &error)) << error.toStdString();
        Calibration back;
        back.loadCalibration(ro + "/shared.cal");
        EXPECT_EQ(back.s11short, cal.s11short);
        for (const char *name : {"/locked.cal", "/new.cal"}) {
            LogCapture log;
            EXPECT_FALSE(cal.saveCalibration(ro + name)) << name;
            EXPECT_TRUE(log.contains("Error saving calibration data: "));
        }
        EXPECT_EQ(read_file(ro + "/locked.cal"), "old contents\n");
        EXPECT_FALSE(QFile::exists(ro + "/new.cal"));
    }
    // Must come before the skip, which leaves the function, and before the temporary folder is
    // destroyed: its files can't be removed while the folder is read-only.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (writable)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
}

// What the loader tells its caller about a damaged file, for the warning box and the CLI.
TEST(CalibrationFile, LoadReportCountsSkippedLinesAndALostTwoPort) {
    const QByteArray h = QByteArray(header) + "\n";
    const QByteArray d11 = "1000000 -1.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n";
    const QByteArray d11b = "2000000 -1.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n";
    const QByteArray d7 = "3000000 -1.0 0.0 1.0 0.0 0.0 0.0\n";
    struct Case {
        const char *name;
        QByteArray content;
        bool clean;
        int skipped;
        // Counted from 1 with the header included; 0 means no line was skipped.
        qint64 firstSkipped;
        bool onePort;
        QString warning;
    };
    // A line needs 7 or 11 fields. left(40) ends after the ninth, so that line is skipped whole
    // and its one-port part isn't saved. becameOnePort needs some two-port data to lose: "a single
    // point" has none and stays false. A 7-field line among longer ones skips nothing, yet the
    // report isn't clean. A stray line before the header is counted as well.
    const Case cases[] = {
        {"whole", h + d11 + d11b, true, 0, 0, false, ""},
        {"cut mid-line", h + d11 + "2000000 -1.0 0.0 1.0", false, 1, 3, false,
         "1 line of the file could not be read and was skipped (line 3)."},
        {"cut in the two-port columns", h + d11 + d11b.left(40) + "\n" + d7, false, 1, 3, true,
         "1 line of the file could not be read and was skipped (line 3). The through and "
         "isolation data do not cover every point, so the calibration is one-port only."},
        {"a 7-field line among 11-field ones", h + d11 + d7 + d11b, false, 0, 0, true,
         "The through and isolation data do not cover every point, so the calibration is "
         "one-port only."},
        {"a single point", h + "1000000 0.5 0.1\n" + d7, false, 1, 2, false,
         "1 line of the file could not be read and was skipped (line 2)."},
        {"NaN and stray lines", "stray\n" + h + "3000000 nan 0.0 1.0 0.0 0.0 0.0\n" + d7, false, 2,
         1, false, "2 lines of the file could not be read and were skipped (the first is line 1)."},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("r.cal");
        write_file(path, c.content);
        Calibration cal;
        const CalibrationLoadReport r = cal.loadCalibration(path);
        // Bad lines don't stop the reading; the next test shows what does.
        EXPECT_TRUE(r.readToEnd);
        EXPECT_EQ(r.clean(), c.clean);
        EXPECT_EQ(r.skippedLines, c.skipped);
        EXPECT_EQ(r.firstSkippedLine, c.firstSkipped);
        EXPECT_EQ(r.becameOnePort, c.onePort);
        EXPECT_EQ(r.warningText(), c.warning);
    }
}

TEST(CalibrationFile, OverlongLineEndsTheReadNamingIt) {
    QTemporaryDir dir;
    QByteArray content = QByteArray(header) + "\n1000000 -1.0 0.0 1.0 0.0 0.0 0.0\n! ";
    content += QByteArray(int(files::kMaxLineBytes) + 1, 'n');
    content += "\n2000000 -1.0 0.0 1.0 0.0 0.0 0.0\n";
    write_file(dir.filePath("long.cal"), content);
    LogCapture log;
    Calibration cal;
    const CalibrationLoadReport r = cal.loadCalibration(dir.filePath("long.cal"));
    EXPECT_FALSE(r.readToEnd);
    EXPECT_EQ(r.failure, files::too_long_message(3));
    EXPECT_EQ(cal.s11short.size(), 1u);
    EXPECT_TRUE(log.contains("Failed loading calibration data: Line 3 is longer than"));
    EXPECT_TRUE(r.warningText().startsWith("The file could not be read to its end: Line 3"));
    // The messages may name the long line but must not quote it, or the log would swell with its
    // contents.
    for (const QString &m : log.messages())
        EXPECT_LT(m.size(), 400);
}

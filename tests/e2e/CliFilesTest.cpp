// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli under bad input, as a careful user's scripts meet it: hostile files, full disks,
// outputs that are not files, damaged calibration files, standards that do not belong together
// and misbehaving analysers. Each case runs the executable and looks at its exit code, its one
// line on stderr, its peak memory and the files left behind.
#include "ChildRun.h"
#include "Sanitizers.h"
#include "SimProcess.h"
#include "core/calibration/Calibration.h"
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCli = QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli");

ChildResult cli(const QStringList &args, const ChildOptions &options = {}) {
    return run_child(kCli, args, options);
}

QString data(const char *name) {
    return QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/") + QLatin1String(name);
}

// A failed assertion leaves only this helper: the failure is recorded but the calling test goes
// on, so its later checks may fail as well.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and System are included so that a temporary file with a leading dot, a FIFO or a dangling
// link shows up too.
QStringList entries(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                               QDir::Hidden);
}

// lstat() looks at a link itself and not at its target, which is how the tests tell a link that
// was kept from a regular file put in its place. A missing path gives 0, which equals none of the
// types.
mode_t nodeType(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::string describe(const ChildResult &r) {
    return QStringLiteral("exit %1 signal %2 stderr: %3")
        .arg(r.exitCode)
        .arg(r.signal)
        .arg(QString::fromLocal8Bit(r.err))
        .toStdString();
}

// A one-port list of `n` points from 1 MHz in steps of 1 MHz with values `value(i)`.
template <typename F> DatapointList points(int n, F value, int64_t step = 1000000) {
    DatapointList out;
    for (int i = 0; i < n; ++i) {
        const std::complex<double> v = value(i);
        // The start is fixed at 1 MHz and only the step can be chosen: with 500000 the point with
        // index 29 lies at 1000000 + 29 * 500000 = 15.5 MHz.
        out.emplace_back(1000000 + i * step, v.real(), v.imag());
    }
    return out;
}

// Short, open and load (and through, isolation) standards of `n` points as Touchstone files.
struct Standards {
    QString shortFile, openFile, loadFile, throughFile, isolationFile;
};

Standards writeStandards(const QString &dir, int n, int64_t openShiftHz = 0) {
    Standards s{dir + "/short.s1p", dir + "/open.s1p", dir + "/load.s1p", dir + "/through.s2p",
                dir + "/isolation.s2p"};
    const auto ideal = [](double v) {
        return [v](int i) { return std::complex<double>(v, i * 1e-4); };
    };
    EXPECT_TRUE(write_s1p(s.shortFile, points(n, ideal(-1.0))));
    DatapointList open = points(n, ideal(1.0));
    for (Datapoint &p : open)
        p.freq += openShiftHz;
    EXPECT_TRUE(write_s1p(s.openFile, open));
    EXPECT_TRUE(write_s1p(s.loadFile, points(n, ideal(0.01))));
    EXPECT_TRUE(write_s2p(s.throughFile, points(n, ideal(0.0)), points(n, ideal(0.9))));
    EXPECT_TRUE(write_s2p(s.isolationFile, points(n, ideal(0.0)), points(n, ideal(0.001))));
    return s;
}

QStringList calibrateArgs(const Standards &s, const QString &output, bool twoPort = false) {
    QStringList args = {"calibrate", "--short",  s.shortFile, "--open", s.openFile,
                        "--load",    s.loadFile, "--output",  output};
    if (twoPort)
        args << "--through" << s.throughFile << "--isolation" << s.isolationFile;
    return args;
}

} // namespace

// Every hostile input ends in one stderr line and the right exit code, in bounded memory.
TEST(CliFiles, HostileTouchstoneInputs) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.s2p");
    // Files, not held here: a child's peak memory counts this process's at the fork.
    const QString hugeLine = dir.filePath("huge-line.s2p");
    writeFile(hugeLine, "# Hz S RI R 50\n1 0 0\n2 " + QByteArray(50 * 1024 * 1024, '5') + " 0\n");
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919 + 13) % 256);
    const QString fifo = dir.filePath("pipe.s1p");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Kept whole, 5 million comments cost about 200 MB. Written once and not held here: a
    // child's peak memory counts this process's, which it starts as a copy of.
    const QString commentsFirst = dir.filePath("comments-first.s1p");
    const QString commentsLast = dir.filePath("comments-last.s1p");
    {
        const QByteArray comments = QByteArray("!\n").repeated(5000000);
        writeFile(commentsFirst, comments + "# Hz S RI R 50\n1000 0.5 0\n");
        writeFile(commentsLast, "# Hz S RI R 50\n1000 0.5 0\n" + comments);
    }
    // The cases as found, two-port: 104 MB of 52 million comments after the one data line, and
    // 35 million before the option line. Written a block at a time.
    const QByteArray twoPortLine = "1000 0.5 0 0.25 0 0 0 0 0\n";
    const QString twoPortLast = dir.filePath("comments-last.s2p");
    const QString twoPortFirst = dir.filePath("comments-first.s2p");
    {
        const QByteArray block = QByteArray("!\n").repeated(1000000);
        QFile last(twoPortLast), first(twoPortFirst);
        ASSERT_TRUE(last.open(QIODevice::WriteOnly) && first.open(QIODevice::WriteOnly));
        last.write("# Hz S RI R 50\n" + twoPortLine);
        for (int i = 0; i < 52; ++i)
            ASSERT_EQ(last.write(block), block.size());
        for (int i = 0; i < 35; ++i)
            ASSERT_EQ(first.write(block), block.size());
        first.write("# Hz S RI R 50\n" + twoPortLine);
    }
    ASSERT_EQ(QFileInfo(twoPortLast).size(), 104000041);

    struct Case {
        const char *name;
        QByteArray content; // written to `in` unless `path` is given
        QString path;
        int code;
        QString stderrHas;
        std::vector<std::complex<double>> s; // expected S11 (S21, S12, S22) of the only point
        // Peak memory above the program's own. The reader reserves room for its lists from
        // the file's size but maps it only as points arrive (a few MiB per list at a time), so
        // a file of comments stays far under the 100 MB the program may take for it.
        long long maxExtraMiB = 16;
        // Fed to the program through a pipe on standard input instead of by name.
        bool piped = false;
        // The warning lines expected on stderr of a read that succeeds.
        QStringList warnings = {};
    };
    // The program itself, before it reads anything.
    const long long baseKiB = cli({"convert", "--help"}).peakRssKiB;
    ASSERT_GT(baseKiB, 0);
    const Case cases[] = {
        {"empty", "", {}, 1, "cannot read '" + in + "': Missing option line", {}},
        {"garbage", garbage, {}, 1, "cannot read '" + in + "': line ", {}},
        {"50 MB line",
         {},
         hugeLine,
         1,
         "cannot read '" + hugeLine + "': line 3: Line 3 is longer than 4194304 bytes",
         {}},
        {"garbage line mid-file",
         "# Hz S RI R 50\n1 0 0\n2 x 0\n3 0 0\n",
         {},
         1,
         "cannot read '" + in + "': line 3: Not a number: 2 x 0",
         {}},
        {"cut-off file",
         "# Hz S RI R 50\n1 0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0",
         {},
         1,
         "line 3: Inconsistent number of pairs: 2 0 0 0 0 0 0 0",
         {}},
        {"three-port",
         {},
         data("tee.s3p"),
         1,
         "line 7: Only 1- and 2-port files can be read (this file has 18 values per frequency)",
         {}},
        {"directory", {}, dir.path(), 1, "cannot read '" + dir.path() + "': Is a directory", {}},
        // A FIFO is read as it comes, as a script's pipe is.
        {"FIFO", "# Hz S RI R 50\n1000 0.5 0\n", fifo, 0, {}, {{0.5, 0}}},
        // 100 ohm load: (100 - 50) / (100 + 50).
        {"Z one-port", "# Hz Z RI R 50\n1000 2 0\n", {}, 0, {}, {{1.0 / 3, 0}}},
        // Shunt 50 ohm: S11 = -50 / (50 + 100), S21 = 100 / 150.
        {"Z two-port",
         "# Hz Z RI R 50\n1000 1 0 1 0 1 0 1 0\n",
         {},
         0,
         {},
         {{-1.0 / 3, 0}, {2.0 / 3, 0}}},
        // Series 50 ohm: S11 = 50 / 150, S21 = 100 / 150.
        {"Y two-port",
         "# Hz Y RI R 50\n1000 1 0 -1 0 -1 0 1 0\n",
         {},
         0,
         {},
         {{1.0 / 3, 0}, {2.0 / 3, 0}}},
        // A 75 ohm load, given as matched at 75 ohm: (75 - 50) / 125.
        {"R 75 renormalised", "# GHz S MA R 75\n1 0 0\n", {}, 0, {}, {{0.2, 0}}},
        {"R 0 refused",
         "# Hz S RI R 0\n1000 0 0\n",
         {},
         1,
         "line 1: Illegal option line: # Hz S RI R 0",
         {}},
        {"G refused",
         "# Hz G RI R 50\n1000 0 0\n",
         {},
         1,
         "line 1: Only S, Y and Z parameters can be read: # Hz G RI R 50",
         {}},
        {"5 million comments before the option line", {}, commentsFirst, 0, {}, {{0.5, 0}}, 48},
        {"5 million comments after the data", {}, commentsLast, 0, {}, {{0.5, 0}}, 48},
        {"two-port, 52 million comments after the data",
         {},
         twoPortLast,
         0,
         {},
         {{0.5, 0}, {0.25, 0}},
         48},
        {"two-port, 35 million comments before the option line",
         {},
         twoPortFirst,
         0,
         {},
         {{0.5, 0}, {0.25, 0}},
         48},
        // Standard input is copied to a temporary file and read as a named file is.
        {"two-port, 52 million comments, piped",
         {},
         twoPortLast,
         0,
         {},
         {{0.5, 0}, {0.25, 0}},
         48,
         true},
        {"HFSS port impedances",
         {},
         data("hfss_twoport.s2p"),
         0,
         {},
         {},
         16,
         false,
         {"vantrel-cli: warning: '" + data("hfss_twoport.s2p") +
          "': The data are not renormalized: they are referenced to the port impedances the "
          "file's comments give, not to R 50"}},
        {"noise block after two-port data",
         "# Hz S RI R 50\n1000 0.5 0 0.25 0 0 0 0 0\n! noise\n500 1.5 0.5 45 0.3\n"
         "900 1.6 0.4 50 0.3\n",
         {},
         0,
         {},
         {{0.5, 0}, {0.25, 0}},
         16,
         false,
         {"vantrel-cli: warning: '" + in + "': Noise parameters from line 4 on skipped"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool twoPort = c.s.size() > 1;
        QString input = c.path;
        if (input.isEmpty()) {
            // Named as it holds: a one-port file named .s2p would say so.
            input = twoPort || c.code != 0 ? in : dir.filePath("in.s1p");
            writeFile(input, c.content);
        }
        const QString out = dir.filePath(twoPort ? "out.s2p" : "out.s1p");
        QFile::remove(out);
        // A writer for the FIFO that gives up when nobody opens it for reading.
        std::thread writer;
        if (input == fifo)
            writer = std::thread([&fifo, content = c.content] {
                for (int tries = 0; tries < 1000; ++tries) {
                    const int fd =
                        ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        const bool ok = ::write(fd, content.constData(), size_t(content.size())) ==
                                        content.size();
                        ::close(fd);
                        EXPECT_TRUE(ok);
                        return;
                    }
                    QThread::msleep(10);
                }
            });
        // A pipe as a script makes one: the shell's peak is the largest of its children's.
        const ChildResult r =
            c.piped ? run_child("/bin/sh",
                                {"-c", "cat \"$1\" | \"$0\" convert - \"$2\" --format s2p", kCli,
                                 input, out},
                                {-1, 60000})
                    : cli({"convert", input, out}, {-1, 60000});
        if (writer.joinable())
            writer.join();
        EXPECT_EQ(r.exitCode, c.code) << describe(r);
        if (c.code == 0) {
            EXPECT_EQ(r.errLines(), c.warnings) << describe(r);
        } else {
            EXPECT_EQ(r.errLines().size(), 1) << describe(r);
        }
        if (!c.stderrHas.isEmpty()) {
            EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(c.stderrHas)) << describe(r);
        }
        // No more than the program itself and a few read blocks: the 50 MB line is never
        // in memory whole.
        std::cout << "    " << c.name << ": exit " << r.exitCode << ", peak " << r.peakRssKiB
                  << " KiB (program alone " << baseKiB << " KiB)\n";
        if (!kUnderAddressSanitizer) {
            EXPECT_LT(r.peakRssKiB, baseKiB + c.maxExtraMiB * 1024);
        }
        EXPECT_EQ(QFile::exists(out), c.code == 0);
        if (c.code == 0) {
            Touchstone t(out);
            ASSERT_TRUE(t.load());
            const DatapointList *lists[] = {&t.s11data(), &t.s21data()};
            for (size_t k = 0; k < c.s.size(); ++k) {
                ASSERT_EQ(lists[k]->size(), 1u);
                EXPECT_NEAR((*lists[k])[0].re, c.s[k].real(), 1e-12) << k;
                EXPECT_NEAR((*lists[k])[0].im, c.s[k].imag(), 1e-12) << k;
            }
        }
    }
}

TEST(CliFiles, LenientAcceptsAPartialReadWithAWarning) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.s1p"), out = dir.filePath("out.s1p");
    writeFile(in, "# Hz S RI R 50\n1 0.5 0\n2 0.25 0\n3 x 0\n4 0 0\n");
    // The same file without the option has to fail and leave no output, which shows that --lenient
    // alone makes the difference.
    const ChildResult strict = cli({"convert", in, out});
    EXPECT_EQ(strict.exitCode, 1) << describe(strict);
    EXPECT_FALSE(QFile::exists(out));

    const ChildResult r = cli({"convert", "--lenient", in, out});
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    ASSERT_EQ(r.errLines().size(), 1) << describe(r);
    EXPECT_EQ(r.errLines()[0], "vantrel-cli: warning: '" + in +
                                   "' was read only in part: kept the 2 points before line 4: "
                                   "Not a number: 3 x 0");
    Touchstone t(out);
    ASSERT_TRUE(t.load());
    EXPECT_EQ(t.s11data().size(), 2u);
}

// Each writer under a small file size limit (a full disk): exit 1, the old file intact, no
// temporary file left beside it.
TEST(CliFiles, FullDiskKeepsTheOldFileForEveryWriter) {
    QTemporaryDir dir;
    const QString outDir = dir.filePath("out");
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const Standards standards = writeStandards(dir.path(), 300);
    const QString cal = dir.filePath("good.cal");
    ASSERT_EQ(cli(calibrateArgs(standards, cal)).exitCode, 0);
    SimProcess sim({"--dut", "atten:6"});
    ASSERT_TRUE(sim.started());

    struct Case {
        const char *name;
        QString output;
        QStringList args;
        long long limit;
    };
    const Case cases[] = {
        {"convert",
         outDir + "/c.s1p",
         {"convert", data("ring_slot_measured.s1p"), outDir + "/c.s1p"},
         4096},
        {"apply",
         outDir + "/a.s1p",
         {"apply", standards.loadFile, outDir + "/a.s1p", "--calibration", cal},
         4096},
        {"calibrate", outDir + "/k.cal", calibrateArgs(standards, outDir + "/k.cal"), 4096},
        {"sweep",
         outDir + "/s.s1p",
         {"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "30M", "--output",
          outDir + "/s.s1p"},
         512},
        {"screenshot",
         outDir + "/p.png",
         {"screenshot", "--port", sim.portPath(), "--output", outDir + "/p.png"},
         512},
        {"plot",
         outDir + "/g.png",
         {"plot", data("ntwk1.s2p"), "--chart", "S21 Gain", "--output", outDir + "/g.png"},
         4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.output, "old contents\n");
        const ChildResult r = cli(c.args, {c.limit, 60000});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        ASSERT_EQ(r.errLines().size(), 1) << describe(r);
        EXPECT_TRUE(r.errLines()[0].startsWith("vantrel-cli: cannot write '" + c.output + "': "))
            << describe(r);
        EXPECT_EQ(readFile(c.output), "old contents\n");
        EXPECT_EQ(entries(outDir), QStringList{QFileInfo(c.output).fileName()});
        QFile::remove(c.output);

        // The same command without the limit writes the file.
        const ChildResult ok = cli(c.args);
        EXPECT_EQ(ok.exitCode, 0) << describe(ok);
        EXPECT_GT(QFileInfo(c.output).size(), c.limit);
        QFile::remove(c.output);
    }
}

// Outputs that are symbolic links to a FIFO or to /dev/null: written through, never replaced.
TEST(CliFiles, OutputsThatAreNotFilesAreNotReplaced) {
    QTemporaryDir dir;
    const QString toNull = dir.filePath("null.s1p"), toFifo = dir.filePath("fifo.s1p");
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", toNull));
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    const Standards standards = writeStandards(dir.path(), 20);

    ChildResult r = cli({"convert", data("ring_slot_measured.s1p"), toNull});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("devnull.cal")));
    r = cli(calibrateArgs(standards, dir.filePath("devnull.cal")));
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    // Should the writer resolve the link and rename over its target, the device itself would turn
    // into a regular file; the two checks below cover the links.
    EXPECT_EQ(nodeType("/dev/null"), mode_t(S_IFCHR));
    EXPECT_EQ(nodeType(toNull), mode_t(S_IFLNK));
    EXPECT_EQ(nodeType(dir.filePath("devnull.cal")), mode_t(S_IFLNK));

    // Nobody reads the FIFO: refused at once rather than waiting.
    r = cli({"convert", data("ring_slot_measured.s1p"), toFifo});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(r.errLines().value(0).contains("No process is reading the FIFO")) << describe(r);
    EXPECT_EQ(nodeType(fifo), mode_t(S_IFIFO));
    EXPECT_EQ(nodeType(toFifo), mode_t(S_IFLNK));

    // With a reader the file arrives through the FIFO.
    QByteArray received;
    // Opening the FIFO for reading waits until a writer opens it, so this needs a thread of its
    // own. readAll() then returns when the writer closes its end.
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            received = f.readAll();
    });
    // The thread may not have opened the FIFO at the first attempt, and convert refuses to write
    // without a reader. The command is therefore repeated, up to 100 times with 50 ms between the
    // attempts.
    for (int i = 0; i < 100; ++i) {
        r = cli({"convert", data("ring_slot_measured.s1p"), toFifo});
        if (r.exitCode == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The thread writes to received, so the test may read it only after the join.
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(received.startsWith("# Hz S RI R 50"));
    EXPECT_EQ(nodeType(fifo), mode_t(S_IFIFO));
}

// Damaged calibration files: refused, or used with a warning under --lenient.
TEST(CliFiles, DamagedCalibrationFiles) {
    QTemporaryDir dir;
    const Standards standards = writeStandards(dir.path(), 3);
    const QByteArray header = "# Calibration data for Vantrel\n# Hz ShortR ShortI OpenR OpenI "
                              "LoadR LoadI ThroughR ThroughI IsolationR IsolationI\n";
    auto line = [](int64_t f, bool twoPort) {
        QByteArray l = QByteArray::number(qlonglong(f)) + " -1.0 0.0 1.0 0.0 0.0 0.0";
        if (twoPort)
            l += " 0.9 0.0 0.001 0.0";
        return l + "\n";
    };
    const QByteArray two = line(1000000, true) + line(2000000, true) + line(3000000, true);
    struct Case {
        const char *name;
        QByteArray content;
        QString stderrHas;
    };
    const Case cases[] = {
        {"cut mid-line", header + line(1000000, true) + line(2000000, true) + "3000000 -1.0 0",
         "1 line of the file could not be read and was skipped (line 5)"},
        {"one 7-field line among 11-field ones",
         header + line(1000000, true) + line(2000000, false) + line(3000000, true),
         "the calibration is one-port only"},
        {"a single point", header + two + "4000000 0.5 0.1\n",
         "1 line of the file could not be read and was skipped (line 6)"},
        {"a NaN", header + two + "4000000 nan 0.0 1.0 0.0 0.0 0.0 0.9 0.0 0.001 0.0\n",
         "invalid number 'nan'"},
        {"an overlong line", header + two + "! " + QByteArray(5 * 1024 * 1024, 'n') + "\n",
         "Line 6 is longer than 4194304 bytes"},
    };
    const QString cal = dir.filePath("damaged.cal"), out = dir.filePath("out.s1p");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(cal, c.content);
        const QStringList args = {"apply", standards.loadFile, out, "--calibration", cal};
        QFile::remove(out);
        const ChildResult strict = cli(args);
        EXPECT_EQ(strict.exitCode, 1) << describe(strict);
        ASSERT_EQ(strict.errLines().size(), 1) << describe(strict);
        EXPECT_TRUE(strict.errLines()[0].startsWith("vantrel-cli: '" + cal + "' is damaged: "))
            << describe(strict);
        EXPECT_TRUE(strict.errLines()[0].contains(c.stderrHas)) << describe(strict);
        EXPECT_LT(strict.errLines()[0].size(), 600);
        EXPECT_FALSE(QFile::exists(out));

        const ChildResult lenient = cli(QStringList(args) << "--lenient");
        EXPECT_EQ(lenient.exitCode, 0) << describe(lenient);
        // (and, when the points lost were the highest, a second about the calibrated range)
        ASSERT_GE(lenient.errLines().size(), 1) << describe(lenient);
        EXPECT_TRUE(lenient.errLines()[0].startsWith("vantrel-cli: warning: '" + cal + "': "))
            << describe(lenient);
        EXPECT_TRUE(lenient.errLines()[0].contains("Using the ")) << describe(lenient);
        EXPECT_TRUE(QFile::exists(out));
    }
}

TEST(CliFiles, StandardsThatDoNotBelongTogetherAreRefused) {
    QTemporaryDir dir;
    const QString cal = dir.filePath("k.cal");
    // Same count, every open frequency 100 Hz off: pairing by position would be wrong.
    const Standards shifted = writeStandards(dir.path(), 101, 100);
    ChildResult r = cli(calibrateArgs(shifted, cal));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    ASSERT_EQ(r.errLines().size(), 1) << describe(r);
    // Points are counted from 1 in the message, so the first one is already reported: 1000000 Hz
    // for the short against 1000100 Hz for the open.
    EXPECT_EQ(r.errLines()[0], "vantrel-cli: the open standard was swept on other frequencies "
                               "than the short: its point 1 is at 1000100 Hz, the short's at "
                               "1000000 Hz");
    EXPECT_FALSE(QFile::exists(cal));

    // A through that does not cover the other standards' points.
    QTemporaryDir other;
    const Standards s = writeStandards(other.path(), 50);
    const DatapointList shortThrough = points(30, [](int) { return std::complex<double>(0.9, 0); });
    // Overwrites the through file of an otherwise matching set of 50 points with one of 30.
    ASSERT_TRUE(write_s2p(s.throughFile, shortThrough, shortThrough));
    // The through file is passed only for a two-port calibration, so without the last argument the
    // mismatch would not be seen.
    r = cli(calibrateArgs(s, cal, true));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(r.errLines().value(0), "vantrel-cli: the through standard has 30 points, the short "
                                     "50: they must be swept on the same frequencies");
    EXPECT_FALSE(QFile::exists(cal));
}

TEST(CliFiles, PointsOutsideTheCalibratedRangeAreCounted) {
    QTemporaryDir dir;
    const Standards s = writeStandards(dir.path(), 10); // 1 MHz to 10 MHz
    const QString cal = dir.filePath("k.cal");
    ASSERT_EQ(cli(calibrateArgs(s, cal)).exitCode, 0);
    const QString raw = dir.filePath("raw.s1p");
    // 0.5 MHz steps from 1 MHz: 30 points up to 15.5 MHz, 11 of them above 10 MHz.
    ASSERT_TRUE(write_s1p(raw, points(
                                   30, [](int) { return std::complex<double>(0.1, 0); }, 500000)));
    const ChildResult r = cli({"apply", raw, dir.filePath("out.s1p"), "--calibration", cal});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errLines(),
              QStringList{"vantrel-cli: warning: 11 of 30 points lie outside the calibrated "
                          "range 1000000 Hz to 10000000 Hz and are corrected with the nearest "
                          "calibration point"});
}

// A dead or misbehaving analyser: info fails with the exchange's failure, within about one
// exchange's bound (3 s), instead of printing neutral values.
TEST(CliFiles, InfoFailsOnAMisbehavingAnalyser) {
    for (const char *fault : {"drop-after:1", "no-prompt:1000", "non-ascii:1000"}) {
        SCOPED_TRACE(fault);
        SimProcess sim({"--fault", fault});
        ASSERT_TRUE(sim.started());
        const ChildResult r = cli({"info", "--port", sim.portPath()});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        ASSERT_EQ(r.errLines().size(), 1) << describe(r);
        EXPECT_TRUE(r.errLines()[0].contains("does not answer properly: Exception while "))
            << describe(r);
        // Values read before the failure must not be printed, or a script could take them for a
        // full answer.
        EXPECT_TRUE(r.out.isEmpty());
        // More than the bound of one exchange, which leaves time for the start of the process but
        // not for a full wait on several commands in a row.
        EXPECT_LT(r.seconds, 10.0);
    }
}

// Outputs that cannot be written, and sweeps that cannot be made, are found before the
// analyser hears a command.
TEST(CliFiles, OutputProblemsFoundBeforeTheDeviceIsTouched) {
    QTemporaryDir dir;
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.s1p"));
    const auto sweep = [&](const QStringList &args) {
        return QStringList{"sweep", "--port", sim.portPath(), "--output", dir.filePath("s.s1p")} +
               args;
    };
    struct Case {
        QStringList args;
        int code;
        QString stderrHas;
    };
    const Case cases[] = {
        {{"sweep", "--port", sim.portPath(), "--output", dir.filePath("none/x.s1p")},
         1,
         "cannot write '" + dir.filePath("none/x.s1p") + "': The folder " + dir.filePath("none") +
             " does not exist"},
        {{"sweep", "--port", sim.portPath(), "--output", dir.filePath("taken.s1p")},
         1,
         "': Is a directory"},
        {{"screenshot", "--port", sim.portPath(), "--output", dir.filePath("shot.xyz")},
         2,
         "no image format is known for the extension of"},
        {{"screenshot", "--port", sim.portPath(), "--output", dir.filePath("none/p.png")},
         1,
         "does not exist"},
        // Frequencies that read below 1 Hz, and ranges and counts that cannot be swept.
        {sweep({"--start", "14.05mhz", "--stop", "30MHz"}), 2,
         "sweep: --start 14.05mhz is below 1 Hz (lower-case m means milli: did you mean "
         "14.05MHz?)"},
        {sweep({"--start", "1MHz", "--stop", "5m"}), 2,
         "--stop 5m is below 1 Hz (lower-case m means milli: did you mean 5MHz?)"},
        {sweep({"--start", "-5M", "--stop", "30MHz"}), 2, "--start -5M is below 1 Hz"},
        {sweep({"--start", "30MHz", "--stop", "1MHz"}), 2,
         "sweep: --start (30MHz) must be below --stop (1MHz)"},
        {sweep({"--start", "30MHz", "--stop", "30MHz"}), 2, "must be below --stop"},
        {sweep({"--start", "1M", "--stop", "1.01M", "--segments", "100"}), 2,
         "sweep: 1.00000MHz to 1.01000MHz is too narrow for 100 segments of 101 points: the "
         "step between points would fall below 1 Hz (at most 99 segments fit)"},
        // Checked with the requested segment size, before any analyser says what it takes.
        {sweep({"--start", "1M", "--stop", "1.0005M", "--points-per-segment", "1024"}), 2,
         "sweep: 1.00000MHz to 1.00050MHz is too narrow for 1 segment of 1024 points: the step "
         "between points would fall below 1 Hz (one segment needs a span of at least 1023 Hz)"},
        {sweep({"--start", "1M", "--stop", "30M", "--segments", "1000000000"}), 2,
         "sweep: --segments: 1000000000 segments are too many: at most 10000 can be swept"},
        {sweep({"--start", "1M", "--stop", "30M", "--average", "1000000"}), 2,
         "sweep: --average: at most 1000 readings per segment, got '1000000'"},
        // plot checks its output before it reads or draws anything (the input is missing too).
        {{"plot", dir.filePath("missing.s2p"), "--chart", "S21 Gain", "--output",
          dir.filePath("a.xyz")},
         2,
         "plot: no image format is known for the extension of '" + dir.filePath("a.xyz")},
        {{"plot", dir.filePath("missing.s2p"), "--chart", "S21 Gain", "--output",
          dir.filePath("none/a.png")},
         1,
         "cannot write '" + dir.filePath("none/a.png") + "': The folder " + dir.filePath("none") +
             " does not exist"},
        {{"convert", data("hfss_oneport.s1p"), dir.filePath("out.txt")},
         2,
         "must end in .s1p, .s2p or .csv"},
    };
    const long long baseKiB = cli({"sweep", "--help"}).peakRssKiB;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ChildResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << describe(r);
        ASSERT_EQ(r.errLines().size(), 1) << describe(r);
        EXPECT_TRUE(r.errLines()[0].contains(c.stderrHas)) << describe(r);
        if (!kUnderAddressSanitizer) {
            EXPECT_LT(r.peakRssKiB, baseKiB + 16 * 1024);
        }
    }
    EXPECT_TRUE(sim.commandLog().isEmpty()) << sim.commandLog().join(", ").toStdString();
}

TEST(CliFiles, FailedValidationNamesTheCliOption) {
    SimProcess sim({"--fault", "bad-values:40"});
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    const ChildResult r = cli({"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "2M",
                               "--output", dir.filePath("x.s1p")});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    ASSERT_EQ(r.errLines().size(), 1) << describe(r);
    EXPECT_TRUE(r.errLines()[0].contains("You can disable data validation with --no-validate."))
        << describe(r);
    EXPECT_FALSE(r.errLines()[0].contains("settings screen"));
}

// A later sweep of a --repeat run fails: the JSON still lists the files written; the names of a
// run sort in the order they were written.
TEST(CliFiles, RepeatReportsFilesWrittenBeforeAFailure) {
    QTemporaryDir dir;
    {
        SimProcess sim({"--dut", "load"});
        ASSERT_TRUE(sim.started());
        const ChildResult r =
            cli({"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "2M", "--output",
                 dir.filePath("log.s1p"), "--repeat", "4", "--json"});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        QStringList written;
        for (const QByteArray &line : r.out.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains("file"))
                written << QFileInfo(o["file"].toString()).fileName();
        }
        EXPECT_EQ(written.size(), 4);
        QStringList sorted = written;
        sorted.sort();
        EXPECT_EQ(sorted, written);
        for (const QString &name : written)
            QFile::remove(dir.filePath(name));
    }
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    // The line drops during the second sweep.
    QTemporaryDir probeDir;
    const ChildResult once = cli({"sweep", "--port", sim.portPath(), "--start", "1M", "--stop",
                                  "2M", "--output", probeDir.filePath("p.s1p")});
    ASSERT_EQ(once.exitCode, 0) << describe(once);
    const int perRun = sim.commandLog().size();
    SimProcess dropping({"--dut", "load", "--fault", "drop-after:" + QString::number(perRun + 2)});
    ASSERT_TRUE(dropping.started());
    const ChildResult r =
        cli({"sweep", "--port", dropping.portPath(), "--start", "1M", "--stop", "2M", "--output",
             dir.filePath("log.s1p"), "--repeat", "3", "--json"});
    EXPECT_EQ(r.exitCode, 3) << describe(r); // one of three written
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_GE(lines.size(), 3) << r.out.toStdString();
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_TRUE(QFile::exists(first["file"].toString())) << r.out.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(lines[lines.size() - 2]).object();
    EXPECT_EQ(summary["written"].toInt(), 1) << r.out.toStdString();
    EXPECT_EQ(summary["missed"].toArray(), (QJsonArray{2, 3})) << r.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines.last()).object()["error"].toString(),
              "1 of 3 sweeps written; missed: 2, 3");
}

// Inputs that are mostly comments or notes cost bounded memory; a machine out of memory ends a
// command with one line and exit 1, leaving no file behind.
TEST(CliFiles, HugeInputsAndTooLittleMemory) {
    QTemporaryDir dir;
    const QString outDir = dir.filePath("out");
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const Standards standards = writeStandards(dir.path(), 20);
    const QString cal = dir.filePath("notes.cal");
    ASSERT_EQ(cli(calibrateArgs(standards, cal)).exitCode, 0);
    {
        // 3 million note lines after the data.
        QFile f(cal);
        ASSERT_TRUE(f.open(QIODevice::Append));
        const QByteArray notes = QByteArray("! a note\n").repeated(3000000);
        ASSERT_EQ(f.write(notes), notes.size());
    }
    // One million two-port points: as CSV well over 200 MB of text.
    const QString big = dir.filePath("big.s2p");
    {
        QByteArray text = "# Hz S RI R 50\n";
        text.reserve(44 * 1000000);
        for (int i = 1; i <= 1000000; ++i) {
            text += QByteArray::number(i);
            text += " 0.5 0.25 0.125 0.5 0.125 0.5 0.5 0.25\n";
        }
        writeFile(big, text);
    }

    struct Case {
        const char *name;
        QStringList args;
        long long addressSpaceLimit;
        int code;
        QString stderrHas;
        QString output;
        // What stdout must be (unchecked when empty); with `shell`, args[0] is a shell command
        // run with the program as $0 and the other args as $1...
        QByteArray stdoutIs = {};
        bool shell = false;
        long long maxExtraMiB = 16;
    };
    const Case cases[] = {
        {"3 million notes in the calibration",
         {"apply", standards.loadFile, outDir + "/a.s1p", "--calibration", cal},
         -1,
         0,
         {},
         outDir + "/a.s1p"},
        // The case as found: `ulimit -v 300000`.
        {"CSV of a million points in 300 MB",
         {"convert", big, outDir + "/big.csv"},
         300000 * 1024LL,
         1,
         "vantrel-cli: out of memory: the command was stopped",
         outDir + "/big.csv"},
        {"the same with --json",
         {"convert", "--json", big, outDir + "/big.csv"},
         300000 * 1024LL,
         1,
         "vantrel-cli: out of memory: the command was stopped",
         outDir + "/big.csv",
         "{\"error\":\"out of memory: the command was stopped\"}\n"},
        // Written block by block: the lists (two of a million points) and one block, not the
        // 250 MB of text.
        {"CSV of a million points to standard output",
         {"\"$0\" convert \"$1\" - --format csv | tail -n 1", big},
         -1,
         0,
         {},
         {},
         // Worked out in python: 20 log10 |S|, its phase, VSWR and 50 (1 + S) / (1 - S).
         "1000000,0.5,0.25,-5.051499783199059,26.56505117707799,3.5353221654543927,"
         "110.00000000000001,80,0.125,0.5,-5.757310526056132,75.96375653207353\n",
         true,
         100},
    };
    const long long baseKiB = cli({"apply", "--help"}).peakRssKiB;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // AddressSanitizer reserves terabytes of address space up front.
        if (c.addressSpaceLimit >= 0 && kUnderAddressSanitizer)
            continue;
        ChildOptions options;
        options.addressSpaceLimitBytes = c.addressSpaceLimit;
        const ChildResult r =
            c.shell
                ? run_child("/bin/sh", QStringList{"-c", c.args[0], kCli} + c.args.mid(1), options)
                : cli(c.args, options);
        EXPECT_EQ(r.exitCode, c.code) << describe(r);
        EXPECT_EQ(r.errLines().size(), c.code == 0 ? 0 : 1) << describe(r);
        if (!c.stderrHas.isEmpty()) {
            EXPECT_EQ(r.errLines().value(0), c.stderrHas) << describe(r);
        }
        std::cout << "    " << c.name << ": exit " << r.exitCode << ", peak " << r.peakRssKiB
                  << " KiB (program alone " << baseKiB << " KiB)\n";
        // (a limited address space bounds the memory itself)
        if (!kUnderAddressSanitizer && c.addressSpaceLimit < 0) {
            EXPECT_LT(r.peakRssKiB, baseKiB + c.maxExtraMiB * 1024);
        }
        if (!c.stdoutIs.isEmpty()) {
            EXPECT_EQ(r.out, c.stdoutIs);
        }
        EXPECT_EQ(entries(outDir), c.code == 0 && !c.output.isEmpty()
                                       ? QStringList{QFileInfo(c.output).fileName()}
                                       : QStringList());
        QFile::remove(c.output);
    }
}

namespace {
// The numbers of a Touchstone file's data lines, read with Qt's own number parser (not the
// program's reader): one row per line, the frequency times `factor` rounded to whole Hz.
std::vector<std::vector<double>> dataRows(const QString &path, double factor) {
    std::vector<std::vector<double>> rows;
    for (const QByteArray &raw : readFile(path).split('\n')) {
        const QString line = QString::fromUtf8(raw).section('!', 0, 0).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        std::vector<double> row;
        for (const QString &field : line.split(' ', Qt::SkipEmptyParts))
            row.push_back(field.toDouble());
        row[0] = std::nearbyint(row[0] * factor);
        rows.push_back(row);
    }
    return rows;
}
} // namespace

// A real two-port file converts to S2P with every value, S12 and S22 included, bit for bit;
// apply, which corrects only S11 and S21, says in one line that it writes S12/S22 as zeros.
TEST(CliFiles, ConvertKeepsS12AndS22) {
    QTemporaryDir dir;
    const QString out = dir.filePath("ntwk1.s2p");
    const ChildResult r = cli({"convert", data("ntwk1.s2p"), out});
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.err.isEmpty()) << describe(r);
    const auto expected = dataRows(data("ntwk1.s2p"), 1e9);
    const auto written = dataRows(out, 1.0);
    ASSERT_EQ(written.size(), expected.size());
    ASSERT_EQ(expected.size(), 91u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i], expected[i]) << "row " << i;

    // A one-port output and a one-port input are unchanged in form.
    EXPECT_EQ(cli({"convert", data("ntwk1.s2p"), dir.filePath("s11.s1p")}).exitCode, 0);
    EXPECT_EQ(dataRows(dir.filePath("s11.s1p"), 1.0).front().size(), 3u);

    const Standards s = writeStandards(dir.path(), 91);
    const QString cal = dir.filePath("cal.cal");
    ASSERT_EQ(cli(calibrateArgs(s, cal)).exitCode, 0);
    const QString corrected = dir.filePath("corrected.s2p");
    const ChildResult a = cli({"apply", data("ntwk1.s2p"), corrected, "--calibration", cal});
    ASSERT_EQ(a.exitCode, 0) << describe(a);
    EXPECT_TRUE(a.errLines().filter("holds S12 and S22 as zeros").size() == 1) << describe(a);
    for (const auto &row : dataRows(corrected, 1.0))
        EXPECT_EQ(std::vector<double>(row.begin() + 5, row.end()), std::vector<double>(4, 0.0));
    // A file written by the program (S12/S22 zero) draws no such line.
    const ChildResult b =
        cli({"apply", corrected, dir.filePath("again.s2p"), "--calibration", cal});
    EXPECT_TRUE(b.errLines().filter("S12").isEmpty()) << describe(b);
}

// Non-finite values: refused with their line, or dropped with --lenient and a warning; a
// multi-port file is refused even with --lenient (no port 1->2 data under a wrong label).
TEST(CliFiles, NonFiniteAndMultiPortInputs) {
    QTemporaryDir dir;
    const QString in = dir.filePath("nan.s1p"), out = dir.filePath("out.s1p");
    writeFile(in, "# MHz S RI R 50\n1 0.5 0\n2 nan 0\n3 0.25 0\n4 inf 0\n5 0.125 0\n");
    const ChildResult strict = cli({"convert", in, out});
    EXPECT_EQ(strict.exitCode, 1) << describe(strict);
    EXPECT_EQ(strict.errLines(), QStringList{"vantrel-cli: cannot read '" + in +
                                             "': line 3: Value is not a finite number: 2 nan 0"});
    const ChildResult lenient = cli({"convert", "--lenient", in, out});
    ASSERT_EQ(lenient.exitCode, 0) << describe(lenient);
    EXPECT_TRUE(lenient.errLines().contains(
        "vantrel-cli: warning: '" + in +
        "': dropped 2 points whose values are not finite numbers (the first at line 3)"))
        << describe(lenient);
    const auto rows = dataRows(out, 1.0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<double>{1e6, 0.5, 0}));
    EXPECT_EQ(rows[1], (std::vector<double>{3e6, 0.25, 0}));
    EXPECT_EQ(rows[2], (std::vector<double>{5e6, 0.125, 0}));

    // Dropping 3 MHz leaves steps of 1, 2 and 1 MHz: the TDR refuses to compute on them.
    const QString gap = dir.filePath("gap.s1p"), without = dir.filePath("without.s1p");
    writeFile(gap, "# MHz S RI R 50\n1 0.5 0\n2 0.4 0.1\n3 nan 0\n4 0.1 0.3\n5 0 0.2\n");
    writeFile(without, "# MHz S RI R 50\n1 0.5 0\n2 0.4 0.1\n4 0.1 0.3\n5 0 0.2\n");
    const ChildResult tdr = cli({"tdr", "--lenient", gap});
    EXPECT_EQ(tdr.exitCode, 1) << describe(tdr);
    EXPECT_EQ(tdr.errLines().value(1), "vantrel-cli: Cannot compute cable length: the sweep's "
                                       "frequencies are not evenly spaced")
        << describe(tdr);
    EXPECT_TRUE(tdr.out.isEmpty());
    // plot breaks its line at the dropped point: the picture differs from one drawn across it.
    const QString gapPng = dir.filePath("gap.png"), withoutPng = dir.filePath("without.png");
    const ChildResult plotGap =
        cli({"plot", "--lenient", gap, "--chart", "|S11|", "--output", gapPng});
    ASSERT_EQ(plotGap.exitCode, 0) << describe(plotGap);
    EXPECT_EQ(plotGap.errLines(),
              QStringList{"vantrel-cli: warning: '" + gap +
                          "': 1 points whose values are not finite numbers are left out, the "
                          "line breaks there (the first at line 4)"});
    ASSERT_EQ(cli({"plot", without, "--chart", "|S11|", "--output", withoutPng}).exitCode, 0);
    const QImage gapImage(gapPng), withoutImage(withoutPng);
    ASSERT_FALSE(gapImage.isNull());
    ASSERT_EQ(gapImage.size(), withoutImage.size());
    EXPECT_NE(gapImage, withoutImage);

    for (const char *file : {"tee.s3p", "designer_wilkinson_splitter.s3p"}) {
        SCOPED_TRACE(file);
        const QString s2p = dir.filePath("multi.s2p");
        const ChildResult m = cli({"convert", "--lenient", data(file), s2p});
        EXPECT_EQ(m.exitCode, 1) << describe(m);
        EXPECT_TRUE(QString::fromLocal8Bit(m.err).contains(
            "Only 1- and 2-port files can be read (this file has 18 values per frequency)"))
            << describe(m);
        EXPECT_FALSE(QFile::exists(s2p));
    }
}

// The velocity factor of a cable lies in (0, 1]; anything else is a usage error.
TEST(CliFiles, TdrVelocityFactorRange) {
    QTemporaryDir dir;
    const QString in = dir.filePath("cable.s1p");
    ASSERT_TRUE(write_s1p(in, points(101, [](int i) { return std::polar(1.0, -0.3 * i); })));
    for (const char *v : {"-1", "0", "2", "1e300", "nan", "inf"}) {
        SCOPED_TRACE(v);
        const ChildResult r = cli({"tdr", in, "--velocity-factor", v});
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(r.out.isEmpty());
    }
    const ChildResult ok = cli({"tdr", in, "--velocity-factor", "1"});
    EXPECT_EQ(ok.exitCode, 0) << describe(ok);
    // Step 1 MHz, V = 1: c / (2 * 1 MHz) = 149.896229 m.
    EXPECT_TRUE(ok.errLines().contains("vantrel-cli: note: lengths beyond the 149.90 m this "
                                       "sweep can resolve read short: use a narrower span or "
                                       "more points"))
        << describe(ok);
}

namespace {
const QString kSim = QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim");

// Starts the simulator in the background with its control FIFO in $dir (waiting, bounded, for
// the terminal path it prints), runs `body` with $cli, $port and $dir set, then stops the
// simulator. Its stderr goes to $dir/sim.err. Run through the child runner, the shell's peak
// memory is the largest of the simulator's and the command's.
QString withSimulator(const QString &simArgs, const QString &body) {
    return QStringLiteral(
               "sim=$0 cli=$1 dir=$2\n"
               "\"$sim\" --control \"$dir/control\" %1 > \"$dir/port\" 2> \"$dir/sim.err\" &\n"
               "pid=$!\n"
               "i=0; while [ ! -s \"$dir/port\" ] && [ $i -lt 1000 ]; do sleep 0.02; "
               "i=$((i+1)); done\n"
               "port=$(head -n 1 \"$dir/port\")\n"
               "%2\n"
               "rc=$?\n"
               "kill -TERM $pid 2>/dev/null; wait $pid\n"
               "exit $rc\n")
        .arg(simArgs, body);
}
} // namespace

// The rest of the hostile cases, each run as a user's script would and with its peak memory:
// bad noise values on the simulator's command line and control line, points beyond the
// calibration with --interpolate, a device that stops answering, and repeated frequencies.
TEST(CliFiles, DeviceAndSimulatorMishaps) {
    QTemporaryDir dir;
    const Standards standards = writeStandards(dir.path(), 10); // 1 MHz to 10 MHz
    const QString cal = dir.filePath("k.cal");
    ASSERT_EQ(cli(calibrateArgs(standards, cal)).exitCode, 0);
    const QString raw = dir.filePath("raw.s1p");
    // 0.5 MHz steps from 1 MHz: 30 points up to 15.5 MHz, 11 of them above 10 MHz.
    ASSERT_TRUE(write_s1p(raw, points(
                                   30, [](int) { return std::complex<double>(0.1, 0); }, 500000)));
    const QString out = dir.filePath("a.s1p");

    struct Case {
        const char *name;
        QString program;
        QStringList args;
        int code;
        QStringList err;       // stderr lines of the program (or of the command in `body`)
        QStringList simErrHas; // texts in the simulator's stderr
        QString outIs;         // stdout, unchecked when empty
        int rows;              // data rows in `out`; -1: no file
    };
    const auto shell = [&](const QString &simArgs, const QString &body) {
        return QStringList{"-c", withSimulator(simArgs, body), kSim, kCli, dir.path()};
    };
    const Case cases[] = {
        {"--noise nan refused",
         kSim,
         {"--noise", "nan"},
         2,
         {"vantrel-sim: bad value for --noise: nan (see vantrel-sim --help)"},
         {},
         {},
         -1},
        // The same value on the control line is reported as the other bad control lines are.
        {"noise nan on the control line",
         "/bin/sh",
         shell("", "printf 'noise nan\\nmodel zzz\\n' > \"$dir/control\"\n"
                   "\"$cli\" info --port \"$port\" > /dev/null"),
         0,
         {},
         {"vantrel-sim: control: bad noise: nan\n", "vantrel-sim: control: unknown model: zzz\n"},
         {},
         -1},
        {"apply --interpolate beyond the calibrated range",
         kCli,
         {"apply", "--interpolate", raw, out, "--calibration", cal},
         0,
         {"vantrel-cli: warning: 11 of 30 points lie beyond the calibrated range 1000000 Hz to "
          "10000000 Hz and are corrected with the end calibration points"},
         {},
         {},
         30},
        {"a device that stops answering",
         "/bin/sh",
         shell("--fault drop-after:8",
               "\"$cli\" sweep --port \"$port\" --start 1M --stop 30M --segments 5 --output "
               "\"$dir/a.s1p\""),
         1,
         {},
         {},
         {},
         -1},
        // Point 50 reads the frequency of point 49: the file holds 100 points and says so.
        {"a repeated frequency is written once",
         "/bin/sh",
         shell("", "echo 'freq-line 1490000' > \"$dir/control\"\n"
                   "\"$cli\" sweep --port \"$port\" --start 1M --stop 2M --output \"$dir/a.s1p\""),
         0,
         {},
         {},
         out + " (100 points)\n",
         100},
    };
    const long long baseKiB =
        std::max(run_child(kSim, {"--help"}).peakRssKiB, cli({"sweep", "--help"}).peakRssKiB);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        QFile::remove(dir.filePath("port"));
        QFile::remove(dir.filePath("sim.err"));
        const ChildResult r = run_child(c.program, c.args);
        std::cout << "    " << c.name << ": exit " << r.exitCode << ", peak " << r.peakRssKiB
                  << " KiB (programs alone " << baseKiB << " KiB)\n";
        EXPECT_EQ(r.exitCode, c.code) << describe(r);
        if (c.code == 1) {
            ASSERT_EQ(r.errLines().size(), 1) << describe(r);
            EXPECT_TRUE(r.errLines()[0].contains("the analyser stopped answering")) << describe(r);
        } else {
            EXPECT_EQ(r.errLines(), c.err) << describe(r);
        }
        const QString simErr = QString::fromLocal8Bit(readFile(dir.filePath("sim.err")));
        for (const QString &text : c.simErrHas) {
            EXPECT_TRUE(simErr.contains(text)) << simErr.toStdString();
        }
        if (!c.outIs.isEmpty()) {
            EXPECT_EQ(QString::fromLocal8Bit(r.out), c.outIs);
        }
        EXPECT_EQ(QFile::exists(out), c.rows >= 0);
        if (c.rows >= 0) {
            EXPECT_EQ(int(dataRows(out, 1.0).size()), c.rows);
        }
        if (!kUnderAddressSanitizer) {
            EXPECT_LT(r.peakRssKiB, baseKiB + 16 * 1024);
        }
    }
}

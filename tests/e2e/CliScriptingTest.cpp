// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli as scripts use it: JSON through a parser, standard input and output through pipes,
// help that states every default, exit codes of unattended runs, and messages people meet.
#include "ChildRun.h"
#include "SimProcess.h"

#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Treats vantrel-cli as a black box and holds it to what a script can rely on: exit code, standard
// output, standard error and the files it leaves. Commands run either directly with an argument
// list or, where pipes and redirections matter, through bash. Readings come from a simulator or
// from stored Touchstone files, and often the output of one command is the input of the next, so
// the order within a test counts. Exit codes follow one pattern: 0 for success, 1 for work that
// failed, 2 for a command line that makes no sense.
const QString kCli = QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli");

ChildResult cli(const QStringList &args) { return run_child(kCli, args); }

// A shell line with vantrel-cli on the PATH, for pipes.
ChildResult shell(const QString &line) {
    // With pipefail a pipeline fails when any command in it fails, not just the last, so a broken
    // sweep cannot hide behind a working analysis. The two-argument arg() fills both places in one
    // pass, which leaves a percent sign inside the line itself untouched.
    return run_child(QStringLiteral("/bin/bash"),
                     {"-c", QStringLiteral("set -o pipefail; PATH='%1':\"$PATH\"; %2")
                                .arg(QStringLiteral(VANTREL_BIN_DIR), line)});
}

// The text attached to failed checks. Standard output is cut at 2000 bytes, because a sweep or a
// conversion can print a great deal.
std::string describe(const ChildResult &r) {
    return QStringLiteral("exit %1 stdout: %2 stderr: %3")
        .arg(r.exitCode)
        .arg(QString::fromUtf8(r.out.left(2000)), QString::fromLocal8Bit(r.err))
        .toStdString();
}

QString data(const char *name) {
    return QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/") + QLatin1String(name);
}

// Every line of stdout as a JSON object; a line that is not one fails the test.
QList<QJsonObject> jsonLines(const QByteArray &out) {
    // Splitting at newlines leaves an empty piece after the last one, hence the skip. EXPECT is
    // used since ASSERT cannot stand in a function that returns a value; a line that does not
    // parse still adds an empty object, so the number of objects equals the number of lines.
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(doc.isObject()) << line.toStdString();
        objects << doc.object();
    }
    return objects;
}

// Sets make the comparison independent of the order in which keys are printed, while a surplus key
// still fails it just as a missing one does.
QSet<QString> keys(const QJsonObject &o) {
    const QStringList list = o.keys();
    return QSet<QString>(list.begin(), list.end());
}

QSet<QString> keySet(const QStringList &list) { return QSet<QString>(list.begin(), list.end()); }

// Sorted, because a QSet has no fixed order and two printed sets would be hard to compare by eye.
std::string text(const QSet<QString> &set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(' ').toStdString();
}

bool snakeCase(const QString &key) {
    // Parts after the first may begin with a digit, so point_6db_hz passes; a capital letter, a
    // doubled underscore or one at either end does not. Being static, the expression is built
    // once.
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*$"));
    return re.match(key).hasMatch();
}

// GoogleTest makes a new fixture object per test, so each one starts with its own empty directory,
// which is removed with its contents afterwards. Files cannot leak from one test into another.
class CliScripting : public testing::Test {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// Each command's JSON through a parser, with exactly the keys it documents, all snake_case.
TEST_F(CliScripting, EveryCommandsJsonParsesWithItsKeys) {
    SimProcess sim({"--dut", "short"});
    ASSERT_TRUE(sim.started());
    const QString port = sim.portPath();
    // One simulator plays the three standards in turn. The files short.s1p, open.s1p and load.s1p
    // are what the calibrate, apply and tdr cases further down read.
    for (const char *standard : {"short", "open", "load"}) {
        ASSERT_TRUE(sim.control(QStringLiteral("dut ") + standard));
        const ChildResult r = cli({"sweep", "--port", port, "--start", "1M", "--stop", "30M",
                                   "--output", file(QStringLiteral("%1.s1p").arg(standard))});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
    }
    // From here on the device is a band-pass of 20 MHz width around 100 MHz, which the sweep case
    // records and the numeric checks at the end expect.
    ASSERT_TRUE(sim.control("dut bandpass:100M,20M,4"));
    const QString bp = file("bp.s2p");
    const QString cal = file("bench.cal");
    const QStringList sweepFile = {"file", "points", "sweep"};
    const QStringList written = {"input", "output", "points"};
    const QStringList filterSide = {"cutoff_hz",
                                    "cutoff_db",
                                    "point_6db_hz",
                                    "point_60db_hz",
                                    "point_60db_derived",
                                    "rolloff_db_per_octave",
                                    "rolloff_db_per_decade"};
    QStringList bandKeys = {
        "analysis",         "text", "markers",         "passband_db", "center_hz",
        "bandwidth_3db_hz", "q",    "bandwidth_6db_hz"};
    for (const QString &k : filterSide) {
        // A band-pass has two flanks, so a side key of the low-pass appears twice, with the side
        // placed before the unit: cutoff_hz becomes cutoff_low_hz and cutoff_high_hz. The anchor
        // at the end makes the whole unit match, so rolloff_db_per_octave becomes
        // rolloff_low_db_per_octave. Seven side keys give 14, and with the eight above 22.
        const int unit = k.indexOf(QRegularExpression("_(hz|db|derived|db_per_octave|"
                                                      "db_per_decade)$"));
        bandKeys << k.left(unit) + "_low" + k.mid(unit) << k.left(unit) + "_high" + k.mid(unit);
    }
    struct Case {
        QStringList args;
        QStringList keys;
    };
    // The order matters: the sweep case writes the band-pass file that convert, analyse and plot
    // read, and calibrate writes the file that apply needs. The two peak cases differ in their
    // last key, which is named after the quantity searched.
    const Case cases[] = {
        {{"ports"}, {"ports"}},
        {{"info", "--port", port},
         {"model", "version", "version_text", "features", "calibration", "max_points_per_segment",
          "firmware_line", "firmware_version", "points_per_scan", "screen", "min_hz", "max_hz",
          "bandwidth_hz"}},
        {{"sweep", "--port", port, "--start", "50M", "--stop", "150M", "--segments", "3",
          "--output", bp},
         sweepFile},
        {{"calibrate", "--short", file("short.s1p"), "--open", file("open.s1p"), "--load",
          file("load.s1p"), "--output", cal},
         {"message", "output", "points", "two_port"}},
        {{"apply", "--calibration", cal, file("load.s1p"), file("corrected.s1p")}, written},
        {{"convert", bp, file("bp.csv")}, written},
        {{"analyse", "bandpass", bp, "--marker", "100M"}, bandKeys},
        {{"analyse", "lowpass", bp, "--marker", "100M"},
         QStringList{"analysis", "text", "markers", "passband_db"} + filterSide},
        {{"analyse", "peak", bp, "--source", "vswr", "--lowest"},
         {"analysis", "text", "markers", "source", "highest", "frequency_hz", "index", "vswr"}},
        {{"analyse", "peak", bp},
         {"analysis", "text", "markers", "source", "highest", "frequency_hz", "index", "gain_db"}},
        {{"analyse", "vswr", bp, "--limit", "1.5"},
         {"analysis", "text", "markers", "limit", "sections"}},
        {{"tdr", file("open.s1p")},
         {"analysis", "mode", "window", "length_m", "velocity_factor", "unambiguous_range_m",
          "range_note", "peak_index", "peak_distance_m", "peak_time_s", "distance_step_m",
          "time_step_s", "impedance", "text"}},
        {{"plot", bp, "--chart", "S21 Gain", "--output", file("bp.png")},
         {"output", "chart", "width", "height"}},
        {{"screenshot", "--port", port, "--output", file("screen.png")},
         {"output", "width", "height"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ChildResult r = cli(c.args + QStringList{"--json"});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        const QList<QJsonObject> lines = jsonLines(r.out);
        // Fatal, since the first element is used right after; more than one line would also break
        // a script that expects a single object.
        ASSERT_EQ(lines.size(), 1) << describe(r);
        EXPECT_EQ(keys(lines[0]), keySet(c.keys))
            << text(keys(lines[0])) << " instead of " << text(keySet(c.keys));
        for (const QString &key : keys(lines[0]))
            EXPECT_TRUE(snakeCase(key)) << key.toStdString();
    }

    // The numbers of the band-pass analysis are numbers, in the units their names give.
    const QJsonObject o =
        jsonLines(cli({"analyse", "bandpass", bp, "--marker", "100M", "--json"}).out).value(0);
    // The expected values follow from the simulated filter: centre 100 MHz, width 20 MHz, and so a
    // Q of 100 / 20 = 5. Had nothing been printed, value(0) would give an empty object whose
    // numbers read 0, and these checks would fail without a crash.
    EXPECT_NEAR(o["center_hz"].toDouble(), 100e6, 1e6);
    EXPECT_NEAR(o["bandwidth_3db_hz"].toDouble(), 20e6, 1e6);
    EXPECT_NEAR(o["q"].toDouble(), 5.0, 0.3);
    EXPECT_NEAR(o["cutoff_low_db"].toDouble(), -3.0, 0.5);
    EXPECT_LT(o["cutoff_low_hz"].toDouble(), o["cutoff_high_hz"].toDouble());
    EXPECT_TRUE(o["text"].toArray().first().toString().startsWith("Result: Analysis complete"));
    const QJsonObject marker = o["markers"].toArray().first().toObject();
    EXPECT_EQ(marker["marker"].toInt(), 1);
    EXPECT_NEAR(marker["frequency_hz"].toDouble(), 100e6, 1e6);
}

// A failure with --json: the same exit code, the stderr line, and {"error": ...} on stdout.
TEST_F(CliScripting, FailuresWithJsonPrintAnErrorObject) {
    struct Case {
        QStringList args;
        int code;
    };
    // A missing input file is a failure of the work, code 1. An unknown option, a missing --marker
    // and an unknown command are errors of usage, code 2, even where the input file exists.
    const Case cases[] = {
        {{"convert", file("none.s1p"), file("a.s1p")}, 1},
        {{"convert", "--frob", data("hfss_oneport.s1p"), file("a.s1p")}, 2},
        {{"analyse", "bandpass", data("hfss_twoport.s2p")}, 2},
        {{"frobnicate"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ChildResult r = cli(c.args + QStringList{"--json"});
        EXPECT_EQ(r.exitCode, c.code) << describe(r);
        const QList<QJsonObject> lines = jsonLines(r.out);
        ASSERT_EQ(lines.size(), 1) << describe(r);
        EXPECT_EQ(keys(lines[0]), keySet({"error"}));
        ASSERT_EQ(r.errLines().size(), 1) << describe(r);
        // The JSON text is the stderr line without the program's name in front, so a script and a
        // person get the same wording.
        EXPECT_EQ("vantrel-cli: " + lines[0]["error"].toString(), r.errLines()[0]);
    }
}

// "-" is standard input and standard output; a FIFO is read, not refused.
TEST_F(CliScripting, StandardStreamsAndPipes) {
    const QString twoPort = data("hfss_twoport.s2p");
    // Conversions between named files serve as the reference; the stream variants below have to
    // produce the same bytes.
    ASSERT_EQ(cli({"convert", twoPort, file("ref.csv")}).exitCode, 0);
    ASSERT_EQ(cli({"convert", twoPort, file("ref.s2p")}).exitCode, 0);
    QFile refCsv(file("ref.csv")), refS2p(file("ref.s2p"));
    ASSERT_TRUE(refCsv.open(QIODevice::ReadOnly) && refS2p.open(QIODevice::ReadOnly));
    const QByteArray csv = refCsv.readAll(), s2p = refS2p.readAll();

    // A dash has no file extension to tell the format from, so --format has to be given when the
    // output is standard output.
    const ChildResult piped =
        shell(QStringLiteral("cat '%1' | vantrel-cli convert - --format csv -").arg(twoPort));
    ASSERT_EQ(piped.exitCode, 0) << describe(piped);
    EXPECT_EQ(piped.out, csv);
    // Here the output has a name, so its extension decides the format. The file is printed
    // afterwards to compare it in the same way as the others.
    const ChildResult fromStdin =
        shell(QStringLiteral("vantrel-cli convert - '%1' < '%2' && cat '%1'")
                  .arg(file("in.s2p"), twoPort));
    ASSERT_EQ(fromStdin.exitCode, 0) << describe(fromStdin);
    EXPECT_EQ(fromStdin.out, s2p);
    // Opening a FIFO for writing blocks until somebody reads it, so cat runs in the background; in
    // the foreground the line would never reach vantrel-cli.
    const ChildResult fifo =
        shell(QStringLiteral("mkfifo '%1' && (cat '%2' > '%1' &) && vantrel-cli convert '%1' - "
                             "--format s2p")
                  .arg(file("pipe.s2p"), twoPort));
    ASSERT_EQ(fifo.exitCode, 0) << describe(fifo);
    EXPECT_EQ(fifo.out, s2p);

    // A sweep straight into an analysis.
    SimProcess sim({"--dut", "bandpass:100M,20M,4"});
    ASSERT_TRUE(sim.started());
    const ChildResult chain =
        shell(QStringLiteral("vantrel-cli sweep --port '%1' --start 50M --stop 150M --output - "
                             "--format s2p | vantrel-cli analyse peak - --json")
                  .arg(sim.portPath()));
    ASSERT_EQ(chain.exitCode, 0) << describe(chain);
    // The sweep has a point about every 1 MHz, so a tolerance of 2 MHz lets the peak sit a point
    // or two beside the centre.
    EXPECT_NEAR(jsonLines(chain.out).value(0)["frequency_hz"].toDouble(), 100e6, 2e6);

    struct Case {
        QStringList args;
        const char *message;
    };
    // Each line asks a stream for something it cannot give: a format nobody named, two kinds of
    // output on one stream, several sweeps in one output, or standard input read twice. The second
    // string is a piece the error text must contain.
    const Case usage[] = {
        {{"convert", twoPort, "-"}, "--format"},
        {{"convert", twoPort, file("x.s2p"), "--format", "s1p"}, "does not match"},
        {{"convert", twoPort, "-", "--format", "txt"}, "--format"},
        {{"convert", twoPort, "-", "--format", "csv", "--json"}, "standard output"},
        {{"sweep", "--port", sim.portPath(), "--output", "-", "--format", "s1p", "--repeat", "2"},
         "--repeat"},
        {{"calibrate", "--short", "-", "--open", "-", "--load", twoPort, "--output", file("c.cal")},
         "only once"},
    };
    for (const Case &c : usage) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ChildResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(r.err.contains(c.message)) << describe(r);
    }
}

// Every command's help: the program's name, every option with a value states its default or
// that it is required, "help COMMAND" is the same text.
TEST_F(CliScripting, HelpStatesEveryDefault) {
    for (const char *command : {"ports", "info", "sweep", "convert", "calibrate", "apply",
                                "screenshot", "analyse", "tdr", "deembed", "plot"}) {
        SCOPED_TRACE(command);
        const ChildResult r = cli({command, "--help"});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        const QString help = QString::fromUtf8(r.out);
        EXPECT_TRUE(help.startsWith(
            QStringLiteral("Usage: vantrel-cli %1 [options]").arg(QLatin1String(command))))
            << help.toStdString();
        EXPECT_FALSE(help.contains("help-all"));
        // "  --name <VALUE>  description" and its continuation lines.
        const QStringList lines =
            help.section("Options:", 1).section("Arguments:", 0, 0).split('\n');
        // The lines were cut from the text between the "Options:" and "Arguments:" headings, so a
        // positional argument is not taken for an option.
        for (int i = 0; i < lines.size(); ++i) {
            // Flags without a value have no default to state; the angle bracket marks the options
            // that take one.
            if (!lines[i].startsWith("  -") || !lines[i].contains('<'))
                continue;
            QString entry = lines[i];
            // A description may wrap, and the word looked for may stand on its second line. Lines
            // are joined until one begins with a dash or is blank, which ends the entry.
            for (int j = i + 1; j < lines.size() && !lines[j].trimmed().startsWith('-') &&
                                !lines[j].trimmed().isEmpty();
                 ++j)
                entry += ' ' + lines[j].trimmed();
            EXPECT_TRUE(entry.contains("default") || entry.contains("required") ||
                        entry.contains("optional"))
                << entry.toStdString();
        }
        EXPECT_EQ(cli({"help", command}).out, r.out);
    }
    EXPECT_TRUE(cli({"plot", "--help"}).out.contains("S21 Gain"));
    EXPECT_EQ(cli({"convert", "--help-all"}).exitCode, 2);
}

// Files and options people meet: a Touchstone 2.0 file, a one-port file for a gain analysis,
// a missing --marker, and --lenient wherever a Touchstone file is read.
TEST_F(CliScripting, FilesPeopleHave) {
    const QString v2 = file("v2.s1p");
    ASSERT_TRUE(write_touchstone(v2, "[Version] 2.0\n# Hz S RI R 50\n[Number of Ports] 1\n"
                                     "[Network Data]\n1000000 0.5 0\n"));
    const QString oneport = data("ring_slot_measured.s1p");
    struct Case {
        QStringList args;
        int code;
        const char *message;
    };
    // The peak case appears twice because a case checks one piece of text: the message has to say
    // what is missing and also name the option that helps.
    const Case cases[] = {
        {{"convert", v2, file("x.s1p")}, 1, "Touchstone 2.0 files are not read yet"},
        {{"analyse", "peak", oneport}, 1, "has no S21"},
        {{"analyse", "peak", oneport}, 1, "--source"},
        {{"analyse", "bandpass", oneport, "--marker", "1G"}, 1, "has no S21"},
        {{"analyse", "bandpass", data("hfss_twoport.s2p")}, 2, "--marker"},
        {{"analyse", "highpass", data("hfss_twoport.s2p")}, 2, "--marker"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ChildResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << describe(r);
        // One line per error, so a log shows one entry for one failure.
        ASSERT_EQ(r.errLines().size(), 1) << describe(r);
        EXPECT_TRUE(r.errLines()[0].contains(c.message)) << describe(r);
    }

    // A cut-off last line: refused, and used with --lenient by every reading command.
    DatapointList s11;
    // Fifty points from 1 to 50 MHz with magnitude 0.5 and a phase that advances 0.3 rad per
    // point: plausible data for a VSWR, a time-domain and a plot command alike.
    for (int i = 0; i < 50; ++i)
        s11.emplace_back(1000000 * (i + 1), 0.5 * std::cos(0.3 * i), 0.5 * std::sin(0.3 * i));
    QByteArray text = s1p_text(s11);
    // The last line has a frequency and a real part but no imaginary part and no line end, as
    // after an interrupted copy.
    text += "51000000 0.4";
    const QString cut = file("cut.s1p");
    ASSERT_TRUE(write_touchstone(cut, text));
    const QList<QStringList> readers = {
        {"analyse", "vswr", cut},
        {"tdr", cut},
        {"plot", cut, "--chart", "S11 VSWR", "--output", file("cut.png")}};
    for (const QStringList &args : readers) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Without the flag the same arguments must fail, which proves that --lenient makes the
        // difference. With it the command succeeds but still tells that data are missing.
        EXPECT_EQ(cli(args).exitCode, 1);
        const ChildResult r = cli(args + QStringList{"--lenient"});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_TRUE(r.err.contains("read only in part")) << describe(r);
    }
}

// An analyser whose data never pass validation: no file, exit 1, and the run says so.
TEST_F(CliScripting, UnattendedRunThatWritesNothingFails) {
    SimProcess sim({"--dut", "load", "--fault", "bad-values:1000000"});
    ASSERT_TRUE(sim.started());
    const ChildResult r =
        cli({"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "2M", "--repeat", "2",
             "--reconnect", "5", "--output", file("run.s1p"), "--json"});
    // Code 1 and not the 3 of a run that wrote some of its sweeps: a script can tell nothing from
    // something.
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(r.err.contains("vantrel-cli: 0 of 2 sweeps written; missed: 1, 2")) << describe(r);
    EXPECT_TRUE(r.errLines().value(r.errLines().size() - 1).endsWith("no sweep was written"))
        << describe(r);
    const QList<QJsonObject> lines = jsonLines(r.out);
    // The size is fatal because the checks below pick lines by position: 0 and 1 are the sweeps, 2
    // the summary, 3 the error.
    ASSERT_EQ(lines.size(), 4) << describe(r); // two missed sweeps, the summary, the error
    EXPECT_EQ(lines[0]["sweep"].toInt(), 1);
    EXPECT_TRUE(lines[0].contains("missed"));
    EXPECT_EQ(lines[2]["written"].toInt(), 0);
    EXPECT_EQ(lines[2]["missed"].toArray().size(), 2);
    EXPECT_EQ(lines[3]["error"].toString(), "no sweep was written");
    // A rejected sweep must not leave an empty or partial file that looks like a result.
    EXPECT_TRUE(QDir(dir.path()).entryList({"run_*"}).isEmpty());
}

// What people read: names as typed, system texts without another language's accent, and a
// firmware without screenshots named as such.
TEST_F(CliScripting, MessagesPeopleRead) {
    SimProcess sim({"--dut", "load", "--no-capture"});
    ASSERT_TRUE(sim.started());
    const ChildResult shot =
        cli({"screenshot", "--port", sim.portPath(), "--output", file("s.png")});
    EXPECT_EQ(shot.exitCode, 1);
    // Compared as a whole list, so an additional line would fail as well.
    EXPECT_EQ(shot.errLines(),
              QStringList{"vantrel-cli: this analyser's firmware offers no screenshots"});

    // The shell changes into the directory first, so the output is given as a bare name. The
    // printed names must then start with log_, with no directory put in front.
    const ChildResult repeat = shell(
        QStringLiteral("cd '%1' && vantrel-cli sweep --port '%2' --start 1M --stop 2M --output "
                       "log.s1p --repeat 2")
            .arg(dir.path(), sim.portPath()));
    ASSERT_EQ(repeat.exitCode, 0) << describe(repeat);
    const QStringList names = QString::fromUtf8(repeat.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(names.size(), 2);
    for (const QString &line : names)
        EXPECT_TRUE(line.startsWith("log_")) << line.toStdString();

    const ChildResult missing = cli({"info", "--port", file("ttyNONE")});
    EXPECT_EQ(missing.exitCode, 1);
    // The operating system's reason and the path as typed are wanted, without the number or label
    // of the error.
    EXPECT_FALSE(missing.err.contains("Errno")) << describe(missing);
    EXPECT_TRUE(missing.err.contains("No such file or directory")) << describe(missing);
    EXPECT_TRUE(missing.err.contains(file("ttyNONE").toLocal8Bit())) << describe(missing);
}

// Output that cannot be written is never lost in silence: a full or closed standard output ends
// the command with exit 1 and one line on stderr; a reader that leaves the pipe ends it quietly
// with the pipe's status.
TEST_F(CliScripting, OutputThatCannotBeWrittenIsAFailure) {
    SimProcess sim({"--dut", "bandpass:100M,20M,4"});
    ASSERT_TRUE(sim.started());
    const QString bp = file("bp.s2p");
    // Recorded first, because the tdr, analyse and convert commands below read it.
    ASSERT_EQ(
        cli({"sweep", "--port", sim.portPath(), "--start", "50M", "--stop", "150M", "--output", bp})
            .exitCode,
        0);
    const QString commands[] = {
        QStringLiteral("sweep --port '%1' --start 50M --stop 150M --output - --format s2p")
            .arg(sim.portPath()),
        QStringLiteral("info --port '%1'").arg(sim.portPath()),
        QStringLiteral("info --port '%1' --json").arg(sim.portPath()),
        QStringLiteral("tdr '%1'").arg(bp),
        QStringLiteral("tdr '%1' --json").arg(bp),
        QStringLiteral("analyse bandpass '%1' --marker 100MHz").arg(bp),
        QStringLiteral("analyse bandpass '%1' --marker 100MHz --json").arg(bp),
        QStringLiteral("convert '%1' - --format csv").arg(bp),
        QStringLiteral("ports --json"),
        QStringLiteral("--help"),
        QStringLiteral("--version"),
        QStringLiteral("sweep --help"),
        QStringLiteral("help tdr"),
    };
    for (const QString &command : commands) {
        // Two ways for output to fail: /dev/full accepts the open but refuses the data, which
        // buffered output may notice as late as the final flush, while >&- leaves no open
        // descriptor at all. Thirteen commands make 26 runs, so help and version texts are covered
        // as well as data.
        for (const char *redirect : {"> /dev/full", ">&-"}) {
            SCOPED_TRACE((command + ' ' + redirect).toStdString());
            const ChildResult r = shell(QStringLiteral("vantrel-cli %1 %2").arg(command, redirect));
            EXPECT_EQ(r.exitCode, 1) << describe(r);
            // Other lines on stderr are allowed; what counts is that the failure is reported once,
            // not again at a later flush.
            EXPECT_EQ(r.errLines().filter("standard output").size(), 1) << describe(r);
        }
    }
    // The reader leaves after the first bytes of an output far longer than the pipe holds.
    QFile big(file("big.s1p"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("# Hz S RI R 50\n");
    // The size is the point: if the result fitted into the pipe's buffer, vantrel-cli could finish
    // with 0 before head leaves, and the test would depend on timing.
    for (int i = 1; i <= 100000; ++i)
        big.write(QByteArray::number(i * 1000) + " 0.25 -0.125\n");
    big.close();
    const ChildResult left =
        shell(QStringLiteral("vantrel-cli convert '%1' - --format csv | head -c 10 > /dev/null")
                  .arg(big.fileName()));
    // The shell reports a process ended by a signal as 128 plus its number, and SIGPIPE is 13, so
    // 141. head itself ends with 0; pipefail is what lets this status through.
    EXPECT_EQ(left.exitCode, 128 + 13) << describe(left);
    EXPECT_TRUE(left.err.isEmpty()) << describe(left);
}

// --help beside --json is one JSON object; a velocity factor so
// small that every length reads 0 m is refused as the other factors out of range are.
TEST_F(CliScripting, HelpAsJsonAndTinyVelocityFactors) {
    for (const char *command : {"sweep", "tdr", "analyse", "ports", "convert"}) {
        SCOPED_TRACE(command);
        const ChildResult r = cli({command, "--help", "--json"});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        const QList<QJsonObject> objects = jsonLines(r.out);
        // Help is otherwise plain text of many lines; here it has to travel inside one object, so
        // a caller that always parses JSON needs no exception for it.
        ASSERT_EQ(objects.size(), 1) << describe(r);
        EXPECT_EQ(objects[0]["command"].toString(), QLatin1String(command));
        EXPECT_TRUE(objects[0]["help"].toString().startsWith("Usage: vantrel-cli")) << describe(r);
    }
    // Values at and around the limits: positive but tiny, zero, negative, and just above 1. The
    // last two parse as numbers, and nan compares false with any limit, so a check that merely
    // looks for too small or too large would let it pass.
    for (const char *factor : {"1e-300", "0", "-0.5", "1.0000001", "nan", "inf"}) {
        SCOPED_TRACE(factor);
        const ChildResult r = cli({"tdr", data("hfss_twoport.s2p"), "--velocity-factor", factor});
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.errLines().filter("--velocity-factor").size(), 1) << describe(r);
    }
    // The upper limit itself is accepted: 1 is propagation at the speed of light in vacuum.
    EXPECT_EQ(cli({"tdr", data("hfss_twoport.s2p"), "--velocity-factor", "1"}).exitCode, 0);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli analyse and tdr, run as a user runs them, on files swept from vantrel-sim and on
// synthetic files.
#include "CliRun.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

// Runs the analyse, tdr and plot commands and checks exit codes, text, JSON and a picture against
// values known in advance. The input is either swept from a simulator started by the test or
// written into the fixture's temporary directory, so the expected cutoffs, lengths and messages
// follow from chosen numbers. Where a test parses JSON or an image, it first asserts that the
// command succeeded. Error cases run from tables that pair arguments with an exit code and the
// expected text.
int64_t markerHz(const QString &out, int marker) {
    // Without the multiline option ^ and $ would match just at the ends of the whole output, not
    // around one of its lines.
    const QRegularExpression re(QStringLiteral("^Marker %1: (\\d+) Hz$").arg(marker),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(out);
    EXPECT_TRUE(m.hasMatch()) << "no marker " << marker << " in " << out.toStdString();
    // A missing marker records a failure but does not stop the test; the empty capture then
    // converts to 0.
    return m.captured(1).toLongLong();
}

// An open cable of `metres` one-way at velocity factor `vf`: gamma = exp(-j 2 pi f 2 tau).
DatapointList openCable(double metres, double vf, int64_t startHz, int64_t stepHz, int n) {
    // One-way delay: 12 m at 0.66 gives 12 / 197863022 = about 60.6 ns.
    const double tau = metres / (vf * 299792458.0);
    DatapointList list;
    for (int i = 0; i < n; ++i) {
        const int64_t f = startHz + stepHz * i;
        // The wave travels to the open end and back, hence twice tau. For that 12 m cable the
        // phase makes a full turn about every 8.24 MHz, so a 2 MHz step still puts about four
        // points on a turn.
        const std::complex<double> g = std::polar(1.0, -2.0 * M_PI * double(f) * 2.0 * tau);
        list.emplace_back(f, g.real(), g.imag());
    }
    return list;
}

// A test gets its own directory, removed with the fixture. file() builds a path there and creates
// nothing.
class CliAnalyse : public testing::Test {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CliAnalyse, BandPassOfASimulatedSweep) {
    SimProcess sim({"--dut", "bandpass:145M,20M,5"});
    ASSERT_TRUE(sim.started());
    const QString path = file("bp.s2p");
    const CliRun sweep = cli({"sweep", "--port", sim.portPath(), "--start", "50M", "--stop", "250M",
                              "--segments", "3", "--output", path});
    ASSERT_EQ(sweep.code, 0) << sweep.err.toStdString();

    const CliRun r = cli({"analyse", "bandpass", path, "--marker", "145M"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList labels;
    // Keeps the text before the first colon, so the order of the report's lines can be checked
    // without its values.
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
        labels << line.section(':', 0, 0);
    EXPECT_EQ(labels.mid(0, 1), QStringList{"Result"});
    EXPECT_EQ(labels.filter("Cutoff frequency").size(), 2);
    // indexOf finds the first cutoff line, so this ties the "Lower side" heading to the lower
    // cutoff; the next check does the same for the upper one.
    EXPECT_EQ(labels.indexOf("Lower side"), labels.indexOf("Cutoff frequency") - 1);
    EXPECT_TRUE(r.out.contains("Upper side:\nCutoff frequency: "));

    // The model's -3 dB edges: the normalised variable has magnitude 1 there.
    const double root = std::sqrt(20e6 * 20e6 + 4 * 145e6 * 145e6);
    // Three segments of 101 points make 303 points, so 302 steps of about 662 kHz across the 200
    // MHz span.
    const double step = 200e6 / 302;
    // root is about 290.69 MHz, which puts the edges at 135.34 and 155.34 MHz: 20 MHz apart, with
    // 145 MHz as their geometric mean. A marker sits on a swept point, so one step of error is
    // allowed.
    EXPECT_NEAR(double(markerHz(r.out, 2)), (root - 20e6) / 2, step);
    EXPECT_NEAR(double(markerHz(r.out, 3)), (root + 20e6) / 2, step);
    EXPECT_NEAR(double(markerHz(r.out, 1)), 145e6, step);

    const CliRun json = cli({"analyse", "bandpass", path, "--marker", "145M", "--json"});
    ASSERT_EQ(json.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o["analysis"].toString(), "bandpass");
    // Pins the length of the report: a line added to or dropped from the analysis text needs a new
    // count here.
    EXPECT_EQ(o["text"].toArray().size(), 17);
    const QJsonObject marker2 = o["markers"].toArray()[1].toObject();
    EXPECT_EQ(marker2["marker"].toInt(), 2);
    // JSON numbers are doubles, which hold whole frequencies of this size exactly, so equality is
    // fair.
    EXPECT_EQ(qint64(marker2["frequency_hz"].toDouble()), markerHz(r.out, 2));
    // The cutoff lies between points, the marker on the point nearest it; closer to the
    // model's edge than the point is.
    EXPECT_NEAR(o["cutoff_low_hz"].toDouble(), double(markerHz(r.out, 2)), step / 2);
    // The extra 1 Hz keeps the comparison from failing when the marker's point already lies almost
    // on the edge.
    EXPECT_LT(std::abs(o["cutoff_low_hz"].toDouble() - (root - 20e6) / 2),
              std::abs(double(markerHz(r.out, 2)) - (root - 20e6) / 2) + 1.0);

    // --nearest-point puts the cutoff on the marker's point.
    const CliRun nearest =
        cli({"analyse", "bandpass", path, "--marker", "145M", "--json", "--nearest-point"});
    ASSERT_EQ(nearest.code, 0);
    const QJsonObject n = QJsonDocument::fromJson(nearest.out.toUtf8()).object();
    EXPECT_EQ(qint64(n["cutoff_low_hz"].toDouble()),
              qint64(n["markers"].toArray()[1].toObject()["frequency_hz"].toDouble()));
}

TEST_F(CliAnalyse, SyntheticFilesAndErrors) {
    // S11: VSWR 2 with a dip to 1.1 at 2-3 MHz; S21: -20 dB with a peak of 0 dB at 4 MHz.
    DatapointList s11, s21;
    // Entry i belongs to (i + 1) MHz, so the dip covers entries 1 and 2 and the peak is entry 3.
    const double vswr[] = {2, 1.1, 1.2, 2, 2, 2};
    const double gain[] = {-20, -20, -20, 0, -20, -20};
    for (int i = 0; i < 6; ++i) {
        // Turns VSWR into a real reflection: 2 gives 1/3 and 1.1 gives about 0.048. The gain below
        // becomes an amplitude, -20 dB giving 0.1.
        s11.emplace_back(1000000 * (i + 1), (vswr[i] - 1) / (vswr[i] + 1), 0.0);
        s21.emplace_back(1000000 * (i + 1), std::pow(10.0, gain[i] / 20), 0.0);
    }
    const QString path = file("synthetic.s2p");
    ASSERT_TRUE(write_s2p(path, s11, s21));

    struct Case {
        QStringList args;
        int code;
        const char *out; // exact stdout, or stderr when the code is not 0
    };
    // Without --limit the points at 1.1 and 1.2 count as low and those at 2 do not, which gives
    // the area from 2 to 3 MHz. Arguments the command cannot accept exit with 2; a request that is
    // well formed but fails on this data, such as a marker at 90 MHz in a file ending at 6 MHz,
    // exits with 1. The band-pass case fails because the file has no point below its 1 MHz marker.
    const std::vector<Case> cases = {
        {{"analyse", "vswr", path},
         0,
         "Start: 2.00000MHz\nMinimum: 2.00000MHz (1.1)\nEnd: 3.00000MHz\nSpan: 1.00000MHz\n"},
        {{"analyse", "vswr", path, "--limit", "1.05"}, 0, "No areas found with VSWR below 1.05.\n"},
        {{"analyse", "peak", path}, 0, "Peak frequency: 4.00000MHz\nPeak value: 0.0 dB\n"},
        {{"analyse", "PEAK", path, "--source", "vswr", "--lowest", "--marker", "1M"},
         0,
         "Peak frequency: 2.00000MHz\nPeak value: 1.1\nMarker 1: 1000000 Hz\n"},
        {{"analyse", "lowpass", path},
         2,
         "vantrel-cli: analyse: lowpass needs --marker F, a frequency in the pass band\n"},
        {{"analyse", "lowpass", path, "--marker", "90M"},
         1,
         "vantrel-cli: Please place Marker 1 in the passband.\n"},
        {{"analyse", "bandpass", path, "--marker", "1M"},
         1,
         "vantrel-cli: Lower cutoff location not found.\n"},
        {{"analyse", "notch", path}, 2, nullptr},
        {{"analyse", "vswr", path, "--limit", "0.5"}, 2, nullptr},
        {{"analyse", "vswr", path, "--limit", "x"}, 2, nullptr},
        {{"analyse", "peak", path, "--source", "phase"}, 2, nullptr},
        {{"analyse", "peak", path, "--marker", "fast"}, 2, nullptr},
        {{"analyse", "peak"}, 2, nullptr},
        {{"analyse", "peak", file("missing.s2p")}, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // Success is compared with stdout and a known error with stderr, both in full. Where no
        // text is given, the error must still be a single line.
        if (c.code == 0)
            EXPECT_EQ(r.out, QString::fromUtf8(c.out));
        else if (c.out)
            EXPECT_EQ(r.err, QString::fromUtf8(c.out));
        else
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

TEST_F(CliAnalyse, TdrOfASyntheticOpenCable) {
    const QString path = file("cable.s1p");
    ASSERT_TRUE(write_s1p(path, openCable(12.0, 0.66, 1000000, 2000000, 501)));
    const CliRun r = cli({"tdr", path, "--velocity-factor", "0.66", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const double sample = o["distance_step_m"].toDouble();
    // The expected step is that of a 16384-point transform over 2 MHz steps, halved for the return
    // trip: about 3.02 mm. The length tolerance below is finer than this, so taking the nearest
    // sample would not be enough to meet it.
    EXPECT_NEAR(sample, 0.66 * 299792458.0 / (16384 * 2e6) / 2, 1e-12);
    // Found between samples: within the 3-decimal rounding of the length.
    EXPECT_NEAR(o["length_m"].toDouble(), 12.0, 0.0005);
    EXPECT_TRUE(o["text"].toArray()[0].toString().endsWith("in)"));
    EXPECT_GT(o["impedance"].toObject()["maximum_ohm"].toDouble(), 50.0);

    // No velocity factor is given here, so the equal text also requires the default to give the
    // same length as 0.66.
    const CliRun plain = cli({"tdr", path});
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(plain.out, o["text"].toArray()[0].toString() + "\n");
}

TEST_F(CliAnalyse, TdrErrors) {
    const QString one = file("one.s1p");
    ASSERT_TRUE(write_s1p(one, {{1000000, 0.5, 0.0}}));
    // The program's writer drops repeated frequencies; a file from elsewhere may hold them.
    const QString same = file("same.s1p");
    // Raw text goes in as it stands. The first two points share a frequency although the third is
    // 1 MHz higher, and the expected refusal is still the one for a zero span.
    ASSERT_TRUE(write_touchstone(same, "# Hz S RI R 50\n1000000 0.5 0\n1000000 0.5 0\n"
                                       "2000000 0.1 0\n"));
    struct Case {
        QStringList args;
        int code;
        const char *err;
    };
    const std::vector<Case> cases = {
        {{"tdr", same}, 1, "vantrel-cli: Cannot compute cable length at 0 span\n"},
        {{"tdr", one}, 1, "vantrel-cli: Cannot compute cable length from fewer than 2 points\n"},
        {{"tdr", one, "--velocity-factor", "fast"}, 2, nullptr},
        {{"tdr"}, 2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code);
        // A refused command must leave stdout empty, so a script cannot take part of an error for
        // a length.
        EXPECT_TRUE(r.out.isEmpty());
        if (c.err)
            EXPECT_EQ(r.err, QString::fromUtf8(c.err));
        else
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

TEST_F(CliAnalyse, PlotDrawsTheTDRChart) {
    const QString path = file("cable.s1p");
    ASSERT_TRUE(write_s1p(path, openCable(6.0, 0.66, 1000000, 3000000, 201)));
    const QString out = file("tdr.png");
    const CliRun r = cli({"plot", path, "--chart", "TDR", "--output", out, "--size", "500x400"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage image(out);
    // An image that failed to load has size 0x0, so this also catches a missing or unreadable
    // file.
    ASSERT_EQ(image.size(), QSize(500, 400));
    QSet<QRgb> colours;
    // Sampling every second pixel in both directions reads 50000 of the 200000 pixels. Counting
    // distinct colours avoids comparing with a stored picture.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3); // background, grid, text and two traces
}

// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli plot: every chart by its name from a Touchstone file, as a user runs it.
#include "QtPrinters.h"

#include "core/touchstone/TouchstoneWriter.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs the plot command of vantrel-cli as a child process and checks its exit code, its error text
// and the picture it leaves. writeTwoPort() computes a resonator and saves it as the input file,
// plot() runs one command line and returns a PlotRun, and the tests then open the output as a
// QImage. The first test draws the listed charts in both colour schemes; the second covers a
// reference trace and the failures. There, code 2 means a command line that is refused and code 1
// a file or trace that cannot be used.
struct PlotRun {
    // Stays -1 when the tool hangs or crashes, which matches none of the codes the tests expect.
    int code = -1;
    QString err;
};

PlotRun plot(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool chooses its platform itself
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"), QStringList{"plot"} + args);
    PlotRun r;
    if (!p.waitForFinished(60000)) {
        // kill() only sends the request; the second wait lets the child really end before its
        // QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "vantrel-cli plot did not finish";
        return r;
    }
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A series resonator between two 50-ohm ports, 1-400 MHz, with an open at the first point.
QString writeTwoPort(const QTemporaryDir &dir) {
    DatapointList s11, s21;
    for (int i = 0; i < 401; ++i) {
        // Runs from 1 MHz at i = 0 to 401 MHz at i = 400.
        const double f = 1e6 + i * 1e6;
        const double w = 2 * M_PI * f;
        // 5 ohms in series with 200 nH and 6 pF. The two reactances cancel near 145 MHz, where z
        // is about 5, so g is about 5/105 = 0.05 and t about 100/105 = 0.95.
        const std::complex<double> z(5, w * 200e-9 - 1 / (w * 6e-12));
        // The 100 is the sum of both 50-ohm ports, and g + t = 1 at each point. The first point is
        // set to g = 1 and t = 0, an infinite impedance and a gain of minus infinity in dB, so the
        // charts must cope with values that are not finite.
        const std::complex<double> g = i == 0 ? 1.0 : z / (z + 100.0);
        const std::complex<double> t = i == 0 ? 0.0 : 100.0 / (z + 100.0);
        s11.emplace_back(int64_t(f), g.real(), g.imag());
        s21.emplace_back(int64_t(f), t.real(), t.imag());
    }
    const QString path = dir.filePath("resonator.s2p");
    QString error;
    // Its S12 and S22 as a measurement of both directions gives them (the device is symmetric).
    EXPECT_TRUE(write_s2p(path, s11, s21, s21, s11, &error)) << error.toStdString();
    return path;
}

const char *const kCharts[] = {
    "S11 Smith Chart",
    "S11 Return Loss",
    "|S11|",
    "S11 |Z|",
    "S11 Phase",
    "S11 Group Delay",
    "S11 VSWR",
    "S11 R+jX",
    "S11 Quality Factor",
    "S11 Real/Imaginary",
    "S11 Serial C",
    "S11 Serial L",
    "S11 R/ω & X/ω",
    "S21 Polar Plot",
    "S21 Gain",
    "|S21|",
    "S21 Phase",
    "S21 Group Delay",
    "S21 Real/Imaginary",
    "S22 Smith Chart",
    "S22 Return Loss",
    "S12 Gain",
    "S11 & S21 LogMag",
};

TEST(Plot, EveryChartGivesAPicture) {
    QTemporaryDir dir;
    const QString file = writeTwoPort(dir);
    for (const char *name : kCharts) {
        for (bool dark : {false, true}) {
            // A slash in a chart name would point into a folder that does not exist: "S11
            // Real/Imaginary" becomes "S11_Real_Imaginary-light.png".
            const QString out =
                dir.filePath(QStringLiteral("%1-%2.png")
                                 .arg(QString::fromUtf8(name).replace(QRegExp("[^A-Za-z0-9]"), "_"),
                                      dark ? "dark" : "light"));
            QStringList args{file,       "--chart", QString::fromUtf8(name), "--size", "480x360",
                             "--output", out};
            if (dark)
                args << "--dark";
            const PlotRun r = plot(args);
            ASSERT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            const QImage image(out);
            // An image that could not be loaded has size 0x0, so this also catches a missing or
            // broken file.
            ASSERT_EQ(image.size(), QSize(480, 360)) << name;
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    colours.insert(image.pixel(x, y));
            EXPECT_GE(colours.size(), 3) << name; // background, grid, text, trace
            // The bottom right corner lies outside the drawing and shows the plain background,
            // which tells whether --dark took effect.
            EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1),
                      dark ? QColor(Qt::black) : QColor(Qt::white))
                << name;
        }
    }
}

TEST(Plot, ReferenceAndErrors) {
    QTemporaryDir dir;
    const QString file = writeTwoPort(dir);
    const QString out = dir.filePath("gain.png");
    EXPECT_EQ(plot({file, "--chart", "S21 Gain", "--reference", file, "--output", out}).code, 0);
    // No --size was given, so this is the default size.
    EXPECT_EQ(QImage(out).size(), QSize(600, 450));

    const PlotRun unknown = plot({file, "--chart", "S11 Nothing", "--output", out});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains("S11 Smith Chart, S11 Return Loss"))
        << unknown.err.toStdString();
    // The list of known charts must fit on a single line of error text.
    EXPECT_EQ(unknown.err.count('\n'), 1);
    EXPECT_EQ(plot({file, "--chart", "S21 Gain", "--size", "10x10", "--output", out}).code, 2);
    EXPECT_EQ(plot({file, "--output", out}).code, 2);
    // A one-path file's S12 and S22 are zeros: nothing to draw there.
    {
        DatapointList s11, s21;
        for (int i = 0; i < 11; ++i) {
            s11.emplace_back(1000000 + i * 1000000, 0.5, 0.0);
            s21.emplace_back(1000000 + i * 1000000, 0.1, 0.0);
        }
        const QString onePath = dir.filePath("one-path.s2p");
        ASSERT_TRUE(write_s2p(onePath, s11, s21));
        for (const char *chart : {"S22 Return Loss", "S12 Gain"}) {
            const PlotRun r = plot({onePath, "--chart", chart, "--output", out});
            EXPECT_EQ(r.code, 1) << chart;
            EXPECT_TRUE(r.err.contains("(none, or only zeros)")) << r.err.toStdString();
        }
        // The same file still gives its S21 chart, so the refusals above concern the empty traces
        // and not the file.
        EXPECT_EQ(plot({onePath, "--chart", "S21 Gain", "--output", out}).code, 0);
    }
    EXPECT_EQ(plot({dir.filePath("missing.s2p"), "--chart", "S21 Gain", "--output", out}).code, 1);
    // A picture that cannot be written is a failure, and the old picture stays.
    const PlotRun unwritable =
        plot({file, "--chart", "S21 Gain", "--output", dir.filePath("no/dir/x.png")});
    EXPECT_EQ(unwritable.code, 1);
    // The run with the missing input also named this path, so the picture from the last good run
    // must have survived that failure too.
    EXPECT_EQ(QImage(out).size(), QSize(600, 450));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"
#include "SimProcess.h"
#include "SyntheticAnalyser.h"
#include "Wait.h"
#include "core/calibration/Calibration.h"
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The outcome of load() is not looked at here, so a test that indexes the points should assert
// their number first, as the sweep tests do with 303 and 2020 points.
Touchstone read(const QString &path) {
    Touchstone t(path);
    t.load();
    return t;
}

// The directory is fixed when the test is built: VANTREL_TEST_DATA_DIR has to expand to a string
// literal, because it is joined to "/touchstone/" inside QStringLiteral.
QString data(const char *name) {
    return QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/") + QLatin1String(name);
}

} // namespace

// The model and firmware given to the simulator have to come back through the JSON output. The
// model returns as the display name "NanoVNA-H", not as the spelling of the simulator's option,
// while the version string has to survive unchanged.
TEST(Cli, InfoNamesModelAndVersion) {
    SimProcess sim({"--model", "nanovna-h", "--firmware", "0.2.3-2"});
    const CliRun r = cli({"info", "--port", sim.portPath(), "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["model"].toString(), "NanoVNA-H");
    EXPECT_EQ(o["version"].toString(), "0.2.3-2");
    EXPECT_TRUE(o["features"].toArray().contains("Screenshots"));
}

// Checks both the frequencies and the values of a sweep joined from several segments. The stop
// frequency is typed with a space, "30 MHz", and passed as one argument, so the frequency parser
// has to accept that form too.
TEST(Cli, SweepWritesTheWorkersGridAndValues) {
    SimProcess sim({"--dut", "atten:6"});
    QTemporaryDir dir;
    const QString out = dir.filePath("atten.s2p");
    const CliRun r = cli({"sweep", "--port", sim.portPath(), "--start", "1MHz", "--stop", "30 MHz",
                          "--segments", "3", "--output", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Touchstone t = read(out);
    // Three segments of 101 points make 303. The sizes are asserted, not just expected, because
    // the lines below index into the lists.
    ASSERT_EQ(t.s11data().size(), 303u);
    ASSERT_EQ(t.s21data().size(), 303u);
    EXPECT_EQ(t.s11data()[0].freq, 1000000);
    // The step is a whole number of hertz, cut off and not rounded: 29,000,000 / 302 gives 96,026.
    // The second segment starts at index 101, so at 1,000,000 + 101 * 96,026 = 10,698,626 Hz. The
    // last point is 1,000,000 + 302 * 96,026 = 29,999,852 Hz, 148 Hz short of the stop asked for.
    // Rounding the step or forcing the last point onto 30 MHz would change these numbers.
    EXPECT_EQ(t.s11data()[101].freq, 10698626);
    EXPECT_EQ(t.s11data().back().freq, 29999852);
    // An attenuation of 6 dB is a voltage ratio of 10^(-6/20) = 0.501187. Checking it at every
    // point covers the joins between segments as well.
    for (const Datapoint &p : t.s21data())
        EXPECT_NEAR(std::abs(p.z()), 0.501187, 1e-4);
}

// A V2-class analyser through the same commands; larger segments only there.
TEST(Cli, InfoAndSweepOfAV2Analyser) {
    // One simulator serves the two info runs, the sweep and some of the refusals below, so each
    // command has to leave it in a state the next one can connect to.
    SimProcess sim({"--model", "v2", "--dut", "atten:6", "--scan-ms", "0"});
    const CliRun info = cli({"info", "--port", sim.portPath(), "--json"});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(info.out.toUtf8()).object();
    EXPECT_EQ(o["model"].toString(), "NanoVNA-V2");
    EXPECT_EQ(o["board"].toString(), "V2_2 (S-A-A-2)");
    EXPECT_EQ(o["version"].toString(), "1.3.0");
    EXPECT_EQ(o["serial_number"].toString(), "36140620574E393011003FA2");
    // This reported limit is the one the refusals below depend on: 1010 points per segment are
    // swept, 1025 are refused with 1024 named in the message.
    EXPECT_EQ(o["max_points_per_segment"].toInt(), 1024);
    EXPECT_TRUE(o["features"].toArray().contains("Screenshots"));
    // The same command without --json. Only the start of the text is compared, so lines may be
    // added after the serial number, but the order of these four is fixed.
    const CliRun text = cli({"info", "--port", sim.portPath()});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith("Model: NanoVNA-V2\nBoard: V2_2 (S-A-A-2)\nFirmware: "
                                    "1.3.0\nSerial number: 36140620574E393011003FA2\n"))
        << text.out.toStdString();
    // Every run hands the board back to its own screen and sweep.
    EXPECT_TRUE(waitFor([&sim] { return sim.commandLog().count("usb mode off") == 2; }, 5000))
        << sim.commandLog().join('\n').toStdString();

    QTemporaryDir dir;
    const QString out = dir.filePath("atten.s2p");
    const CliRun r = cli({"sweep", "--port", sim.portPath(), "--start", "1MHz", "--stop", "30 MHz",
                          "--segments", "2", "--points-per-segment", "1010", "--output", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Touchstone t = read(out);
    // Two segments of 1010 points make 2020 points and 2019 steps. 29,000,000 / 2019 is about
    // 14,363.5, cut off to the 14,363 Hz checked below.
    ASSERT_EQ(t.s21data().size(), 2020u);
    EXPECT_EQ(t.s21data()[0].freq, 1000000);
    EXPECT_EQ(t.s21data()[1].freq - t.s21data()[0].freq, 14363);
    for (const Datapoint &p : t.s21data())
        EXPECT_NEAR(std::abs(p.z()), 0.501187, 1e-4);

    // Each case holds only the arguments that differ; the loop puts "sweep" and the output file in
    // front of them. The message is a part of stderr that has to appear, not the whole text.
    struct Case {
        QStringList args;
        int code;
        const char *message;
    };
    // A second simulator, started without --model, stands for the analysers that measure exactly
    // 101 points per segment and have no averaging of their own.
    SimProcess shell({"--dut", "load"});
    // The exit code tells two kinds of refusal apart. Code 2 is for values outside the limits of
    // the option itself, whichever analyser is connected: 65537, 100 or a power of 4. Code 1 is
    // for values the option allows but this analyser cannot do: 201 is fine for a V2 and too many
    // for the other one. With 65537 the general limit of 65536 has to be reported, although the
    // connected V2 stops at 1024 already.
    const Case cases[] = {
        {{"--port", shell.portPath(), "--points-per-segment", "201"},
         1,
         "measures 101 to 101 points per segment, not 201"},
        {{"--port", sim.portPath(), "--points-per-segment", "1025"},
         1,
         "measures 101 to 1024 points per segment, not 1025"},
        {{"--port", sim.portPath(), "--points-per-segment", "65537"}, 2, "want at most 65536"},
        {{"--port", sim.portPath(), "--points-per-segment", "100"}, 2, "at least 101"},
        {{"--port", shell.portPath(), "--device-average", "4"},
         1,
         "--device-average needs a V2-class analyser"},
        {{"--port", sim.portPath(), "--power", "4"}, 2, "--power: 0 to 3, got 4"},
    };
    for (const Case &c : cases) {
        const CliRun e = cli(QStringList{"sweep", "--output", dir.filePath("x.s1p")} + c.args);
        EXPECT_EQ(e.code, c.code) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(QLatin1String(c.message))) << e.err.toStdString();
    }
}

// A board in bootloader mode and a device whose registers name no V2 are refused: `info`
// fails with the reason instead of printing nonsense.
TEST(Cli, InfoRefusesWhatIsNoMeasuringV2) {
    struct Case {
        QStringList args;
        const char *says;
    };
    // The simulator is started anew with these arguments for each case, since both the bootloader
    // model and the faulty identity are chosen at its start.
    const Case cases[] = {
        {{"--model", "v2-bootloader"},
         "is in bootloader mode (for firmware updates). Switch it off and on without holding the "
         "lever, then connect again."},
        {{"--model", "v2", "--fault", "bad-identity"}, "variant 141 and protocol 141"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        SimProcess sim(c.args);
        const CliRun r = cli({"info", "--port", sim.portPath()});
        // The command line is valid and the device is what fails, hence 1 and not 2. Stdout has to
        // stay empty so that a script reading it does not take half an answer for a result.
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// A V2 Plus4: "max" sweeps its 65,536 points in one segment, with the device's own averaging
// and power as asked; its 480 x 320 screen is saved.
TEST(Cli, Plus4SweepsItsMostAndSavesItsScreen) {
    SimProcess sim({"--model", "v2plus4", "--dut", "atten:6", "--scan-ms", "0"});
    QTemporaryDir dir;
    const QString out = dir.filePath("plus4.s2p");
    const CliRun r = cli({"sweep", "--port", sim.portPath(), "--start", "1MHz", "--stop", "4GHz",
                          "--points-per-segment", "max", "--device-average", "3", "--power", "0",
                          "--output", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(read(out).s21data().size(), 65536u);
    // The log is copied before the screenshot is taken, so the count of reads below covers the
    // sweep alone.
    const QStringList log = sim.commandLog();
    EXPECT_TRUE(log.contains("write2 20 0")); // 65536 in the u16 register
    // The 3 of --device-average and the 0 of --power have to arrive as typed. Power 0 is a setting
    // like the others and has to be written, not taken for an option left out.
    EXPECT_TRUE(log.contains("write1 40 3"));
    EXPECT_TRUE(log.contains("write1 42 0"));
    // A single read shows that the 65,536 points were fetched as one segment and not split up.
    EXPECT_EQ(log.count("fifo 30 0"), 1);

    const QString png = dir.filePath("screen.png");
    const CliRun shot = cli({"screenshot", "--port", sim.portPath(), "--output", png, "--json"});
    ASSERT_EQ(shot.code, 0) << shot.err.toStdString();
    // An image that is missing or cannot be decoded loads as a null QImage of size 0 x 0, so this
    // one comparison also proves that a readable PNG was written.
    EXPECT_EQ(QImage(png).size(), QSize(480, 320));
}

// With --repeat, the output name is a pattern: log.s1p becomes several files matching log_*.s1p.
// The JSON lines on stdout have to agree with what is in the directory.
TEST(Cli, RepeatWritesOneFilePerSweep) {
    SimProcess sim({"--dut", "load"});
    QTemporaryDir dir;
    const CliRun r =
        cli({"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "2M", "--output",
             dir.filePath("log.s1p"), "--repeat", "3", "--interval", "1", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList files = QDir(dir.path()).entryList({"log_*.s1p"});
    // Three entries also show that the sweeps got names of their own; a name used twice would
    // overwrite a file and leave fewer.
    EXPECT_EQ(files.size(), 3);
    // One line per file as it is written, then the summary.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        // Each line is a JSON document by itself, so a reader can handle it as soon as it appears.
        // The sweeps are numbered from 1, hence i + 1, and the file name is compared without its
        // directory because entryList returns bare names.
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(o["sweep"].toInt(), i + 1);
        EXPECT_TRUE(files.contains(QFileInfo(o["file"].toString()).fileName()));
    }
    const QJsonObject summary = QJsonDocument::fromJson(lines[3].toUtf8()).object();
    EXPECT_EQ(summary["written"].toInt(), 3);
    EXPECT_TRUE(summary["missed"].toArray().isEmpty());
}

// A file is read directly, converted, and read again. The points are compared with ==, without a
// tolerance, so the writer has to print enough digits for every number to come back as the same
// value.
TEST(Cli, ConvertReadsBackWhatTheReaderGave) {
    QTemporaryDir dir;
    for (const char *name :
         {"hfss_oneport.s1p", "ring_slot_measured.s1p", "ntwk1.s2p", "hfss_twoport.s2p",
          "qucs_capacitor_0p01pF.s2p", "ntwk_arbitrary_frequency.s2p"}) {
        SCOPED_TRACE(name);
        const Touchstone in = read(data(name));
        const bool twoPort = QString(name).endsWith("s2p");
        // The output name is reused by the next file with the same number of ports, so convert
        // also has to replace a file that already exists.
        const QString out = dir.filePath(twoPort ? "out.s2p" : "out.s1p");
        const CliRun r = cli({"convert", data(name), out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const Touchstone back = read(out);
        // The writer leaves out consecutive duplicate frequencies; these files have none.
        EXPECT_EQ(back.s11data(), in.s11data());
        if (twoPort) {
            EXPECT_EQ(back.s21data(), in.s21data());
        }
    }
}

// A full round trip: known standards and a known device are turned into raw readings by the
// synthetic analyser, calibrate and apply work on those readings, and the result has to be the
// known device again. It is done once with ideal standards and once with modelled ones.
TEST(Cli, CalibrateThenApplyReturnsTheTruth) {
    struct Case {
        const char *name;
        QStringList options; // standard options as typed
        Calibration model;   // the same standards in SI units
    };
    Calibration ideal;
    Calibration modelled;
    // The model parameters count only while the matching ideal flag is off, so the four flags are
    // cleared along with setting the values.
    modelled.useIdealShort = modelled.useIdealOpen = modelled.useIdealLoad = false;
    modelled.useIdealThrough = false;
    // These values and the options typed in the table below describe the same standards and have
    // to be changed together. For example, "--short-l0 20" is 20e-12 here, "--short-l1 3" is 3e-24
    // and "--open-c0 40" is 40e-15; delays are typed in units of 1e-12 s, while --load-r is in
    // plain ohms.
    modelled.shortL0 = 20e-12;
    modelled.shortL1 = 3e-24;
    modelled.shortL2 = 0.5e-33;
    modelled.shortL3 = 0.1e-42;
    modelled.shortLength = 15e-12;
    modelled.openC0 = 40e-15;
    modelled.openC1 = 2e-27;
    modelled.openC2 = 1e-36;
    modelled.openC3 = 0.5e-45;
    modelled.openLength = 12e-12;
    modelled.loadR = 49.5;
    modelled.loadL = 30e-12;
    modelled.loadLength = 5e-12;
    modelled.throughLength = 40e-12;
    const Case cases[] = {
        {"ideal", {}, ideal},
        {"modelled",
         {"--short-l0",   "20",  "--short-l1",      "3",    "--short-l2", "0.5",
          "--short-l3",   "0.1", "--short-delay",   "15",   "--open-c0",  "40",
          "--open-c1",    "2",   "--open-c2",       "1",    "--open-c3",  "0.5",
          "--open-delay", "12",  "--load-r",        "49.5", "--load-l",   "30",
          "--load-delay", "5",   "--through-delay", "40"},
         modelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Calibration model = c.model;
        SyntheticAnalyser analyser;
        SyntheticAnalyser::Standards standards;
        // The standards reflect exactly what the calibration model says they do, so any error left
        // after the correction comes from the commands and not from a mismatch of models. The
        // lambdas hold model by reference, so it has to outlive the call to capture().
        standards.shortGamma = [&](double f) { return model.shortReflection(f); };
        standards.openGamma = [&](double f) { return model.openReflection(f); };
        standards.loadGamma = [&](double f) { return model.loadReflection(f); };
        standards.throughDelaySeconds = model.useIdealThrough ? 0.0 : model.throughLength;
        const auto freqs = frequency_grid(1000000, 3000000, 101);
        Calibration measured;
        analyser.capture(measured, freqs, standards, true);

        auto file = [&](const char *n) { return dir.filePath(n); };
        ASSERT_TRUE(write_s1p(file("short.s1p"), measured.s11short));
        ASSERT_TRUE(write_s1p(file("open.s1p"), measured.s11open));
        ASSERT_TRUE(write_s1p(file("load.s1p"), measured.s11load));
        ASSERT_TRUE(write_s2p(file("through.s2p"), measured.s11through, measured.s21through));
        // Isolation is a matter of S21 only. The two-port writer wants S11 as well, and the load
        // readings fill that place.
        ASSERT_TRUE(write_s2p(file("isolation.s2p"), measured.s11load, measured.s21isolation));

        // A device of known reflection and transmission, as this analyser reads it.
        DatapointList raw11, raw21;
        // gamma and s21 keep the truth for the comparison at the end; raw11 and raw21 hold what
        // the analyser makes of it and are all that goes into dut.s2p.
        std::vector<std::complex<double>> gamma, s21;
        for (size_t i = 0; i < freqs.size(); ++i) {
            const double f = double(freqs[i]);
            // Magnitude and phase change from point to point, so a result shifted by one index
            // would not pass. At i = 100 the reflection has magnitude 0.3 + 0.2 = 0.5 and a phase
            // of 1 radian, and the transmission has magnitude 0.7 and a phase of -2 radians.
            gamma.push_back(std::polar(0.3 + 0.002 * double(i), 0.01 * double(i)));
            s21.push_back(std::polar(0.7, -0.02 * double(i)));
            const auto m11 = analyser.measure11(f, gamma.back());
            // The S21 reading depends on the reflection of the device too, so apply can recover
            // s21 only by using the S11 of the same point.
            const auto m21 = analyser.measure21(f, s21.back(), gamma.back());
            raw11.emplace_back(freqs[i], m11.real(), m11.imag());
            raw21.emplace_back(freqs[i], m21.real(), m21.imag());
        }
        ASSERT_TRUE(write_s2p(file("dut.s2p"), raw11, raw21));

        QStringList calArgs = {"calibrate",
                               "--short",
                               file("short.s1p"),
                               "--open",
                               file("open.s1p"),
                               "--load",
                               file("load.s1p"),
                               "--through",
                               file("through.s2p"),
                               "--isolation",
                               file("isolation.s2p"),
                               "--output",
                               file("cal.cal"),
                               "--note",
                               "bench A"};
        // The same options go to calibrate and to apply. For the ideal case the list is empty and
        // both commands run with their defaults.
        calArgs += c.options;
        const CliRun cr = cli(calArgs);
        ASSERT_EQ(cr.code, 0) << cr.err.toStdString();
        EXPECT_FALSE(cr.out.trimmed().isEmpty()); // the model's message

        QStringList applyArgs = {"apply", "--calibration", file("cal.cal"), file("dut.s2p"),
                                 file("out.s2p")};
        applyArgs += c.options;
        const CliRun ar = cli(applyArgs);
        ASSERT_EQ(ar.code, 0) << ar.err.toStdString();
        const Touchstone out = read(file("out.s2p"));
        ASSERT_EQ(out.s11data().size(), freqs.size());
        for (size_t i = 0; i < freqs.size(); ++i) {
            // The size of the complex difference is compared with zero, which catches an error in
            // phase as well as one in magnitude.
            EXPECT_NEAR(std::abs(out.s11data()[i].z() - gamma[i]), 0.0, 1e-9) << i;
            EXPECT_NEAR(std::abs(out.s21data()[i].z() - s21[i]), 0.0, 1e-9) << i;
        }
    }
}

// The typed parameters and the offset delay reach the model exactly as the calibration
// window's fields convert them: divided by the power of ten of their unit (x / 1e12 is not
// always x * 1e-12). The corrected file must match the core's own result bit for bit.
TEST(Cli, StandardOptionsAndOffsetDelayConvertByDivision) {
    QTemporaryDir dir;
    auto file = [&](const char *n) { return dir.filePath(n); };
    const SyntheticAnalyser analyser;
    const auto freqs = frequency_grid(1000000, 3000000, 101);
    Calibration measured;
    analyser.capture(measured, freqs, {}, true);
    ASSERT_TRUE(write_s1p(file("short.s1p"), measured.s11short));
    ASSERT_TRUE(write_s1p(file("open.s1p"), measured.s11open));
    ASSERT_TRUE(write_s1p(file("load.s1p"), measured.s11load));
    ASSERT_TRUE(write_s2p(file("through.s2p"), measured.s11through, measured.s21through));
    ASSERT_TRUE(write_s2p(file("isolation.s2p"), measured.s11load, measured.s21isolation));
    DatapointList raw11, raw21;
    // The true reflection and transmission are not kept, unlike in the test above: the expected
    // result here is what the core computes from the same raw readings, whatever the device was.
    for (size_t i = 0; i < freqs.size(); ++i) {
        const auto m11 = analyser.measure11(double(freqs[i]), std::polar(0.4, 0.03 * double(i)));
        const auto m21 = analyser.measure21(double(freqs[i]), std::polar(0.6, -0.02 * double(i)));
        raw11.emplace_back(freqs[i], m11.real(), m11.imag());
        raw21.emplace_back(freqs[i], m21.real(), m21.imag());
    }
    ASSERT_TRUE(write_s2p(file("dut.s2p"), raw11, raw21));

    // Values whose product with the reciprocal unit differs from the quotient.
    const QStringList options = {
        "--short-l0",   "5.5",  "--short-l1",      "1",   "--short-l2", "1",
        "--short-l3",   "1",    "--short-delay",   "11",  "--open-c0",  "3",
        "--open-c1",    "13.5", "--open-c2",       "2.5", "--open-c3",  "1",
        "--open-delay", "11.5", "--load-r",        "50",  "--load-l",   "22",
        "--load-delay", "15.5", "--through-delay", "23"};
    const CliRun cr =
        cli(QStringList{"calibrate", "--short", file("short.s1p"), "--open", file("open.s1p"),
                        "--load", file("load.s1p"), "--through", file("through.s2p"), "--isolation",
                        file("isolation.s2p"), "--output", file("cal.cal")} +
            options);
    ASSERT_EQ(cr.code, 0) << cr.err.toStdString();
    // The offset delay is an option of apply alone. It is typed in the same unit as the standards'
    // delays, so 11 means 11 / 1e12 seconds.
    const CliRun ar = cli(QStringList{"apply", "--calibration", file("cal.cal"), "--offset-delay",
                                      "11", file("dut.s2p"), file("out.s2p")} +
                          options);
    ASSERT_EQ(ar.code, 0) << ar.err.toStdString();

    // The expected side starts from the file that calibrate wrote, then sets every model parameter
    // by hand, so that the comparison rests on the divisions written here and not on parameters
    // read from the file.
    Calibration cal;
    cal.loadCalibration(file("cal.cal"));
    cal.useIdealShort = cal.useIdealOpen = cal.useIdealLoad = cal.useIdealThrough = false;
    // Keep these as divisions. Writing 5.5e-12 or 5.5 * 1e-12 may give a neighbouring double, and
    // the exact comparison below would then fail. The resistance has no unit prefix and is not
    // divided.
    cal.shortL0 = 5.5 / 1e12, cal.shortL1 = 1 / 1e24, cal.shortL2 = 1 / 1e33;
    cal.shortL3 = 1 / 1e42, cal.shortLength = 11 / 1e12;
    cal.openC0 = 3 / 1e15, cal.openC1 = 13.5 / 1e27, cal.openC2 = 2.5 / 1e36;
    cal.openC3 = 1 / 1e45, cal.openLength = 11.5 / 1e12;
    cal.loadR = 50, cal.loadL = 22 / 1e12, cal.loadLength = 15.5 / 1e12;
    cal.throughLength = 23 / 1e12;
    // The corrections are derived from the parameters, so this has to come after all the
    // assignments above.
    ASSERT_TRUE(cal.calculateCorrections().first);
    const double delay = 11 / 1e12;

    const Touchstone out = read(file("out.s2p"));
    ASSERT_EQ(out.s11data().size(), freqs.size());
    ASSERT_EQ(out.s21data().size(), freqs.size());
    for (size_t i = 0; i < freqs.size(); ++i) {
        // The order matters: the offset delay is taken off the raw reading first, and the
        // calibration is applied to the result. Correcting first and removing the delay afterwards
        // would give other numbers.
        const Datapoint d11 = Calibration::correctDelay11(raw11[i], delay);
        const Datapoint d21 = Calibration::correctDelay21(raw21[i], delay);
        const auto c11 = cal.correct11(d11.re, d11.im, d11.freq);
        // correct21 gets the S11 of the same point with the delay removed but not yet corrected.
        // Passing c11 or the raw S11 instead would not match what apply writes.
        const std::complex<double> delayed11 = d11.z();
        const auto c21 = cal.correct21(d21.re, d21.im, d21.freq, &delayed11);
        // Compared with ==, so the raw readings have to pass through dut.s2p and the results
        // through out.s2p without losing a bit.
        EXPECT_EQ(out.s11data()[i], Datapoint(freqs[i], c11.first, c11.second)) << i;
        EXPECT_EQ(out.s21data()[i], Datapoint(freqs[i], c21.first, c21.second)) << i;
    }

    // The file keeps its models: apply without the options gives the same file, and options
    // saying otherwise are refused with both values named.
    const CliRun bare = cli({"apply", "--calibration", file("cal.cal"), "--offset-delay", "11",
                             file("dut.s2p"), file("bare.s2p")});
    ASSERT_EQ(bare.code, 0) << bare.err.toStdString();
    const Touchstone same = read(file("bare.s2p"));
    // The offset delay was given again for this run because it belongs to apply and not to the
    // standards; only the options of the standards were left out.
    EXPECT_EQ(same.s11data(), out.s11data());
    EXPECT_EQ(same.s21data(), out.s21data());
    const struct Refusal {
        QStringList options;
        const char *message;
    } refusals[] = {
        {{"--short-l0", "5"},
         "--short-l0 5 differs from '%1', which was calibrated with "
         "short-l0 5.5"},
        {{"--s21-correction", "response"},
         "--s21-correction response differs from '%1', which "
         "was calibrated with the enhanced S21 correction"},
    };
    // The %1 in each message stands for the path of the calibration file, which is known only at
    // run time and is filled in below. In the first case the typed 5 meets the stored 5.5, and
    // both have to be named.
    for (const Refusal &r : refusals) {
        const CliRun run = cli(QStringList{"apply", "--calibration", file("cal.cal"),
                                           file("dut.s2p"), file("no.s2p")} +
                               r.options);
        EXPECT_NE(run.code, 0);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(r.message).arg(file("cal.cal"))))
            << run.err.toStdString();
        // A refusal has to come before the output is written, so that no file with a doubtful
        // correction is left behind.
        EXPECT_FALSE(QFileInfo::exists(file("no.s2p")));
    }
}

// Fixes the contract with scripts: 2 when the command line itself is wrong, 1 when a proper
// command fails while running, and in both cases a single line on stderr that starts with the
// program's name.
TEST(Cli, ErrorsGiveOneLineAndTheirExitCode) {
    QTemporaryDir dir;
    // A readable one-port file, so that the cases using it fail for the reason in their name and
    // not because of the input.
    const QString s1p = data("ring_slot_measured.s1p");
    struct Case {
        const char *name;
        QStringList args;
        int code;
    };
    // Some cases fix which check wins. The bad frequency is given with /dev/null as the port and
    // has to yield 2, so it is reported as a wrong command line and not as a failed connection.
    // Using one file as short, open and load leaves nothing to solve the calibration from, which
    // is a failure at run time, 1. The one-port file given as through has no S21 and also yields
    // 1.
    const Case cases[] = {
        {"unknown command", {"frobnicate"}, 2},
        {"no command", {}, 2},
        {"unknown option", {"convert", "--frob", s1p, dir.filePath("a.s1p")}, 2},
        {"missing option", {"info"}, 2},
        {"missing argument", {"convert", s1p}, 2},
        {"bad output extension", {"convert", s1p, dir.filePath("a.txt")}, 2},
        {"missing file", {"convert", dir.filePath("none.s1p"), dir.filePath("a.s1p")}, 1},
        {"unreadable file", {"convert", data("simple_touchstone.s2p"), dir.filePath("a.s2p")}, 1},
        {"unparseable frequency",
         {"sweep", "--port", "/dev/null", "--start", "abc", "--stop", "2M", "--output",
          dir.filePath("a.s1p")},
         2},
        {"port that does not exist",
         {"sweep", "--port", dir.filePath("ttyNONE"), "--output", dir.filePath("a.s1p")},
         1},
        {"calibration that fails",
         {"calibrate", "--short", s1p, "--open", s1p, "--load", s1p, "--output",
          dir.filePath("c.cal")},
         1},
        {"through file without S21",
         {"calibrate", "--short", s1p, "--open", s1p, "--load", s1p, "--through", s1p,
          "--isolation", s1p, "--output", dir.filePath("c.cal")},
         1},
        {"missing calibration file",
         {"apply", "--calibration", dir.filePath("none.cal"), s1p, dir.filePath("a.s1p")},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // trimmed() removes the newline at the end, so any newline left would mean a second line.
        // Empty output would pass this check but not the next one.
        EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("vantrel-cli: ")) << r.err.toStdString();
    }
}

// The simulator breaks off during a sweep of five segments. The command has to end with an error
// of its own instead of waiting for the rest.
TEST(Cli, PulledCableMidSweepFails) {
    SimProcess sim({"--fault", "drop-after:8"});
    QTemporaryDir dir;
    const CliRun r = cli({"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "30M",
                          "--segments", "5", "--output", dir.filePath("a.s1p")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("the analyser stopped answering")) << r.err.toStdString();
    // The segments measured before the break must not be saved as if they were the whole sweep.
    EXPECT_FALSE(QFile::exists(dir.filePath("a.s1p")));
}

// Several of these commands need further options; info without a port ends with 2 in the test of
// errors above. With --help they have to end with 0, so help is dealt with before missing options
// are reported. The text is expected on stdout, not on stderr.
TEST(Cli, HelpOnEveryCommand) {
    for (const char *command :
         {"ports", "info", "sweep", "convert", "calibrate", "apply", "screenshot", "plot"}) {
        const CliRun r = cli({command, "--help"});
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_TRUE(r.out.contains("Usage:")) << command;
    }
}

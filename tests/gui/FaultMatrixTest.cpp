// SPDX-License-Identifier: GPL-3.0-or-later
// Every fault vantrel-sim can inject, at every moment a user meets it, through the real main
// window, on the text shell and on each V2-class board: connecting, the first pass, an averaged
// pass, a continuous pass, a screenshot, the device settings' refresh and a step of the calibration
// assistant. Each cell checks the message or neutral result, that the GUI thread never waited
// longer than an exchange's bound, that the sweep on display and a file saved before stay, and that
// the analyser connects and sweeps cleanly afterwards.
//
// Quick cells run in the normal suite; the others only with VANTREL_SLOW_TESTS=1.
#include "CalibrationHarness.h"
#include "Heartbeat.h"
#include "QtPrinters.h"
#include "SimProcess.h"

#include "core/hardware/NanoVNA.h"
#include "core/hardware/VNA.h"
#include "core/link/DeviceQuery.h"
#include "core/log/Logging.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

enum class Moment { Connecting, FirstPass, Averaging, Continuous, Screenshot, Refresh, Assistant };

const char *momentName(Moment m) {
    switch (m) {
    case Moment::Connecting:
        return "Connecting";
    case Moment::FirstPass:
        return "FirstPass";
    case Moment::Averaging:
        return "Averaging";
    case Moment::Continuous:
        return "Continuous";
    case Moment::Screenshot:
        return "Screenshot";
    case Moment::Refresh:
        return "Refresh";
    case Moment::Assistant:
        return "Assistant";
    }
    return "?";
}

// What the user meets.
enum class Outcome {
    Neutral,       // no message; the step's normal result
    ListRefused,   // the odd frequency list is said in one message; disconnected, no sweep
    ConnectFailed, // "The analyser on ... did not answer ..." / "No analyser answered on ..."
    SweepError,    // "Failed reading ...", the port stays open
    SweepFatal,    // "The analyser on ... was disconnected / stopped answering", port closed
    SweepDamaged,  // "The analyser sent damaged readings (...) twice: ...", the port stays open
    ScreenError,   // "The analyser did not send its screen."
    ScreenDamaged, // "The analyser sent a damaged picture; ..."
    CalUnknown,    // the calibration row reads "Unknown"
    Either,        // depends on the command the fault meets: the result or the failure
};

struct Fault {
    const char *name;   // test name
    const char *arg;    // --fault value; as a control line "fault" and the value, ':' as ' '
    const char *off;    // the control line that ends it; null: the simulator is gone
    Outcome connecting; // connection with the fault from the start (and its first sweep)
    Outcome sweeping;   // first pass, averaging and the assistant's sweep
    // A continuous pass: the fault meets whichever command comes next.
    Outcome continuous;
    Outcome screenshot;
    Outcome refresh;
};

const Fault kFaults[] = {
    {"BadValuesOnce", "bad-values:1", "fault bad-values 0", Outcome::Neutral, Outcome::Neutral,
     Outcome::Neutral, Outcome::Neutral, Outcome::Neutral},
    {"BadValuesRepeated", "bad-values:200", "fault bad-values 0", Outcome::SweepError,
     Outcome::SweepError, Outcome::SweepError, Outcome::Neutral, Outcome::Neutral},
    {"BadFrequencies", "bad-freq:20", "fault bad-freq 0", Outcome::ListRefused, Outcome::SweepError,
     Outcome::SweepError, Outcome::Neutral, Outcome::Neutral},
    {"NoPrompt", "no-prompt:1", "fault no-prompt 0", Outcome::Neutral, Outcome::SweepFatal,
     Outcome::SweepFatal, Outcome::Neutral, Outcome::CalUnknown},
    {"NonAscii", "non-ascii:1", "fault non-ascii 0", Outcome::Neutral, Outcome::Neutral,
     Outcome::Either, Outcome::Neutral, Outcome::CalUnknown},
    {"DropAfter", "drop-after:1", nullptr, Outcome::ConnectFailed, Outcome::SweepFatal,
     Outcome::SweepFatal, Outcome::Either, Outcome::Either},
    {"ShortCapture", "short-capture", "fault short-capture 0", Outcome::Neutral, Outcome::Neutral,
     Outcome::Neutral, Outcome::ScreenError, Outcome::Neutral},
    {"Flood", "flood", "fault flood 0", Outcome::ConnectFailed, Outcome::SweepFatal,
     Outcome::SweepFatal, Outcome::ScreenDamaged, Outcome::CalUnknown},
    {"MegabyteLines", "long-lines:2000000", "fault long-lines 0", Outcome::ConnectFailed,
     Outcome::SweepFatal, Outcome::SweepFatal, Outcome::Neutral, Outcome::CalUnknown},
    {"EchoNoPrompt", "echo-no-prompt", "fault echo-no-prompt 0", Outcome::ConnectFailed,
     Outcome::SweepFatal, Outcome::SweepFatal, Outcome::ScreenError, Outcome::CalUnknown},
    {"PromptBeforeEcho", "prompt-before-echo", "fault prompt-before-echo 0", Outcome::ConnectFailed,
     Outcome::SweepFatal, Outcome::SweepFatal, Outcome::Neutral, Outcome::CalUnknown},
};

// The faults of the V2-class boards' binary line, met on each V2 model of the simulator.
const Fault kV2Faults[] = {
    {"BadChecksumOnce", "bad-checksum:1", "fault bad-checksum 0", Outcome::Neutral,
     Outcome::Neutral, Outcome::Neutral, Outcome::Neutral, Outcome::Neutral},
    {"BadChecksumRepeated", "bad-checksum:200", "fault bad-checksum 0", Outcome::SweepDamaged,
     Outcome::SweepDamaged, Outcome::SweepDamaged, Outcome::Neutral, Outcome::Neutral},
    {"BadIndexRepeated", "bad-index:200", "fault bad-index 0", Outcome::SweepDamaged,
     Outcome::SweepDamaged, Outcome::SweepDamaged, Outcome::Neutral, Outcome::Neutral},
    {"Stall", "stall", "fault stall 0", Outcome::SweepFatal, Outcome::SweepFatal,
     Outcome::SweepFatal, Outcome::Neutral, Outcome::Neutral},
    {"ShortFifo", "short-fifo:200", "fault short-fifo 0", Outcome::SweepFatal, Outcome::SweepFatal,
     Outcome::SweepFatal, Outcome::Neutral, Outcome::Neutral},
    // A whole segment is one command here: a one-segment sweep may end before the line goes.
    {"DropAfter", "drop-after:1", nullptr, Outcome::ConnectFailed, Outcome::Either,
     Outcome::SweepFatal, Outcome::Either, Outcome::Neutral},
    {"Flood", "flood", "fault flood 0", Outcome::ConnectFailed, Outcome::SweepFatal,
     Outcome::SweepFatal, Outcome::ScreenDamaged, Outcome::Neutral},
};
const char *const kV2Models[] = {"v2", "v2plus4"};
// The simulator's models of real text-shell boards (slow cells only); each speaks its own
// firmware's shell, so a few faults meet another path than on the simulator's own model.
const char *const kBoardModels[] = {"nanovna-0.4",   "nanovna-0.8",    "nanovna-1.2",
                                    "nanovna-h-1.2", "nanovna-h4-1.2", "nanovna-f-public"};

const Moment kMoments[] = {Moment::Connecting, Moment::FirstPass,  Moment::Averaging,
                           Moment::Continuous, Moment::Screenshot, Moment::Refresh,
                           Moment::Assistant};

// Cells run in the normal suite: quick ones that still touch every fault and every moment.
const std::set<std::string> kQuickCells = {
    "Flood_Connecting",
    "Flood_FirstPass",
    "Flood_Screenshot",
    "Flood_Refresh",
    "MegabyteLines_Connecting",
    "MegabyteLines_Continuous",
    "NonAscii_Refresh",
    "BadFrequencies_FirstPass",
    "DropAfter_FirstPass",
    "ShortCapture_Screenshot",
    "BadValuesOnce_Averaging",
    "BadValuesOnce_Assistant",
    "PromptBeforeEcho_FirstPass",
    "EchoNoPrompt_Screenshot",
    "v2_BadChecksumRepeated_FirstPass",
    "v2plus4_Stall_Continuous",
    "v2_Flood_Screenshot",
};

struct Cell {
    const Fault *fault;
    Moment moment;
    const char *model = nullptr; // a V2 model of the simulator; none: the text shell
    bool board = false;          // `model` is a real text-shell board
    std::string name() const {
        const std::string cell = std::string(fault->name) + "_" + momentName(moment);
        std::string prefix = model ? std::string(model) + "_" : std::string();
        for (char &c : prefix)
            if (c == '-' || c == '.')
                c = '_';
        return prefix + cell;
    }
    // A board whose segment is one scan (the others read four replies as the simulator's own
    // model does).
    bool oneScan() const {
        return board && std::string(model) != "nanovna-0.4" &&
               std::string(model) != "nanovna-f-public";
    }
    bool capture() const { return !board || std::string(model) != "nanovna-f-public"; }
    // The simulator's arguments for the analyser of this cell.
    QStringList simArgs() const {
        QStringList args{"--dut", "load"};
        if (board) {
            args << "--model" << model;
            return args;
        }
        if (model)
            args << "--model" << model << "--scan-ms"
                 << "0";
        return args;
    }
};

std::vector<Cell> allCells() {
    std::vector<Cell> cells;
    for (const Fault &f : kFaults)
        for (Moment m : kMoments)
            cells.push_back({&f, m});
    for (const char *model : kV2Models)
        for (const Fault &f : kV2Faults)
            for (Moment m : kMoments)
                cells.push_back({&f, m, model});
    for (const char *model : kBoardModels)
        for (const Fault &f : kFaults)
            for (Moment m : kMoments)
                cells.push_back({&f, m, model, true});
    return cells;
}

Outcome expectedOnTheSimulatorsModel(const Cell &c);

// A real board's shell echoes byte by byte, so a fault in the echo lands in the reply; on one
// scan a segment, a reply that breaks off is read again, and a binary reply has no lines.
Outcome expected(const Cell &c) {
    const Outcome usual = expectedOnTheSimulatorsModel(c);
    if (!c.board)
        return usual;
    const std::string fault = c.fault->name;
    const bool sweeping = c.moment != Moment::Connecting && c.moment != Moment::Screenshot &&
                          c.moment != Moment::Refresh;
    // The prompt comes after the echo the board sent already: before a picture or a reply.
    if (fault == "NonAscii" || (fault == "PromptBeforeEcho" && !sweeping))
        return Outcome::Either;
    // A binary scan has no digits to get wrong: the fault of frequency lines never meets it.
    const bool binary = c.board && (std::string(c.model) == "nanovna-h-1.2" ||
                                    std::string(c.model) == "nanovna-h4-1.2");
    if (binary && fault == "BadFrequencies" && sweeping)
        return Outcome::Neutral;
    // A one-segment sweep is one command: it may end before the line goes.
    if (c.oneScan() && fault == "DropAfter" && sweeping && c.moment != Moment::Continuous)
        return Outcome::Either;
    if (c.oneScan() && sweeping &&
        (fault == "NoPrompt" || fault == "PromptBeforeEcho" || fault == "MegabyteLines"))
        return Outcome::Either;
    return usual;
}

Outcome expectedOnTheSimulatorsModel(const Cell &c) {
    switch (c.moment) {
    case Moment::Connecting:
        return c.fault->connecting;
    case Moment::Screenshot:
        return c.fault->screenshot;
    case Moment::Refresh:
        return c.fault->refresh;
    case Moment::Continuous:
        return c.fault->continuous;
    default:
        return c.fault->sweeping;
    }
}

QString controlLine(const char *arg) {
    return QStringLiteral("fault ") + QString::fromLatin1(arg).replace(QLatin1Char(':'), ' ');
}

// The longest the GUI thread may be kept from its event loop. It runs no exchange of its own
// (captures and queries run off it), so this is room for a loaded machine only; an exchange on
// the GUI thread would take seconds.
constexpr qint64 kGuiStallBoundMs = 1500;
// A whole step: connecting (a dozen exchanges of a few seconds, each step tried twice), or a
// sweep that waits out an owed prompt (15 s) and a few exchanges.
constexpr int kStepBoundMs = 90000;

class FaultMatrix : public testing::TestWithParam<Cell> {
protected:
    void SetUp() override {
        if (!kQuickCells.count(GetParam().name()) && qgetenv("VANTREL_SLOW_TESTS") != "1")
            GTEST_SKIP() << "slow cell: run with VANTREL_SLOW_TESTS=1";
        if (GetParam().moment == Moment::Screenshot && !GetParam().capture())
            GTEST_SKIP() << "the board has no capture";
        clearVantrelSettings();
        if (qEnvironmentVariableIsSet("VANTREL_TEST_DEBUG"))
            vlog::setConsoleLevel(vlog::Level::Debug);
    }

    static bool idle(CalibrationHarness &h) {
        return !h.window->connection->isBusy() && sweepIdle(*h.window);
    }
    static void connectTo(CalibrationHarness &h, const QString &port) {
        h.window->connectionPanel->serialPortInput->setEditText(port);
        press(*h.window, WindowButton::Connect);
    }
    static std::vector<int64_t> frequencies(const DatapointList &data) {
        std::vector<int64_t> out;
        for (const Datapoint &p : data)
            out.push_back(p.freq);
        return out;
    }
    static QByteArray fileBytes(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_P(FaultMatrix, MessageBoundedGuiNothingLostCleanReconnect) {
    const Cell cell = GetParam();
    const Fault &fault = *cell.fault;
    const Outcome want = expected(cell);
    const bool atConnection = cell.moment == Moment::Connecting;
    QStringList simArgs = cell.simArgs();
    if (atConnection)
        simArgs << "--fault" << fault.arg;
    auto sim = std::make_unique<SimProcess>(simArgs);
    ASSERT_TRUE(sim->started());
    CalibrationHarness h;
    Vantrel &w = *h.window;
    auto *device = static_cast<DeviceSettingsWindow *>(w.deviceSettingsWindow);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("before.s1p"));

    DatapointList before;
    if (!atConnection) {
        connectTo(h, sim->portPath());
        ASSERT_TRUE(waitFor([&] { return idle(h) && !h.data().empty(); }));
        ASSERT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
        before = h.data();
        ASSERT_EQ(before.size(), 101u);
        ASSERT_EQ(w.sweepFiles->exportS1PTo(saved), QString());
        device->updateFields();
        ASSERT_TRUE(waitFor([&] { return !w.deviceQuery->isBusy(); }));
        ASSERT_EQ(device->btnCaptureScreenshot->isEnabled(), cell.capture());
    }
    const QByteArray savedBytes = fileBytes(saved);

    int updates = 0;
    QObject::connect(&w.state.worker->signals, &WorkerSignals::updated, &w, [&] { ++updates; });
    Heartbeat heartbeat;
    QElapsedTimer step;
    step.start();
    const auto inject = [&] { ASSERT_TRUE(sim->control(controlLine(fault.arg))); };
    bool screenShown = false;
    switch (cell.moment) {
    case Moment::Connecting:
        connectTo(h, sim->portPath());
        EXPECT_TRUE(waitFor([&] { return !w.connection->isBusy() && idle(h); }, kStepBoundMs));
        break;
    case Moment::FirstPass:
    case Moment::Averaging:
        if (cell.moment == Moment::Averaging)
            w.state.worker->setAveraging(true, QStringLiteral("3"), QStringLiteral("0"));
        inject();
        press(w, WindowButton::Sweep);
        EXPECT_TRUE(waitFor([&] { return idle(h); }, kStepBoundMs));
        break;
    case Moment::Continuous: {
        w.state.worker->setContinuousSweep(true);
        press(w, WindowButton::Sweep);
        // The first pass, then continuous ones under way.
        ASSERT_TRUE(waitFor([&] { return updates >= 3; }));
        inject();
        const int seen = updates;
        // A failure ends the sweep; a harmless fault lets the passes go on.
        const bool mayGoOn = want == Outcome::Neutral || want == Outcome::Either;
        waitFor([&] { return idle(h) || (mayGoOn && updates >= seen + 3); }, kStepBoundMs);
        press(w, WindowButton::Stop);
        EXPECT_TRUE(waitFor([&] { return idle(h); }, kStepBoundMs));
        break;
    }
    case Moment::Screenshot:
        inject();
        device->btnCaptureScreenshot->click();
        EXPECT_TRUE(waitFor([&] { return !w.deviceQuery->isBusy(); }, kStepBoundMs));
        screenShown = device->screenshotWindow->isVisible();
        break;
    case Moment::Refresh:
        inject();
        device->btnRefresh->click();
        EXPECT_TRUE(waitFor([&] { return !w.deviceQuery->isBusy(); }, kStepBoundMs));
        break;
    case Moment::Assistant:
        h.answers["Calibration assistant"] = [] { return int(QMessageBox::Ok); };
        h.answers["Calibrate short"] = [&] {
            EXPECT_TRUE(sim->control(controlLine(fault.arg)));
            return int(QMessageBox::Ok);
        };
        // The step after the faulty sweep: the user stops there.
        h.answers["Calibrate open"] = [] { return int(QMessageBox::Cancel); };
        h.cal->btn_automatic->click();
        EXPECT_TRUE(waitFor([&] { return h.cal->nextStep == -1 && idle(h); }, kStepBoundMs));
        EXPECT_TRUE(h.cal->btn_automatic->isEnabled());
        EXPECT_EQ(h.titles().last(), "Calibrate open");
        break;
    }
    const qint64 stepMs = step.elapsed();
    const qint64 stallMs = heartbeat.longestGapMs();
    EXPECT_LT(stepMs, kStepBoundMs);
    EXPECT_LT(stallMs, kGuiStallBoundMs) << "the GUI thread waited " << stallMs << " ms";
    RecordProperty("step_ms", int(stepMs));
    RecordProperty("gui_stall_ms", int(stallMs));
    std::printf("[cell] %s: step %lld ms, longest GUI stall %lld ms\n", cell.name().c_str(),
                static_cast<long long>(stepMs), static_cast<long long>(stallMs));

    // The message or the neutral result.
    const QString errors = h.errors.join(QStringLiteral(" | "));
    const bool open = w.state.serial.isOpen();
    const QString calibrationText = device->calibrationStatusLabel->text();
    switch (want) {
    case Outcome::Neutral:
        EXPECT_TRUE(h.errors.isEmpty()) << errors.toStdString();
        EXPECT_TRUE(open);
        if (cell.moment == Moment::Screenshot) {
            EXPECT_TRUE(screenShown);
        } else if (cell.moment == Moment::Refresh) {
            if (cell.board)
                EXPECT_TRUE(calibrationText.startsWith("load open short thru isoln"))
                    << calibrationText.toStdString();
            else
                EXPECT_EQ(calibrationText, cell.model ? "Not reported (the board corrects its "
                                                        "readings itself)"
                                                      : "load open short thru isoln applied");
        } else {
            EXPECT_EQ(h.data().size(), 101u);
        }
        break;
    case Outcome::ListRefused:
        ASSERT_EQ(h.errors.size(), 1) << errors.toStdString();
        EXPECT_TRUE(h.errors[0].startsWith("The analyser on " + sim->portPath() +
                                           " sent a frequency list that is not 101 whole "
                                           "numbers of Hz"))
            << errors.toStdString();
        EXPECT_FALSE(open);
        EXPECT_TRUE(h.data().empty());
        break;
    case Outcome::ConnectFailed:
        ASSERT_EQ(h.errors.size(), 1) << errors.toStdString();
        EXPECT_TRUE(h.errors[0].startsWith("The analyser on " + sim->portPath() +
                                           " did not answer as expected while ") ||
                    h.errors[0] == "No analyser answered on " + sim->portPath() + ".")
            << errors.toStdString();
        EXPECT_FALSE(open);
        break;
    case Outcome::SweepError:
        ASSERT_EQ(h.errors.size(), 1) << errors.toStdString();
        EXPECT_TRUE(h.errors[0].startsWith("Failed reading ")) << errors.toStdString();
        EXPECT_TRUE(open);
        break;
    case Outcome::SweepFatal:
        // Plain words first, the technical failure on the second line.
        ASSERT_EQ(h.errors.size(), 1) << errors.toStdString();
        EXPECT_TRUE(h.errors[0].startsWith("The analyser on " + sim->portPath() + " "))
            << errors.toStdString();
        EXPECT_TRUE(h.errors[0].section('\n', 1).startsWith("Failed reading "))
            << errors.toStdString();
        EXPECT_FALSE(open);
        break;
    case Outcome::SweepDamaged:
        ASSERT_EQ(h.errors.size(), 1) << errors.toStdString();
        EXPECT_TRUE(h.errors[0].startsWith("The analyser sent damaged readings ("))
            << errors.toStdString();
        EXPECT_TRUE(h.errors[0].contains(") twice: the segment ")) << errors.toStdString();
        EXPECT_TRUE(open);
        break;
    case Outcome::ScreenError:
        EXPECT_EQ(h.errors, QStringList{"The analyser did not send its screen."});
        EXPECT_FALSE(screenShown);
        EXPECT_TRUE(open);
        break;
    case Outcome::ScreenDamaged:
        EXPECT_EQ(h.errors, QStringList{DeviceSettingsWindow::damagedScreenMessage()});
        EXPECT_FALSE(screenShown);
        EXPECT_TRUE(open);
        break;
    case Outcome::CalUnknown:
        EXPECT_TRUE(h.errors.isEmpty()) << errors.toStdString();
        EXPECT_EQ(calibrationText, "Unknown");
        EXPECT_TRUE(open);
        break;
    case Outcome::Either:
        EXPECT_LE(h.errors.size(), 1) << errors.toStdString();
        break;
    }

    // Nothing shown or saved is lost: the sweep on display keeps its points (a continuous
    // pass may have renewed their values), and the file saved before is untouched.
    if (!atConnection) {
        const DatapointList after = h.data();
        EXPECT_EQ(frequencies(after), frequencies(before));
        if (cell.moment != Moment::Continuous && cell.moment != Moment::Assistant) {
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(fileBytes(saved), savedBytes);
    }

    // A clean reconnect and sweep: the same analyser once it behaves, or a new one when the
    // line was dropped.
    w.state.worker->setAveraging(false, QStringLiteral("3"), QStringLiteral("0"));
    w.state.worker->setContinuousSweep(false);
    if (w.state.serial.isOpen())
        press(w, WindowButton::Connect);
    ASSERT_TRUE(waitFor([&] { return idle(h) && !w.state.serial.isOpen(); }));
    if (fault.off) {
        ASSERT_TRUE(sim->running());
        ASSERT_TRUE(sim->control(QString::fromLatin1(fault.off)));
    } else {
        sim = std::make_unique<SimProcess>(cell.simArgs());
        ASSERT_TRUE(sim->started());
    }
    h.errors.clear();
    h.data(); // (any data shown stays until the new sweep replaces it)
    const int updatesBefore = updates;
    connectTo(h, sim->portPath());
    ASSERT_TRUE(waitFor([&] { return idle(h) && updates > updatesBefore; }))
        << h.errors.join('\n').toStdString();
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_TRUE(w.state.serial.isOpen());
    EXPECT_EQ(h.data().size(), 101u);
    const int updatesAfterConnect = updates;
    press(w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return idle(h) && updates > updatesAfterConnect; }));
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    const DatapointList fresh = h.data();
    ASSERT_EQ(fresh.size(), 101u);
    // A 50 ohm load: the fresh sweep is a real measurement, not something left over.
    for (const Datapoint &p : fresh)
        EXPECT_LT(std::hypot(p.re, p.im), 0.01) << p.freq;
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, testing::ValuesIn(allCells()),
                         [](const testing::TestParamInfo<Cell> &info) {
                             return info.param.name();
                         });

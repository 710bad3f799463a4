// SPDX-License-Identifier: GPL-3.0-or-later
// The text-shell driver against the simulator's models of real boards, through real
// pseudo-terminals: identification, the reading paths and the number separators.
#include "LogCapture.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/hardware/BoardIdentity.h"
#include "core/hardware/NanoVNA.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepWorker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Rig {
    explicit Rig(const QStringList &args)
        : sim(args) {
        if (sim.started() && open_serial_port(app, sim.portPath()))
            connect_driver(app, true);
        QObject::connect(
            &app.worker->signals, &WorkerSignals::sweepError, &app.worker->signals,
            [this] { ++errors; }, Qt::DirectConnection);
        QObject::connect(
            &app.worker->signals, &WorkerSignals::fatalSweepError, &app.worker->signals,
            [this] { ++errors; }, Qt::DirectConnection);
    }
    NanoVNA *driver() { return dynamic_cast<NanoVNA *>(app.vna.get()); }
    void sweep(const QString &start, const QString &stop, int segments, int points) {
        app.worker->pointsPerSegment = points;
        app.worker->stopped = false;
        app.worker->setInputs(start, stop, QString::number(segments));
        app.threadpool.start(app.worker.get());
        app.threadpool.waitForDone();
    }
    int sent(const QString &prefix) const {
        int n = 0;
        for (const QString &c : sim.commandLog())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    SimProcess sim;
    AppState app;
    std::atomic<int> errors{0};
};

struct Board {
    const char *model;
    const char *name;
    const char *line;
    const char *version;
    int points;
    int width, height;
    bool mask, raw, binary, bandwidth;
};

const Board kBoards[] = {
    {"nanovna-0.4", "NanoVNA", firmware_line::OriginalOld, "0.4.5", 101, 320, 240, false, false,
     false, false},
    {"nanovna-0.8", "NanoVNA", firmware_line::Original, "0.8.0", 101, 320, 240, true, false, false,
     false},
    {"nanovna-1.2", "NanoVNA", firmware_line::Community, "1.2.27", 101, 320, 240, true, true, false,
     true},
    {"nanovna-h-1.2", "NanoVNA-H", firmware_line::Community, "1.2.43", 101, 320, 240, true, true,
     true, true},
    {"nanovna-h4-1.2", "NanoVNA-H4", firmware_line::Community, "1.2.52", 401, 480, 320, true, true,
     true, true},
    {"nanovna-f-public", "NanoVNA-F", firmware_line::FPublic, "", 101, 400, 240, false, false,
     false, false},
};

} // namespace

TEST(BoardModels, IdentifiedWithTheirCapabilities) {
    for (const Board &b : kBoards) {
        SCOPED_TRACE(b.model);
        Rig rig({"--model", b.model});
        ASSERT_TRUE(rig.app.serial.isOpen());
        ASSERT_NE(rig.driver(), nullptr);
        const Capabilities &c = rig.app.vna->capabilities();
        EXPECT_EQ(rig.app.vna->name, b.name);
        EXPECT_EQ(c.board, b.name);
        EXPECT_EQ(c.firmwareLine, b.line);
        if (*b.version) {
            EXPECT_EQ(c.firmwareVersion, b.version);
        }
        EXPECT_EQ(c.pointsPerScan, b.points);
        EXPECT_EQ(c.screen, QSize(b.width, b.height));
        EXPECT_EQ(c.scanMask, b.mask);
        EXPECT_EQ(c.rawBit, b.raw);
        EXPECT_EQ(c.binaryScan, b.binary);
        EXPECT_EQ(c.bandwidth, b.bandwidth);
        EXPECT_EQ(c.power, b.bandwidth);
        EXPECT_EQ(rig.app.vna->maxSegmentPoints(), b.mask ? b.points : 101);
        if (b.bandwidth) {
            EXPECT_GT(rig.driver()->bandwidthHz(), 0);
        }
    }
}

// Every board, every reading path it has, with a dot and (community) a comma: the sweep equals
// the same device's sweep read the old way, within 1e-6.
TEST(BoardModels, EveryPathEqualsTheOldPath) {
    struct Path {
        const char *model;
        QStringList extra;
        const char *command; // what a segment sends
    };
    const Path paths[] = {
        {"nanovna-0.4", {}, "frequencies"},
        {"nanovna-0.8", {}, "scan 1000000 30000000 101 7"},
        {"nanovna-1.2", {}, "scan 1000000 30000000 101 15"},
        {"nanovna-1.2", {"--separator", "comma"}, "scan 1000000 30000000 101 15"},
        {"nanovna-h-1.2", {"--scan-bin", "off"}, "scan 1000000 30000000 101 15"},
        {"nanovna-h-1.2",
         {"--scan-bin", "off", "--separator", "comma"},
         "scan 1000000 30000000 101 15"},
        {"nanovna-h-1.2", {}, "scan_bin 1000000 30000000 101 15"},
        {"nanovna-h-1.2", {"--separator", "comma"}, "scan_bin 1000000 30000000 101 15"},
        {"nanovna-h4-1.2", {}, "scan_bin 1000000 30000000 101 15"},
        {"nanovna-f-public", {}, "frequencies"},
    };
    for (const Path &p : paths) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(p.model, p.extra.join(' ')).toStdString());
        Rig rig(QStringList{"--model", p.model, "--dut", "series-rlc:20,100n,10p"} + p.extra);
        ASSERT_TRUE(rig.app.serial.isOpen());
        rig.sweep("1MHz", "30MHz", 1, 101);
        EXPECT_EQ(rig.errors, 0) << rig.app.worker->errorMessage().toStdString();
        EXPECT_GE(rig.sent(p.command), 1);
        DatapointList shown;
        {
            std::lock_guard<std::mutex> lock(rig.app.dataLock);
            shown = rig.app.worker->rawData11;
        }
        ASSERT_EQ(shown.size(), 101u);
        const SegmentReading old = rig.app.vna->VNA::readSegment(1000000, 30000000, 101);
        ASSERT_TRUE(old.ok()) << old.reason.toStdString();
        ASSERT_EQ(old.s11.size(), 101u);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].freq, old.frequenciesHz[i]);
            EXPECT_NEAR(shown[i].re, old.s11[i].real(), 1e-6);
            EXPECT_NEAR(shown[i].im, old.s11[i].imag(), 1e-6);
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The corrections after the calibration, in the sweep worker against the simulator: a port
// extension and a fixture take a cable off an open, and a sweep outside the fixture's
// frequencies is refused before anything is sent.
#include "QtPrinters.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationStore.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <mutex>

namespace {

// Drives whole sweeps through the worker and compares the corrected reflection with that of an
// ideal open. Rig connects the application state to a simulator, calibrate() measures three
// standards and publishes the result, and measure() then returns corrected data for whatever is
// attached. The tests attach an open behind a cable and remove the cable either as a delay or as a
// two-port.
constexpr double kCable = 0.25; // metres, velocity factor 0.7
// One-way delay: 0.25 m / (0.7 * 299792458 m/s) is about 1.19 ns.
const double kDelay = kCable / (0.7 * 299792458.0);

struct Rig {
    // The constructor returns early when the simulator or port does not open, so a test has to
    // check serial.isOpen() before it uses the rig.
    Rig()
        : sim({"--raw", "--noise", "0.0002", "--dut", "short"}) {
        if (!sim.started() || !open_serial_port(app, sim.portPath()))
            return;
        connect_driver(app, true);
        // A direct connection counts in the thread that emits, without an event loop, so the count
        // is complete once waitForDone() returns. That is also why the counter is atomic.
        QObject::connect(
            &app.worker->signals, &WorkerSignals::sweepError, &app.worker->signals,
            [this] { ++sweepErrors; }, Qt::DirectConnection);
    }
    // Blocks until the sweep has ended, then copies the data under its lock. A refused sweep is
    // seen in sweepErrors, not in the returned list.
    DatapointList measure(const char *dut, const char *start = "1MHz",
                          const char *stop = "300MHz") {
        sim.control(QStringLiteral("dut ") + dut);
        app.worker->stopped = false;
        app.worker->setInputs(start, stop, "2");
        app.threadpool.start(app.worker.get());
        app.threadpool.waitForDone();
        std::lock_guard<std::mutex> lock(app.dataLock);
        return app.data;
    }
    // The standards are measured before publish(), so this calibration does not correct its own
    // input. A failed ASSERT_TRUE returns from here before anything is published, which requires
    // the function to stay void.
    void calibrate() {
        Calibration cal;
        cal.s11short = measure("short");
        cal.s11open = measure("open");
        cal.s11load = measure("load");
        ASSERT_TRUE(cal.calculateCorrections().first);
        app.calibration.publish(cal);
    }
    AppState app;
    SimProcess sim;
    std::atomic<int> sweepErrors{0};
};

double worstDistanceFromOpen(const DatapointList &list) {
    double worst = 0;
    for (const Datapoint &p : list)
        worst = std::max(worst, std::abs(p.z() - 1.0));
    return worst;
}

} // namespace

TEST(AfterCalibration, PortExtensionTakesTheCableOffAnOpen) {
    Rig rig;
    ASSERT_TRUE(rig.app.serial.isOpen());
    rig.calibrate();
    const QString cable = QStringLiteral("cable:%1,0.7,open").arg(kCable);
    // The wave passes the cable twice. Near 210 MHz that turns it by 180 degrees, from 1 to about
    // -1, so the worst distance comes close to 2.
    EXPECT_GT(worstDistanceFromOpen(rig.measure(cable.toLatin1().constData())), 1.0);
    PortExtensions e;
    e.port1.delaySeconds = kDelay;
    rig.app.worker->setPortExtensions(e);
    EXPECT_LT(worstDistanceFromOpen(rig.measure(cable.toLatin1().constData())), 0.02);
}

TEST(AfterCalibration, FixtureIsRemovedAndASweepOutsideItIsRefused) {
    Rig rig;
    ASSERT_TRUE(rig.app.serial.isOpen());
    rig.calibrate();
    // The cable as a matched two-port from 1 MHz to 200 MHz.
    std::vector<int64_t> f;
    std::vector<TwoPort> v;
    for (int64_t hz = 1000000; hz <= 200000000; hz += 1000000) {
        // Magnitude 1 with a phase lag that grows with frequency: a lossless cable, about 86
        // degrees one way at 200 MHz.
        const std::complex<double> t = std::polar(1.0, -2 * M_PI * double(hz) * kDelay);
        f.push_back(hz);
        v.push_back({0.0, t, t, 0.0});
    }
    QString error;
    const auto fixture = Fixture::fromValues(QStringLiteral("cable.s2p"), f, v, &error);
    ASSERT_TRUE(fixture) << error.toStdString();
    rig.app.worker->setFixtureRemoval({fixture, nullptr});
    const QString cable = QStringLiteral("cable:%1,0.7,open").arg(kCable);
    EXPECT_LT(worstDistanceFromOpen(rig.measure(cable.toLatin1().constData(), "1MHz", "200MHz")),
              0.02);
    // A stop at exactly the fixture's last frequency is still inside its range.
    EXPECT_EQ(rig.sweepErrors, 0);

    const int before = rig.sim.commandLog().size();
    rig.measure(cable.toLatin1().constData(), "1MHz", "300MHz");
    EXPECT_EQ(rig.sweepErrors, 1);
    // The sweep's own last frequency (of its segment grid) is named.
    const QString message = rig.app.worker->errorMessage();
    EXPECT_TRUE(message.startsWith("The sweep (1MHz to 299.99")) << message.toStdString();
    EXPECT_TRUE(message.endsWith("reaches outside the frequencies of fixture cable.s2p (1MHz to "
                                 "200MHz)."))
        << message.toStdString();
    EXPECT_EQ(rig.sim.commandLog().size(), before); // nothing sent
}

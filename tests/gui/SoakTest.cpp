// SPDX-License-Identifier: GPL-3.0-or-later
// The soak: the main window (offscreen, six charts, three markers, the band-pass analysis run
// automatically, the TDR window fed) sweeps vantrel-sim many times and then continuously. Each
// sweep has a bound, so a hang fails instead of stalling, and the resident memory after the
// warm-up and at the end must stay within kRssBoundBytes. Skipped unless VANTREL_SOAK=1 (it takes
// over a quarter of an hour for each model: the text shell, the V2_2, the V2 Plus4 and the
// simulator's models of real text-shell boards);
// VANTREL_SOAK_SWEEPS and VANTREL_SOAK_SECONDS shorten it.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/link/ConnectionAttempt.h"
#include "core/log/Logging.h"
#include "gui/analysis/AnalysisWindow.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/markers/Marker.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// Allocator and cache noise: glibc keeps freed blocks of the sweep thread's arena, Qt's glyph
// and pixmap caches settle over the first minutes. A leak of one sweep's lists (303 points of
// S11 and S21, about 15 kB) per sweep would pass this after some 500 sweeps, well inside the run.
constexpr qint64 kRssBoundBytes = 8 * 1024 * 1024;
// Longest a sweep of three segments may take, and longest the continuous sweep may go without
// delivering data, before it counts as a hang: far beyond the bounded exchange times.
constexpr qint64 kSweepBoundMs = 60000;
constexpr int kWarmUpSweeps = 20;

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

int envInt(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

bool idle(Vantrel &w) { return sweepIdle(w); }

double mib(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace

// The analyser the soak sweeps: the text shell, and each V2-class board of the simulator.
class Soak : public testing::TestWithParam<const char *> {};

TEST_P(Soak, SweepsAndContinuousSweepingKeepMemoryFlat) {
    if (qgetenv("VANTREL_SOAK") != "1")
        GTEST_SKIP() << "set VANTREL_SOAK=1 to run the soak";
    const int sweeps = envInt("VANTREL_SOAK_SWEEPS", 1000);
    const int seconds = envInt("VANTREL_SOAK_SECONDS", 600);

    clearVantrelSettings();
    // Six charts: the four of the default grid and two more in the third column.
    writeVantrelSetting(QStringLiteral("Chart02"), QStringLiteral("S11 VSWR"));
    writeVantrelSetting(QStringLiteral("Chart12"), QStringLiteral("S21 Phase"));
    QStringList simArgs{"--dut", "bandpass:100M,20M,4", "--raw", "--noise", "0.002"};
    if (QByteArray(GetParam()).startsWith("v2"))
        simArgs << "--model" << GetParam() << "--scan-ms"
                << "0";
    else if (QByteArray(GetParam()) != "nanovna")
        simArgs << "--model" << GetParam(); // a real board at its own measuring time
    SimProcess sim(simArgs);
    ASSERT_TRUE(sim.started());

    // Warnings and errors of the whole run (both threads log), to say what a stall was.
    std::mutex logMutex;
    QStringList logged;
    int loggedCount = 0;
    const int handler = vlog::addHandler(vlog::Level::Warning, [&](const vlog::Record &r) {
        std::lock_guard<std::mutex> lock(logMutex);
        if (++loggedCount <= 10)
            logged << r.line;
    });
    struct RemoveHandler {
        int id;
        ~RemoveHandler() { vlog::removeHandler(id); }
    } removeHandler{handler};

    QStringList errors;
    auto w = std::make_unique<Vantrel>();
    w->errorPresenter = [&](const QString &text) { errors << text; };
    w->warningPresenter = [&](const QString &, const QString &text) { errors << text; };
    w->endProcess = [] {};
    w->resize(1400, 900);
    w->show();
    int shownCharts = 0;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            shownCharts += w->chartBoard->chartAt(row, column) != nullptr;
    ASSERT_EQ(shownCharts, 6);

    startConnecting(*w, sim.portPath());
    ASSERT_TRUE(waitFor([&] { return !w->connection->isBusy() && idle(*w); }, kSweepBoundMs));
    ASSERT_EQ(w->connectionPanel->btnSerialToggle->text(), "Disconnect");

    setSweepRange(*w, QStringLiteral("50MHz"), QStringLiteral("150MHz"));
    setSegments(*w, QStringLiteral("3"));
    const char *const markerHz[] = {"100000000", "90000000", "110000000"};
    for (int i = 0; i < w->markers.size() && i < 3; ++i)
        w->markers[i]->setFrequency(QString::fromLatin1(markerHz[i]));
    auto *analysis = static_cast<AnalysisWindow *>(w->analysis_window);
    analysis->analysis_list->setCurrentIndex(1); // Band-pass filter
    analysis->checkbox_run_automatically->setChecked(true);

    int updates = 0;
    QObject::connect(w.get(), &Vantrel::dataAvailable, [&] { ++updates; });

    // Single sweeps, each bounded; the memory is taken after the warm-up.
    w->sweepSettingsWindow->singleSweepRadioButton->setChecked(true);
    qint64 rssStart = -1, longestMs = 0;
    QElapsedTimer phase;
    phase.start();
    for (int i = 0; i < sweeps + kWarmUpSweeps; ++i) {
        if (i == kWarmUpSweeps)
            rssStart = residentBytes();
        QElapsedTimer one;
        one.start();
        startSweep(*w);
        ASSERT_TRUE(waitFor([&] { return idle(*w); }, kSweepBoundMs)) << "sweep " << i << " hung";
        longestMs = std::max(longestMs, one.elapsed());
    }
    if (rssStart < 0)
        rssStart = residentBytes();
    const qint64 rssAfterSweeps = residentBytes();
    const double sweepsSeconds = phase.elapsed() / 1000.0;

    // Continuous sweeping; a pause in the data longer than the bound is a hang.
    w->sweepSettingsWindow->continuousSweepRadioButton->setChecked(true);
    const int updatesBefore = updates;
    startSweep(*w);
    phase.restart();
    qint64 lastUpdateMs = 0, longestGapMs = 0, longestGapAtMs = 0, longestTurnMs = 0;
    int seen = updates;
    for (qint64 before = 0; phase.elapsed() < qint64(seconds) * 1000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
        const qint64 now = phase.elapsed();
        // A long turn of the event loop is the GUI thread's own stall (or the machine's).
        longestTurnMs = std::max(longestTurnMs, now - before);
        before = now;
        if (updates != seen) {
            seen = updates;
            if (now - lastUpdateMs > longestGapMs) {
                longestGapMs = now - lastUpdateMs;
                longestGapAtMs = lastUpdateMs;
            }
            lastUpdateMs = now;
        }
        ASSERT_LT(now - lastUpdateMs, kSweepBoundMs) << "continuous sweep delivered nothing";
    }
    stopSweep(*w);
    ASSERT_TRUE(waitFor([&] { return idle(*w); }, kSweepBoundMs));
    const int continuousUpdates = updates - updatesBefore;
    QCoreApplication::processEvents();
    const qint64 rssEnd = residentBytes();

    std::printf("soak: %d sweeps of 3 segments in %.0f s (longest %.2f s), %d s continuous "
                "(%d updates, longest gap %.2f s at %.0f s, longest event-loop turn %.2f s); "
                "VmRSS after warm-up %.1f MiB, after the sweeps %.1f MiB, at the end %.1f MiB: "
                "%+.1f MiB (bound %.0f MiB); "
                "%d warnings logged\n",
                sweeps, sweepsSeconds, longestMs / 1000.0, seconds, continuousUpdates,
                longestGapMs / 1000.0, longestGapAtMs / 1000.0, longestTurnMs / 1000.0,
                mib(rssStart), mib(rssAfterSweeps), mib(rssEnd), mib(rssEnd - rssStart),
                mib(kRssBoundBytes), loggedCount);
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const QString &line : qAsConst(logged))
            std::printf("  %s\n", qPrintable(line));
    }
    std::fflush(stdout);

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    ASSERT_GT(rssStart, 0);
    EXPECT_LE(rssEnd - rssStart, kRssBoundBytes);
    EXPECT_GT(continuousUpdates, 0);
    std::lock_guard<std::mutex> lock(w->state.dataLock);
    EXPECT_EQ(w->state.data.size(), 303u);
}

INSTANTIATE_TEST_SUITE_P(Models, Soak,
                         testing::Values("nanovna", "v2", "v2plus4", "nanovna-0.4", "nanovna-0.8",
                                         "nanovna-1.2", "nanovna-h-1.2", "nanovna-h4-1.2",
                                         "nanovna-f-public"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the picture of the demo window that the metainfo names: the window of "vantrel --demo"
// once its first sweep has ended. Usage: demo-screenshot VANTREL-SIM OUTPUT.png
#include "core/app/AppState.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/DemoMode.h"
#include "gui/app/Vantrel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace {
bool sweepShown(Vantrel &window) {
    if (window.state.worker && window.state.worker->running)
        return false;
    std::lock_guard<std::mutex> lock(window.state.dataLock);
    return !window.state.data.empty();
}
} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: demo-screenshot VANTREL-SIM OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    Vantrel window;
    window.endProcess = [] {};
    DemoMode demo(&window);
    window.resize(1366, 768);
    window.show();
    demo.start(QString::fromLocal8Bit(argv[1]));

    // The sweep must have been shown for a moment, so the charts have painted it.
    QElapsedTimer waited, shown;
    waited.start();
    bool wasShown = false;
    while (waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
        const bool now = sweepShown(window);
        if (now && !wasShown)
            shown.start();
        wasShown = now;
        if (wasShown && shown.elapsed() > 1000)
            break;
    }
    if (!wasShown) {
        std::fprintf(stderr, "demo-screenshot: the demo's sweep did not come within 60 s\n");
        demo.stop();
        return 1;
    }
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG");
    demo.stop();
    if (!saved) {
        std::fprintf(stderr, "demo-screenshot: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

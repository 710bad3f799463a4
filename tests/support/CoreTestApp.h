// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

// For core tests that need an event loop (sockets, timers, queued signals): one
// QCoreApplication per test process.
inline QCoreApplication &coreTestApp() {
    static int argc = 1;
    static char name[] = "vantrel-test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

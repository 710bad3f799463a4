// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/Setup.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class Vantrel;

// The main window's bench set-up: what it keeps across restarts and writes and reads as a set-up
// file (the sweep, the port, the markers, the chart choices, the limit lines, the calibration).
class BenchSetup : public QObject {
    Q_OBJECT
public:
    explicit BenchSetup(Vantrel &window);

    Setup currentSetup() const;
    // Applies what the set-up holds; returns what could not be applied, a sentence each.
    QStringList applySetup(const Setup &setup);
    void storeSetup();
    void restoreSetup();
    // The error text when saving failed, else empty.
    QString saveSetupTo(const QString &path);
    // What was not loaded (a file that is not a set-up changes nothing and says so).
    QStringList loadSetupFrom(const QString &path);
    void saveSetupFile();
    void loadSetupFile();

private:
    QStringList applyMarkers(const std::vector<SetupMarker> &list);

    Vantrel &window_;
};

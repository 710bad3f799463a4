// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/LimitLines.h"
#include "core/rf/Datapoint.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>

class AppState;
class BandsModel;
class DeviceQuery;
class Marker;
class QIcon;
class QObject;
class QSettings;
class QWidget;
class SweepControls;
class SweepSaving;

// What a tool window uses of the main window: the application state, the stored settings, the
// services the windows share and the sweep shown. Tool windows hold this, never the window, so
// a window's layout can change without them.
class Workbench {
public:
    virtual ~Workbench() = default;

    virtual AppState &state() = 0;
    virtual QSettings &settings() = 0;
    // The program's icon, for each window's title bar and message boxes.
    virtual const QIcon &icon() const = 0;

    // A modal "Error" box (or what a test put in its place); `paths` stay whole when its lines
    // wrap.
    virtual void showError(const QString &text, const QStringList &paths = {}) = 0;
    // A note on the main window's status line; it goes after `timeoutMs` (0: until replaced).
    virtual void showStatus(const QString &text, int timeoutMs = 0) = 0;
    // A titled warning box (or what a test put in its place).
    virtual void showWarning(const QString &title, const QString &text) = 0;

    // In the order the window shows them; analyses start from the first.
    virtual const QList<Marker *> &markers() const = 0;
    virtual BandsModel &bands() = 0;
    // Checked after every sweep.
    virtual const LimitSegments &limitLines() const = 0;
    virtual void setLimitLines(const LimitSegments &segments) = 0;
    // Runs the windows' questions to the analyser off the GUI thread, one at a time.
    virtual DeviceQuery &deviceQuery() = 0;
    // "Save every sweep".
    virtual SweepSaving &sweepSaving() = 0;
    // The remote control's settings box, for the window that offers it (which then owns it).
    virtual QWidget *makeRemoteControlBox() = 0;
    // The range fields, the Sweep button and the sweep's name.
    virtual SweepControls &sweepControls() = 0;

    // The sweep shown. A reference sweep and a four-parameter result are shown as the window
    // shows files; forgetting the S12/S22 leaves their charts empty.
    virtual void setReference(const DatapointList &s11, const DatapointList &s21,
                              const QString &source) = 0;
    virtual void showFourParameters(const DatapointList &s11, const DatapointList &s21,
                                    const DatapointList &s12, const DatapointList &s22,
                                    const QString &source) = 0;
    virtual void forgetFourParameters() = 0;
    // Shows the sweep again (a setting changed how it is drawn or analysed).
    virtual void refreshShown() = 0;
    // The TDR line of the main window: the length found, or why none was.
    virtual void showTdrResult(const QString &text) = 0;
    // Calls `onShown` after each refresh of the data shown, while `context` lives; disconnect
    // the result to stop.
    virtual QMetaObject::Connection whenDataShown(QObject *context,
                                                  std::function<void()> onShown) = 0;
};

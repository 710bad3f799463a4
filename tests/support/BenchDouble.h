// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/AppState.h"
#include "core/app/SweepSaving.h"
#include "core/link/DeviceQuery.h"
#include "core/settings/BandsModel.h"
#include "gui/markers/Marker.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

#include <QIcon>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

// A tool window's workbench without a main window: real state, settings in a folder of its
// own and the shared services; what it was asked to show is kept for the test to read.
class BenchDouble : public Workbench, public SweepControls {
public:
    // The settings file lies in folder_, so folder_ is declared before settings_: it exists when
    // the path is built, and is removed only after settings_ has been destroyed. In the same way
    // state_ comes before saving_, which is built on it.
    BenchDouble()
        : settings_(folder_.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat)
        , saving_(state_, nullptr) {}

    AppState &state() override { return state_; }
    QSettings &settings() override { return settings_; }
    const QIcon &icon() const override { return icon_; }
    // The list of whole pieces is dropped. Errors and warnings share one list in the order they
    // came, so a test cannot tell the two apart by it.
    void showError(const QString &text, const QStringList &) override { errors << text; }
    void showStatus(const QString &text, int) override { statuses << text; }
    void showWarning(const QString &, const QString &text) override { errors << text; }
    // Nothing here adds a marker, so tools see an empty list.
    const QList<Marker *> &markers() const override { return markers_; }
    BandsModel &bands() override { return bands_; }
    const LimitSegments &limitLines() const override { return limits_; }
    void setLimitLines(const LimitSegments &segments) override { limits_ = segments; }
    DeviceQuery &deviceQuery() override { return query_; }
    SweepSaving &sweepSaving() override { return saving_; }
    // Each call makes a new widget without a parent, so the caller has to take ownership of it.
    QWidget *makeRemoteControlBox() override { return new QWidget; }
    // The bench is its own set of sweep controls, so ranges a tool enters through this can be read
    // back from the same object.
    SweepControls &sweepControls() override { return *this; }
    void setReference(const DatapointList &, const DatapointList &, const QString &) override {}
    void showFourParameters(const DatapointList &, const DatapointList &, const DatapointList &,
                            const DatapointList &, const QString &) override {}
    void forgetFourParameters() override {}
    void refreshShown() override {}
    void showTdrResult(const QString &) override {}
    // The callback is dropped and never runs; the returned connection is an invalid one.
    QMetaObject::Connection whenDataShown(QObject *, std::function<void()>) override { return {}; }

    QString startText() const override { return start_; }
    QString stopText() const override { return stop_; }
    QString segmentsText() const override { return segments_; }
    void enterRange(const QString &start, const QString &stop) override {
        start_ = start;
        stop_ = stop;
    }
    // After enterRange("1M", "2M", "5"), a later call with only start and stop replaces those two
    // and leaves the segments at "5".
    void enterRange(const QString &start, const QString &stop, const QString &segments) override {
        enterRange(start, stop);
        segments_ = segments;
    }
    void startSweep() override {}
    // startSweep does nothing, so no sweep is ever under way.
    bool sweepRunning() const override { return false; }
    void setSweepTitle(const QString &) override {}
    void sweepSettingsChanged() override {}
    void correctionChanged() override {}

    QStringList errors, statuses;

private:
    QTemporaryDir folder_;
    AppState state_;
    QSettings settings_;
    QIcon icon_;
    QList<Marker *> markers_;
    BandsModel bands_;
    LimitSegments limits_;
    DeviceQuery query_;
    SweepSaving saving_;
    QString start_, stop_, segments_ = QStringLiteral("1");
};

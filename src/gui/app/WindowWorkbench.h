// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/workbench/DisplayBoard.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

// Presents the main window to the tool windows through three interfaces at once, so that a tool
// window can be written against Workbench, SweepControls or DisplayBoard without knowing the
// window's type. The one object serves all three roles and has no data of its own beyond a
// reference to the window. What a tool window reads or changes through it is therefore the state
// of that window, not a copy kept here.
class Vantrel;

// The main window as its tool windows see it: each call goes to the window's part that does
// the job.
class WindowWorkbench : public Workbench, public SweepControls, public DisplayBoard {
public:
    explicit WindowWorkbench(Vantrel &window);

    // Workbench
    AppState &state() override;
    QSettings &settings() override;
    const QIcon &icon() const override;
    // Default arguments follow the static type of the caller's expression, so the defaults here
    // have to match those of the interface, or one call would mean two things.
    void showError(const QString &text, const QStringList &paths = {}) override;
    void showStatus(const QString &text, int timeoutMs = 0) override;
    void showWarning(const QString &title, const QString &text) override;
    const QList<Marker *> &markers() const override;
    BandsModel &bands() override;
    const LimitSegments &limitLines() const override;
    void setLimitLines(const LimitSegments &segments) override;
    DeviceQuery &deviceQuery() override;
    SweepSaving &sweepSaving() override;
    QWidget *makeRemoteControlBox() override;
    SweepControls &sweepControls() override;
    void setReference(const DatapointList &s11, const DatapointList &s21,
                      const QString &source) override;
    void showFourParameters(const DatapointList &s11, const DatapointList &s21,
                            const DatapointList &s12, const DatapointList &s22,
                            const QString &source) override;
    void forgetFourParameters() override;
    void refreshShown() override;
    void showTdrResult(const QString &text) override;
    QMetaObject::Connection whenDataShown(QObject *context, std::function<void()> onShown) override;

    // SweepControls
    QString startText() const override;
    QString stopText() const override;
    QString segmentsText() const override;
    void enterRange(const QString &start, const QString &stop) override;
    // Both overloads are overridden together: overriding just one would hide the other from calls
    // made through this class.
    void enterRange(const QString &start, const QString &stop, const QString &segments) override;
    void startSweep() override;
    bool sweepRunning() const override;
    void setSweepTitle(const QString &title) override;
    void sweepSettingsChanged() override;
    void correctionChanged() override;

    // DisplayBoard
    const QList<Chart *> &charts() const override;
    const QList<Chart *> &selectableCharts() const override;
    const QList<Chart *> &s11Charts() const override;
    LogMagChart &returnLossChart() override;
    void placeChart(int row, int column, const QString &name) override;
    void addMarker(Marker *marker) override;
    void removeLastMarker() override;
    void changeFont(const QFont &font) override;
    double scaleFactor() const override;

private:
    // Not owned: the window must outlive this object.
    Vantrel &window_;
};

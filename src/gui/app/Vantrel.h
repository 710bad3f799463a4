// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/LimitLines.h"
#include "core/app/AppState.h"
#include "core/app/SweepSummary.h"
#include "core/link/ConnectionAttempt.h"
#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"
#include "core/sweep/SweepSnapshot.h"

#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class BandsModel;
class DisplaySettingsWindow;
class CapacitanceChart;
class Chart;
class CombinedLogMagChart;
class GroupDelayChart;
class InductanceChart;
class PermeabilityChart;
class PhaseChart;
class QualityFactorChart;
class RealImaginaryChart;
class VSWRChart;
class ChartAreaHint;
class AutoReconnect;
class BenchSetup;
class ChartBoard;
class ConnectionPanel;
class MarkerPanel;
class SweepFiles;
class SweepPanel;
class DeviceQuery;
class PortWatch;
class RemoteControl;
class SweepSaving;
class FrequencyInputWidget;
class LogMagChart;
class MagnitudeChart;
class MagnitudeZChart;
class Marker;
class FrequencyChart;
class LimitLinesWindow;
class MemoriesWindow;
class TraceMemories;
class MarkerTableWindow;
class MarkerTools;
class PolarChart;
class SParameterChart;
class SmithChart;
class TDRChart;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QComboBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class Touchstone;
class QVBoxLayout;
class SweepSettingsWindow;
class WindowWorkbench;

// The main window: owns the application state and every other window, and composes the panels
// that do one job each (sweep control, connection, markers, charts, set-up, files). What stays
// here is their composition, the window's own events and the glue between them: the boxes
// without a panel (VantrelLayout.cpp), the refresh after a sweep (VantrelData.cpp), the memories
// (VantrelMemories.cpp).
class Vantrel : public QWidget {
    Q_OBJECT
public:
    static const QString version;
    static const QList<QColor> default_marker_colors;
    // More markers than any screen shows; a stored count above it is held to it.
    static constexpr int maxMarkers = 64;

    explicit Vantrel(QWidget *parent = nullptr);
    ~Vantrel() override;

    QSize sizeHint() const override { return {1100, 950}; }

    // What the tool windows use of this window.
    WindowWorkbench &workbench() { return *workbench_; }

    // VantrelMemories.cpp: the reference (memory 1), stored memories and hold traces.
    struct MemoryRow {
        QString name;
        QColor color;
        bool visible = true;
        bool renamable = true;
        int points = 0;
        DatapointList s11, s21;
    };
    QList<MemoryRow> memoryRows() const;
    void setMemoryVisible(int row, bool visible);
    void renameMemory(int row, const QString &name);
    // Keeps the sweep shown as a memory; its row among the memories, or -1 (said).
    int storeMemory(const QString &name = {});
    void removeMemory(int row);
    // Gives every chart the memories it draws and names.
    void feedMemories();
    // The charts' data again from the sweep shown (after a memory or trace math changed).
    void refeedCharts();
    // Shows a measurement of all four S-parameters: S11 and S21 as the sweep shown, S22 and
    // S12 in their charts until other data is shown.
    void showFourParameters(const DatapointList &s11, const DatapointList &s21,
                            const DatapointList &s12, const DatapointList &s22,
                            const QString &source);
    void displayMemoriesWindow();
    TraceMemories *memories = nullptr;
    MemoriesWindow *memoriesWindow = nullptr;
    bool referenceVisible = true;

    // Reference sweep; an empty list is replaced by the current sweep's.
    void setReference(const DatapointList &s11 = {}, const DatapointList &s21 = {},
                      const QString &source = {});
    void saveData(const DatapointList &s11, const DatapointList &s21, const QString &source = {});
    // The same for lists given away (a file's, once read): moved in, never copied.
    void saveData(DatapointList &&s11, DatapointList &&s21, const QString &source = {});
    // The S12 and S22 shown go: the data shown are no four-parameter result any more.
    void forgetFourParameters();

    AppState state;
    QSettings settings;
    QIcon icon;

    DatapointList referenceS11data;
    DatapointList referenceS21data;
    QString referenceSource;
    QList<Marker *> markers;
    // The limit lines of every chart, checked after every sweep.
    LimitSegments limitLines;
    void setLimitLines(const LimitSegments &segments);
    // Inside the range the running or partial sweep set out to measure, beyond the points that
    // came: not the user's mistake, so the field stays normal.
    bool awaitedFrequency(int64_t freqHz) const;
    // The list a chart shows of a sweep list: itself, or the trace math the chart asks for.
    std::shared_ptr<const DatapointList>
    chartDataFor(Chart *chart, const std::shared_ptr<const DatapointList> &data, bool s21) const;
    // The range the running or partial sweep set out to measure, for the charts' automatic
    // span; 0, 0 when the data shown is whole.
    std::pair<int64_t, int64_t> awaitedSpan() const;
    // Delta, search and tracking of the markers (each marker's "…" menu).
    MarkerTools *markerTools = nullptr;
    MarkerTableWindow *markerTableWindow = nullptr;
    LimitLinesWindow *limitLinesWindow = nullptr;
    BandsModel *bands = nullptr;
    double scaleFactor = 1.0;
    const QString baseTitle;

    // Shows an error text; a modal "Error" box unless a test replaces it. The box keeps
    // `errorPaths` whole (set by showError for the text being shown).
    std::function<void(const QString &)> errorPresenter;
    QStringList errorPaths;
    // Shows a titled warning (the "No data to save" boxes); a modal box unless a test replaces it.
    std::function<void(const QString &title, const QString &text)> warningPresenter;
    // The last step of closing: ends the process at once. Tests replace it.
    std::function<void()> endProcess;

    // Runs the connection's exchanges off the GUI thread.
    ConnectionAttempt *connection = nullptr;
    // Runs the windows' questions to the analyser (calibration state, screen) off the GUI
    // thread, one at a time.
    DeviceQuery *deviceQuery = nullptr;
    // Notices a port that goes away while idle.
    PortWatch *portWatch = nullptr;
    // The SCPI server scripts drive the window through (off unless the user switched it on).
    RemoteControl *remoteControl = nullptr;
    // A question to the analyser is under way (or a cancelled one still ending).
    bool deviceBusy() const;
    // Short notes at the bottom of the window (connecting, refused actions, marker fields).
    QStatusBar *statusBar = nullptr;

    // The left column's boxes with a job of their own.
    SweepPanel *sweepPanel = nullptr;
    ConnectionPanel *connectionPanel = nullptr;
    MarkerPanel *markerPanel = nullptr;
    ChartBoard *chartBoard = nullptr;
    // The bench set-up kept across restarts and in set-up files.
    BenchSetup *benchSetup = nullptr;
    // Touchstone files: a sweep or a reference loaded, the sweep shown saved.
    SweepFiles *sweepFiles = nullptr;
    QPushButton *btnResetReference = nullptr;
    QPushButton *tdr_button = nullptr;
    QLabel *tdr_result_label = nullptr;
    SweepSaving *sweepSaving = nullptr; // "Save every sweep"

    SweepSettingsWindow *sweepSettingsWindow = nullptr;
    QWidget *analysis_window = nullptr;
    QWidget *tdr_window = nullptr;
    QWidget *deviceSettingsWindow = nullptr;
    QWidget *fileWindow = nullptr;
    QWidget *calibrationWindow = nullptr;
    DisplaySettingsWindow *displaySetupWindow = nullptr;
    QWidget *aboutWindow = nullptr;

public Q_SLOTS:
    void showError(const QString &text);
    // The same, with the paths in `text` kept whole when the box wraps its lines.
    void showError(const QString &text, const QStringList &paths);
    // A note in the status bar; it goes after `timeoutMs` (0: until replaced).
    void showStatus(const QString &text, int timeoutMs = 0);
    void showSweepError();
    void showFatalSweepError();
    void changeFont(const QFont &font);
    // The window's size when its scroll area shows all of its content at the content's
    // minimum: the first size is at least this, as far as the screen allows.
    QSize wholeLayoutSize() const;
    void setSweepTitle(const QString &title);

    void displaySettingsWindow();
    void displaySweepSettingsWindow();
    void displayDeviceSettingsWindow();
    void displayCalibrationWindow();
    void displayFileWindow();
    void displayTDRWindow();
    void displayAnalysisWindow();
    void displayAboutWindow();
    void displayMarkerTable();
    void displayLimitLines();

    void dataUpdated();
    // The refresh after a hand-over of which only `change` differs from the sweep shown last.
    void dataUpdatedWith(const SweepChange &change);
    // The refresh after the sweep worker's hand-overs: redoes what changed since the snapshot
    // shown last.
    void sweepUpdated();
    void sweepFinished();
    void markerUpdated(Marker *marker);
    // Gives a new marker its menu and connects it (every marker goes through here).
    void prepareMarker(Marker *marker);
    void updateTitle();
    void resetReference();

Q_SIGNALS:
    void dataAvailable();

protected:
    void closeEvent(QCloseEvent *event) override;
    // A Touchstone file dropped on the window is loaded as "Load as sweep" would.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::unique_ptr<WindowWorkbench> workbench_;
    // The sweep snapshot the last refresh showed: the next one redoes what changed since.
    SweepSnapshotPtr shown_;
    void showSnapshot(const SweepSnapshotPtr &snapshot, const SweepChange &change);
    // The S22 and S12 of the four-parameter measurement shown, and the state.dataGeneration()
    // it belongs to: any other data shown leaves their charts empty.
    std::shared_ptr<const DatapointList> shownS22_, shownS12_;
    quint64 fourParameterGeneration_ = 0;
    // VantrelCharts.cpp: data delivery to the charts.
    // Hands the current sweep (copies shared by every chart) or the reference lists to the charts.
    // Only `change` differs from the lists the charts were fed last.
    void feedCharts(const std::shared_ptr<const DatapointList> &s11,
                    const std::shared_ptr<const DatapointList> &s21,
                    const SweepChange &change = SweepChange::all());
    void feedChartReferences();
    int memoryOffset() const;
    int mathMemoryRow() const;
    QString mathTextFor(const FrequencyChart &chart) const;
    QColor referenceColorShown() const;

    // Construction: the worker's signals, the scroll area and status line around the content,
    // and the three columns in it.
    void connectWorker();
    QGridLayout *buildFrame();
    void buildColumns(QGridLayout *grid);
    void createMarkerTools();
    void buildMarkerColumn();
    void buildTdrBox(QVBoxLayout *leftColumn);
    void buildReferenceBox(QVBoxLayout *leftColumn);
    void buildFileWindow();
    void buildWindowButtons(QVBoxLayout *leftColumn);
    void showWindow(QWidget *window);
    // Title and partial mark for `points` shown points.
    void updateTitleFor(size_t points);
    // A sweep starts: the readouts of the last one go.
    void clearReadouts();
    // The TDR profile of the sweep shown, now or (tdrWaitsForPass) once the first pass ends.
    bool tdrWaitsForPass() const;
    void updateTdr(const DatapointList &s11);
    bool tdrDeferred_ = false;
    // After a sweep: notes whether the data shown is a first pass that ended early.
    void notePartialSweep();
    // Points the partial sweep on display had planned; 0 when the data shown is whole.
    qint64 partialPlannedPoints() const;
    // The status line naming the markers beyond the data of a partial sweep.
    void showPartialStatus();

    qint64 partialPlanned_ = 0;
    quint64 partialGeneration_ = 0; // the state.dataGeneration() the partial mark belongs to
    int64_t partialStartHz_ = 0, partialStopHz_ = 0;
};

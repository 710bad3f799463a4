// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/Vantrel.h"
#include "gui/app/BenchSetup.h"
#include "gui/app/ChartBoard.h"

#include "core/app/About.h"
#include "core/app/SweepSaving.h"
#include "core/hardware/InvalidVNA.h"
#include "core/link/Connection.h"
#include "core/link/DeviceQuery.h"
#include "core/log/Logging.h"
#include "core/settings/BandsModel.h"
#include "core/settings/SettingsFileCheck.h"
#include "core/settings/SettingsValues.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/ChartAreaHint.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/LeftColumn.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/PortWatch.h"
#include "gui/app/RemoteControl.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/WindowWorkbench.h"
#include "gui/app/WorkerUpdates.h"
#include "gui/charts/Chart.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerTableWindow.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/widgets/WrappedText.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/LimitLinesWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {
// Builds the main window, reacts to its events and takes it down again. The constructor wires the
// sweep worker first, then creates the helpers and panels, the frame, the charts and the columns;
// stored size, bench set-up and remote control come last because they need the finished layout.
// Later calls mostly hand work to a panel or bring up a window, with `state` as the shared data
// between them and the worker. Closing stores the settings and ends the process through
// `endProcess`, so the destructor's orderly teardown serves a window that is deleted without that
// step.
const vlog::Logger logger("Vantrel.Vantrel");

// The icon is looked up in the working directory, beside the executable, then where an
// installation puts it (PREFIX/share/icons beside PREFIX/bin).
QIcon loadIcon() {
    const QString name = QStringLiteral("icon_48x48.png");
    if (QFile::exists(name))
        return QIcon(name);
    const QString dir = QCoreApplication::applicationDirPath();
    if (QFile::exists(dir + QLatin1Char('/') + name))
        return QIcon(dir + QLatin1Char('/') + name);
    // One QIcon collects every size found, so Qt can pick the best fit for each use. With no file
    // present it stays a null icon, which is harmless to set on a window.
    QIcon installed;
    for (const char *size : {"48x48", "128x128", "256x256"}) {
        // With the executable in /usr/bin the first path is
        // /usr/bin/../share/icons/hicolor/48x48/apps/org.vantrel.Vantrel.png.
        const QString path = dir + QStringLiteral("/../share/icons/hicolor/%1/apps/"
                                                  "org.vantrel.Vantrel.png")
                                       .arg(QLatin1String(size));
        if (QFile::exists(path))
            installed.addFile(path);
    }
    return installed;
}

void endProcessNow() {
    // _Exit neither flushes the stdio buffers nor runs exit handlers, so pending output and the
    // log file are finished by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    vlog::closeLogFile();
    // A sweep still running is abandoned: no destructor may wait for it.
    std::_Exit(0);
}
} // namespace

const QString Vantrel::version = QString::fromLatin1(about::version);

const QList<QColor> Vantrel::default_marker_colors = Marker::defaultColors();

Vantrel::Vantrel(QWidget *parent)
    : QWidget(parent)
    , settings(settings_file::store_path(QStringLiteral("Vantrel")), QSettings::IniFormat)
    , baseTitle(QStringLiteral("Vantrel ") + version)
    , errorPresenter([this](const QString &text) {
        // `errorPaths` is read when the box opens, not when this lambda is made; showError fills
        // it just before the call.
        wrapped_text::warn(this, QStringLiteral("Error"), text, errorPaths);
    })
    , warningPresenter([this](const QString &title, const QString &text) {
        wrapped_text::warn(this, title, text);
    })
    , endProcess(endProcessNow)
    , workbench_(std::make_unique<WindowWorkbench>(*this)) {
    icon = loadIcon();
    setAcceptDrops(true);
    setWindowIcon(icon);
    std::printf("Settings: %s\n", qPrintable(settings.fileName()));
    // Flushed so the line appears at once even when stdout is a pipe or a file, where it would
    // otherwise sit in the buffer.
    std::fflush(stdout);

    connectWorker();
    connection = new ConnectionAttempt(state, this);
    deviceQuery = new DeviceQuery(this);
    portWatch = new PortWatch(this);
    bands = new BandsModel(this);
    sweepPanel = new SweepPanel(*this);
    connectionPanel = new ConnectionPanel(*this);
    markerPanel = new MarkerPanel(*this);
    chartBoard = new ChartBoard(*this);
    benchSetup = new BenchSetup(*this);
    sweepFiles = new SweepFiles(*this);

    logger.debug(QStringLiteral("Building user interface"));
    // Needs markerPanel to exist, because the title refresh also sets the panel's partial mark.
    updateTitle();
    QGridLayout *grid = buildFrame();
    chartBoard->createCharts();
    buildColumns(grid);
    // The display settings window placed the charts (buildWindowButtons).
    // A stored size (or the default) smaller than the layout at this font would open with a
    // scroll bar; one stored on a larger screen must not open off screen.
    const QSize stored(
        settings_values::boundedInt(settings, QStringLiteral("WindowWidth"), 1350, 200, 20000),
        settings_values::boundedInt(settings, QStringLiteral("WindowHeight"), 950, 200, 20000));
    // The dark mode restyles the marker boxes after their column was laid out: rows cached
    // before would measure the column too narrow.
    for (QLayout *l : findChildren<QLayout *>())
        l->invalidate();
    // expandedTo takes the larger value in each direction: a stored 1350 x 950 with a layout that
    // needs 1500 x 900 asks for 1500 x 950.
    screen_fit::resize(this, stored.expandedTo(wholeLayoutSize()));
    benchSetup->restoreSetup();
    remoteControl->applyStored();
    logger.debug(QStringLiteral("Finished building interface"));
}

void Vantrel::connectWorker() {
    // A placeholder device, so `state.vna` is not null before an analyser is connected.
    state.vna = std::make_shared<InvalidVNA>();
    state.worker->interpolateCalibration =
        settings.value(QStringLiteral("CalibrationInterpolation"), true).toBool();
    WorkerSignals *ws = &state.worker->signals;
    connect_worker_updates(ws, this, [this] { sweepUpdated(); });
    // These use the default connection type: a signal emitted on a pool thread is queued and its
    // slot runs on this window's thread, where widgets may be touched.
    connect(ws, &WorkerSignals::finished, this, &Vantrel::sweepFinished);
    connect(ws, &WorkerSignals::sweepError, this, &Vantrel::showSweepError);
    connect(ws, &WorkerSignals::fatalSweepError, this, &Vantrel::showFatalSweepError);
}

// Puts the content in a scroll area and the status line below it, outside the scrolled part, so
// notes stay in view on a small screen. Returns the empty grid that buildColumns fills.
QGridLayout *Vantrel::buildFrame() {
    auto *windowLayout = new QVBoxLayout(this);
    auto *scrollArea = new QScrollArea;
    scrollArea->setWidgetResizable(true);
    windowLayout->addWidget(scrollArea);
    statusBar = new QStatusBar;
    statusBar->setSizeGripEnabled(false);
    windowLayout->addWidget(statusBar);
    // Before the device settings window, which offers its settings; it serves from the end of
    // construction on.
    remoteControl = new RemoteControl(*this);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    scrollArea->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *content = new QWidget;
    scrollArea->setWidget(content);
    return new QGridLayout(content);
}

// Grid column 0 takes the controls, 1 the marker readouts and 2 the charts. Boxes stack in the
// left column in the order of the calls below, so moving a call moves its box on screen.
void Vantrel::buildColumns(QGridLayout *grid) {
    QGridLayout *chartGrid = chartBoard->buildGrid();
    auto *leftColumn = new QVBoxLayout;
    QFrame *markerFrame = markerPanel->buildFrame();
    auto *rightColumn = new QVBoxLayout;
    rightColumn->addLayout(chartGrid);
    grid->addLayout(leftColumn, 0, 0);
    grid->addWidget(markerFrame, 0, 1);
    grid->addLayout(rightColumn, 0, 2);

    sweepPanel->build(leftColumn);
    connect(sweepPanel, &SweepPanel::starting, this, &Vantrel::clearReadouts);
    sweepSaving = new SweepSaving(state, this);
    sweepSettingsWindow = new SweepSettingsWindow(*workbench_, this);
    createMarkerTools();
    markerPanel->buildBox(leftColumn);
    chartBoard->giveChartsMarkersAndBands();
    buildMarkerColumn();
    buildTdrBox(leftColumn);
    // This stretch takes up the spare height: what was added before it stays at the top, and what
    // follows sits at the bottom.
    leftColumn->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));
    buildReferenceBox(leftColumn);
    deviceSettingsWindow = new DeviceSettingsWindow(*workbench_, this);
    connectionPanel->build(leftColumn);
    buildFileWindow();
    buildWindowButtons(leftColumn);
    leftColumn->setSpacing(4);
    left_column::tightenBoxes(this);
}

// The order matters: everything that works on `state` from outside or from another thread is
// stopped before the members go. Child widgets are deleted later by the base class, after `state`
// is already gone.
Vantrel::~Vantrel() {
    // No script may reach the window while it goes.
    delete remoteControl;
    remoteControl = nullptr;
    // Before `state` goes: the attempt and a query work on its port (a query's wait ends at
    // once on the interrupted port).
    delete connection;
    connection = nullptr;
    if (deviceQuery->isBusy())
        state.serial.interrupt();
    delete deviceQuery;
    deviceQuery = nullptr;
    state.worker->stopped = true;
    // Waits without a time limit, unlike closeEvent, since a sweep that outlived this body would
    // use a destroyed `state`.
    state.threadpool.waitForDone();
    // Pop-out copies are top-level windows of their own.
    for (Chart *c : qAsConst(chartBoard->subscribing_charts))
        if (!c->parent())
            delete c;
    qDeleteAll(markers);
}

// Adds up the layout from the content's minimum, because a scroll area's own hint is capped and
// would come out too small. For content of 1200 x 800, a frame width of 1, a status line of 100 x
// 20, margins of 9 and spacing of 6, the width is 1202 + 18 = 1220 and the height 802 + 6 + 20 +
// 18 = 846.
QSize Vantrel::wholeLayoutSize() const {
    const auto *area = findChild<QScrollArea *>();
    const QLayout *outer = layout();
    const QMargins margins = outer->contentsMargins();
    const int frame = 2 * area->frameWidth();
    const QSize content = area->widget()->minimumSizeHint() + QSize(frame, frame);
    const QSize under = statusBar->sizeHint();
    return QSize(qMax(content.width(), under.width()) + margins.left() + margins.right(),
                 content.height() + outer->spacing() + under.height() + margins.top() +
                     margins.bottom());
}

void Vantrel::showError(const QString &text) { errorPresenter(text); }

// The paths reach the presenter through the member, as its signature takes only the text. They are
// cleared afterwards so that a later plain error does not inherit them.
void Vantrel::showError(const QString &text, const QStringList &paths) {
    errorPaths = paths;
    errorPresenter(text);
    errorPaths.clear();
}

void Vantrel::showStatus(const QString &text, int timeoutMs) {
    statusBar->showMessage(text, timeoutMs);
}

void Vantrel::showWindow(QWidget *window) {
    window->show();
    // show() does nothing for a window that is already visible; activating it brings the focus to
    // it.
    window->activateWindow();
}

void Vantrel::displaySettingsWindow() { showWindow(displaySetupWindow); }
void Vantrel::displaySweepSettingsWindow() { showWindow(sweepSettingsWindow); }
void Vantrel::displayDeviceSettingsWindow() { showWindow(deviceSettingsWindow); }
void Vantrel::displayCalibrationWindow() { showWindow(calibrationWindow); }
void Vantrel::displayFileWindow() { showWindow(fileWindow); }
void Vantrel::displayTDRWindow() {
    // During a first pass with no TDR view visible, showSnapshot only notes that the profile is
    // due. It is worked out here so the window does not open on an older one.
    if (tdrDeferred_)
        updateTdr(*state.s11());
    showWindow(tdr_window);
}
void Vantrel::displayAnalysisWindow() { showWindow(analysis_window); }
void Vantrel::displayAboutWindow() { showWindow(aboutWindow); }
void Vantrel::displayLimitLines() {
    limitLinesWindow->showCurrent();
    showWindow(limitLinesWindow);
}

void Vantrel::displayMarkerTable() {
    // markerUpdated leaves a hidden table alone, so its rows may be out of date. The size is
    // fitted after the refresh, and only on opening, which keeps the size of a table already open.
    markerTableWindow->refresh();
    if (!markerTableWindow->isVisible())
        markerTableWindow->fitToTable();
    showWindow(markerTableWindow);
}

void Vantrel::closeEvent(QCloseEvent *event) {
    // All three are told to stop before the settings are written, so they can wind down meanwhile
    // and less waiting is left below.
    state.worker->stopped = true;
    connection->cancel();
    deviceQuery->cancel();
    benchSetup->storeSetup();
    settings.setValue(QStringLiteral("MarkerCount"), markers.size());
    // The keys count from 1: the marker at index 0 is stored as Marker1Color.
    for (int i = 0; i < markers.size(); ++i)
        settings.setValue(QStringLiteral("Marker%1Color").arg(i + 1), markers.at(i)->color);
    settings.setValue(QStringLiteral("WindowHeight"), height());
    settings.setValue(QStringLiteral("WindowWidth"), width());
    // Written out now, because ending the process skips the QSettings destructor that would
    // otherwise do it.
    settings.sync();
    bands->saveSettings();
    // A connection attempt and a sweep share the one 2.5 s bound.
    QElapsedTimer waited;
    waited.start();
    // If the connection takes 1800 ms, the sweep gets the remaining 700. Once the time is used up,
    // qMax gives 0, a mere check; a value of -1 would mean waiting without limit.
    connection->wait(2500);
    const bool idle = state.threadpool.waitForDone(int(qMax<qint64>(0, 2500 - waited.elapsed())));
    // No destructor runs at the end: the analyser is handed back here, unless a sweep still
    // holds the line.
    if (idle && !connection->isBusy() && state.vna)
        state.vna->leave();
    // Comes first because the default `endProcess` does not return; a replacement that does return
    // finds the event already accepted.
    event->accept();
    endProcess();
}

void Vantrel::changeFont(const QFont &font) {
    const QString sample = QStringLiteral("0.123456789 0.123456789 MHz \u2126");
    QFont normal(font);
    normal.setPointSize(8);
    const double newWidth = QFontMetricsF(font).boundingRect(sample).width();
    const double normalWidth = QFontMetricsF(normal).boundingRect(sample).width();
    // The factor compares the sample's width with the same font at 8 points: 360 against 240 gives
    // 1.5. A zero width, which would divide by zero, falls back to 1.0.
    scaleFactor = normalWidth > 0 ? newWidth / normalWidth : 1.0;
    logger.debug(QStringLiteral("New font width: %1, normal font: %2, factor: %3")
                     .arg(newWidth, 0, 'f', 6)
                     .arg(normalWidth, 0, 'f', 6)
                     .arg(scaleFactor, 0, 'f', 6));
    for (Marker *m : qAsConst(markers)) {
        // The title's style sheet holds the old size and would override the new font.
        m->getGroupBox()->setStyleSheet(QString());
        m->getGroupBox()->setFont(font);
        m->setScale(scaleFactor);
    }
    sweepPanel->sizeStepLabel(font);
    connectionPanel->fitToFont(font);
    sweepPanel->fitFields();
    // The left column widens with the font so the fields keep their room.
    left_column::fitBoxes(this, scaleFactor);
}

void Vantrel::setSweepTitle(const QString &title) {
    state.setSweepTitle(title);
    chartBoard->setSweepTitle(title);
}

void Vantrel::showSweepError() {
    showError(state.worker->errorMessage());
    // Bytes left over from the broken-off exchange would otherwise be read as the answer to the
    // next command.
    discard_serial_input(state);
    sweepFinished();
    // The sweep cleared the readouts; they show the data still held again.
    dataUpdated();
}

void Vantrel::showFatalSweepError() {
    // The connection side is left to the panel; the refresh then refills the readouts, cleared
    // when the sweep started, from the data still held.
    connectionPanel->sweepLostAnalyser();
    dataUpdated();
}

bool Vantrel::deviceBusy() const { return deviceQuery->isBusy(); }

void Vantrel::setLimitLines(const LimitSegments &segments) {
    limitLines = segments;
    // The cast gives null for a chart that is not a FrequencyChart, and such charts are passed
    // over.
    for (Chart *c : qAsConst(chartBoard->subscribing_charts))
        if (auto *f = qobject_cast<FrequencyChart *>(c))
            f->setLimits(segments);
}

namespace {
// The local Touchstone files among the dropped items, in their order.
QStringList droppedTouchstones(const QMimeData *mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        // Empty for a URL that is not a local file, so web links fail the ending test below.
        // FILTER.S2P passes it, notes.txt does not.
        const QString path = url.toLocalFile();
        if (path.endsWith(QLatin1String(".s1p"), Qt::CaseInsensitive) ||
            path.endsWith(QLatin1String(".s2p"), Qt::CaseInsensitive))
            paths << path;
    }
    return paths;
}
} // namespace

void Vantrel::dragEnterEvent(QDragEnterEvent *event) {
    // Left unaccepted, the drag shows as refused and no drop follows. One Touchstone file among
    // other items is enough to accept.
    if (!droppedTouchstones(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Vantrel::dropEvent(QDropEvent *event) {
    const QStringList paths = droppedTouchstones(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    sweepFiles->loadFiles(paths);
}

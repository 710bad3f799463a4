// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/WindowWorkbench.h"

#include "core/log/Logging.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/RemoteControlBox.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace {
// Gives other parts of the program access to the main window through one object that holds only a
// reference to it, so the window must outlive it. Most calls pass straight on to the window, its
// sweep panel or its chart board. The real work lies in placing charts in the grid and in adding
// and removing markers, where the markers list and the rows of the control form have to stay in
// step.
const vlog::Logger logger("Vantrel.Vantrel");
// Charts in the main window's grid shrink to this, so six fit beside the controls on a small
// screen; pop-outs keep their own minimum.
constexpr int kChartCellMinimum = 200;
} // namespace

WindowWorkbench::WindowWorkbench(Vantrel &window)
    : window_(window) {}

AppState &WindowWorkbench::state() { return window_.state; }

QSettings &WindowWorkbench::settings() { return window_.settings; }

const QIcon &WindowWorkbench::icon() const { return window_.icon; }

void WindowWorkbench::showError(const QString &text, const QStringList &paths) {
    window_.showError(text, paths);
}

void WindowWorkbench::showStatus(const QString &text, int timeoutMs) {
    window_.showStatus(text, timeoutMs);
}

void WindowWorkbench::showWarning(const QString &title, const QString &text) {
    window_.warningPresenter(title, text);
}

// This is the window's live list, not a copy: addMarker() and removeLastMarker() change it, so do
// not call them while iterating over it.
const QList<Marker *> &WindowWorkbench::markers() const { return window_.markers; }

BandsModel &WindowWorkbench::bands() { return *window_.bands; }

const LimitSegments &WindowWorkbench::limitLines() const { return window_.limitLines; }

void WindowWorkbench::setLimitLines(const LimitSegments &segments) {
    window_.setLimitLines(segments);
}

DeviceQuery &WindowWorkbench::deviceQuery() { return *window_.deviceQuery; }

SweepSaving &WindowWorkbench::sweepSaving() { return *window_.sweepSaving; }

// Each call builds a new box without a parent, so the caller has to place it in a layout or
// otherwise own it.
QWidget *WindowWorkbench::makeRemoteControlBox() {
    return new RemoteControlBox(*window_.remoteControl);
}

// The sweep controls are implemented by this same object, so the result lives exactly as long as
// the workbench.
SweepControls &WindowWorkbench::sweepControls() { return *this; }

void WindowWorkbench::setReference(const DatapointList &s11, const DatapointList &s21,
                                   const QString &source) {
    window_.setReference(s11, s21, source);
}

void WindowWorkbench::showFourParameters(const DatapointList &s11, const DatapointList &s21,
                                         const DatapointList &s12, const DatapointList &s22,
                                         const QString &source) {
    window_.showFourParameters(s11, s21, s12, s22, source);
}

void WindowWorkbench::forgetFourParameters() { window_.forgetFourParameters(); }

void WindowWorkbench::refreshShown() { window_.dataUpdated(); }

void WindowWorkbench::showTdrResult(const QString &text) {
    window_.tdr_result_label->setText(text);
}

// Qt drops the connection when context is destroyed, so onShown may use what context owns. The
// returned handle lets a caller disconnect sooner.
QMetaObject::Connection WindowWorkbench::whenDataShown(QObject *context,
                                                       std::function<void()> onShown) {
    return QObject::connect(&window_, &Vantrel::dataAvailable, context, std::move(onShown));
}

QString WindowWorkbench::startText() const { return window_.sweepPanel->sweepStartInput->text(); }

QString WindowWorkbench::stopText() const { return window_.sweepPanel->sweepEndInput->text(); }

QString WindowWorkbench::segmentsText() const { return window_.sweepPanel->sweepCountInput->text(); }

// setText() emits textChanged but not textEdited, so the signal is sent by hand. It goes out once,
// after both ends are in, so its handlers do not see a half-changed range.
void WindowWorkbench::enterRange(const QString &start, const QString &stop) {
    window_.sweepPanel->sweepStartInput->setText(start);
    window_.sweepPanel->sweepEndInput->setText(stop);
    // As if typed: centre and span follow the new range.
    Q_EMIT window_.sweepPanel->sweepEndInput->textEdited(window_.sweepPanel->sweepEndInput->text());
}

// Calls the panel's updates directly, after all three texts are in, because the step size has to
// reflect the new range as well as the new segment count.
void WindowWorkbench::enterRange(const QString &start, const QString &stop,
                                 const QString &segments) {
    window_.sweepPanel->sweepStartInput->setText(start);
    window_.sweepPanel->sweepEndInput->setText(stop);
    window_.sweepPanel->sweepCountInput->setText(segments);
    window_.sweepPanel->updateCenterSpan();
    window_.sweepPanel->updateStepSize();
}

void WindowWorkbench::startSweep() { window_.sweepPanel->sweep(); }

// The enabled state of the Stop button serves as the running flag, so code that enables or
// disables that button also changes this answer.
bool WindowWorkbench::sweepRunning() const { return window_.sweepPanel->btnStopSweep->isEnabled(); }

void WindowWorkbench::setSweepTitle(const QString &title) { window_.setSweepTitle(title); }

void WindowWorkbench::sweepSettingsChanged() { window_.sweepPanel->updateStepSize(); }

void WindowWorkbench::correctionChanged() { window_.updateTitle(); }

const QList<Chart *> &WindowWorkbench::charts() const { return window_.chartBoard->subscribing_charts; }

const QList<Chart *> &WindowWorkbench::selectableCharts() const {
    return window_.chartBoard->selectable_charts;
}

const QList<Chart *> &WindowWorkbench::s11Charts() const { return window_.chartBoard->s11charts; }

LogMagChart &WindowWorkbench::returnLossChart() { return *window_.chartBoard->s11LogMag; }

// Clears the cell, then shows the named chart there. If several selectable charts share the name,
// the last one is used.
void WindowWorkbench::placeChart(int row, int column, const QString &name) {
    Chart *found = nullptr;
    for (Chart *c : qAsConst(window_.chartBoard->selectable_charts))
        if (c->name == name)
            found = c;
    QGridLayout *grid = window_.chartBoard->charts_layout;
    // Only the chart in this cell goes: the first-start note spans the grid over the charts.
    for (int i = grid->count() - 1; i >= 0; --i) {
        int r = 0, c = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &r, &c, &rows, &columns);
        QWidget *old = grid->itemAt(i)->widget();
        // Items without a widget fail the cast as well and stay in the grid.
        if (r != row || c != column || !qobject_cast<Chart *>(old))
            continue;
        // takeAt() hands over the layout item only. The chart itself is hidden and not deleted,
        // since the chart board still lists it and it may be placed again.
        delete grid->takeAt(i);
        old->hide();
    }
    // An unknown name therefore leaves the cell empty, because the old chart has already gone.
    if (!found)
        return;
    Chart *shown = found;
    // A widget can hold only one place in the grid, so a chart shown in another cell is copied.
    // Since this cell was cleared first, placing a chart where it already stands makes no copy.
    if (grid->indexOf(found) >= 0) {
        logger.debug(QStringLiteral("%1 is already shown, duplicating.").arg(name));
        shown = window_.chartBoard->copyChart(found);
    }
    shown->setMinimumSize(kChartCellMinimum, kChartCellMinimum);
    grid->addWidget(shown, row, column);
    // A chart hidden by an earlier replacement stays hidden when it is added to a layout again, so
    // it has to be shown explicitly.
    if (shown->isHidden())
        shown->show();
}

// The count before the append is both the new marker's index and its row in the control form: with
// two markers present, the third goes in at row 2.
void WindowWorkbench::addMarker(Marker *marker) {
    const int n = window_.markers.size();
    window_.markers.append(marker);
    window_.markerPanel->marker_data_layout->addWidget(marker->getGroupBox());
    window_.prepareMarker(marker);
    const auto row = marker->getRow();
    window_.markerPanel->marker_control_layout->insertRow(n, row.first, row.second);
    // The first marker takes mouse control, so that one is selected from the start.
    if (n == 0)
        marker->isMouseControlledRadioButton->setChecked(true);
}

// Needs at least one marker, as takeLast() must not be called on an empty list. The count is read
// before the removal, so n - 1 is the form row of the marker taken.
void WindowWorkbench::removeLastMarker() {
    const int n = window_.markers.size();
    Marker *marker = window_.markers.takeLast();
    // Cut off first, so that no update reaches the window from a marker already out of the list.
    QObject::disconnect(marker, &Marker::updated, &window_, &Vantrel::markerUpdated);
    window_.markerPanel->marker_data_layout->removeWidget(marker->getGroupBox());
    // takeRow() detaches the row without deleting its widgets, as removeRow() would, and leaves
    // both layout items to be dealt with here.
    const QFormLayout::TakeRowResult row = window_.markerPanel->marker_control_layout->takeRow(n - 1);
    // The label belongs to the form row and not to the marker, so it is deleted here along with
    // its item.
    if (row.labelItem) {
        delete row.labelItem->widget();
        delete row.labelItem;
    }
    // The control row's layout and widgets go back to the marker, which destroys them.
    if (row.fieldItem && row.fieldItem->layout())
        row.fieldItem->layout()->setParent(nullptr);
    // Taking these widgets out of the panel ends its ownership of them before the marker goes.
    for (QWidget *w : std::initializer_list<QWidget *>{
             marker->frequencyInput, marker->btnColorPicker, marker->isMouseControlledRadioButton,
             marker->getGroupBox()}) {
        w->hide();
        w->setParent(nullptr);
    }
    // Comes last, because the steps above still reach the widgets through the marker.
    delete marker;
}

void WindowWorkbench::changeFont(const QFont &font) { window_.changeFont(font); }

double WindowWorkbench::scaleFactor() const { return window_.scaleFactor; }

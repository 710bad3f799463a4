// SPDX-License-Identifier: GPL-3.0-or-later
// Trace memories in the main window: the reference as memory 1, the stored and hold traces,
// what every chart draws of them and the trace math its data shows.
#include "core/rf/TraceMath.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/MemoriesWindow.h"
#include "gui/app/TraceMemories.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/charts/GroupDelayChart.h"

#include <mutex>

// Gathers the reference and the other memories into one list of rows and feeds it to the charts
// and their trace math. The reference takes row 0 whenever either of its lists holds points;
// memoryOffset() makes the same test, and the two must agree for row numbers to reach the right
// memory. feedMemories() passes on the visible rows, while chartDataFor() combines a chart's data
// with the row picked by mathMemoryRow(). Rows are rebuilt at each call, so a row number holds
// only until a memory or the reference comes or goes.
QList<Vantrel::MemoryRow> Vantrel::memoryRows() const {
    QList<MemoryRow> rows;
    if (!referenceS11data.empty() || !referenceS21data.empty()) {
        MemoryRow r;
        r.name = QStringLiteral("Reference");
        r.color = referenceColorShown();
        r.visible = referenceVisible;
        r.renamable = false;
        r.s11 = referenceS11data;
        r.s21 = referenceS21data;
        r.points = int(referenceS11data.size());
        rows << r;
    }
    for (const TraceMemories::Memory &m : memories->memories()) {
        MemoryRow r;
        r.name = m.name;
        r.color = m.color;
        r.visible = m.visible;
        r.renamable = m.kind == TraceMemories::Kind::Stored;
        r.s11 = m.s11;
        r.s21 = m.s21;
        r.points = int(m.s11.size());
        rows << r;
    }
    return rows;
}

// The first subscribing chart speaks for all of them; blue stands in when there is none.
QColor Vantrel::referenceColorShown() const {
    for (const Chart *c : chartBoard->subscribing_charts)
        return c->referenceColor;
    return QColor(0, 0, 255);
}

// With a reference, row 3 is index 2 in memories; without one it is index 3.
int Vantrel::memoryOffset() const {
    return referenceS11data.empty() && referenceS21data.empty() ? 0 : 1;
}

void Vantrel::setMemoryVisible(int row, bool visible) {
    if (row < memoryOffset()) {
        referenceVisible = visible;
        if (visible)
            feedChartReferences();
        else
            chartBoard->resetReferences();
        // The flag also decides whether the reference can be the math's memory, so traces and
        // captions are rebuilt.
        feedMemories();
        return;
    }
    memories->setVisible(row - memoryOffset(), visible);
}

void Vantrel::renameMemory(int row, const QString &name) {
    if (row >= memoryOffset())
        memories->rename(row - memoryOffset(), name);
}

// Returns the index in memories, not a row: with a reference held, the row is one higher. On
// failure the user is warned and the result is -1. An empty S21 does not prevent storing.
int Vantrel::storeMemory(const QString &name) {
    const SweepSnapshotPtr shown = state.snapshot();
    const DatapointList &s11 = *shown->s11, &s21 = *shown->s21;
    if (s11.empty()) {
        warningPresenter(QStringLiteral("No data to store"),
                         QStringLiteral("There is no sweep to keep as a memory."));
        return -1;
    }
    const int at = memories->store(name, s11, s21);
    if (at < 0)
        warningPresenter(QStringLiteral("Memories full"),
                         QStringLiteral("%1 memories are kept already: remove one to store "
                                        "another.")
                             .arg(TraceMemories::kMaxStored));
    return at;
}

void Vantrel::removeMemory(int row) {
    // Without this test -1 would count as below the offset and reset the reference.
    if (row < 0)
        return;
    if (row < memoryOffset()) {
        resetReference();
        return;
    }
    memories->remove(row - memoryOffset());
}

void Vantrel::feedMemories() {
    const QList<MemoryRow> rows = memoryRows();
    const int offset = memoryOffset();
    for (Chart *c : qAsConst(chartBoard->subscribing_charts)) {
        auto *chart = qobject_cast<FrequencyChart *>(c);
        // The group delay chart maps only its own lists; the combined chart has two feeds.
        if (!chart || qobject_cast<GroupDelayChart *>(c) || chartBoard->combinedCharts.contains(c))
            continue;
        // Memories keep S11 and S21 only.
        if (chartBoard->s22charts.contains(c) || chartBoard->s12charts.contains(c))
            continue;
        const bool s21 = chartBoard->s21charts.contains(c);
        QVector<MemoryTrace> traces;
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows[i].visible)
                continue;
            MemoryTrace t;
            t.name = rows[i].name;
            t.color = rows[i].color;
            // A copy of the points, so the chart's trace does not depend on rows, which ends with
            // this call.
            t.points = std::make_shared<const DatapointList>(s21 ? rows[i].s21 : rows[i].s11);
            // With a reference the offset is 1, so row 0 is passed on but not drawn and row 1 is
            // drawn; without one, row 0 is drawn too.
            t.drawn = i >= offset; // the chart draws the reference itself
            traces << t;
        }
        // Called even when traces is empty, so that memories hidden or removed since the last feed
        // disappear.
        chart->setMemoryTraces(traces, mathTextFor(*chart));
    }
    if (memoriesWindow && memoriesWindow->isVisible())
        memoriesWindow->refresh();
}

// S11 decides for S21 charts as well, so all charts use the same memory. With the reference hidden
// and the first stored trace visible and filled, the result is 1.
int Vantrel::mathMemoryRow() const {
    const QList<MemoryRow> rows = memoryRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].visible && !rows[i].s11.empty())
            return i;
    return -1;
}

QString Vantrel::mathTextFor(const FrequencyChart &chart) const {
    if (chart.traceMath() == FrequencyChart::TraceMath::Data)
        return QString();
    const int row = mathMemoryRow();
    const QString op = chart.traceMath() == FrequencyChart::TraceMath::DataMinusMemory
                           ? QStringLiteral("Data - ")
                           : QStringLiteral("Data / ");
    // chartDataFor() returns the data unchanged in this case, and the caption says so.
    if (row < 0)
        return op + QStringLiteral("Memory: no memory shown, data as measured");
    return op + memoryRows().at(row).name;
}

std::shared_ptr<const DatapointList>
Vantrel::chartDataFor(Chart *c, const std::shared_ptr<const DatapointList> &data, bool s21) const {
    auto *chart = qobject_cast<FrequencyChart *>(c);
    // Without math the caller gets its own list back, not a copy.
    if (!chart || chart->traceMath() == FrequencyChart::TraceMath::Data)
        return data;
    const int row = mathMemoryRow();
    if (row < 0)
        return data;
    const MemoryRow memory = memoryRows().at(row);
    // In dB a difference is a quotient of the values; elsewhere Data - Memory subtracts them.
    const TraceOperation op =
        chart->traceMath() == FrequencyChart::TraceMath::DataOverMemory || chart->decibelValues()
            ? TraceOperation::Quotient
            : TraceOperation::Difference;
    // For example 0.1 over 0.5 is 0.2: in dB, -20 less about -6 gives about -14.
    return std::make_shared<const DatapointList>(
        trace_math(*data, s21 ? memory.s21 : memory.s11, op));
}

void Vantrel::displayMemoriesWindow() {
    // feedMemories() passes over a hidden window, so its rows are brought up to date before it
    // shows.
    memoriesWindow->refresh();
    showWindow(memoriesWindow);
}

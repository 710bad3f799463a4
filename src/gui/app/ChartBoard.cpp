// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/ChartBoard.h"

#include "core/log/Logging.h"
#include "core/settings/BandsModel.h"
#include "gui/charts/TDRChart.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/ChartAreaHint.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/CapacitanceChart.h"
#include "gui/charts/CombinedLogMagChart.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/charts/GroupDelayChart.h"
#include "gui/charts/InductanceChart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/MagnitudeChart.h"
#include "gui/charts/MagnitudeZChart.h"
#include "gui/charts/PermeabilityChart.h"
#include "gui/charts/PhaseChart.h"
#include "gui/charts/PolarChart.h"
#include "gui/charts/QualityFactorChart.h"
#include "gui/charts/RealImaginaryChart.h"
#include "gui/charts/SParameterChart.h"
#include "gui/charts/SmithChart.h"
#include "gui/charts/VSWRChart.h"
#include "gui/widgets/ScreenFit.h"

#include <QGridLayout>

namespace {
// Creates the window's charts, sorts them into lists and works through those lists from then on.
// The lists named after S-parameters and combinedCharts decide which data a chart receives;
// subscribing_charts decides who gets markers, bands, titles and repaints. createCharts has to run
// first, since it fills the lists; createTdrCharts and copyChart append to them, and
// giveChartsMarkersAndBands reaches only charts listed by then. A pop-out is a copy in the same
// data lists as its original, so both are fed together.
const vlog::Logger logger("Vantrel.Vantrel");
// A lower bound for each side separately: a chart of 300 by 500 asks for a pop-out of 600 by 500.
constexpr QSize kPopoutSize(600, 450);

// Passes the arguments on to the chart's constructor, so a chart with an extra one, such as the
// S21 group delay, is made the same way. As a child of the owner, the chart is deleted with it.
template <typename T, typename... Args> T *hidden(QWidget *owner, Args &&...args) {
    auto *chart = new T(std::forward<Args>(args)...);
    // Owned by the window; hidden until the grid places it.
    chart->setParent(owner);
    chart->hide();
    chart->deferWhileHidden = true;
    return chart;
}
} // namespace

ChartBoard::ChartBoard(Vantrel &window)
    : QObject(&window)
    , window_(window) {}

void ChartBoard::createCharts() {
    s11SmithChart = hidden<SmithChart>(&window_, QStringLiteral("S11 Smith Chart"));
    s21PolarChart = hidden<PolarChart>(&window_, QStringLiteral("S21 Polar Plot"));
    s11SParameterChart = hidden<SParameterChart>(&window_, QStringLiteral("S11 Real/Imaginary"));
    s21SParameterChart = hidden<SParameterChart>(&window_, QStringLiteral("S21 Real/Imaginary"));
    s11LogMag = hidden<LogMagChart>(&window_, QStringLiteral("S11 Return Loss"));
    s21LogMag = hidden<LogMagChart>(&window_, QStringLiteral("S21 Gain"));
    s11Mag = hidden<MagnitudeChart>(&window_, QStringLiteral("|S11|"));
    s21Mag = hidden<MagnitudeChart>(&window_, QStringLiteral("|S21|"));
    s11MagZ = hidden<MagnitudeZChart>(&window_, QStringLiteral("S11 |Z|"));
    s11Phase = hidden<PhaseChart>(&window_, QStringLiteral("S11 Phase"));
    s21Phase = hidden<PhaseChart>(&window_, QStringLiteral("S21 Phase"));
    s11GroupDelay = hidden<GroupDelayChart>(&window_, QStringLiteral("S11 Group Delay"));
    s11CapacitanceChart = hidden<CapacitanceChart>(&window_, QStringLiteral("S11 Serial C"));
    s11InductanceChart = hidden<InductanceChart>(&window_, QStringLiteral("S11 Serial L"));
    s21GroupDelay = hidden<GroupDelayChart>(&window_, QStringLiteral("S21 Group Delay"), false);
    permabilityChart =
        hidden<PermeabilityChart>(&window_, QStringLiteral("S11 R/\u03c9 & X/\u03c9"));
    s11VSWR = hidden<VSWRChart>(&window_, QStringLiteral("S11 VSWR"));
    s11QualityFactor = hidden<QualityFactorChart>(&window_, QStringLiteral("S11 Quality Factor"));
    s11RealImaginary = hidden<RealImaginaryChart>(&window_, QStringLiteral("S11 R+jX"));
    // The two time-domain charts join here with the time-domain window.
    combinedLogMag = hidden<CombinedLogMagChart>(&window_, QStringLiteral("S11 & S21 LogMag"));
    s22SmithChart = hidden<SmithChart>(&window_, QStringLiteral("S22 Smith Chart"));
    s22LogMag = hidden<LogMagChart>(&window_, QStringLiteral("S22 Return Loss"));
    s12LogMag = hidden<LogMagChart>(&window_, QStringLiteral("S12 Gain"));

    // The lists copy the pointers, so they can be filled only once the charts above exist, and the
    // loop below needs subscribing_charts filled.
    setLists();
    for (Chart *c : qAsConst(subscribing_charts))
        subscribe(c);
}

// Assigns the lists afresh from the chart pointers. It has to run before createTdrCharts and
// copyChart, because running it later would drop the charts they appended.
void ChartBoard::setLists() {
    s11charts = {s11SmithChart,
                 s11LogMag,
                 s11Mag,
                 s11MagZ,
                 s11Phase,
                 s11GroupDelay,
                 s11VSWR,
                 s11RealImaginary,
                 s11QualityFactor,
                 s11SParameterChart,
                 s11CapacitanceChart,
                 s11InductanceChart,
                 permabilityChart};
    s21charts = {s21PolarChart, s21LogMag, s21Mag, s21Phase, s21GroupDelay, s21SParameterChart};
    s22charts = {s22SmithChart, s22LogMag};
    s12charts = {s12LogMag};
    combinedCharts = {combinedLogMag};
    // 13 charts for S11, 6 for S21, 2 for S22, 1 for S12 and the combined one make 23, in this
    // order.
    selectable_charts = s11charts + s21charts + s22charts + s12charts + combinedCharts;
    // The two lists start out equal and then part: the time-domain window's own chart and the
    // pop-out copies join only subscribing_charts.
    subscribing_charts = selectable_charts;
}

// Copies pass through here too, so a pop-out can be popped out in turn, and a change of its trace
// math also refeeds the charts and memories.
void ChartBoard::subscribe(Chart *chart) {
    connect(chart, &Chart::popoutRequested, this, &ChartBoard::popoutChart);
    // The cast gives null for a chart that is not a FrequencyChart, which then gets only the
    // pop-out connection.
    if (auto *f = qobject_cast<FrequencyChart *>(chart))
        connect(f, &FrequencyChart::traceMathChanged, this, [this] {
            window_.refeedCharts();
            window_.feedMemories();
        });
}

// Makes two charts of one profile, because a widget can sit in only one place: tdr_chart goes to
// the time-domain window, tdr_mainwindow_chart to the main window.
void ChartBoard::createTdrCharts(TDRWindow *tdrWindow) {
    // Both charts draw the window's profile and repaint when it changes.
    tdr_chart = new TDRChart(QStringLiteral("TDR"));
    tdr_mainwindow_chart = new TDRChart(QStringLiteral("TDR"));
    tdr_mainwindow_chart->setParent(&window_);
    tdr_mainwindow_chart->hide();
    for (TDRChart *c : {tdr_chart, tdr_mainwindow_chart}) {
        c->setSource(tdrWindow);
        c->setMarkers(&window_.markers);
        // QWidget::update has several overloads; QOverload<> picks the one without arguments.
        connect(tdrWindow, &TDRWindow::updated, c, QOverload<>::of(&QWidget::update));
        connect(c, &Chart::popoutRequested, this, &ChartBoard::popoutChart);
    }
    tdrWindow->setChart(tdr_chart);
    // Only the main window's chart becomes selectable. Neither chart joins a data list, so feed
    // passes them by: they draw from the source set above.
    selectable_charts.append(tdr_mainwindow_chart);
    subscribing_charts.append(tdr_mainwindow_chart);
    subscribing_charts.append(tdr_chart);
}

void ChartBoard::giveChartsMarkersAndBands() {
    for (Chart *c : qAsConst(subscribing_charts)) {
        c->setMarkers(&window_.markers);
        // The bands are copied each time a chart calls this function, so edits to the model show
        // up without another setBands. The capture is fixed here, though: assigning a different
        // model to window_.bands would leave the charts with the earlier one.
        c->setBands([b = window_.bands] {
            ChartBands view;
            view.enabled = b->enabled;
            view.color = b->color;
            view.bands.reserve(b->bands.size());
            for (const Band &band : b->bands)
                view.bands.push_back(ChartBand{band.name, band.start, band.end});
            return view;
        });
    }
}

QGridLayout *ChartBoard::buildGrid() {
    charts_layout = new QGridLayout;
    // Over the whole chart grid until the first data arrives (dataUpdated dismisses it).
    chartHint = new ChartAreaHint;
    // Starts at row 0, column 0 and spans two rows and three columns, so it shares its position
    // with the first chart's cell.
    charts_layout->addWidget(chartHint, 0, 0, 2, 3);
    return charts_layout;
}

// One shared copy per list serves every chart.
void ChartBoard::feed(const std::shared_ptr<const DatapointList> &s11,
                      const std::shared_ptr<const DatapointList> &s21, const SweepChange &change,
                      const std::shared_ptr<const DatapointList> &s22,
                      const std::shared_ptr<const DatapointList> &s12) {
    // A chart showing trace math gets a list of its own: the change holds for it only when
    // that list is the sweep itself.
    const auto feedOne = [&](Chart *c, const std::shared_ptr<const DatapointList> &data, bool s21) {
        auto shown = window_.chartDataFor(c, data, s21);
        // Compares the pointers, not the points, and must come before shown is moved from in the
        // next statement.
        const bool same = shown == data;
        c->setData(std::move(shown), same ? change : SweepChange::all());
    };
    // The awaited span is set before the data, so it is already in place when setData runs. Charts
    // for S22 and S12 are not given one.
    const auto span = window_.awaitedSpan();
    for (const QList<Chart *> *charts : {&s11charts, &s21charts, &combinedCharts})
        for (Chart *c : *charts)
            if (auto *f = dynamic_cast<FrequencyChart *>(c))
                f->setAwaitedSpan(span.first, span.second);
    for (Chart *c : qAsConst(s11charts))
        feedOne(c, s11, false);
    for (Chart *c : qAsConst(s21charts))
        feedOne(c, s21, true);
    // The cast is unchecked, so combinedCharts may hold nothing but CombinedLogMagChart objects,
    // and copy() on one of them must return that type too.
    for (Chart *c : qAsConst(combinedCharts))
        static_cast<CombinedLogMagChart *>(c)->setCombinedData(s11, s21, change);
    // These charts take the list as it is, without the detour through chartDataFor and without the
    // change.
    for (Chart *c : qAsConst(s22charts))
        c->setData(s22);
    for (Chart *c : qAsConst(s12charts))
        c->setData(s12);
}

void ChartBoard::setReferences(const std::shared_ptr<const DatapointList> &s11,
                               const std::shared_ptr<const DatapointList> &s21) {
    // References go to the S11, S21 and combined charts only, while resetReferences clears them on
    // the whole of subscribing_charts.
    for (Chart *c : qAsConst(s11charts))
        c->setReference(s11);
    for (Chart *c : qAsConst(s21charts))
        c->setReference(s21);
    for (Chart *c : qAsConst(combinedCharts))
        static_cast<CombinedLogMagChart *>(c)->setCombinedReference(s11, s21);
}

void ChartBoard::resetReferences() {
    for (Chart *c : qAsConst(subscribing_charts))
        c->resetReference();
}

void ChartBoard::repaint() {
    for (Chart *c : qAsConst(subscribing_charts))
        c->update();
}

void ChartBoard::setSweepTitle(const QString &title) {
    for (Chart *c : qAsConst(subscribing_charts))
        c->setSweepTitle(title);
}

// The copy joins each data list that holds the original, so the next feed reaches it. A
// time-domain chart is in none of them, so its copy lands only in subscribing_charts. No copy
// becomes selectable for the grid.
Chart *ChartBoard::copyChart(Chart *chart) {
    Chart *copy = chart->copy();
    subscribing_charts.append(copy);
    for (QList<Chart *> *list : {&s11charts, &s21charts, &s22charts, &s12charts, &combinedCharts})
        if (list->contains(chart))
            list->append(copy);
    subscribe(copy);
    return copy;
}

void ChartBoard::popoutChart(Chart *chart) {
    logger.debug(QStringLiteral("Requested popout for chart: %1").arg(chart->name));
    Chart *copy = copyChart(chart);
    copy->isPopout = true;
    // Without a parent the copy is a window of its own, and the main window does not delete it as
    // a child.
    copy->setParent(nullptr);
    copy->setWindowIcon(window_.icon);
    copy->setWindowTitle(chart->name);
    // The chart's size in the grid, though never smaller than a useful window, held to the
    // screen (a squeezed grid would open a pop-out too small to read).
    screen_fit::resize(copy, chart->size().expandedTo(kPopoutSize));
    copy->show();
}

// Matches the cell where an item starts, so a spanning item is found only at its top left cell. An
// item there that is no chart, such as the hint, is passed over and the scan goes on; null means
// the cell has no chart.
Chart *ChartBoard::chartAt(int row, int column) const {
    for (int i = 0; i < charts_layout->count(); ++i) {
        int r = 0, c = 0, rows = 0, columns = 0;
        charts_layout->getItemPosition(i, &r, &c, &rows, &columns);
        if (r == row && c == column)
            if (auto *chart = qobject_cast<Chart *>(charts_layout->itemAt(i)->widget()))
                return chart;
    }
    return nullptr;
}

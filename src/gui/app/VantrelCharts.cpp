// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's charts: creation in table order, the chart lists, delivery of sweeps and
// references and pop-out copies.
#include "core/log/Logging.h"
#include "core/settings/BandsModel.h"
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
#include "gui/windows/ScreenFit.h"

#include <QGridLayout>

#include <mutex>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
constexpr QSize kPopoutSize(600, 450);

template <typename T, typename... Args> T *hidden(QWidget *owner, Args &&...args) {
    auto *chart = new T(std::forward<Args>(args)...);
    // Owned by the window; hidden until the grid places it.
    chart->setParent(owner);
    chart->hide();
    chart->deferWhileHidden = true;
    return chart;
}
} // namespace

void Vantrel::createCharts() {
    s11SmithChart = hidden<SmithChart>(this, QStringLiteral("S11 Smith Chart"));
    s21PolarChart = hidden<PolarChart>(this, QStringLiteral("S21 Polar Plot"));
    s11SParameterChart = hidden<SParameterChart>(this, QStringLiteral("S11 Real/Imaginary"));
    s21SParameterChart = hidden<SParameterChart>(this, QStringLiteral("S21 Real/Imaginary"));
    s11LogMag = hidden<LogMagChart>(this, QStringLiteral("S11 Return Loss"));
    s21LogMag = hidden<LogMagChart>(this, QStringLiteral("S21 Gain"));
    s11Mag = hidden<MagnitudeChart>(this, QStringLiteral("|S11|"));
    s21Mag = hidden<MagnitudeChart>(this, QStringLiteral("|S21|"));
    s11MagZ = hidden<MagnitudeZChart>(this, QStringLiteral("S11 |Z|"));
    s11Phase = hidden<PhaseChart>(this, QStringLiteral("S11 Phase"));
    s21Phase = hidden<PhaseChart>(this, QStringLiteral("S21 Phase"));
    s11GroupDelay = hidden<GroupDelayChart>(this, QStringLiteral("S11 Group Delay"));
    s11CapacitanceChart = hidden<CapacitanceChart>(this, QStringLiteral("S11 Serial C"));
    s11InductanceChart = hidden<InductanceChart>(this, QStringLiteral("S11 Serial L"));
    s21GroupDelay = hidden<GroupDelayChart>(this, QStringLiteral("S21 Group Delay"), false);
    permabilityChart = hidden<PermeabilityChart>(this, QStringLiteral("S11 R/\u03c9 & X/\u03c9"));
    s11VSWR = hidden<VSWRChart>(this, QStringLiteral("S11 VSWR"));
    s11QualityFactor = hidden<QualityFactorChart>(this, QStringLiteral("S11 Quality Factor"));
    s11RealImaginary = hidden<RealImaginaryChart>(this, QStringLiteral("S11 R+jX"));
    // The two time-domain charts join here with the time-domain window.
    combinedLogMag = hidden<CombinedLogMagChart>(this, QStringLiteral("S11 & S21 LogMag"));
    s22SmithChart = hidden<SmithChart>(this, QStringLiteral("S22 Smith Chart"));
    s22LogMag = hidden<LogMagChart>(this, QStringLiteral("S22 Return Loss"));
    s12LogMag = hidden<LogMagChart>(this, QStringLiteral("S12 Gain"));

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
    selectable_charts = s11charts + s21charts + s22charts + s12charts + combinedCharts;
    subscribing_charts = selectable_charts;
    for (Chart *c : qAsConst(subscribing_charts)) {
        connect(c, &Chart::popoutRequested, this, &Vantrel::popoutChart);
        if (auto *f = qobject_cast<FrequencyChart *>(c))
            connect(f, &FrequencyChart::traceMathChanged, this, [this] {
                refeedCharts();
                feedMemories();
            });
    }
}

void Vantrel::giveChartsMarkersAndBands() {
    for (Chart *c : qAsConst(subscribing_charts)) {
        c->setMarkers(&markers);
        c->setBands([b = bands] {
            ChartBands view;
            view.enabled = b->enabled;
            view.color = QColor::fromRgba(b->color);
            view.bands.reserve(b->bands.size());
            for (const Band &band : b->bands)
                view.bands.push_back(ChartBand{band.name, band.start, band.end});
            return view;
        });
    }
}

// One shared copy per list serves every chart.
void Vantrel::feedCharts(const std::shared_ptr<const DatapointList> &s11,
                         const std::shared_ptr<const DatapointList> &s21,
                         const SweepChange &change) {
    // A chart showing trace math gets a list of its own: the change holds for it only when
    // that list is the sweep itself.
    const auto feed = [&](Chart *c, const std::shared_ptr<const DatapointList> &data, bool s21) {
        auto shown = chartDataFor(c, data, s21);
        const bool same = shown == data;
        c->setData(std::move(shown), same ? change : SweepChange::all());
    };
    const auto span = awaitedSpan();
    for (const QList<Chart *> *charts : {&s11charts, &s21charts, &combinedCharts})
        for (Chart *c : *charts)
            if (auto *f = dynamic_cast<FrequencyChart *>(c))
                f->setAwaitedSpan(span.first, span.second);
    for (Chart *c : qAsConst(s11charts))
        feed(c, s11, false);
    for (Chart *c : qAsConst(s21charts))
        feed(c, s21, true);
    for (Chart *c : qAsConst(combinedCharts))
        static_cast<CombinedLogMagChart *>(c)->setCombinedData(s11, s21, change);
    // Memories and trace math hold S11 and S21 only.
    static const auto none = std::make_shared<const DatapointList>();
    const bool fourParameters = shownS22_ && fourParameterGeneration_ == state.dataGeneration();
    for (Chart *c : qAsConst(s22charts))
        c->setData(fourParameters ? shownS22_ : none);
    for (Chart *c : qAsConst(s12charts))
        c->setData(fourParameters ? shownS12_ : none);
}

void Vantrel::showFourParameters(const DatapointList &s11, const DatapointList &s21,
                                 const DatapointList &s12, const DatapointList &s22,
                                 const QString &source) {
    saveData(s11, s21, source);
    shownS12_ = std::make_shared<const DatapointList>(s12);
    shownS22_ = std::make_shared<const DatapointList>(s22);
    fourParameterGeneration_ = state.dataGeneration();
    dataUpdated();
}

void Vantrel::refeedCharts() {
    const SweepSnapshotPtr shown = state.snapshot();
    feedCharts(shown->s11, shown->s21);
}

void Vantrel::feedChartReferences() {
    if (!referenceVisible)
        return;
    const auto s11 = std::make_shared<const DatapointList>(referenceS11data);
    const auto s21 = std::make_shared<const DatapointList>(referenceS21data);
    for (Chart *c : qAsConst(s11charts))
        c->setReference(s11);
    for (Chart *c : qAsConst(s21charts))
        c->setReference(s21);
    for (Chart *c : qAsConst(combinedCharts))
        static_cast<CombinedLogMagChart *>(c)->setCombinedReference(s11, s21);
}

void Vantrel::resetChartReferences() {
    for (Chart *c : qAsConst(subscribing_charts))
        c->resetReference();
}

void Vantrel::repaintCharts() {
    for (Chart *c : qAsConst(subscribing_charts))
        c->update();
}

Chart *Vantrel::copyChart(Chart *chart) {
    Chart *copy = chart->copy();
    subscribing_charts.append(copy);
    for (QList<Chart *> *list : {&s11charts, &s21charts, &s22charts, &s12charts, &combinedCharts})
        if (list->contains(chart))
            list->append(copy);
    connect(copy, &Chart::popoutRequested, this, &Vantrel::popoutChart);
    if (auto *f = qobject_cast<FrequencyChart *>(copy))
        connect(f, &FrequencyChart::traceMathChanged, this, [this] {
            refeedCharts();
            feedMemories();
        });
    return copy;
}

void Vantrel::popoutChart(Chart *chart) {
    logger.debug(QStringLiteral("Requested popout for chart: %1").arg(chart->name));
    Chart *copy = copyChart(chart);
    copy->isPopout = true;
    copy->setParent(nullptr);
    copy->setWindowIcon(icon);
    copy->setWindowTitle(chart->name);
    // The chart's size in the grid, though never smaller than a useful window, held to the
    // screen (a squeezed grid would open a pop-out too small to read).
    screen_fit::resize(copy, chart->size().expandedTo(kPopoutSize));
    copy->show();
}

Chart *Vantrel::chartAt(int row, int column) const {
    for (int i = 0; i < charts_layout->count(); ++i) {
        int r = 0, c = 0, rows = 0, columns = 0;
        charts_layout->getItemPosition(i, &r, &c, &rows, &columns);
        if (r == row && c == column)
            if (auto *chart = qobject_cast<Chart *>(charts_layout->itemAt(i)->widget()))
                return chart;
    }
    return nullptr;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/ChartCatalog.h"

#include "gui/charts/TDRChart.h"
#include "gui/charts/CapacitanceChart.h"
#include "gui/charts/CombinedLogMagChart.h"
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

#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>

namespace chart_catalog {
namespace {
// Keeps one table of chart kinds, each with a name, a feed and a factory, so a chart can be
// listed, looked up, built, coloured, filled and turned into a picture by name. A caller finds a
// Kind, calls its create and passes that same Kind's feed to feed(), which relies on the pairing
// when it casts the chart to its concrete type. Data and colours must go in before render(), which
// grabs what the chart holds at that moment. maker() yields the plain factory, which builds a
// chart from its name alone and hands the caller a raw pointer.
template <typename T> std::function<Chart *(const QString &)> maker() {
    return [](const QString &name) -> Chart * { return new T(name); };
}
} // namespace

const std::vector<Kind> &kinds() {
    // Built on the first call and kept until the program ends, so pointers into it stay valid. A
    // kind whose constructor needs more than the name, such as S21 Group Delay with its extra
    // false, has its own lambda instead of maker().
    static const std::vector<Kind> table = {
        {QStringLiteral("S11 Smith Chart"), Feed::S11, maker<SmithChart>()},
        {QStringLiteral("S11 Return Loss"), Feed::S11, maker<LogMagChart>()},
        {QStringLiteral("|S11|"), Feed::S11, maker<MagnitudeChart>()},
        {QStringLiteral("S11 |Z|"), Feed::S11, maker<MagnitudeZChart>()},
        {QStringLiteral("S11 Phase"), Feed::S11, maker<PhaseChart>()},
        {QStringLiteral("S11 Group Delay"), Feed::S11, maker<GroupDelayChart>()},
        {QStringLiteral("S11 VSWR"), Feed::S11, maker<VSWRChart>()},
        {QStringLiteral("S11 R+jX"), Feed::S11, maker<RealImaginaryChart>()},
        {QStringLiteral("S11 Quality Factor"), Feed::S11, maker<QualityFactorChart>()},
        {QStringLiteral("S11 Real/Imaginary"), Feed::S11, maker<SParameterChart>()},
        {QStringLiteral("S11 Serial C"), Feed::S11, maker<CapacitanceChart>()},
        {QStringLiteral("S11 Serial L"), Feed::S11, maker<InductanceChart>()},
        {QStringLiteral("S11 R/\u03c9 & X/\u03c9"), Feed::S11, maker<PermeabilityChart>()},
        {QStringLiteral("S21 Polar Plot"), Feed::S21, maker<PolarChart>()},
        {QStringLiteral("S21 Gain"), Feed::S21, maker<LogMagChart>()},
        {QStringLiteral("|S21|"), Feed::S21, maker<MagnitudeChart>()},
        {QStringLiteral("S21 Phase"), Feed::S21, maker<PhaseChart>()},
        {QStringLiteral("S21 Group Delay"), Feed::S21,
         [](const QString &name) -> Chart * { return new GroupDelayChart(name, false); }},
        {QStringLiteral("S21 Real/Imaginary"), Feed::S21, maker<SParameterChart>()},
        {QStringLiteral("S22 Smith Chart"), Feed::S22, maker<SmithChart>()},
        {QStringLiteral("S22 Return Loss"), Feed::S22, maker<LogMagChart>()},
        {QStringLiteral("S12 Gain"), Feed::S12, maker<LogMagChart>()},
        {QStringLiteral("S11 & S21 LogMag"), Feed::Combined, maker<CombinedLogMagChart>()},
        {QStringLiteral("TDR"), Feed::TDR, maker<TDRChart>()},
    };
    return table;
}

QStringList names() {
    QStringList out;
    for (const Kind &k : kinds())
        out << k.name;
    return out;
}

// The match is exact and case-sensitive. The result points into the static table, so the caller
// must not delete it.
const Kind *find(const QString &name) {
    for (const Kind &k : kinds())
        if (k.name == name)
            return &k;
    return nullptr;
}

void applyScheme(Chart *chart, bool dark) {
    chart->setBackgroundColor(dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
    chart->setForegroundColor(QColor(192, 192, 192));
    chart->setTextColor(dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

void feed(Chart *chart, Feed feed, const DatapointList &s11, const DatapointList &s21,
          const DatapointList &referenceS11, const DatapointList &referenceS21,
          const DatapointList &s22, const DatapointList &s12, const DatapointList &referenceS22,
          const DatapointList &referenceS12) {
    if (feed == Feed::TDR) {
        // The cast is unchecked: the feed must come from the Kind that made the chart. Only s11 is
        // used here; the references are ignored.
        static_cast<TDRChart *>(chart)->setSweep(s11);
        return;
    }
    if (feed == Feed::Combined) {
        auto *combined = static_cast<CombinedLogMagChart *>(chart);
        combined->setCombinedData(s11, s21);
        combined->setCombinedReference(referenceS11, referenceS21);
        return;
    }
    const auto show = [chart](const DatapointList &data, const DatapointList &reference) {
        chart->setData(data);
        chart->setReference(reference);
    };
    switch (feed) {
    case Feed::S11:
        return show(s11, referenceS11);
    case Feed::S21:
        return show(s21, referenceS21);
    case Feed::S22:
        return show(s22, referenceS22);
    case Feed::S12:
        return show(s12, referenceS12);
    // Both have returned above. Naming them keeps the switch complete without a default, so a
    // compiler can warn when a new feed has no case.
    case Feed::Combined:
    case Feed::TDR:
        return;
    }
}

QImage render(Chart *chart, QSize size) {
    chart->isPopout = true;
    // The limits go first because resize() clamps to them; a larger minimum would otherwise
    // override the requested size.
    chart->setMinimumSize(0, 0);
    chart->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    chart->resize(size);
    // A widget never shown gets its resize event only when shown; the layout needs it now.
    QResizeEvent resized(size, size);
    // sendEvent() runs the handler before it returns, so the layout is done when grab() paints and
    // the event can live on the stack.
    QCoreApplication::sendEvent(chart, &resized);
    return chart->grab(QRect(QPoint(0, 0), size)).toImage();
}

} // namespace chart_catalog

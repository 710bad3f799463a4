// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/TDRChart.h"

#include "core/analysis/TDRProfile.h"
#include "core/rf/Decimal.h"
#include "gui/markers/Marker.h"
#include "gui/widgets/Contrast.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Whole limits are cut to an integer, which suits the defaults 0, 100 and 1000; a limit that was
// typed or zoomed to has its flag cleared, or 2.5 would read as 2 in the menu.
QString limitText(double value, bool whole) {
    return whole ? QString::number(qint64(value)) : plain_decimal_text(value);
}

// A one-way distance as the chart writes it: rounded, plain decimal text, "m".
QString metresText(double twoWay, int decimals) {
    // The profile's distances count the way there and back, so a value of 3.0 is written as 1.5 m.
    // Halving comes before rounding, so the decimals apply to the number shown.
    return plain_decimal_text(round_decimals(twoWay / 2.0, decimals)) + QLatin1Char('m');
}

} // namespace

TDRChart::TDRChart(const QString &chartName, QWidget *parent)
    : Chart(chartName, parent)
    , askNumber([](QWidget *parentWidget, const QString &title, const QString &label, double value,
                   double minimum) -> std::optional<double> {
        // Cancelling gives no value instead of a number, because 0 is a valid start length or
        // minimum impedance. The dialog works to one decimal, so a zoomed limit of 1.234 is
        // offered as 1.2.
        bool ok = false;
        const double v =
            QInputDialog::getDouble(parentWidget, title, label, value, minimum, 1e12, 1, &ok);
        if (!ok)
            return std::nullopt;
        return v;
    }) {
    setMinimumSize(300, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // This chart shows its own menu instead of the base chart's action list.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    updateMargins();
    chartWidth = width() - leftMargin - rightMargin;
    chartHeight = height() - topMargin - bottomMargin;
    buildMenu();
}

// Builds the menu once. The limit entries start without text because updateMenu writes their
// current values, here at the end and again before each opening.
void TDRChart::buildMenu() {
    menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Reset")), &QAction::triggered, this,
            &TDRChart::resetDisplayLimits);

    QMenu *lengthMenu = menu->addMenu(QStringLiteral("Length axis"));
    auto *lengthModes = new QActionGroup(this);
    lengthAutomatic = lengthMenu->addAction(QStringLiteral("Automatic"));
    lengthFixed = lengthMenu->addAction(QStringLiteral("Fixed span"));
    for (QAction *a : {lengthAutomatic, lengthFixed}) {
        a->setCheckable(true);
        lengthModes->addAction(a);
        // Both actions share this handler. Qt updates the check marks of the exclusive group
        // before it emits triggered, so the state of lengthFixed alone tells which mode was
        // picked.
        connect(a, &QAction::triggered, this, [this] { setFixedSpan(lengthFixed->isChecked()); });
    }
    lengthAutomatic->setChecked(true);
    lengthMenu->addSeparator();
    lengthStart = lengthMenu->addAction(QString());
    connect(lengthStart, &QAction::triggered, this, &TDRChart::setMinimumLength);
    lengthStop = lengthMenu->addAction(QString());
    connect(lengthStop, &QAction::triggered, this, &TDRChart::setMaximumLength);

    QMenu *impedanceMenu = menu->addMenu(QStringLiteral("Impedance axis"));
    auto *impedanceModes = new QActionGroup(this);
    impedanceAutomatic = impedanceMenu->addAction(QStringLiteral("Automatic"));
    impedanceFixed = impedanceMenu->addAction(QStringLiteral("Fixed"));
    for (QAction *a : {impedanceAutomatic, impedanceFixed}) {
        a->setCheckable(true);
        impedanceModes->addAction(a);
        connect(a, &QAction::triggered, this,
                [this] { setFixedValues(impedanceFixed->isChecked()); });
    }
    impedanceAutomatic->setChecked(true);
    impedanceMenu->addSeparator();
    impedanceMaximum = impedanceMenu->addAction(QString());
    connect(impedanceMaximum, &QAction::triggered, this, &TDRChart::setMaximumImpedance);
    impedanceMinimum = impedanceMenu->addAction(QString());
    connect(impedanceMinimum, &QAction::triggered, this, &TDRChart::setMinimumImpedance);

    menu->addSeparator();
    menu->addAction(saveImageAction);
    menu->addAction(popoutAction);
    updateMenu();
}

// Dialogs, zooming, a reset and copyTo change the limits without touching the menu, so the texts
// are rewritten from the fields each time it opens.
void TDRChart::updateMenu() {
    lengthStart->setText(
        QStringLiteral("Start (%1)").arg(limitText(minDisplayLength, minLengthWhole)));
    lengthStop->setText(
        QStringLiteral("Stop (%1)").arg(limitText(maxDisplayLength, maxLengthWhole)));
    impedanceMaximum->setText(
        QStringLiteral("Maximum (%1)").arg(limitText(maxImpedance, maxImpedanceWhole)));
    impedanceMinimum->setText(
        QStringLiteral("Minimum (%1)").arg(limitText(minImpedance, minImpedanceWhole)));
}

// Must run again whenever the font changes, since both margins are measured from its metrics. The
// plot size is derived from the margins and is therefore refreshed with them.
void TDRChart::updateMargins() {
    const QFontMetrics fm(font());
    // Room for the widest impedance label and a gap before the marker's distance label.
    leftMargin = std::max(30, fm.horizontalAdvance(QStringLiteral("1000.0")) + 12);
    // The axis title has its baseline at 15 and ends at 15 + descent; the top impedance label has
    // its baseline at topMargin + 3. With ascent 12 and descent 3 the margin is 28, so the label
    // starts at 19, one pixel below the title's end at 18.
    topMargin = std::max(20, 15 + fm.descent() + fm.ascent() - 2);
    chartWidth = width() - leftMargin - rightMargin;
    chartHeight = height() - topMargin - bottomMargin;
}

void TDRChart::changeEvent(QEvent *event) {
    Chart::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMargins();
}

void TDRChart::contextMenuEvent(QContextMenuEvent *event) {
    updateMenu();
    menu->exec(event->globalPos());
}

// Keeps the bare pointer, so the source must outlive its use here. It neither repaints nor
// subscribes to updates, and a profile made by setSweep takes precedence over it.
void TDRChart::setSource(TDRSource *source) { tdrSource = source; }

// Gives the chart a profile of its own, which from then on hides the source along with its gate,
// time axis and reflection mode. The object is recomputed in place, so copies that share it
// through copyTo see the new values at their next repaint; only this chart is asked to repaint.
void TDRChart::setSweep(const DatapointList &s11, double velocityFactor) {
    if (!ownProfile)
        ownProfile = std::make_shared<TDRProfile>();
    ownProfile->compute(s11, velocityFactor);
    update();
}

// Null when there is neither an own profile nor a source. The result is borrowed and should be
// fetched again for each use rather than stored.
const TDRProfile *TDRChart::profile() const {
    if (ownProfile)
        return ownProfile.get();
    return tdrSource ? &tdrSource->tdrProfile() : nullptr;
}

// A profile can exist before it holds any samples. Drawing and position lookups check this first
// because they index into the sample lists.
bool TDRChart::hasProfile() const {
    const TDRProfile *p = profile();
    return p && !p->td.empty();
}

void TDRChart::setFixedSpan(bool fixed) {
    fixedSpan = fixed;
    update();
}

void TDRChart::setFixedValues(bool fixed) {
    fixedValues = fixed;
    update();
}

void TDRChart::setMinimumLength() {
    const auto v = askNumber(this, QStringLiteral("Start length (m)"),
                             QStringLiteral("Set start length (m)"), minDisplayLength, 0.0);
    // The order of the limits is checked only while they are in use: with a stop of 100, a start
    // of 100 is refused on a fixed span but stored on an automatic one. The other three setters
    // follow the same pattern.
    if (!v || (fixedSpan && *v >= maxDisplayLength))
        return;
    minDisplayLength = *v;
    minLengthWhole = false;
    if (fixedSpan)
        update();
}

void TDRChart::setMaximumLength() {
    const auto v = askNumber(this, QStringLiteral("Stop length (m)"),
                             QStringLiteral("Set stop length (m)"), maxDisplayLength, 0.1);
    if (!v || (fixedSpan && *v <= minDisplayLength))
        return;
    maxDisplayLength = *v;
    maxLengthWhole = false;
    if (fixedSpan)
        update();
}

void TDRChart::setMinimumImpedance() {
    const auto v = askNumber(this, QStringLiteral("Minimum impedance (\u2126)"),
                             QStringLiteral("Set minimum impedance (\u2126)"), minImpedance, 0.0);
    if (!v || (fixedValues && *v >= maxImpedance))
        return;
    minImpedance = *v;
    minImpedanceWhole = false;
    if (fixedValues)
        update();
}

void TDRChart::setMaximumImpedance() {
    const auto v = askNumber(this, QStringLiteral("Maximum impedance (\u2126)"),
                             QStringLiteral("Set maximum impedance (\u2126)"), maxImpedance, 0.1);
    if (!v || (fixedValues && *v <= minImpedance))
        return;
    maxImpedance = *v;
    maxImpedanceWhole = false;
    if (fixedValues)
        update();
}

// The whole-number flags go back together with the limits, so the menu again shows plain integers.
// The profile and the marker position are left alone.
void TDRChart::resetDisplayLimits() {
    fixedSpan = false;
    minDisplayLength = 0;
    maxDisplayLength = 100;
    fixedValues = false;
    minImpedance = 0;
    maxImpedance = 1000;
    minLengthWhole = maxLengthWhole = minImpedanceWhole = maxImpedanceWhole = true;
    update();
}

TDRAxes TDRChart::axes() const {
    return {fixedSpan, minDisplayLength, maxDisplayLength, fixedValues, minImpedance, maxImpedance};
}

// Takes the live widget size rather than chartWidth and chartHeight, so the conversions stay right
// even when no resize event has arrived yet.
TDRPlot TDRChart::plot() const {
    TDRPlot p;
    p.leftMargin = leftMargin;
    p.rightMargin = rightMargin;
    p.topMargin = topMargin;
    p.bottomMargin = bottomMargin;
    p.widgetWidth = width();
    p.widgetHeight = height();
    return p;
}

// Gives the samples on show as indexes from a up to, but not including, b. Drawing, gate and
// pointer conversions all start from this range, which keeps them aligned with each other.
TDRIndexRange TDRChart::indexRange() const {
    const TDRProfile *p = profile();
    return p ? tdr_index_range(p->distance_axis, axes()) : TDRIndexRange{};
}

TDRImpedanceRange TDRChart::impedanceRange() const {
    const TDRProfile *p = profile();
    return tdr_impedance_range(axes(), p ? p->minZ : 0.0, p ? p->maxZ : 0.0);
}

double TDRChart::lengthAtPosition(int x, bool limit) const {
    if (!hasProfile())
        return 0.0;
    return tdr_length_at(x, limit, profile()->distance_axis, axes(), plot());
}

// The result is on the impedance scale even while the chart shows reflection, which is why zoomTo
// ignores it in that mode.
double TDRChart::valueAtPosition(int y) const {
    if (!hasProfile())
        return 0.0;
    return tdr_value_at(y, axes(), impedanceRange(), plot());
}

bool TDRChart::isPlotable(int x, int y) const {
    return x >= leftMargin && x <= width() - rightMargin && y >= topMargin &&
           y <= height() - bottomMargin;
}

// Zooms each axis on its own; two equal values leave that axis's limits and mode as they were.
// Without a profile both lookups return 0 for every corner, so nothing changes.
void TDRChart::zoomTo(int x1, int y1, int x2, int y2) {
    // Both values are read before either limit is written, because the conversion itself depends
    // on the current limits. The lengths below follow the same order.
    const double z1 = valueAtPosition(y1), z2 = valueAtPosition(y2);
    // The reflection axis follows the data; only the impedance axis zooms.
    if (z1 != z2 && !showsReflection()) {
        minImpedance = round_decimals(std::min(z1, z2), 3);
        maxImpedance = round_decimals(std::max(z1, z2), 3);
        minImpedanceWhole = maxImpedanceWhole = false;
        fixedValues = true;
    }
    // Positions left of the origin count as 0. A box lying wholly before the origin gives 0 twice
    // and so does not zoom the length axis.
    const double l1 = std::max(0.0, lengthAtPosition(x1, false));
    const double l2 = std::max(0.0, lengthAtPosition(x2, false));
    if (l1 != l2) {
        minDisplayLength = std::min(l1, l2);
        maxDisplayLength = std::max(l1, l2);
        minLengthWhole = maxLengthWhole = false;
        fixedSpan = true;
    }
    update();
}

void TDRChart::resizeEvent(QResizeEvent *event) {
    Chart::resizeEvent(event);
    chartWidth = width() - leftMargin - rightMargin;
    chartHeight = height() - topMargin - bottomMargin;
}

// A running gate drag comes first and swallows the move, so it can neither pan nor open a zoom
// box. Only a move that nothing else claims places the marker.
void TDRChart::mouseMoveEvent(QMouseEvent *event) {
    // A chart resized while hidden has had no resize event yet.
    chartWidth = width() - leftMargin - rightMargin;
    chartHeight = height() - topMargin - bottomMargin;
    if (gateDrag_ != GateDrag::None) {
        // The gate can vanish during a drag, for instance when the source drops it or the profile
        // becomes empty; the drag then ends. A gate that is present also guarantees that tdrSource
        // is set for the call below.
        const std::optional<TimeGate> g = gate();
        if (!g) {
            gateDrag_ = GateDrag::None;
            return;
        }
        const double t = timeAtPosition(event->x());
        double start = g->startSeconds, stop = g->stopSeconds;
        if (gateDrag_ == GateDrag::Whole) {
            // The offset keeps the grabbed spot under the pointer. A gate from 2 to 5 ns grabbed
            // at 3 ns has an offset of 1 ns; with the pointer at 6 ns it runs from 5 to 8 ns.
            start = t - dragOffset_;
            stop = start + g->span();
        } else if (gateDrag_ == GateDrag::Start) {
            start = std::min(t, stop); // an edge dragged past the other leaves no width
        } else {
            stop = std::max(t, start);
        }
        tdrSource->setGateSeconds(start, stop);
        event->accept();
        return;
    }
    if (event->buttons() == Qt::RightButton) {
        event->ignore();
        return;
    }
    if (panOrDrawZoomBox(event, {leftMargin, topMargin, chartWidth, chartHeight}))
        return;
    // Outside the plot's columns the marker stays on its last sample.
    const int dx = event->x() - leftMargin;
    if (dx < 0 || dx > chartWidth)
        return;
    if (hasProfile()) {
        markerLocation = tdr_sample_at(event->x(), indexRange(), int(profile()->td.size()), plot());
        update();
    }
}

void TDRChart::wheelEvent(QWheelEvent *event) {
    if (!hasProfile()) {
        event->ignore();
        return;
    }
    const int angle = event->angleDelta().y();
    // A purely horizontal scroll has no vertical angle and is left to the parent widget.
    if (angle == 0) {
        event->ignore();
        return;
    }
    event->accept();
    chartWidth = width() - leftMargin - rightMargin;
    chartHeight = height() - topMargin - bottomMargin;
    // Shift holds the length axis and zooms impedance alone, Ctrl does the reverse. With both held
    // neither axis is zoomed, yet the event still counts as handled.
    const bool zoomLength = !(event->modifiers() & Qt::ShiftModifier);
    const bool zoomImpedance = !(event->modifiers() & Qt::ControlModifier);
    const QPoint pos = event->position().toPoint();
    ZoomCorners c{};
    wheelZoomCorners({leftMargin, topMargin, chartWidth, chartHeight}, angle, pos.x(), pos.y(),
                     zoomLength, zoomImpedance, &c);
    zoomTo(c.x1, c.y1, c.x2, c.y2);
}

QString TDRChart::axisTitle() const {
    return name + (showsReflection() ? QStringLiteral(" reflection (\u03c1)")
                                     : QStringLiteral(" impedance (\u2126)"));
}

// An own profile is always drawn as impedance over metres; reflection and time are settings of the
// source and apply only to its profile.
bool TDRChart::showsReflection() const {
    return !ownProfile && tdrSource && tdrSource->showsReflection();
}

bool TDRChart::showsTime() const { return !ownProfile && tdrSource && tdrSource->showsTime(); }

TDRImpedanceRange TDRChart::verticalRange() const {
    if (!showsReflection())
        return impedanceRange();
    const TDRProfile *p = profile();
    // For steps from 0 to 2 the padding is 0.1, giving -0.1 to 2.1. A flat trace at 0 still gets
    // -0.05 to 0.05, so the value per pixel in drawProfile does not become zero.
    const double lo = p ? p->minStep : 0.0, hi = p ? p->maxStep : 0.0;
    // 5 % around what is seen, and never flatter than 0.1.
    const double pad = std::max(0.05 * (hi - lo), 0.05);
    return {lo - pad, hi + pad};
}

std::optional<TimeGate> TDRChart::gate() const {
    if (ownProfile || !tdrSource || !tdrSource->hasGate() || !hasProfile())
        return std::nullopt;
    return tdrSource->tdrGate();
}

// Returns the gate's edges as unclipped columns, which may lie outside the plot; drawGate does the
// clipping. The edges stay fractional so that the gate's shape and the grip width are computed
// exactly.
std::optional<std::pair<double, double>> TDRChart::gatePixels() const {
    const std::optional<TimeGate> g = gate();
    const TDRProfile *p = profile();
    const int w = width() - leftMargin - rightMargin;
    if (!g || !p || p->timeStep <= 0.0 || w <= 0)
        return std::nullopt;
    const TDRIndexRange r = indexRange();
    // Samples per pixel. With samples 0 to 200 over 400 pixels this is 0.5; at a time step of 0.1
    // ns an edge at 5 ns is sample 50 and lands 100 pixels right of the margin.
    const double xStep = double(r.b - r.a) / w;
    const auto column = [&](double seconds) {
        return leftMargin + (seconds / p->timeStep - r.a) / xStep;
    };
    return std::make_pair(column(g->startSeconds), column(g->stopSeconds));
}

// The inverse of the conversion in gatePixels: 100 pixels right of the margin gives 5 ns again for
// the same numbers. Nothing is clamped, so a drag carries on smoothly beyond the plot.
double TDRChart::timeAtPosition(int x) const {
    const TDRProfile *p = profile();
    const int w = width() - leftMargin - rightMargin;
    if (!p || w <= 0)
        return 0.0;
    const TDRIndexRange r = indexRange();
    return (r.a + double(x - leftMargin) * double(r.b - r.a) / w) * p->timeStep;
}

// Needs a profile with a non-empty distance axis, so it is called only after hasProfile. Times are
// written as they are, without the halving that metres get.
QString TDRChart::axisText(int sample, int decimals) const {
    const TDRProfile &p = *profile();
    if (showsTime())
        return plain_decimal_text(round_decimals(sample * p.timeStep * 1e9, decimals)) +
               QStringLiteral("ns");
    const int samples = int(p.distance_axis.size());
    // The grid asks for the sample before its line, which can be -1 at the start of the axis;
    // clamping turns that into the first sample.
    return metresText(p.distance_axis[size_t(std::clamp(sample, 0, samples - 1))], decimals);
}

// A plain left press on the gate starts a drag; a press with a modifier or away from the gate goes
// to the base chart.
void TDRChart::mousePressEvent(QMouseEvent *event) {
    const auto edges = gatePixels();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && edges) {
        // The grip is 5 pixels for gates of 20 pixels or more. An 8 pixel gate gets 2 at each
        // edge, which leaves the 4 in the middle for moving it. Start is tested first, so it wins
        // where both edges coincide.
        const double x = event->x();
        // A narrow gate keeps its middle for moving it whole.
        const double grip = std::min(5.0, (edges->second - edges->first) / 4.0);
        gateDrag_ = std::abs(x - edges->first) <= grip      ? GateDrag::Start
                    : std::abs(x - edges->second) <= grip   ? GateDrag::Stop
                    : x > edges->first && x < edges->second ? GateDrag::Whole
                                                            : GateDrag::None;
        if (gateDrag_ != GateDrag::None) {
            dragOffset_ = timeAtPosition(event->x()) - gate()->startSeconds;
            event->accept();
            return;
        }
    }
    Chart::mousePressEvent(event);
}

// The release that ends a gate drag is kept from the base chart, which did not see the press
// either.
void TDRChart::mouseReleaseEvent(QMouseEvent *event) {
    if (gateDrag_ != GateDrag::None) {
        gateDrag_ = GateDrag::None;
        event->accept();
        return;
    }
    Chart::mouseReleaseEvent(event);
}

// Only the name goes in here; copyTo carries over the profile, limits and modes.
Chart *TDRChart::createCopy() const { return new TDRChart(name); }

// The target must be a TDRChart, since the cast is unchecked. The own profile is shared, not
// duplicated, and the copy registers with the source itself so that it is repainted on updates
// too.
void TDRChart::copyTo(Chart *target) const {
    Chart::copyTo(target);
    auto *c = static_cast<TDRChart *>(target);
    c->tdrSource = tdrSource;
    c->ownProfile = ownProfile;
    c->minDisplayLength = minDisplayLength;
    c->maxDisplayLength = maxDisplayLength;
    c->fixedSpan = fixedSpan;
    c->minImpedance = minImpedance;
    c->maxImpedance = maxImpedance;
    c->fixedValues = fixedValues;
    c->minLengthWhole = minLengthWhole;
    c->maxLengthWhole = maxLengthWhole;
    c->minImpedanceWhole = minImpedanceWhole;
    c->maxImpedanceWhole = maxImpedanceWhole;
    if (tdrSource)
        tdrSource->whenUpdated(c, [c] { c->update(); });
}

void TDRChart::paintEvent(QPaintEvent *) {
    QPainter qp(this);
    qp.fillRect(rect(), backgroundColor);
    qp.setPen(textColor);
    // The left axis is the line's impedance (or reflection); the bottom one carries its
    // metres (or nanoseconds) itself.
    qp.drawText(3, 15, axisTitle());
    drawTitle(qp);

    // Worked out from the live size for each paint. The check below that both are positive
    // protects the divisions by w and h in the drawing helpers.
    const int w = width() - leftMargin - rightMargin;
    const int h = height() - topMargin - bottomMargin;
    const int plotBottom = topMargin + h;
    qp.setPen(QPen(foregroundColor));
    qp.drawLine(leftMargin - 5, plotBottom, leftMargin + w, plotBottom);
    qp.drawLine(leftMargin, topMargin - 5, leftMargin, plotBottom + 5);

    if (hasProfile() && w > 0 && h > 0) {
        const TDRIndexRange r = indexRange();
        const TDRImpedanceRange z = verticalRange();
        // Painted first, so the grid lines and traces stay visible on top of the gate's
        // translucent fill.
        drawGate(qp, plotBottom, w, h);
        drawLengthGrid(qp, r, plotBottom, w);
        drawImpedanceGrid(qp, z, plotBottom, w, h);
        drawProfile(qp, r, z, w, h);
    }

    // A current corner of -1 means the box has been started but has no second corner yet.
    if (draggedBox && draggedBoxCurrent.x() != -1) {
        qp.setPen(QPen(foregroundColor, 1, Qt::DashLine));
        qp.setBrush(Qt::NoBrush);
        qp.drawRect(QRect(draggedBoxStart, draggedBoxCurrent));
    }
}

void TDRChart::drawLengthGrid(QPainter &qp, const TDRIndexRange &r, int plotBottom, int w) {
    const double xStep = double(r.b - r.a) / w;
    // About one line per 100 pixels. Below 100 pixels n is 0 and the loop, with its division by n,
    // is skipped, leaving just the start label.
    const int n = (width() - leftMargin) / 100;
    for (int i = 1; i <= n; ++i) {
        const int x = leftMargin + int(std::nearbyint(double(i) * w / n));
        qp.setPen(foregroundColor);
        qp.drawLine(x, topMargin, x, plotBottom);
        qp.setPen(textColor);
        // The range excludes its end, hence the - 1: with samples 0 to 200 over 400 pixels, the
        // line at the right edge is labelled from sample 199.
        const int sample = r.a + int((x - leftMargin) * xStep) - 1;
        drawTextInside(qp, x - 15, plotBottom + 15, axisText(sample, 1));
    }
    qp.drawText(leftMargin - 10, plotBottom + 15, axisText(r.a, 1));
}

void TDRChart::drawImpedanceGrid(QPainter &qp, const TDRImpedanceRange &z, int plotBottom, int w,
                                 int h) {
    // The reflection range can be as narrow as 0.1, where one decimal would give neighbouring
    // lines the same label.
    const int decimals = showsReflection() ? 3 : 1;
    // Rows are about 60 pixels high, and a lower plot still gets one, which keeps m from being
    // zero. A height of 300 gives 5 rows; on a range of 0 to 100 the second line reads 80.
    const int m = std::max(1, h / 60);
    const double g = double(h) / m;
    for (int i = 0; i < m; ++i) {
        const int y = topMargin + int(i * g);
        qp.setPen(foregroundColor);
        qp.drawLine(leftMargin, y, leftMargin + w, y);
        qp.setPen(textColor);
        qp.drawText(
            3, y + 3,
            plain_decimal_text(round_decimals(z.top - (z.top - z.bottom) * i * g / h, decimals)));
    }
    // The loop stops one row above the axis, so the bottom value is written separately.
    qp.drawText(3, plotBottom + 3, plain_decimal_text(round_decimals(z.bottom, decimals)));
}

// Requires hasProfile and a positive w and h. The impulse trace is scaled to its own peak, while
// the step trace uses the labelled vertical range z, so only the step can be read against the left
// axis.
void TDRChart::drawProfile(QPainter &qp, const TDRIndexRange &r, const TDRImpedanceRange &z, int w,
                           int h) {
    const TDRProfile &p = *profile();
    const TDRPlot pl = plot();
    const int samples = int(p.td.size());
    // The low-pass step mode draws its step alone, in the sweep colour.
    const bool stepOnly = p.settings.mode == TDMode::LowpassStep;
    const std::vector<double> &step = showsReflection() ? p.step_response : p.step_response_Z;

    // Traces: each colour's visible points in one call.
    const double maxTd = p.td[size_t(p.peak)];
    // Value per pixel, with a tenth of headroom: for a peak of 0.5 and a height of 330, 0.55 / 330
    // puts the peak 300 pixels above the bottom.
    const double impulseScale = 1.1 * maxTd / h;
    const double stepScale = (z.top - z.bottom) / h;
    QVector<QPoint> impulse, stepPoints;
    impulse.reserve(std::min(r.b - r.a, 2 * w + 2));
    stepPoints.reserve(impulse.capacity());
    // The step list may be shorter than the impulse list, so the loop ends at whichever of the
    // range and the two lists ends first.
    const int last = std::min({r.b, samples, int(step.size())});
    for (int i = std::max(r.a, 0); i < last; ++i) {
        const int x = tdr_x(i, r, pl);
        if (!stepOnly) {
            const QPoint a(x, tdr_y(p.td[size_t(i)], 0.0, impulseScale, pl));
            // A long profile puts many samples on the same pixel; skipping repeats of the last
            // point keeps the list short without changing the picture. Points outside the plot are
            // dropped, not moved to its border.
            if (isPlotable(a.x(), a.y()) && (impulse.isEmpty() || impulse.last() != a))
                impulse.append(a);
        }
        const double zi = step[size_t(i)];
        if (!std::isfinite(zi))
            continue; // an open step (s = 1) has no impedance to draw
        const QPoint b(x, tdr_y(zi, z.bottom, stepScale, pl));
        if (isPlotable(b.x(), b.y()) && (stepPoints.isEmpty() || stepPoints.last() != b))
            stepPoints.append(b);
    }
    qp.setPen(QPen(sweepColor, pointSize));
    qp.drawPoints(impulse.constData(), impulse.size());
    qp.setPen(QPen(stepOnly ? sweepColor : secondarySweepColor, pointSize));
    qp.drawPoints(stepPoints.constData(), stepPoints.size());

    // The strongest reflection, wherever it falls; on the step trace when it is alone.
    const auto tracePoint = [&](int i) {
        // A step value that is not finite has no height, so the point falls back to the impulse
        // scale.
        if (stepOnly && std::isfinite(step[size_t(i)]))
            return QPoint(tdr_x(i, r, pl), tdr_y(step[size_t(i)], z.bottom, stepScale, pl));
        return QPoint(tdr_x(i, r, pl), tdr_y(p.td[size_t(i)], 0.0, impulseScale, pl));
    };
    const QColor peakColor = markers().isEmpty()
                                 ? textColor
                                 : contrast::readable(markers().first()->color, backgroundColor);
    const QPoint peak = tracePoint(p.peak);
    qp.setPen(peakColor);
    qp.drawEllipse(peak, 2, 2);
    qp.setPen(textColor);
    qp.drawText(peak.x() - 10, peak.y() - 5, axisText(p.peak, 2));

    // The location was picked on an earlier profile, so one beyond the end of a shorter new
    // profile is skipped instead of being read.
    if (markerLocation >= 0 && markerLocation < samples) {
        const QPoint at = tracePoint(markerLocation);
        qp.drawEllipse(at, 2, 2);
        qp.drawText(at.x() - 10, at.y() - 5, axisText(markerLocation, 2));
    }
}

QColor TDRChart::gateColor() const {
    return contrast::readable(QColor(0, 170, 90), backgroundColor);
}

void TDRChart::drawGate(QPainter &qp, int plotBottom, int w, int h) {
    const auto edges = gatePixels();
    if (!edges)
        return;
    const std::optional<TimeGate> g = gate();
    const double x0 = edges->first, x1 = edges->second;
    // Only the fill and the outline are clipped. With edges at 30 and 150 and a margin of 50, the
    // fill starts at 50, while the shape is still measured from 30 and so begins at u = 20 / 120.
    const double left = std::max<double>(leftMargin, x0);
    const double right = std::min<double>(leftMargin + w, x1);
    const QColor line = gateColor();
    QColor fill = line;
    fill.setAlpha(40);
    if (right > left)
        qp.fillRect(QRectF(left, topMargin, right - left, h), fill);
    // The gate's shape over the plot height, and its two edges.
    if (right > left && x1 > x0) {
        QPolygonF shapeLine;
        for (int x = int(std::ceil(left)); x <= int(std::floor(right)); ++x) {
            const double u = (x - x0) / (x1 - x0);
            // A window value of 1 reaches 90 % of the plot height. Dragging one edge onto the
            // other leaves a gate of no width, for which the condition above avoids the division
            // by zero; its edges are still drawn.
            shapeLine << QPointF(x, plotBottom - 0.9 * h * td_window_at(g->shape, u));
        }
        qp.setPen(QPen(line, 1, Qt::DashLine));
        qp.drawPolyline(shapeLine);
    }
    qp.setPen(QPen(line, 2));
    // An edge outside the plot is left out rather than drawn at the border, where it would suggest
    // that the gate ends there.
    for (double x : {x0, x1})
        if (x >= leftMargin && x <= leftMargin + w)
            qp.drawLine(QPointF(x, topMargin), QPointF(x, plotBottom));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/FrequencyChart.h"

#include "core/analysis/ChartQuantity.h"
#include "core/analysis/MarkerSearch.h"
#include "core/rf/RFTools.h"
#include "core/touchstone/ParallelChunks.h"
#include "gui/charts/LimitOverlay.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// More threads reduce a long sweep no faster: each has a pass over its share of the points.
// Below some hundred thousand points, starting them costs what they save.
constexpr size_t kMaxReducingThreads = 4;
// Counted in points, not bytes: at 249999 points reduceInChunks() still makes a single pass,
// however many chunks the size in bytes would allow.
constexpr size_t kMinPointsToShare = 250000;

// A long ascending sweep reduced in chunks on several threads. Chunks begin where runs
// begin, so each run is reduced whole, as in one pass, and the parts join in order. The
// threads read the list through `key` and `value` only.
template <typename Key, typename Value>
void reduceInChunks(ColumnReduction &out, size_t n, const Key &key, const Value &value) {
    const size_t chunks =
        std::min<size_t>(kMaxReducingThreads, ParallelChunks::chunksFor(n * sizeof(Datapoint)));
    if (chunks <= 1 || n < kMinPointsToShare) {
        out.reduceContiguous(n, key, value);
        return;
    }
    // Each even cut is moved back to the start of its run, and a cut that lands on the previous
    // bound is dropped. With a million points, four chunks and one run over 240000..599999, the
    // cuts at 250000 and 500000 both move to 240000, so three parts remain. Without the check, an
    // empty or repeated part could arise.
    std::vector<size_t> bounds{0};
    for (size_t k = 1; k < chunks; ++k) {
        const size_t b = ColumnReduction::runBegin(n * k / chunks, key);
        if (b > bounds.back())
            bounds.push_back(b);
    }
    bounds.push_back(n);
    std::vector<ColumnReduction> parts(bounds.size() - 1);
    // Each call writes to its own element of `parts`, which has its final size before the threads
    // start, so no lock is needed.
    auto work = [&](size_t i) { parts[i].reduceSpan(bounds[i], bounds[i + 1], key, value, true); };
    ParallelChunks::run(parts.size(), work);
    // The parts hold indices into the whole list, so they are joined without an offset. Joining
    // them in order keeps `kept` and `dense` ascending, which the binary searches in splice()
    // depend on.
    out.clear();
    for (const ColumnReduction &part : parts) {
        out.kept.insert(out.kept.end(), part.kept.begin(), part.kept.end());
        out.dense.insert(out.dense.end(), part.dense.begin(), part.dense.end());
    }
}

// Checks one of an exclusive pair without running the pair's handlers.
struct MenuSync {
    // Remembers the earlier value instead of clearing the flag at the end, so a nested guard does
    // not switch off the outer one.
    explicit MenuSync(bool &flag)
        : flag_(flag)
        , was_(flag) {
        flag_ = true;
    }
    ~MenuSync() { flag_ = was_; }
    bool &flag_;
    bool was_;
};
// One flag for all charts. The toggled handlers of the axis modes do nothing while it is set;
// otherwise setFixedSpan() would check an action, whose signal would call setFixedSpan() again.
bool menuSyncing = false;

// `on` is checked first, so the pair does not pass through a state with neither action checked.
void checkPair(QAction *on, QAction *off) {
    MenuSync sync(menuSyncing);
    on->setChecked(true);
    off->setChecked(false);
}

// The initial check is made before the caller connects a handler, so building the menus does not
// run the setters.
QAction *checkable(QMenu *menu, const QString &text, QActionGroup *group, bool checked) {
    QAction *a = menu->addAction(text);
    a->setCheckable(true);
    a->setChecked(checked);
    group->addAction(a);
    return a;
}

// An empty optional means the dialog was cancelled, which keeps that apart from an empty text the
// user confirmed.
std::optional<QString> askTextInDialog(QWidget *p, const QString &title, const QString &label,
                                       const QString &text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(p, title, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

// As with the text, cancelling gives an empty optional, since 0 or the unchanged value is a valid
// answer.
std::optional<double> askNumberInDialog(QWidget *p, const QString &title, const QString &label,
                                        double value, int decimals) {
    bool ok = false;
    const double answer =
        QInputDialog::getDouble(p, title, label, value, -2147483647, 2147483647, decimals, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

// Where one trace is drawn, and the buffers it reuses from paint to paint.
struct TraceCanvas {
    // These refer to locals of drawTrace() and to buffers of the chart, so a canvas must not
    // outlive that call.
    QPainter &qp;
    const FrequencyAxis &axis;
    const PlotArea &area;
    QVector<QPoint> &points;
    QVector<QPointF> &run;
};

// The points a reduction kept: their dots into `c.points`, and with `lines` the lines between
// them, each run clipped at the edges of the plot.
template <typename RowAt>
void drawKeptPoints(TraceCanvas &c, const DatapointList &pts, const std::vector<uint32_t> &kept,
                    const RowAt &rowAt, bool lines) {
    QPainter &qp = c.qp;
    const PlotArea &area = c.area;
    const int top = area.top, bottom = area.top + area.height;
    c.points.clear();
    c.run.clear();
    // A run of one point has no line to draw; its dot is already in `c.points`.
    const auto flush = [&] {
        if (c.run.size() >= 2)
            qp.drawPolyline(c.run.constData(), c.run.size());
        c.run.clear();
    };
    bool havePrevious = false, previousPlotable = false;
    int px = 0, py = 0;
    // While the previous point is plotable and lines are on, `c.run` ends with that point. For a
    // plot over rows 30..280 and points at rows 10, 100 and 300, the second point starts a run at
    // the top edge and adds row 100. The third adds the crossing of the bottom edge and flushes,
    // which gives one polyline of three points.
    for (uint32_t i : kept) {
        const int x = c.axis.xOf(pts[i].freq);
        const int y = rowAt(i);
        // A point without a row ends the line, and forgetting the previous point keeps the next
        // one from being joined across the gap.
        if (y == FrequencyChart::kNoRow) {
            flush();
            havePrevious = false;
            continue;
        }
        const bool plotable = area.contains(x, y);
        if (plotable)
            c.points.append(QPoint(x, y));
        if (lines) {
            if (havePrevious && plotable && previousPlotable) {
                c.run.append(QPointF(x, y));
            } else if (plotable) {
                // The curve enters the plot here, or starts here. When it comes from outside, the
                // run begins where the segment crosses the edge, so the line reaches the border
                // instead of starting at the first dot inside.
                flush();
                if (havePrevious)
                    c.run.append(clipToEdge(area, QPointF(x, y), QPointF(px, py)));
                c.run.append(QPointF(x, y));
            } else if (havePrevious && previousPlotable) {
                // The curve leaves the plot: the run is finished at the edge, and the outside
                // point serves just to aim the last segment.
                c.run.append(clipToEdge(area, QPointF(px, py), QPointF(x, y)));
                flush();
            } else if (havePrevious && x == px && x >= area.left && x <= area.left + area.width &&
                       ((py < top && y > bottom) || (py > bottom && y < top))) {
                // Both ends beyond opposite edges of one column: the points left out between
                // them crossed the whole area.
                flush();
                qp.drawLine(x, top, x, bottom);
            }
        }
        havePrevious = true;
        previousPlotable = plotable;
        px = x;
        py = y;
    }
    flush();
}

// The points a run left out lie between its lowest and highest row. Where there are many
// times as many as rows between, their dots fill the column: the stroke of the point pen
// from one end to the other. Where there are fewer, each is drawn (a few per row at most, so
// the cost stays bounded by the plotting area).
template <typename RowAt>
void drawDenseRuns(TraceCanvas &c, const DatapointList &pts,
                   const std::vector<ColumnReduction::DenseRun> &dense, const RowAt &rowAt) {
    const PlotArea &area = c.area;
    const int top = area.top, bottom = area.top + area.height;
    c.points.clear();
    for (const ColumnReduction::DenseRun &d : dense) {
        // The points of a run inside the plot share one column, so the lowest one's column stands
        // for all of them. The runs gathered beyond the sides fail the test below.
        const int x = c.axis.xOf(pts[d.lowest].freq);
        const int y1 = rowAt(d.lowest), y2 = rowAt(d.highest);
        if (y1 == FrequencyChart::kNoRow || y2 == FrequencyChart::kNoRow || x < area.left ||
            x > area.left + area.width)
            continue;
        // Rows grow downward and a chart may map values either way, so the two ends are sorted
        // before they are cut to the plot. A run wholly above or below the plot ends with a > b
        // and is skipped.
        const int a = std::max(top, std::min(y1, y2)), b = std::min(bottom, std::max(y1, y2));
        if (a > b)
            continue;
        // The stroke needs at least two points per row: over 100 rows, 200 points are drawn as a
        // stroke and 199 one by one. The product is taken in 64 bits to match the unsigned count
        // without a sign problem.
        if (uint64_t(b - a + 1) * 2 <= d.count()) {
            c.qp.drawLine(x, a, x, b);
            continue;
        }
        // The first and last points are left out because drawKeptPoints() has already collected
        // their dots.
        for (uint32_t i = d.first + 1; i < d.last; ++i) {
            const int y = rowAt(i);
            if (y != FrequencyChart::kNoRow && area.contains(x, y))
                c.points.append(QPoint(x, y));
        }
    }
    c.qp.drawPoints(c.points.constData(), c.points.size());
}
} // namespace

FrequencyChart::FrequencyChart(const QString &name_, QWidget *parent)
    : Chart(name_, parent) {
    // The limit setters ask through these two members instead of calling the dialogs directly, so
    // the answers can come from another source.
    askText = askTextInDialog;
    askNumber = askNumberInDialog;

    setFocusPolicy(Qt::ClickFocus);
    // The frame's own menu replaces the base's actions menu.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    menu = new QMenu(this);
    resetAction = menu->addAction(QStringLiteral("Reset"));
    connect(resetAction, &QAction::triggered, this, [this] { resetDisplayLimits(); });
    // The builders create the actions that updateMenu() dereferences at the end of the
    // constructor, so they have to run before it. Their order is also the order of the submenus.
    buildFrequencyMenu();
    buildValueMenu();
    buildMathMenu();
    menu->addSeparator();
    menu->addAction(saveImageAction);
    QAction *popout = menu->addAction(QStringLiteral("Popout chart"));
    connect(popout, &QAction::triggered, this, [this] { Q_EMIT popoutRequested(this); });
    updateMenu();
}

void FrequencyChart::buildFrequencyMenu() {
    xMenu = menu->addMenu(QStringLiteral("Frequency axis"));
    auto *xModes = new QActionGroup(this);
    xAutomaticAction = checkable(xMenu, QStringLiteral("Automatic"), xModes, true);
    xFixedAction = checkable(xMenu, QStringLiteral("Fixed span"), xModes, false);
    for (QAction *a : {xAutomaticAction, xFixedAction})
        connect(a, &QAction::toggled, this, [this] {
            // setFixedSpan() can refuse a span whose start is not below its stop and then checks
            // Automatic again. That toggles both actions once more, and the flag keeps those
            // signals from coming back in here.
            if (!menuSyncing)
                setFixedSpan(xFixedAction->isChecked());
        });
    xMenu->addSeparator();
    // The limit entries are created without text; updateMenu() writes the current limits into
    // them.
    xMinimumAction = xMenu->addAction(QString());
    connect(xMinimumAction, &QAction::triggered, this, [this] { setMinimumFrequency(); });
    xMaximumAction = xMenu->addAction(QString());
    connect(xMaximumAction, &QAction::triggered, this, [this] { setMaximumFrequency(); });
    xMenu->addSeparator();
    auto *xScales = new QActionGroup(this);
    xLinearAction = checkable(xMenu, QStringLiteral("Linear"), xScales, true);
    xLogarithmicAction = checkable(xMenu, QStringLiteral("Logarithmic"), xScales, false);
    // These listen to triggered, which setChecked() does not emit, so checkPair() cannot lead back
    // here and no flag is needed.
    connect(xLinearAction, &QAction::triggered, this, [this] { setLogarithmicX(false); });
    connect(xLogarithmicAction, &QAction::triggered, this, [this] { setLogarithmicX(true); });
}

void FrequencyChart::buildValueMenu() {
    yMenu = menu->addMenu(QStringLiteral("Data axis"));
    yModeGroup = new QActionGroup(this);
    yAutomaticAction = checkable(yMenu, QStringLiteral("Automatic"), yModeGroup, true);
    yFixedAction = checkable(yMenu, QStringLiteral("Fixed span"), yModeGroup, false);
    for (QAction *a : {yAutomaticAction, yFixedAction})
        connect(a, &QAction::toggled, this, [this] {
            // Both actions of the pair report here, and the state of the fixed one decides. The
            // flag has the same task as in the frequency menu: checkPair() must not re-enter the
            // setter.
            if (!menuSyncing)
                setFixedValues(yFixedAction->isChecked());
        });
    yMenu->addSeparator();
    yMaximumAction = yMenu->addAction(QString());
    connect(yMaximumAction, &QAction::triggered, this, [this] { setMaximumValue(); });
    yMinimumAction = yMenu->addAction(QString());
    connect(yMinimumAction, &QAction::triggered, this, [this] { setMinimumValue(); });
}

void FrequencyChart::buildMathMenu() {
    QMenu *mathMenu = menu->addMenu(QStringLiteral("Trace math"));
    auto *mathGroup = new QActionGroup(this);
    const std::pair<const char *, TraceMath> maths[] = {
        {"Data", TraceMath::Data},
        {"Data - Memory", TraceMath::DataMinusMemory},
        {"Data / Memory", TraceMath::DataOverMemory},
    };
    for (const auto &[text, math] : maths) {
        QAction *a =
            checkable(mathMenu, QString::fromLatin1(text), mathGroup, math == TraceMath::Data);
        // Indexed by the enum's value, so setTraceMath() finds the action without a search.
        mathActions_[int(math)] = a;
        // A plain copy, because a structured binding cannot be captured by a lambda in C++17.
        const TraceMath m = math;
        connect(a, &QAction::triggered, this, [this, m] { setTraceMath(m); });
    }
}

// The minimum size is the plot plus its margins: with 30 pixels left, 20 right and a plot 250
// wide, the widget is at least 300 wide.
void FrequencyChart::setUpFrame(int left, int right, int chartW, int chartH) {
    setUpFrame(left, right, chartW, chartH,
               QSize(chartW + right + left, chartH + topMargin + bottomMargin));
}

// The margins are stored twice. leftMargin and rightMargin change with the labels while painting,
// and the frame copies remain as the lower bounds, so a margin can shrink again after wide labels
// are gone.
void FrequencyChart::setUpFrame(int left, int right, int chartW, int chartH, QSize minimum) {
    leftMargin = left;
    rightMargin = right;
    frameRightMargin_ = right;
    frameLeftMargin_ = left;
    chartWidth = chartW;
    chartHeight = chartH;
    setMinimumSize(minimum);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    QPalette p = palette();
    p.setColor(backgroundRole(), backgroundColor);
    setPalette(p);
    setAutoFillBackground(true);
}

// The limits must be set before this call: with a start not below the stop the request is turned
// down, the axis is automatic and the menu shows so. The stored limits stay as they are.
void FrequencyChart::setFixedSpan(bool fixed) {
    fixedSpan = fixed && minFrequency < maxFrequency;
    if (fixedSpan)
        checkPair(xFixedAction, xAutomaticAction);
    else
        checkPair(xAutomaticAction, xFixedAction);
    update();
}

// The same rule as for the span: equal or inverted limits give the automatic axis, so a fixed axis
// has a height above zero when this returns.
void FrequencyChart::setFixedValues(bool fixed) {
    fixedValues = fixed && minDisplayValue < maxDisplayValue;
    if (fixedValues)
        checkPair(yFixedAction, yAutomaticAction);
    else
        checkPair(yAutomaticAction, yFixedAction);
    update();
}

void FrequencyChart::setLogarithmicX(bool logarithmic) {
    logarithmicX = logarithmic;
    if (logarithmic)
        checkPair(xLogarithmicAction, xLinearAction);
    else
        checkPair(xLinearAction, xLogarithmicAction);
    update();
}

void FrequencyChart::setMinimumFrequency() {
    const auto text = askText(this, QStringLiteral("Start frequency"),
                              QStringLiteral("Set start frequency"), QString::number(minFrequency));
    if (!text)
        return;
    const int64_t f = parseFrequency(*text);
    // Frequencies of 0 and below are refused, as a logarithmic axis needs the logarithm of its
    // start. The other limit is compared just while the span is fixed. With a stop of 30M, a start
    // of 40M is refused on a fixed span but stored on an automatic one, where setFixedSpan() makes
    // the comparison later.
    if (f <= 0 || (fixedSpan && f >= maxFrequency))
        return;
    minFrequency = f;
    if (fixedSpan)
        update();
}

void FrequencyChart::setMaximumFrequency() {
    const auto text = askText(this, QStringLiteral("Stop frequency"),
                              QStringLiteral("Set stop frequency"), QString::number(maxFrequency));
    if (!text)
        return;
    const int64_t f = parseFrequency(*text);
    // The mirror of the start frequency: on an automatic axis a stop below the start is stored, so
    // the two limits can be typed in either order.
    if (f <= 0 || (fixedSpan && f <= minFrequency))
        return;
    maxFrequency = f;
    if (fixedSpan)
        update();
}

void FrequencyChart::setMinimumValue() {
    const auto v = askNumber(this, QStringLiteral("Minimum value"),
                             QStringLiteral("Set minimum value"), minDisplayValue, 3);
    // A minimum at or above the maximum is refused while it is in use. On an automatic axis it is
    // stored, and setFixedValues() decides once both limits are typed.
    if (!v || (fixedValues && *v >= maxDisplayValue))
        return;
    minDisplayValue = ChartNumber::real(*v);
    if (fixedValues)
        update();
}

void FrequencyChart::setMaximumValue() {
    const auto v = askNumber(this, QStringLiteral("Maximum value"),
                             QStringLiteral("Set maximum value"), maxDisplayValue, 3);
    if (!v || (fixedValues && *v <= minDisplayValue))
        return;
    maxDisplayValue = ChartNumber::real(*v);
    if (fixedValues)
        update();
}

// Sets the flags directly and checks the menus to match, with one repaint at the end. The stored
// limits are not cleared, so choosing a fixed span again brings them back.
void FrequencyChart::resetDisplayLimits() {
    fixedValues = false;
    checkPair(yAutomaticAction, yFixedAction);
    fixedSpan = false;
    checkPair(xAutomaticAction, xFixedAction);
    logarithmicX = false;
    checkPair(xLinearAction, xLogarithmicAction);
    update();
}

// A snapshot of the current margins and span. reduction() compares it as a whole with the one it
// cached, so a change of size, span or scale makes the columns be computed again. The values
// follow the order of the struct's fields.
FrequencyAxis FrequencyChart::frequencyAxis() const {
    return {leftMargin, chartWidth, width(), fstart, fstop, logarithmicX};
}

PlotArea FrequencyChart::plotArea() const {
    return {leftMargin, topMargin, chartWidth, chartHeight};
}

int FrequencyChart::getXPosition(const Datapoint &p) const { return frequencyAxis().xOf(p.freq); }

int64_t FrequencyChart::frequencyAtPosition(int x, bool limit) const {
    return frequencyAxis().frequencyAt(x, limit);
}

// A chart without an inverse of its rows gives no value, and zoomTo() then leaves the value axis
// alone.
QVector<double> FrequencyChart::valueAtPosition(int) const { return {}; }

// The corners may come in either order, since each axis sorts its two values. New limits are
// stored before the setters are called, because these check them.
void FrequencyChart::zoomTo(int x1, int y1, int x2, int y2) {
    const QVector<double> v1 = valueAtPosition(y1);
    const QVector<double> v2 = valueAtPosition(y2);
    // Needs exactly one value per row, so a chart with none or several zooms along the frequency
    // axis alone. Two equal values would make an empty axis and are skipped.
    if (v1.size() == 1 && v2.size() == 1 && v1[0] != v2[0]) {
        minDisplayValue = ChartNumber::real(roundTo(std::min(v1[0], v2[0]), 3));
        maxDisplayValue = ChartNumber::real(roundTo(std::max(v1[0], v2[0]), 3));
        setFixedValues(true);
    }
    // Passing false lets columns outside the plot give frequencies outside the present span, which
    // zooming out needs. The floor of 1 Hz keeps the logarithm finite. It also turns the -1 of an
    // empty span into 1 for both corners, so the span is then left unchanged.
    const int64_t f1 = std::max<int64_t>(1, frequencyAtPosition(x1, false));
    const int64_t f2 = std::max<int64_t>(1, frequencyAtPosition(x2, false));
    if (f1 != f2) {
        minFrequency = std::min(f1, f2);
        maxFrequency = std::max(f1, f2);
        setFixedSpan(true);
    }
    update();
}

// Copies the limits and modes into the menu. It runs each time before the menu opens, so the
// setters need not refresh the texts themselves.
void FrequencyChart::updateMenu() {
    xMinimumAction->setText(QStringLiteral("Start (%1)").arg(shortenFrequency(minFrequency)));
    xMaximumAction->setText(QStringLiteral("Stop (%1)").arg(shortenFrequency(maxFrequency)));
    yMaximumAction->setText(QStringLiteral("Maximum (%1)").arg(maxDisplayValue.text()));
    yMinimumAction->setText(QStringLiteral("Minimum (%1)").arg(minDisplayValue.text()));
    if (fixedSpan)
        checkPair(xFixedAction, xAutomaticAction);
    else
        checkPair(xAutomaticAction, xFixedAction);
    if (fixedValues)
        checkPair(yFixedAction, yAutomaticAction);
    else
        checkPair(yAutomaticAction, yFixedAction);
}

void FrequencyChart::contextMenuEvent(QContextMenuEvent *event) {
    updateMenu();
    menu->exec(event->globalPos());
}

// Chooses the span for this paint: the fixed limits, else the awaited sweep if the data belongs to
// it, else the ends of the list. With an awaited 100M..200M the tolerance is 1M, so data over
// 99.5M..150M is accepted and the axis runs from 99.5M to 200M while the sweep is still arriving.
// On false, fstart and fstop keep their earlier values.
bool FrequencyChart::updateFrequencyRange() {
    if (data().empty() && reference().empty())
        return false;
    if (fixedSpan) {
        fstart = minFrequency;
        fstop = maxFrequency;
    } else if (!data().empty() && awaitedStart < awaitedStop &&
               data().front().freq >= awaitedStart - (awaitedStop - awaitedStart) / 100 &&
               data().back().freq <= awaitedStop + (awaitedStop - awaitedStart) / 100) {
        // An analyser may round the frequencies it was asked for: the points it returns still
        // belong to the awaited sweep, and stay inside the axis.
        fstart = std::min(awaitedStart, data().front().freq);
        fstop = std::max(awaitedStop, data().back().freq);
    } else {
        // The sweep sets the span when there is one, otherwise the reference. The first and last
        // entries are taken as the ends, which presumes ascending frequencies.
        const DatapointList &list = data().empty() ? reference() : data();
        fstart = list.front().freq;
        fstop = list.back().freq;
    }
    return true;
}

// A start that is not below the stop switches the awaited span off, as updateFrequencyRange()
// tests for that first. No repaint is requested here.
void FrequencyChart::setAwaitedSpan(int64_t start, int64_t stop) {
    awaitedStart = start;
    awaitedStop = stop;
}

bool FrequencyChart::isPlotable(int x, int y) const { return plotArea().contains(x, y); }

QPointF FrequencyChart::getPlotable(int x, int y, int distantx, int distanty) const {
    return clipToEdge(plotArea(), QPointF(x, y), QPointF(distantx, distanty));
}

FrequencyChart::RowFunction FrequencyChart::defaultRow() const {
    return [this](size_t, const Datapoint &p) { return getYPosition(p); };
}

void FrequencyChart::drawChart(QPainter &qp) {
    qp.setPen(textColor);
    qp.drawText(3, 15, frameTitle());
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, topMargin - 5, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth,
                topMargin + chartHeight);
    drawTitle(qp);
}

// Two and a half lines of text, but not under 50 pixels: a font 16 pixels high gives 40 and so 50,
// one of 24 pixels gives 60.
int FrequencyChart::valueTickSpacing() const {
    return std::max(50, fontMetrics().height() * 5 / 2);
}

void FrequencyChart::drawValueTicks(QPainter &qp, const ValueTicks &ticks,
                                    const std::function<int(double)> &row, const QString &unit,
                                    const std::function<QString(double)> &label) {
    // A line and a half from the end labels, so no two labels touch.
    const int h = fontMetrics().height() * 3 / 2;
    const int top = topMargin, bottom = topMargin + chartHeight;
    for (double v : ticks.values) {
        const int y = row(v);
        qp.setPen(foregroundColor);
        drawHorizontalLine(qp, y);
        // The grid line stays, and just the label is dropped. With a font 16 pixels high the
        // distance is 24, so under a top edge at row 30 a tick at row 50 has no label and one at
        // row 54 has.
        if (y - top < h || bottom - y < h)
            continue;
        qp.setPen(textColor);
        // A `label` function replaces the whole text, so it has to add its own unit.
        drawValueLabel(qp, y + 3, label ? label(v) : ticks.text(v) + unit);
    }
}

// The widest label is recorded here and read by paintEvent() to size the left margin. A value
// label drawn in another way would not widen it.
void FrequencyChart::drawValueLabel(QPainter &qp, int y, const QString &text) {
    valueLabelWidth_ = std::max(valueLabelWidth_, fontMetrics().horizontalAdvance(text));
    qp.drawText(3, y, text);
}

void FrequencyChart::drawNameBetween(QPainter &qp, const QString &text, int x, int leftEnd,
                                     int rightStart) {
    const QFontMetrics metrics = fontMetrics();
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    // The name moves right if the text before it ends too close, then gets the room up to the text
    // after it, one space kept on both sides. With x = 105, a left end of 38, a space of 4 and the
    // next text at 260, it starts at 105 and has 151 pixels.
    const int from = std::max(x, leftEnd + gap);
    const int room = rightStart - gap - from;
    if (room <= 0)
        return;
    qp.drawText(from, 15, metrics.elidedText(text, Qt::ElideRight, room));
}

void FrequencyChart::drawHorizontalLine(QPainter &qp, int y, int extraRight) {
    qp.drawLine(leftMargin - 5, y, leftMargin + chartWidth + extraRight, y);
}

void FrequencyChart::drawValueEnds(QPainter &qp, const QString &maxText, int maxTextY,
                                   const QString &minText) {
    qp.setPen(foregroundColor);
    drawHorizontalLine(qp, topMargin);
    qp.setPen(textColor);
    drawValueLabel(qp, maxTextY, maxText);
    drawValueLabel(qp, topMargin + chartHeight, minText);
}

void FrequencyChart::drawFrequencyTicks(QPainter &qp) {
    const QFontMetrics metrics = fontMetrics();
    const std::vector<AxisTick> ticks = frequencyTicks(
        frequencyAxis(), [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
    const int bottom = topMargin + chartHeight;
    qp.setPen(foregroundColor);
    // The first entry is the start label on the value axis, whose line drawChart() draws, so grid
    // lines begin with the second. All entries get a label below.
    for (size_t i = 1; i < ticks.size(); ++i)
        qp.drawLine(ticks[i].pos, topMargin, ticks[i].pos, bottom + 5);
    qp.setPen(textColor);
    for (const AxisTick &t : ticks)
        drawTextInside(qp, t.pos - 20, bottom + 15, t.text);
}

void FrequencyChart::drawBands(QPainter &qp, int64_t start, int64_t stop) {
    const ChartBands b = bands();
    // The given span is put into a copy of the axis, so bands can be drawn for a span other than
    // the displayed one without touching fstart and fstop.
    FrequencyAxis axis = frequencyAxis();
    axis.fstart = start;
    axis.fstop = stop;
    qp.save();
    qp.setBrush(b.color);
    qp.setPen(QColor(0, 0, 0, 0));
    for (const ChartBand &band : b.bands) {
        const QRect r = bandRect(axis, plotArea(), band);
        if (!r.isNull())
            qp.drawRect(r);
    }
    qp.restore();
}

void FrequencyChart::drawBandsIfEnabled(QPainter &qp) {
    if (bands().enabled)
        drawBands(qp, fstart, fstop);
}

// Widens the change recorded for the current data version by points whose values changed although
// the data change need not name them. The entries form a ring indexed by version: in a ring of 8,
// version 10 takes the slot of version 2. A slot stamped with another version is restarted from
// the data's own change before merging.
void FrequencyChart::noteValueChange(const SweepChange &change) const {
    auto &entry = valueChanges_[dataVersion() % valueChanges_.size()];
    if (entry.first != dataVersion())
        entry = {dataVersion(), changeSince(dataVersion() - 1)};
    entry.second = entry.second.merged(change);
}

// Joins the data's own change with the wider ones noted for each version after `since`. A whole
// change is returned at once, as nothing can widen it, and an entry stamped with another version
// is passed over.
SweepChange FrequencyChart::valueChangeSince(uint64_t since) const {
    SweepChange change = changeSince(since);
    if (change.whole())
        return change;
    for (uint64_t v = since + 1; v <= dataVersion(); ++v) {
        const auto &entry = valueChanges_[v % valueChanges_.size()];
        if (entry.first == v)
            change = change.merged(entry.second);
    }
    return change;
}

// Tries the cheapest way first: the cached result as it is, a reference that has not changed, an
// update of the changed points, and last a full reduction. The returned reference is to the slot's
// own storage, and a later call for the same slot may overwrite it.
const ColumnReduction &FrequencyChart::reduction(const Trace &trace) const {
    syncValues();
    CachedReduction &c = reductions_[trace.slot];
    const FrequencyAxis axis = frequencyAxis();
    const bool follows = followsData(trace.points);
    // The version ~0 marks a slot that must not be reused; it is set below for lists kept
    // unreduced.
    const bool sameShape = c.traceVersion == traceVersion_ && c.axis == axis && reduceTraces &&
                           c.dataVersion != ~uint64_t(0);
    if (sameShape && c.points == trace.points && c.dataVersion == dataVersion())
        return c.reduced;
    // A list no data change touches (the reference) stays as it was reduced.
    if (sameShape && c.points == trace.points && !follows && !c.followsData &&
        c.referenceVersion == referenceVersion() && trace.reference) {
        // Stamped with the new data version, so the next call is answered by the first test.
        c.dataVersion = dataVersion();
        return c.reduced;
    }
    const DatapointList &pts = *trace.points;
    // Columns beyond the plotting area's sides draw nothing of their own: each side is one
    // column, whose last (or first) point still aims the clipped line at the edge.
    const int leftOut = leftMargin - 1, rightOut = leftMargin + chartWidth + 1;
    const auto key = [&](size_t i) {
        const int64_t f = pts[i].freq;
        const int x = std::clamp(axis.xOf(f), leftOut, rightOut);
        // The lowest bit tells points inside the span from those outside that round to the same
        // column. With the plot starting at column 30, a point at fstart has key 61 and one just
        // below it 60. They form separate runs, so a value outside the span does not hide an
        // extreme inside it.
        return int64_t(x) * 2 + (f >= fstart && f <= fstop ? 1 : 0);
    };
    // The sweep may be a new list object here, so its pointer is not compared. If the update is
    // refused, `c.reduced` has not been touched yet and the full reduction follows.
    if (sameShape && follows && c.followsData &&
        reduceChange(c, trace, valueChangeSince(c.dataVersion), key)) {
        c.dataVersion = dataVersion();
        c.points = trace.points;
        return c.reduced;
    }
    c.dataVersion = dataVersion();
    c.referenceVersion = referenceVersion();
    c.traceVersion = traceVersion_;
    c.points = trace.points;
    c.followsData = follows;
    c.size = pts.size();
    c.axis = axis;
    if (!reduceTraces) {
        c.reduced.clear();
        for (size_t i = 0; i < pts.size(); ++i)
            c.reduced.kept.push_back(uint32_t(i));
        // Keeps this unreduced result out of the cache, so switching the reduction on again cannot
        // return it.
        c.dataVersion = ~uint64_t(0);
        return c.reduced;
    }
    // A sweep's frequencies ascend, so its columns' runs are contiguous and can be searched
    // for; a list in any other order is taken point by point.
    c.ascending =
        std::is_sorted(pts.begin(), pts.end(),
                       [](const Datapoint &a, const Datapoint &b) { return a.freq < b.freq; });
    const auto reduce = [&](const auto &value) {
        if (c.ascending)
            reduceInChunks(c.reduced, pts.size(), key, value);
        else
            c.reduced.reduce(pts.size(), key, value);
    };
    // The reduction uses the numbers to pick positions, so `order` can stand in for the value if
    // it ranks the points alike and has NaN at the same ones. Choosing between the two out here
    // avoids a test for each point.
    if (const auto order = trace.order)
        reduce([&](size_t i) { return order(pts[i]); });
    else
        reduce([&](size_t i) { return trace.value(i, pts[i]); });
    return c.reduced;
}

// Reduces just the runs touched by the change and splices them into the cached result. It returns
// false, with `c.reduced` untouched, when a full reduction is needed. The caller stamps the
// version and the list pointer after success.
template <typename Key>
bool FrequencyChart::reduceChange(CachedReduction &c, const Trace &trace, const SweepChange &change,
                                  Key key) const {
    const DatapointList &pts = *trace.points;
    const size_t n = pts.size(), old = c.size;
    // A shorter list, or one that was not ascending, rules out the run searches and the splice.
    // The last test keeps the indices within 32 bits.
    if (change.whole() || n < old || !c.ascending || n > size_t(~uint32_t(0)))
        return false;
    // Points past the old end are new whatever the change says.
    const size_t from = std::min(change.beginIn(n), old);
    const size_t to = n > old ? n : change.endIn(n);
    // No point changed and none was added, so the cached runs still hold.
    if (from >= to) {
        c.size = n;
        return true;
    }
    const auto before = [&](size_t i) { return pts[i].freq < pts[i + 1].freq; };
    // Looks at the neighbours on both sides of the change too, since a new point may fall out of
    // order with an old one. Equal frequencies pass. A descent would break up the runs the
    // searches rely on.
    for (size_t i = from == 0 ? 0 : from - 1; i + 1 < std::min(n, to + 1); ++i)
        if (!before(i) && pts[i].freq != pts[i + 1].freq)
            return false;
    // Whole runs around the change: the one of the point before it (which may have reached
    // into it) to the one of the first point after it (which may have reached back).
    const size_t begin = from == 0 ? 0 : ColumnReduction::runBegin(from - 1, key);
    // With four points to a run and points 400..409 changed, `begin` goes back to 396 and `end`
    // forward to 412, so 16 points are reduced instead of the whole list.
    const size_t end = to >= n ? n : ColumnReduction::runEnd(to, n, key);
    c.part.clear();
    if (const auto order = trace.order)
        c.part.reduceSpan(
            begin, end, key, [&](size_t i) { return order(pts[i]); }, true);
    else
        c.part.reduceSpan(
            begin, end, key, [&](size_t i) { return trace.value(i, pts[i]); }, true);
    // When the change reaches the end of the list, the limit lies above all 32-bit indices, so
    // everything cached from `begin` on is replaced.
    c.reduced.splice(begin, to >= n ? ~size_t(0) >> 1 : end, c.part);
    c.size = n;
    return true;
}

// The first finite value overwrites both results, so the caller's earlier contents do not matter.
// On false they are left as they were.
bool FrequencyChart::finiteExtremes(std::initializer_list<Trace> traces, double *lo,
                                    double *hi) const {
    bool any = false;
    for (const Trace &t : traces)
        forEachRangeValue(t, [&](double v) {
            if (!std::isfinite(v))
                return;
            *lo = any ? std::min(*lo, v) : v;
            *hi = any ? std::max(*hi, v) : v;
            any = true;
        });
    return any;
}

// The function refers to the trace instead of copying it, so it must be used up before the trace
// goes away.
FrequencyChart::RowFunction FrequencyChart::rowOf(const Trace &trace) {
    return [&trace](size_t i, const Datapoint &p) {
        const double v = trace.value(i, p);
        return std::isnan(v) ? kNoRow : trace.row(v);
    };
}

void FrequencyChart::drawTrace(QPainter &qp, const Trace &trace, const QColor &color) {
    const DatapointList &pts = *trace.points;
    if (pts.empty())
        return;
    const ColumnReduction &r = reduction(trace);
    const FrequencyAxis axis = frequencyAxis();
    const PlotArea area = plotArea();
    const auto rowAt = [&](uint32_t i) {
        const double v = trace.value(i, pts[i]);
        return std::isnan(v) ? kNoRow : trace.row(v);
    };
    TraceCanvas canvas{qp, axis, area, points_, run_};
    qp.setPen(QPen(color, lineThickness));
    drawKeptPoints(canvas, pts, r.kept, rowAt, drawLines);
    qp.setPen(QPen(color, pointSize));
    // The dots have to be drawn before drawDenseRuns(), which clears and refills `points_`. That
    // call also relies on the point pen set just above.
    qp.drawPoints(points_.constData(), points_.size());
    drawDenseRuns(canvas, pts, r.dense, rowAt);
}

void FrequencyChart::drawMarkers(QPainter &qp, const Trace &trace, bool plotableOnly) {
    drawMarkers(qp, *trace.points, rowOf(trace), plotableOnly);
}

void FrequencyChart::drawMarkers(QPainter &qp) { drawMarkers(qp, data(), defaultRow()); }

void FrequencyChart::drawMarkers(QPainter &qp, const DatapointList &pts, const RowFunction &row,
                                 bool plotableOnly) {
    const FrequencyAxis axis = frequencyAxis();
    const QList<Marker *> &list = markers();
    for (int k = 0; k < list.size(); ++k) {
        const Marker *m = list[k];
        // A marker may refer to a position this list does not have, for instance in a shorter or
        // empty list; it is then not drawn on this trace.
        if (m->location < 0 || size_t(m->location) >= pts.size())
            continue;
        const Datapoint &p = pts[size_t(m->location)];
        const int x = axis.xOf(p.freq);
        const int y = row(size_t(m->location), p);
        if (y == kNoRow || (plotableOnly && !isPlotable(x, y)))
            continue;
        // The number is the marker's place in the full list, so the third marker stays 3 when the
        // second one is skipped.
        drawMarker(x, y, qp, m->color, k + 1);
    }
}

// Needs a current fstop, so paintEvent() calls it after updateFrequencyRange() has succeeded.
void FrequencyChart::fitRightMargin() {
    // The last label starts 20 pixels left of the plot's right edge (drawFrequencyTicks) and
    // keeps a few pixels' gap to the widget's edge.
    const int label = fontMetrics().horizontalAdvance(shortenFrequency(fstop)) - 20 + 4;
    // With a frame margin of 20 and a label 60 pixels wide, the label needs 44 and decides.
    // Starting from the frame's margin lets the space shrink again for a shorter label, and
    // markerSize + 2 leaves room for a marker on the right edge.
    const int margin = std::max({frameRightMargin_, label, markerSize + 2});
    if (margin == rightMargin)
        return;
    rightMargin = margin;
    chartWidth = width() - rightMargin - leftMargin;
}

void FrequencyChart::paintEvent(QPaintEvent *) {
    if (updateFrequencyRange())
        fitRightMargin();
    QPainter qp(this);
    // Cleared before each drawing, so the width measured belongs to the labels of that drawing
    // alone.
    valueLabelWidth_ = 0;
    drawChart(qp);
    drawValues(qp);
    // Value labels start 3 pixels in and keep 3 pixels from the axis: a label wider than the
    // frame allows widens the margin, and the chart is drawn once more at once (the labels
    // follow the height only, so that settles it).
    const int left = std::max(frameLeftMargin_, valueLabelWidth_ + 6);
    // With a frame margin of 30 and a widest label of 38 pixels, the margin becomes 44 and the
    // chart is drawn again. At later paints with the same labels the margin already fits and one
    // drawing is enough.
    if (left != leftMargin) {
        leftMargin = left;
        chartWidth = width() - rightMargin - leftMargin;
        if (updateFrequencyRange())
            fitRightMargin();
        // The widget's background was filled before this event, so the first drawing has to be
        // painted over by hand.
        qp.fillRect(rect(), backgroundColor);
        valueLabelWidth_ = 0;
        drawChart(qp);
        drawValues(qp);
    }
    const auto outside = [this](const DatapointList &l) {
        // Reads the ends of the list, so it must not be called for an empty one; the condition
        // below tests for that first.
        return l.front().freq > fstop || l.back().freq < fstart;
    };
    if (!data().empty() && outside(data()) && (reference().empty() || outside(reference()))) {
        qp.setBackgroundMode(Qt::OpaqueMode);
        qp.setBackground(backgroundColor);
        qp.setPen(textColor);
        qp.drawText(leftMargin + chartWidth / 2 - 70, topMargin + chartHeight / 2 - 20,
                    QStringLiteral("Data outside frequency span"));
        qp.setBackgroundMode(Qt::TransparentMode);
    }
    // Memories are drawn from their pixel-column reduction, as the sweep is: the rows
    // themselves are the values reduced, so any chart's own row mapping serves.
    for (int k = 0; k < memoryTraces_.size(); ++k) {
        const MemoryTrace &t = memoryTraces_[k];
        if (!t.drawn || !t.points)
            continue;
        Trace trace;
        // Each memory has a slot by its position, beyond those of the chart's own traces, so its
        // reduction is kept from paint to paint.
        trace.slot = kMemorySlot + k;
        trace.points = t.points.get();
        trace.value = [this](size_t, const Datapoint &p) {
            const int y = getYPosition(p);
            return y == kNoRow ? std::numeric_limits<double>::quiet_NaN() : double(y);
        };
        // The value is a row that getYPosition() gave as an int, so the conversion back is exact.
        trace.row = [](double v) { return int(v); };
        drawTrace(qp, trace, t.color);
    }
    if (!memoryTraces_.isEmpty() || !mathText_.isEmpty())
        ChartLegend::draw(qp, *this, memoryTraces_, mathText_);
    if (!limits_.empty())
        LimitOverlay::draw(qp, *this, limits_);
    // An x of -1 means the drag has no current corner yet. The rectangle is normalized because the
    // box may be dragged in any direction.
    if (draggedBox && draggedBoxCurrent.x() != -1) {
        qp.setPen(QPen(foregroundColor, 1, Qt::DashLine));
        qp.setBrush(Qt::NoBrush);
        qp.drawRect(QRect(draggedBoxStart, draggedBoxCurrent).normalized());
    }
}

// The cache slots go by position in this list, so tracesChanged() is called before the repaint to
// report that a slot may now stand for another memory.
void FrequencyChart::setMemoryTraces(const QVector<MemoryTrace> &traces, const QString &mathText) {
    memoryTraces_ = traces;
    mathText_ = mathText;
    tracesChanged();
    update();
}

// Stores the choice and announces it; the sweep is not recalculated here. The action is checked
// even when nothing changes, which cannot recurse because the menu listens to triggered. The
// signal is sent for a real change alone, so repeated calls end here.
void FrequencyChart::setTraceMath(TraceMath math) {
    if (mathActions_[int(math)])
        mathActions_[int(math)]->setChecked(true);
    if (math == traceMath_)
        return;
    traceMath_ = math;
    Q_EMIT traceMathChanged(this);
}

// Keeps the segments that name this chart. The version goes up even if none do, so that
// limitCheck() drops its result for the earlier limits.
void FrequencyChart::setLimits(const LimitSegments &segments) {
    limits_.clear();
    for (const LimitSegment &s : segments)
        if (s.chart == name)
            limits_.push_back(s);
    ++limitsVersion_;
    update();
}

// Judged on demand and kept until the data or the limits get a new version. The reference returned
// is to the chart's own result, which a later call may update.
const LimitCheck &FrequencyChart::limitCheck() const {
    if (limitCheckData_ == dataVersion() && limitCheckLimits_ == limitsVersion_)
        return limitCheck_;
    const DatapointList &pts = data();
    const size_t n = pts.size(), old = limitCheckSize_;
    // New limits concern all points, so they count as a whole change whatever happened to the
    // data.
    const SweepChange change =
        limitCheckLimits_ == limitsVersion_ ? changeSince(limitCheckData_) : SweepChange::all();
    const auto ascendingIn = [&](size_t from, size_t to) {
        for (size_t i = from; i + 1 < to; ++i)
            if (pts[i + 1].freq < pts[i].freq)
                return false;
        return true;
    };
    // Only the changed points are judged again, while the frequencies still ascend.
    const size_t from = std::min(change.beginIn(n), old);
    // If 10 points were appended to 1000 checked ones and nothing else changed, 1000..1009 are
    // judged again, and the order is tested from point 999 on. The rest of the list is known to
    // ascend from limitCheckAscending_.
    const size_t to = n > old ? n : change.endIn(n);
    if (!change.whole() && n >= old && limitCheckAscending_ &&
        ascendingIn(from == 0 ? 0 : from - 1, std::min(n, to + 1))) {
        if (from < to)
            recheck_limits(limits_, pts, pts, from, to, limitCheck_);
    } else {
        limitCheck_ = check_limits(limits_, pts, pts);
        limitCheckAscending_ = ascendingIn(0, n);
    }
    limitCheckSize_ = n;
    limitCheckData_ = dataVersion();
    limitCheckLimits_ = limitsVersion_;
    return limitCheck_;
}

// Uses the margins of the last paint; the next paint adjusts them if the labels need other ones.
void FrequencyChart::resizeEvent(QResizeEvent *event) {
    chartWidth = width() - rightMargin - leftMargin;
    chartHeight = height() - bottomMargin - topMargin;
    Chart::resizeEvent(event);
    update();
}

void FrequencyChart::mouseMoveEvent(QMouseEvent *event) {
    // Matches the right button held alone; with a second button down the move goes on to the pan
    // and zoom handling.
    if (event->buttons() == Qt::RightButton) {
        event->ignore();
        return;
    }
    if (panOrDrawZoomBox(event, plotArea()))
        return;
    const int64_t f = frequencyAtPosition(event->x());
    // -1 stands for an empty span, where a column has no frequency to give the marker.
    if (f == -1) {
        event->ignore();
        return;
    }
    event->accept();
    if (Marker *m = getActiveMarker()) {
        const QString text = QString::number(f);
        m->setFrequency(text);
        m->frequencyInput->setText(text);
    }
}

void FrequencyChart::wheelEvent(QWheelEvent *event) {
    if (data().empty() && reference().empty()) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    ZoomCorners c{};
    const QPoint at = event->position().toPoint();
    // Shift alone switches off the frequency zoom and Ctrl alone the value zoom. The modifiers are
    // compared exactly, so both keys together zoom both axes. A scroll without a vertical part
    // gives no corners and is left to the parent.
    if (!wheelZoomCorners(plotArea(), event->angleDelta().y(), at.x(), at.y(),
                          mods != Qt::ShiftModifier, mods != Qt::ControlModifier, &c)) {
        event->ignore();
        return;
    }
    zoomTo(c.x1, c.y1, c.x2, c.y2);
    event->accept();
}

void FrequencyChart::keyPressEvent(QKeyEvent *event) {
    Marker *m = getActiveMarker();
    if (!m || event->modifiers() != Qt::NoModifier) {
        Chart::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right) {
        const bool down = key == Qt::Key_Down || key == Qt::Key_Left;
        // Left and Right become Down and Up, and the marker's own input field does the stepping.
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack.
        QKeyEvent step(event->type(), down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(m->frequencyInput, &step);
    } else if (key == Qt::Key_M || key == Qt::Key_N) {
        moveToExtreme(m, key == Qt::Key_M);
    }
    // With an active marker, an unmodified key is accepted even if it did nothing here, so it does
    // not travel on to the parent.
    event->accept();
}

void FrequencyChart::moveToExtreme(Marker *marker, bool highest) {
    const ChartQuantity *q = find_chart_quantity(name);
    if (!q || data().empty())
        return;
    // The chart's own list is the one its quantity reads (S11 or S21).
    const std::vector<double> values = chart_values(*q, data(), data());
    const int i = search_extreme(data(), values, highest);
    // A negative index means that no extreme was found; the marker then stays where it is.
    if (i < 0)
        return;
    const QString text = QString::number(data()[size_t(i)].freq);
    marker->setFrequency(text);
    marker->frequencyInput->setText(text);
}

// The target must be a FrequencyChart. The limits are copied before the three setters run, because
// these compare them and also set the copy's menus. Cached reductions are left to the copy, whose
// size may differ.
void FrequencyChart::copyTo(Chart *target) const {
    Chart::copyTo(target);
    auto *c = static_cast<FrequencyChart *>(target);
    c->fstart = fstart;
    c->fstop = fstop;
    c->awaitedStart = awaitedStart;
    c->awaitedStop = awaitedStop;
    c->minFrequency = minFrequency;
    c->maxFrequency = maxFrequency;
    c->minDisplayValue = minDisplayValue;
    c->maxDisplayValue = maxDisplayValue;
    c->pointSize = pointSize;
    c->lineThickness = lineThickness;
    c->setFixedSpan(fixedSpan);
    c->setFixedValues(fixedValues);
    c->setLogarithmicX(logarithmicX);
    c->limits_ = limits_;
    // Makes the copy judge its points against the copied limits instead of reusing a result of its
    // own.
    ++c->limitsVersion_;
    c->memoryTraces_ = memoryTraces_;
    c->mathText_ = mathText_;
}

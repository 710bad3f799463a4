// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/LimitLines.h"
#include "gui/charts/Chart.h"
#include "gui/charts/ChartLegend.h"
#include "gui/charts/ColumnReduction.h"

#include <QVector>

#include <functional>
#include <limits>
#include <map>
#include <optional>

class QActionGroup;
class QMenu;

// The frame of every chart whose horizontal axis is frequency: the plotting rectangle and its
// margins, the frequency axis (automatic or fixed span, linear or logarithmic), the value axis
// mode, the context menu and its limit dialogs, wheel and rectangle zoom, middle-button pan,
// moving the active marker with the pointer and arrow keys, band shading, clipped point and line
// drawing and the markers. A concrete chart supplies drawValues, getYPosition and
// valueAtPosition.
class FrequencyChart : public Chart {
    Q_OBJECT
public:
    // Row function of a trace: pixel row of point i, or kNoRow when it has no place (a value
    // that is not finite); such points are not drawn and no line reaches them.
    using RowFunction = std::function<int(size_t index, const Datapoint &point)>;
    static constexpr int kNoRow = std::numeric_limits<int>::min();

    // One trace of a chart: the list it draws, the value each point plots (NaN where it has
    // none) and the row of a value (kNoRow where it has none; rows fall as values grow or grow
    // as they grow, never both). A chart draws and ranges its traces from their reduction to
    // the pixel columns, made once per data change and axis; `slot` names that reduction, so
    // each trace of a chart needs its own.
    struct Trace {
        int slot = 0;
        const DatapointList *points = nullptr;
        std::function<double(size_t index, const Datapoint &point)> value;
        std::function<int(double value)> row;
        bool reference = false; // only points within fstart..fstop count for ranges
        // Optional: a cheaper number of the point alone in the same (or the reverse) order as
        // `value`, NaN where it is; the reduction compares these (a plain function: it runs
        // once a point).
        double (*order)(const Datapoint &point) = nullptr;
    };

    explicit FrequencyChart(const QString &name, QWidget *parent = nullptr);

    void setFixedSpan(bool fixed);
    virtual void setFixedValues(bool fixed);
    void setLogarithmicX(bool logarithmic);
    // The limit dialogs of the context menu.
    void setMinimumFrequency();
    void setMaximumFrequency();
    void setMinimumValue();
    void setMaximumValue();
    virtual void resetDisplayLimits();

    int getXPosition(const Datapoint &point) const override;
    int64_t frequencyAtPosition(int x, bool limit = true) const;
    // The value(s) at a pixel row, one per value axis (none here).
    virtual QVector<double> valueAtPosition(int y) const;
    void zoomTo(int x1, int y1, int x2, int y2) override;

    // Puts the marker on the sweep point of the chart's highest (or lowest) value; the M and N
    // keys do it for the active marker. Nothing for a chart without one value per point.
    void moveToExtreme(Marker *marker, bool highest);

    // Relabels the limit entries and checks the mode entries as the context menu does before
    // it opens.
    virtual void updateMenu();

    // Memories drawn beside the sweep, each named in the legend (the reference among them,
    // not drawn again); and the trace math the chart's data shows, named first.
    void setMemoryTraces(const QVector<MemoryTrace> &traces, const QString &mathText = {});
    const QVector<MemoryTrace> &memoryTraces() const { return memoryTraces_; }
    const QString &mathText() const { return mathText_; }
    // What the sweep is shown as: itself, less a memory, or over a memory; the window feeds
    // the chart the result (see TraceMath).
    enum class TraceMath { Data, DataMinusMemory, DataOverMemory };
    TraceMath traceMath() const { return traceMath_; }
    void setTraceMath(TraceMath math);
    // A chart in dB: the difference of memories is taken in dB (a quotient of values).
    virtual bool decibelValues() const { return false; }

    // Limit lines drawn over the chart with a PASS or FAIL badge (segments of other charts
    // are ignored).
    void setLimits(const LimitSegments &segments);
    const LimitSegments &limits() const { return limits_; }
    // The sweep judged against the chart's limit lines, once per data or limits change.
    const LimitCheck &limitCheck() const;
    // The title the frame writes in the top left corner.
    QString shownTitle() const { return frameTitle(); }

    FrequencyAxis frequencyAxis() const;
    PlotArea plotArea() const;

    // The range a running (or early-ended) sweep set out to measure; 0, 0 for none. While the
    // sweep lies inside it, the automatic span is that range: a growing first pass fills the
    // axis instead of rescaling it, and a hand-over redraws only its own segment.
    void setAwaitedSpan(int64_t start, int64_t stop);

    // Text and number dialogs; tests replace them (nullopt cancels).
    std::function<std::optional<QString>(QWidget *, const QString &title, const QString &label,
                                         const QString &text)>
        askText;
    std::function<std::optional<double>(QWidget *, const QString &title, const QString &label,
                                        double value, int decimals)>
        askNumber;

    int64_t fstart = 0;
    int64_t fstop = 0;
    int64_t awaitedStart = 0;
    int64_t awaitedStop = 0;
    int64_t minFrequency = 1000000;
    int64_t maxFrequency = 100000000;
    ChartNumber minDisplayValue = ChartNumber::whole(-1);
    ChartNumber maxDisplayValue = ChartNumber::whole(1);
    bool fixedSpan = false;
    bool fixedValues = false;
    bool logarithmicX = false;
    // Off: traces draw every point (for comparing pictures with the reduced drawing).
    bool reduceTraces = true;
    int leftMargin = 30;
    int rightMargin = 20;
    int topMargin = 30;
    int bottomMargin = 20;

    QMenu *menu = nullptr;
    QMenu *xMenu = nullptr;
    QMenu *yMenu = nullptr;
    QAction *resetAction = nullptr;
    QAction *xAutomaticAction = nullptr;
    QAction *xFixedAction = nullptr;
    QAction *xMinimumAction = nullptr;
    QAction *xMaximumAction = nullptr;
    QAction *xLinearAction = nullptr;
    QAction *xLogarithmicAction = nullptr;
    QAction *yAutomaticAction = nullptr;
    QAction *yFixedAction = nullptr;
    QAction *yMaximumAction = nullptr;
    QAction *yMinimumAction = nullptr;

Q_SIGNALS:
    void traceMathChanged(FrequencyChart *chart);

protected:
    // Sets margins, the initial plotting area, the minimum size and the size policy.
    void setUpFrame(int left, int right, int chartW, int chartH);
    void setUpFrame(int left, int right, int chartW, int chartH, QSize minimum);

    virtual void drawChart(QPainter &painter);
    // The name as the frame writes it (some charts add their unit).
    virtual QString frameTitle() const { return name; }
    virtual void drawValues(QPainter &painter) = 0;
    // Sets fstart/fstop from the mode and the data; false when there is nothing to draw.
    bool updateFrequencyRange();
    // Widens the right margin beyond the frame's own where the last frequency label or a
    // marker at the last point would reach the widget's edge at the current font.
    void fitRightMargin();
    void drawFrequencyTicks(QPainter &painter);
    void drawBands(QPainter &painter, int64_t start, int64_t stop);
    // Draws bands when the band list is enabled.
    void drawBandsIfEnabled(QPainter &painter);
    void drawMarkers(QPainter &painter, const DatapointList &points, const RowFunction &row,
                     bool plotableOnly = true);
    void drawMarkers(QPainter &painter);
    // The least distance in pixels between two value labels at the current font.
    int valueTickSpacing() const;
    // Grid lines and labels of value ticks (the tick's own text followed by `unit`, or
    // `label(value)`); labels that would touch the end labels at the top and bottom are left out.
    void drawValueTicks(QPainter &painter, const ValueTicks &ticks,
                        const std::function<int(double)> &row, const QString &unit = {},
                        const std::function<QString(double)> &label = {});
    // A label of the left value axis with its baseline at y; the left margin grows to the
    // widest of them at the current font.
    void drawValueLabel(QPainter &painter, int y, const QString &text);
    // The chart's name between two labels of the top line: at `x` or right of `leftEnd`,
    // shortened with an ellipsis where it would reach `rightStart`.
    void drawNameBetween(QPainter &painter, const QString &text, int x, int leftEnd,
                         int rightStart);
    // The value grid line from the left tick mark to the right edge at row y.
    void drawHorizontalLine(QPainter &painter, int y, int extraRight = 0);
    // The top line of the value axis and the labels of its two ends (the top label's baseline
    // at `maxTextY`, the bottom one at the bottom edge).
    void drawValueEnds(QPainter &painter, const QString &maxText, int maxTextY,
                       const QString &minText);
    bool isPlotable(int x, int y) const;
    QPointF getPlotable(int x, int y, int distantx, int distanty) const;
    // Sweep points and the in-span reference points, for automatic ranges.
    template <typename F> void forEachRangePoint(F &&f) const {
        for (const Datapoint &p : data())
            f(p);
        for (const Datapoint &p : reference())
            if (p.freq >= fstart && p.freq <= fstop)
                f(p);
    }
    // Row of a point by the chart's getYPosition.
    RowFunction defaultRow() const;

    // The trace's points reduced to what the plotting area's columns show, for the current
    // frequency axis (made on first use after a data change, a new axis or tracesChanged).
    const ColumnReduction &reduction(const Trace &trace) const;
    // Calls f(value) for each value a trace's reduction keeps that counts for an automatic
    // range (finite or not; reference points only within the displayed span).
    template <typename F> void forEachRangeValue(const Trace &trace, F &&f) const {
        const DatapointList &pts = *trace.points;
        for (uint32_t i : reduction(trace).kept) {
            const Datapoint &p = pts[i];
            if (trace.reference && (p.freq < fstart || p.freq > fstop))
                continue;
            f(trace.value(i, p));
        }
    }
    // The lowest and highest finite value of the traces, for automatic ranges; false when
    // there is none.
    bool finiteExtremes(std::initializer_list<Trace> traces, double *lo, double *hi) const;
    // Draws a trace from its reduction: points and (with drawLines) lines, clipped at the frame
    // exactly as drawing every point would (reduceTraces false draws every point).
    void drawTrace(QPainter &painter, const Trace &trace, const QColor &color);
    // Markers placed on a trace's points.
    void drawMarkers(QPainter &painter, const Trace &trace, bool plotableOnly = true);
    // The row function of a trace, point by point.
    static RowFunction rowOf(const Trace &trace);
    // A trace's values changed without a new list (a new way of computing them).
    void tracesChanged() { ++traceVersion_; }
    // Whether a trace's list is one of the lists a data change names (the sweep's own).
    virtual bool followsData(const DatapointList *points) const { return points == &data(); }
    // Brings values derived from neighbours (unwrapped phases) up to date before the traces
    // are reduced.
    virtual void syncValues() const {}
    // Which points' plotted values the data version now changed beyond the changed points
    // themselves (a value that depends on its neighbours); said by the chart that derives them.
    void noteValueChange(const SweepChange &change) const;
    // The points whose plotted values differ between data version `since` and now.
    SweepChange valueChangeSince(uint64_t since) const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void copyTo(Chart *target) const override;

    QActionGroup *yModeGroup = nullptr;

private:
    // The context menu's submenus, each with its actions.
    void buildFrequencyMenu();
    void buildValueMenu();
    void buildMathMenu();

    int frameRightMargin_ = 20; // as the frame was set up, before fitRightMargin
    LimitSegments limits_;
    uint64_t limitsVersion_ = 0;
    mutable LimitCheck limitCheck_;
    mutable uint64_t limitCheckData_ = ~uint64_t(0), limitCheckLimits_ = ~uint64_t(0);
    mutable size_t limitCheckSize_ = 0;
    mutable bool limitCheckAscending_ = false;
    QVector<MemoryTrace> memoryTraces_;
    QString mathText_;
    TraceMath traceMath_ = TraceMath::Data;
    QAction *mathActions_[3] = {};
    int frameLeftMargin_ = 30; // likewise before the value labels widened it
    int valueLabelWidth_ = 0;  // widest left value label of the paint in progress
    // Reused between paints: mapped points of one trace and the pieces of lines.
    QVector<QPoint> points_;
    QVector<QPointF> run_;
    struct CachedReduction {
        uint64_t dataVersion = ~uint64_t(0);
        uint64_t referenceVersion = ~uint64_t(0);
        uint64_t traceVersion = ~uint64_t(0);
        const DatapointList *points = nullptr;
        bool followsData = false;
        bool ascending = false;
        size_t size = 0;
        FrequencyAxis axis;
        ColumnReduction reduced;
        ColumnReduction part; // the re-reduced points of a change, reused
    };
    // Re-reduces only the runs around the points `change` names; false when it cannot.
    template <typename Key>
    bool reduceChange(CachedReduction &c, const Trace &trace, const SweepChange &change,
                      Key key) const;
    mutable std::map<int, CachedReduction> reductions_;
    // Value changes wider than the data's, by data version (version v at v % size).
    mutable std::array<std::pair<uint64_t, SweepChange>, 16> valueChanges_{};
    uint64_t traceVersion_ = 0;
    // Reduction slots of the memories: one each, above the charts' own traces.
    static constexpr int kMemorySlot = 64;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"
#include "gui/charts/ChartScales.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <set>

class Marker;
class QAction;
class QPainter;

// Where a chart reads the band list from at paint time; empty when there is none.
using BandSource = std::function<ChartBands()>;

// The base of every chart widget. It holds what all charts share: the sweep and reference
// lists, the colours and drawing options, the shared marker list and band source, the SWR
// marker values, the name and the sweep title. It handles the common pointer states (marker
// grab with Shift, zoom rectangle with Control, middle-button pan), draws the marker glyph and
// the sweep title, saves the chart as a picture and makes pop-out copies.
//
// A concrete chart supplies getXPosition/getYPosition (or getPosition), its paintEvent and
// mouseMoveEvent, and, if it zooms, zoomTo. It implements createCopy() (a new chart of its own
// class with the same name) and extends copyTo() with its own fields.
//
// Data lists are shared, never changed: setData with a shared list lets many charts show one
// sweep without copying it.
class Chart : public QWidget {
    Q_OBJECT
public:
    using ListPtr = std::shared_ptr<const DatapointList>;

    explicit Chart(const QString &name, QWidget *parent = nullptr);
    ~Chart() override;

    // Setters; all but setMarkers and setBands repaint.
    void setSweepColor(const QColor &color);
    void setSecondarySweepColor(const QColor &color);
    void setReferenceColor(const QColor &color);
    void setSecondaryReferenceColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    void setForegroundColor(const QColor &color);
    void setTextColor(const QColor &color);
    void setSWRColor(const QColor &color);
    void setData(const DatapointList &points);
    void setData(ListPtr points) { setData(std::move(points), SweepChange::all()); }
    // A new sweep list of which only `change` differs from the list set before (a hand-over's
    // segment); the chart redoes only that where it can.
    virtual void setData(ListPtr points, const SweepChange &change);
    void setReference(const DatapointList &points);
    virtual void setReference(ListPtr points);
    virtual void resetReference();
    void setMarkers(const QList<Marker *> *markerList);
    void setBands(BandSource source);
    void setLineThickness(int thickness);
    void setPointSize(int size);
    void setMarkerSize(int size);
    void setSweepTitle(const QString &title);
    void setDrawLines(bool on);
    void setDrawMarkerNumbers(bool on);
    void setMarkerAtTip(bool on);
    void setFilledMarkers(bool on);
    void addSWRMarker(double swr);
    void removeSWRMarker(double swr);
    void clearSWRMarkers();

    const DatapointList &data() const { return *data_; }
    const DatapointList &reference() const { return *reference_; }
    const ListPtr &dataPtr() const { return data_; }
    const ListPtr &referencePtr() const { return reference_; }
    const QList<Marker *> &markers() const;
    const std::set<double> &swrMarkers() const { return *swrMarkers_; }
    // The band list as it is now (disabled and empty without a source).
    ChartBands bands() const;

    // The marker that pointer moves act on: the grabbed one, else the first under mouse
    // control, else none.
    Marker *getActiveMarker() const;
    // The placed marker drawn nearest to pixel (x, y); ties go to the earlier marker.
    virtual Marker *getNearestMarker(int x, int y) const;

    virtual int getXPosition(const Datapoint &point) const;
    virtual int getYPosition(const Datapoint &point) const;
    // Where a point is drawn (real-valued for charts that place markers between pixels).
    virtual QPointF getPosition(const Datapoint &point) const;
    // Zooms to the rectangle between two pixels; nothing here.
    virtual void zoomTo(int x1, int y1, int x2, int y2);
    // The pointer gestures of every chart with axes: a middle-button drag pans the plot area
    // `area` through zoomTo, and a move with Control held draws the zoom box a Control press
    // began (the release zooms). True when `event` was one of them; it is then handled.
    bool panOrDrawZoomBox(QMouseEvent *event, const PlotArea &area);

    // Asks for a file name and saves the chart as shown, in the format of the file's suffix.
    void saveScreenshot();
    // Saves the chart as shown to `path`; false with `error` filled when it fails.
    bool saveImageTo(const QString &path, QString *error = nullptr);
    // A new chart of the same kind showing the same data, markers, SWR values and options.
    Chart *copy() const;

    // Draws the marker glyph, a downward triangle of half size markerSize, at (x, y).
    void drawMarker(int x, int y, QPainter &painter, const QColor &color, int number = 0) const;
    void drawMarker(QPointF at, QPainter &painter, const QColor &color, int number = 0) const;
    // Draws the sweep title centred at the top, or at `at` when given.
    void drawTitle(QPainter &painter) const;
    void drawTitle(QPainter &painter, QPointF at) const;

    static QString shortenFrequency(int64_t freqHz) { return ::shortenFrequency(freqHz); }

    // The save dialog; tests replace it (an empty answer cancels).
    std::function<QString(QWidget *parent)> askSaveFileName;
    // Shows a failure to save the picture to `path` (kept whole in the text); tests replace it.
    std::function<void(QWidget *parent, const QString &text, const QString &path)> showSaveError;

    QString name;
    QString sweepTitle;
    QColor sweepColor = Qt::darkYellow;
    QColor secondarySweepColor = Qt::darkMagenta;
    QColor referenceColor = QColor(0, 0, 255, 64);
    QColor secondaryReferenceColor = QColor(0, 0, 255, 64);
    QColor backgroundColor = Qt::white;
    QColor foregroundColor = Qt::lightGray;
    QColor textColor = Qt::black;
    QColor swrColor = QColor(255, 0, 0, 128);
    bool drawLines = false;
    int lineThickness = 1;
    int pointSize = 2;
    int markerSize = 3;
    bool drawMarkerNumbers = false;
    bool markerAtTip = false;
    bool filledMarkers = false;
    int chartWidth = 200;
    int chartHeight = 200;
    static constexpr int minChartWidth = 200;
    static constexpr int minChartHeight = 200;
    Marker *draggedMarker = nullptr;
    bool draggedBox = false;
    QPoint draggedBoxStart = QPoint(0, 0);
    QPoint draggedBoxCurrent = QPoint(-1, -1);
    int moveStartX = -1;
    int moveStartY = -1;
    bool isPopout = false;

    // A chart of the main window that is not shown derives nothing from new data (group
    // delays, unwrapped phases) until it is shown.
    bool deferWhileHidden = false;

    QAction *saveImageAction = nullptr;
    QAction *popoutAction = nullptr;

Q_SIGNALS:
    void popoutRequested(Chart *chart);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // A new, empty chart of the concrete class with the same name.
    virtual Chart *createCopy() const = 0;
    // Carries this chart's state into a fresh copy; each family adds its own fields.
    virtual void copyTo(Chart *target) const;
    // Called after the sweep or reference list was replaced (derived series are rebuilt here).
    virtual void dataChanged() {}

    // Draws text with its baseline starting at (x, y), moved left where it would run past the
    // right edge of the widget (long labels at large fonts stay whole).
    void drawTextInside(QPainter &painter, int x, int y, const QString &text) const;

    // Runs dataChanged now, or when the chart is next shown (deferWhileHidden).
    void noteDataChanged();
    // A data change waits for the chart to be shown.
    bool dataChangePending() const { return dataChangePending_; }
    // Changes whenever the sweep or the reference list is replaced.
    uint64_t dataVersion() const { return dataVersion_; }
    // Which sweep points differ between data version `since` and now: whole when the
    // reference changed in between or `since` is too old to know.
    SweepChange changeSince(uint64_t since) const;
    // Changes whenever the reference list is replaced.
    uint64_t referenceVersion() const { return referenceVersion_; }

    // Position of a marker's point, if it is placed within the sweep.
    const Datapoint *markerPoint(const Marker *marker) const;

private:
    ListPtr data_;
    ListPtr reference_;
    uint64_t dataVersion_ = 0;
    uint64_t referenceVersion_ = 0;
    // The changes that made the last few data versions (version v at v % size).
    std::array<SweepChange, 16> changes_{};
    void noteVersion(const SweepChange &change);
    bool dataChangePending_ = false;
    const QList<Marker *> *markers_ = nullptr;
    std::shared_ptr<std::set<double>> swrMarkers_;
    BandSource bands_;
};

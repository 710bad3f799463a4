// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/Chart.h"

#include "core/log/Logging.h"
#include "gui/charts/ChartImage.h"
#include "gui/markers/Marker.h"
#include "gui/widgets/Contrast.h"
#include "gui/widgets/WrappedText.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace {
// Keeps the state that chart widgets share and turns changes to it into repaints, derived data and
// zooms. A new sweep or reference list goes through noteVersion(), which records what changed, and
// noteDataChanged(), which rebuilds derived series now or when the chart is next shown. A press
// starts a marker grab, a pan or a zoom box; panOrDrawZoomBox() continues the last two for a
// subclass's move handler, and the release ends the grab and the box. copy() makes a second chart
// that shares the lists, markers and SWR values by pointer.
const vlog::Logger logger("Vantrel.Chart");

const Chart::ListPtr &emptyList() {
    static const Chart::ListPtr empty = std::make_shared<const DatapointList>();
    return empty;
}
} // namespace

Chart::Chart(const QString &name_, QWidget *parent)
    : QWidget(parent)
    , askSaveFileName([](QWidget *parentWidget) {
        return QFileDialog::getSaveFileName(parentWidget, QStringLiteral("Save image"), QString(),
                                            QStringLiteral("PNG (*.png);;All files (*.*)"));
    })
    , showSaveError([](QWidget *parentWidget, const QString &text, const QString &path) {
        wrapped_text::warn(parentWidget, QStringLiteral("Error"), text, {path});
    })
    , name(name_)
    , data_(emptyList())
    , reference_(emptyList())
    , swrMarkers_(std::make_shared<std::set<double>>()) {
    // With this policy Qt builds the context menu from the widget's own actions, so addAction() is
    // all that an entry needs.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    saveImageAction = new QAction(QStringLiteral("Save image"), this);
    connect(saveImageAction, &QAction::triggered, this, [this] { saveScreenshot(); });
    addAction(saveImageAction);
    popoutAction = new QAction(QStringLiteral("Popout chart"), this);
    connect(popoutAction, &QAction::triggered, this, [this] { Q_EMIT popoutRequested(this); });
    addAction(popoutAction);
}

Chart::~Chart() = default;

void Chart::setSweepColor(const QColor &c) {
    sweepColor = c;
    update();
}
void Chart::setSecondarySweepColor(const QColor &c) {
    secondarySweepColor = c;
    update();
}
void Chart::setReferenceColor(const QColor &c) {
    referenceColor = c;
    update();
}
void Chart::setSecondaryReferenceColor(const QColor &c) {
    secondaryReferenceColor = c;
    update();
}
void Chart::setBackgroundColor(const QColor &c) {
    backgroundColor = c;
    QPalette p = palette();
    p.setColor(backgroundRole(), c);
    setPalette(p);
    update();
}
void Chart::setForegroundColor(const QColor &c) {
    foregroundColor = c;
    update();
}
void Chart::setTextColor(const QColor &c) {
    textColor = c;
    update();
}
void Chart::setSWRColor(const QColor &c) {
    swrColor = c;
    update();
}

void Chart::setData(const DatapointList &points) {
    setData(std::make_shared<const DatapointList>(points));
}
void Chart::setData(ListPtr points, const SweepChange &change) {
    data_ = points ? std::move(points) : emptyList();
    // The version is recorded before dataChanged() can run, so an override that calls
    // changeSince() already sees this change.
    noteVersion(change);
    noteDataChanged();
    update();
}
void Chart::setReference(const DatapointList &points) {
    setReference(std::make_shared<const DatapointList>(points));
}
void Chart::setReference(ListPtr points) {
    reference_ = points ? std::move(points) : emptyList();
    ++referenceVersion_;
    // The recorded changes describe sweep points only, so a new reference counts as a change of
    // everything.
    noteVersion(SweepChange::all());
    noteDataChanged();
    update();
}
void Chart::resetReference() {
    reference_ = emptyList();
    ++referenceVersion_;
    noteVersion(SweepChange::all());
    update();
}

void Chart::noteVersion(const SweepChange &change) {
    ++dataVersion_;
    // The array is a ring: version 17 goes to slot 17 % 16 = 1 and overwrites version 1.
    changes_[dataVersion_ % changes_.size()] = change;
}

SweepChange Chart::changeSince(uint64_t since) const {
    // The first test keeps the unsigned subtraction from wrapping. At version 20, `since` 17
    // merges versions 18, 19 and 20, and `since` 20 gives no change, but `since` 4 is 16 versions
    // back and reports everything.
    if (since > dataVersion_ || dataVersion_ - since >= changes_.size())
        return SweepChange::all();
    SweepChange change = SweepChange::none();
    for (uint64_t v = since + 1; v <= dataVersion_; ++v)
        change = change.merged(changes_[v % changes_.size()]);
    return change;
}

void Chart::noteDataChanged() {
    // isHidden() is about this widget's own state: a chart that is invisible only because its
    // parent is not shown still derives at once. Several changes while hidden lead to a single
    // dataChanged() in showEvent().
    if (deferWhileHidden && isHidden()) {
        dataChangePending_ = true;
        return;
    }
    dataChangePending_ = false;
    dataChanged();
}

void Chart::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (dataChangePending_) {
        dataChangePending_ = false;
        dataChanged();
    }
}

// Only the pointer is kept, and copies take it over, so the list must outlive this chart and its
// pop-outs.
void Chart::setMarkers(const QList<Marker *> *markerList) { markers_ = markerList; }
void Chart::setBands(BandSource source) { bands_ = std::move(source); }

const QList<Marker *> &Chart::markers() const {
    static const QList<Marker *> none;
    return markers_ ? *markers_ : none;
}

ChartBands Chart::bands() const { return bands_ ? bands_() : ChartBands(); }

void Chart::setLineThickness(int thickness) {
    lineThickness = thickness;
    update();
}
void Chart::setPointSize(int size) {
    pointSize = size;
    update();
}
void Chart::setMarkerSize(int size) {
    markerSize = size;
    update();
}
void Chart::setSweepTitle(const QString &title) {
    sweepTitle = title;
    update();
}
void Chart::setDrawLines(bool on) {
    drawLines = on;
    update();
}
void Chart::setDrawMarkerNumbers(bool on) {
    drawMarkerNumbers = on;
    update();
}
void Chart::setMarkerAtTip(bool on) {
    markerAtTip = on;
    update();
}
void Chart::setFilledMarkers(bool on) {
    filledMarkers = on;
    update();
}

void Chart::addSWRMarker(double swr) {
    swrMarkers_->insert(swr);
    update();
}

void Chart::removeSWRMarker(double swr) {
    // A pop-out copy shares the set, so the second of two removals finds nothing.
    if (swrMarkers_->erase(swr) == 0)
        logger.debug(QStringLiteral("KeyError from %1").arg(name));
    update();
}

void Chart::clearSWRMarkers() {
    // The set is emptied in place, so charts that share it lose the values too. Assigning a new
    // set would cut that link.
    swrMarkers_->clear();
    update();
}

Marker *Chart::getActiveMarker() const {
    if (draggedMarker)
        return draggedMarker;
    for (Marker *m : markers())
        if (m->isMouseControlledRadioButton && m->isMouseControlledRadioButton->isChecked())
            return m;
    return nullptr;
}

const Datapoint *Chart::markerPoint(const Marker *m) const {
    // A location can be negative, or lie past the end when the present sweep is shorter than the
    // one it was set for.
    if (m->location < 0 || size_t(m->location) >= data().size())
        return nullptr;
    const Datapoint &p = data()[size_t(m->location)];
    return p.finite() ? &p : nullptr; // a missing point has no place to mark
}

Marker *Chart::getNearestMarker(int x, int y) const {
    if (data().empty())
        return nullptr;
    Marker *nearest = nullptr;
    // The limit is far beyond screen distances, so in practice the nearest marker is found however
    // far away it is. Distance is measured to the data point, not to the glyph: a press at (10,
    // 10) is 5 pixels from a point at (13, 14).
    double best = 1.0e6;
    for (Marker *m : markers()) {
        const Datapoint *p = markerPoint(m);
        if (!p)
            continue;
        const QPointF at = getPosition(*p);
        const double distance = std::hypot(at.x() - x, at.y() - y);
        if (distance < best) {
            best = distance;
            nearest = m;
        }
    }
    return nearest;
}

int Chart::getXPosition(const Datapoint &) const { return 0; }
int Chart::getYPosition(const Datapoint &) const { return 0; }
QPointF Chart::getPosition(const Datapoint &p) const {
    return QPointF(getXPosition(p), getYPosition(p));
}
void Chart::zoomTo(int, int, int, int) {}

void Chart::saveScreenshot() {
    logger.info(QStringLiteral("Saving %1 to file...").arg(name));
    const QString fileName = askSaveFileName(this);
    logger.debug(QStringLiteral("Filename: %1").arg(fileName));
    if (fileName.isEmpty())
        return;
    QString error;
    if (!saveImageTo(fileName, &error))
        showSaveError(this,
                      QStringLiteral("Could not save the image to %1: %2").arg(fileName, error),
                      fileName);
}

bool Chart::saveImageTo(const QString &path, QString *error) {
    QString why;
    // grab() renders the widget at its present size, so the picture has the dimensions of the
    // chart on screen.
    const bool ok = savePicture(grab().toImage(), path, &why);
    if (!ok) {
        logger.error(QStringLiteral("Could not save %1: %2").arg(name, why));
        if (error)
            *error = why;
    }
    return ok;
}

Chart *Chart::copy() const {
    // copyTo() is virtual, so the fields a subclass adds are carried over as well. It writes into
    // the new chart without asking for its class, which is why createCopy() must return the same
    // one.
    Chart *c = createCopy();
    copyTo(c);
    return c;
}

void Chart::copyTo(Chart *c) const {
    c->data_ = data_;
    c->reference_ = reference_;
    // The target counts its own versions, so its counters are advanced and not copied.
    // dataChanged() then runs before the colours and options below are set, and an override sees
    // the target's earlier values for them.
    ++c->referenceVersion_;
    c->noteVersion(SweepChange::all());
    c->dataChanged();
    c->sweepColor = sweepColor;
    c->secondarySweepColor = secondarySweepColor;
    c->referenceColor = referenceColor;
    c->secondaryReferenceColor = secondaryReferenceColor;
    // The setter is needed here because the background also lives in the widget's palette.
    c->setBackgroundColor(backgroundColor);
    c->textColor = textColor;
    c->foregroundColor = foregroundColor;
    c->swrColor = swrColor;
    c->markers_ = markers_;
    // The set itself is shared, so an SWR value added in one chart appears in the other at its
    // next repaint.
    c->swrMarkers_ = swrMarkers_;
    c->bands_ = bands_;
    c->drawLines = drawLines;
    c->markerSize = markerSize;
    c->drawMarkerNumbers = drawMarkerNumbers;
    c->filledMarkers = filledMarkers;
    c->markerAtTip = markerAtTip;
    c->resize(size());
    c->setPointSize(pointSize);
    c->setLineThickness(lineThickness);
}

void Chart::drawMarker(int x, int y, QPainter &painter, const QColor &color, int number) const {
    drawMarker(QPointF(x, y), painter, color, number);
}

void Chart::drawMarker(QPointF at, QPainter &painter, const QColor &markerColor, int number) const {
    // A marker colour too close to the background (blue on black) is drawn lighter or darker.
    const QColor color = contrast::readable(markerColor, backgroundColor);
    const double s = markerSize;
    const double x = at.x();
    // With size 3 at (100, 50) the triangle runs from a top edge at y = 47 down to its tip at y =
    // 53, centred on the point. With markerAtTip it moves up by 3, so the tip touches the point at
    // y = 50.
    const double y = markerAtTip ? at.y() - s : at.y();
    painter.setPen(QPen(color, 1, Qt::SolidLine));
    QPainterPath path;
    path.moveTo(x, y + s);
    path.lineTo(x - s, y - s);
    path.lineTo(x + s, y - s);
    path.lineTo(x, y + s);
    if (filledMarkers)
        painter.fillPath(path, color);
    else
        painter.drawPath(path);
    if (drawMarkerNumbers)
        painter.drawText(QPointF(x - 3, y - s - 3), QString::number(number));
}

void Chart::drawTitle(QPainter &painter) const {
    if (sweepTitle.isEmpty())
        return;
    const double w = QFontMetricsF(font()).horizontalAdvance(sweepTitle);
    drawTitle(painter, QPointF(width() / 2.0 - w / 2.0, 15));
}

void Chart::drawTitle(QPainter &painter, QPointF at) const {
    if (sweepTitle.isEmpty())
        return;
    painter.setPen(textColor);
    painter.drawText(at, sweepTitle);
}

void Chart::drawTextInside(QPainter &qp, int x, int y, const QString &text) const {
    const int w = qp.fontMetrics().horizontalAdvance(text);
    // In a widget 200 wide, a text 60 wide asked for at x = 170 starts at 139. A text wider than
    // the widget starts at 0 and is cut at the right.
    qp.drawText(std::max(0, std::min(x, width() - w - 1)), y, text);
}

void Chart::mousePressEvent(QMouseEvent *event) {
    if (event->buttons() == Qt::RightButton) {
        event->ignore(); // leaves the press to the context menu
        return;
    }
    if (event->buttons() == Qt::MiddleButton) {
        event->accept();
        // This seeds the pan, and each later move measures its step from the position stored last.
        moveStartX = event->x();
        moveStartY = event->y();
        return;
    }
    // The modifiers must match exactly, so Shift and Control together count as a plain press. A
    // Shift press does not return, so the grabbed marker is already active when the move handler
    // below runs.
    if (event->modifiers() == Qt::ShiftModifier)
        draggedMarker = getNearestMarker(event->x(), event->y());
    else if (event->modifiers() == Qt::ControlModifier) {
        event->accept();
        draggedBox = true;
        draggedBoxStart = event->pos();
        return;
    }
    // A press is passed on as a move, so a click acts at its position without waiting for the
    // pointer to travel.
    mouseMoveEvent(event);
}

bool Chart::panOrDrawZoomBox(QMouseEvent *event, const PlotArea &area) {
    if (event->buttons() == Qt::MiddleButton) {
        event->accept();
        if (moveStartX != -1 && moveStartY != -1) {
            // The difference is start minus current, so the content follows the pointer. Dragging
            // from x = 100 to 110 gives dx = -10, and a plot area from 50 to 350 is zoomed to the
            // pixels 40 to 340.
            const int dx = moveStartX - event->x();
            const int dy = moveStartY - event->y();
            zoomTo(area.left + dx, area.top + dy, area.left + area.width + dx,
                   area.top + area.height + dy);
        }
        // The start moves along with every event because the zoom just made has already taken in
        // this step.
        moveStartX = event->x();
        moveStartY = event->y();
        return true;
    }
    // Only a press with Control starts a box; Control held later in a plain drag moves the
    // box's corner if there is one, and otherwise only follows the pointer.
    if (event->modifiers() == Qt::ControlModifier) {
        event->accept();
        draggedBoxCurrent = event->pos();
        if (!draggedBox)
            draggedBoxStart = event->pos();
        update();
        return true;
    }
    return false;
}

void Chart::mouseReleaseEvent(QMouseEvent *event) {
    draggedMarker = nullptr;
    if (draggedBox) {
        // The corners are passed as pressed and released, so x1 can be larger than x2, and a
        // Control click without movement gives a rectangle of no size. Each zoomTo() override has
        // to cope with both.
        zoomTo(draggedBoxStart.x(), draggedBoxStart.y(), event->x(), event->y());
        draggedBox = false;
        draggedBoxCurrent = QPoint(-1, -1);
        draggedBoxStart = QPoint(0, 0);
        update();
    }
}

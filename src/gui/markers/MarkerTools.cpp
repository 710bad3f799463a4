// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/markers/MarkerTools.h"

#include "core/analysis/ChartQuantity.h"
#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"
#include "core/rf/RFTools.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Builds each marker's popup menu, runs one-shot searches and moves tracking markers when a sweep
// changes. Menu actions write to the marker's own delta and search settings and emit
// settingsChanged. A one-shot search fetches the lists through sweep_, locates the marker, then
// goes through searchTarget to searchIn, whose frequency moveTo applies. track instead keeps chart
// values and block winners per marker in tracked_, has refresh recompute what changed, and shares
// searchIn for target tracking. Both paths use marker->location as an index into the lists, so
// findLocation must run first.
std::optional<std::pair<int64_t, int64_t>> rangeDialog(QWidget *parent, int64_t from, int64_t to) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Search range"));
    auto *form = new QFormLayout(&dialog);
    auto *start = new FrequencyInputWidget;
    auto *stop = new FrequencyInputWidget;
    if (from > 0 || to > 0) {
        start->setText(QString::number(from));
        stop->setText(QString::number(to));
    }
    form->addRow(new QLabel(QStringLiteral("Empty fields search the whole sweep.")));
    form->addRow(QStringLiteral("From"), start);
    form->addRow(QStringLiteral("To"), stop);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (start->text().trimmed().isEmpty() && stop->text().trimmed().isEmpty())
        return std::make_pair(int64_t(0), int64_t(0));
    const int64_t a = parseFrequency(start->text()), b = parseFrequency(stop->text());
    if (a < 0 || b < 0)
        return std::nullopt;
    return std::make_pair(std::min(a, b), std::max(a, b));
}

// Cancel and a non-finite number both give nullopt, so a caller can tell them from a level of 0,
// which is a valid answer.
std::optional<double> levelDialog(QWidget *parent, double level) {
    bool ok = false;
    const double v = QInputDialog::getDouble(
        parent, QStringLiteral("Target level"),
        QStringLiteral("Level in the chart's unit (from the reference marker's value for a delta "
                       "marker):"),
        level, -1e12, 1e12, 3, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

// markers_ is bound by reference: the caller's list must outlive this object, and markers added to
// it later are seen without being registered here.
MarkerTools::MarkerTools(const QList<Marker *> &markers,
                         std::function<std::pair<DatapointList, DatapointList>()> sweep,
                         QObject *parent)
    : QObject(parent)
    , askRange(rangeDialog)
    , askLevel(levelDialog)
    , markers_(markers)
    , sweep_(std::move(sweep)) {}

void MarkerTools::attach(Marker *marker) {
    // Opened by hand rather than as the button's own menu, which would squeeze an arrow into
    // the narrow button.
    auto *menu = new QMenu(marker->btnMenu);
    // Built as it opens: the other markers and the settings may have changed since.
    connect(menu, &QMenu::aboutToShow, this, [this, marker, menu] { fillMenu(marker, menu); });
    // The menu is the connection's context, and it is a child of the button, so nothing is left to
    // pop up once the button is gone. The point (0, height) is the button's lower left corner.
    connect(marker->btnMenu, &QToolButton::clicked, menu, [marker, menu] {
        menu->popup(marker->btnMenu->mapToGlobal(QPoint(0, marker->btnMenu->height())));
    });
}

void MarkerTools::fillMenu(Marker *marker, QMenu *menu) {
    menu->clear();
    addDeltaMenu(marker, menu);
    addSearchSettings(marker, menu);
    addSearches(marker, menu);
    addTrackingMenu(marker, menu);
}

void MarkerTools::addDeltaMenu(Marker *marker, QMenu *menu) {
    QMenu *delta = menu->addMenu(QStringLiteral("Delta to"));
    // An action group is exclusive by default, so one reference is ticked at a time. A null
    // delta() matches the "None" entry, which carries nullptr.
    auto *deltaGroup = new QActionGroup(menu);
    const auto addDelta = [&](const QString &text, Marker *reference) {
        QAction *a = delta->addAction(text);
        a->setCheckable(true);
        a->setChecked(marker->delta() == reference);
        deltaGroup->addAction(a);
        // marker and reference are captured by value because this runs long after addDelta and its
        // locals are gone. The labels are refreshed from the current sweep at once, before
        // listeners hear of the change.
        connect(a, &QAction::triggered, this, [this, marker, reference] {
            marker->setDeltaReference(reference);
            const auto [s11, s21] = sweep_();
            marker->updateDeltaLabels(s11, s21);
            Q_EMIT settingsChanged();
        });
    };
    addDelta(QStringLiteral("None (absolute)"), nullptr);
    for (Marker *other : markers_)
        if (other != marker)
            addDelta(QStringLiteral("Delta to %1").arg(other->name), other);
}

void MarkerTools::addSearchSettings(Marker *marker, QMenu *menu) {
    QMenu *chart = menu->addMenu(QStringLiteral("Search on"));
    auto *chartGroup = new QActionGroup(menu);
    for (const QString &name : chart_quantity_names()) {
        QAction *a = chart->addAction(name);
        a->setCheckable(true);
        a->setChecked(marker->search.chart == name);
        chartGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, marker, name] {
            marker->search.chart = name;
            Q_EMIT settingsChanged();
        });
    }
    // A range of 0 to 0 stands for the whole sweep, the same pair rangeDialog returns when both
    // fields are empty.
    const MarkerSearchSettings &s = marker->search;
    const QString range =
        s.fromHz == 0 && s.toHz == 0
            ? QStringLiteral("Search range (whole sweep) ...")
            : QStringLiteral("Search range (%1 to %2) ...")
                  .arg(format_frequency(double(s.fromHz)), format_frequency(double(s.toHz)));
    connect(menu->addAction(range), &QAction::triggered, this, [this, marker] {
        const auto r = askRange(marker->btnMenu, marker->search.fromHz, marker->search.toHz);
        // Nullopt leaves the stored range untouched, whereas a returned pair of zeros is a real
        // answer that clears it.
        if (!r)
            return;
        marker->search.fromHz = r->first;
        marker->search.toHz = r->second;
        Q_EMIT settingsChanged();
    });
    const QString level =
        QStringLiteral("Target level (%1) ...").arg(plain_decimal_text(marker->search.targetLevel));
    connect(menu->addAction(level), &QAction::triggered, this, [this, marker] {
        const auto v = askLevel(marker->btnMenu, marker->search.targetLevel);
        if (!v)
            return;
        marker->search.targetLevel = *v;
        Q_EMIT settingsChanged();
    });
}

void MarkerTools::addSearches(Marker *marker, QMenu *menu) {
    menu->addSeparator();
    const std::pair<const char *, Search> searches[] = {
        {"Max", Search::Max},
        {"Min", Search::Min},
        {"Peak next", Search::PeakNext},
        {"Peak previous", Search::PeakPrevious},
        {"Target next", Search::TargetNext},
        {"Target previous", Search::TargetPrevious},
    };
    for (const auto &[text, what] : searches) {
        // A plain copy, since a structured binding cannot be captured by a lambda before C++20.
        const Search w = what;
        connect(menu->addAction(QString::fromLatin1(text)), &QAction::triggered, this,
                [this, marker, w] { search(marker, w); });
    }
}

void MarkerTools::addTrackingMenu(Marker *marker, QMenu *menu) {
    menu->addSeparator();
    QMenu *tracking = menu->addMenu(QStringLiteral("Track"));
    auto *trackGroup = new QActionGroup(menu);
    for (MarkerTracking t :
         {MarkerTracking::Off, MarkerTracking::Max, MarkerTracking::Min, MarkerTracking::Target}) {
        QAction *a = tracking->addAction(tracking_name(t));
        a->setCheckable(true);
        a->setChecked(marker->search.tracking == t);
        trackGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, marker, t] {
            marker->search.tracking = t;
            // Emitted before the sweep is fetched, so listeners have already reacted to the new
            // mode when the marker is moved.
            Q_EMIT settingsChanged();
            const auto [s11, s21] = sweep_();
            // Off also ends up as TargetNext here, but the check below keeps it from searching.
            const Search what = t == MarkerTracking::Max   ? Search::Max
                                : t == MarkerTracking::Min ? Search::Min
                                                           : Search::TargetNext;
            marker->findLocation(s11);
            if (t != MarkerTracking::Off)
                if (const auto f = searchTarget(marker, what, s11, s21, true))
                    moveTo(marker, *f, true);
        });
    }
}

// Turns the chart name into a quantity, picks the list it reads and computes its values over the
// whole list before handing over to searchIn. An unknown chart name, an empty list or S11 and S21
// lists of different lengths for a transmission quantity give nullopt.
std::optional<int64_t> MarkerTools::searchTarget(const Marker *marker, Search what,
                                                 const DatapointList &s11, const DatapointList &s21,
                                                 bool tracking) const {
    const MarkerSearchSettings &s = marker->search;
    const ChartQuantity *q = find_chart_quantity(s.chart);
    if (!q)
        return std::nullopt;
    const DatapointList &points = chart_points(*q, s11, s21);
    // The S21 list counts only beside an S11 list of the same points, as the readouts take it.
    if (points.empty() || (q->transmission && s21.size() != s11.size()))
        return std::nullopt;
    return searchIn(marker, what, points, chart_values(*q, s11, s21), tracking);
}

// Takes values that are already computed, so track can pass its cached ones while searchTarget
// computes them afresh. points and values must match index for index.
std::optional<int64_t> MarkerTools::searchIn(const Marker *marker, Search what,
                                             const DatapointList &points,
                                             const std::vector<double> &values,
                                             bool tracking) const {
    const MarkerSearchSettings &s = marker->search;
    const int here = marker->location;
    // Turns an index from a search into a frequency; a negative index means nothing was found.
    const auto at = [&](int i) -> std::optional<int64_t> {
        if (i < 0)
            return std::nullopt;
        return points[size_t(i)].freq;
    };
    switch (what) {
    case Search::Max:
    case Search::Min:
        // The marker's range is passed to this search alone; the peak and target searches below
        // get no limits.
        return at(search_extreme(points, values, what == Search::Max, s.fromHz, s.toHz));
    case Search::PeakNext:
    case Search::PeakPrevious:
        // A marker without a location has no point to start from.
        if (here < 0)
            return std::nullopt;
        return at(search_peak(values, here, what == Search::PeakNext));
    case Search::TargetNext:
    case Search::TargetPrevious: {
        // A delta marker's level counts from its reference's value. Tracking searches from the
        // reference (the -3 dB points of a peak) or the sweep's start; a search from the marker.
        const Marker *ref = marker->delta();
        // The reference's index is checked against this list's size before use. With a reference
        // value of -2.5 and a target of -3, the level searched for is -5.5; without a usable
        // reference the target is taken as it stands.
        const bool haveRef = ref && ref->location >= 0 && size_t(ref->location) < values.size();
        const double level = s.targetLevel + (haveRef ? values[size_t(ref->location)] : 0.0);
        const bool forward = what == Search::TargetNext;
        int from = here;
        if (tracking)
            from = haveRef ? ref->location : forward ? 0 : int(values.size()) - 1;
        if (from < 0)
            return std::nullopt;
        double f = search_crossing(points, values, from, level, forward);
        // A search from the marker wants the first crossing beyond the marker's own frequency,
        // which may lie on either side of the point it snapped to.
        if (!tracking) {
            // The start lies one point behind the marker, against the search direction, to include
            // the segment the marker itself is in. With points at 100, 200 and 300, a marker at
            // 260 that snapped to 300 starts forward from 200, so a crossing at 280 is still
            // found.
            const int n = int(points.size());
            const double mine = double(marker->frequency);
            int start = std::clamp(here + (forward ? -1 : 1), 0, n - 1);
            f = -1;
            // Each pass moves start by at least one point in the search direction, so n + 1 passes
            // are enough to run off the list.
            for (int guard = 0; guard <= n; ++guard) {
                const double c = search_crossing(points, values, start, level, forward);
                // Half a hertz of margin keeps repeated searches moving, since results are rounded
                // to whole hertz. A crossing at 1000.4 puts the marker at 1000; the next forward
                // search skips it, because 1000.4 is not above 1000.5. A negative c ends the loop
                // with nothing found.
                if (c < 0 || (forward ? c > mine + 0.5 : c < mine - 0.5)) {
                    f = c;
                    break;
                }
                // Skips to the first point at or beyond the rejected crossing, so the next pass
                // does not start before it again.
                int next = start;
                if (forward)
                    while (next < n - 1 && double(points[size_t(next)].freq) < c)
                        ++next;
                else
                    while (next > 0 && double(points[size_t(next)].freq) > c)
                        --next;
                // A crossing right at the start point would leave next in place and repeat the
                // same search, so one step is forced.
                if (next == start)
                    next += forward ? 1 : -1;
                // Past either end f keeps its -1, which becomes nullopt below.
                if (next < 0 || next >= n)
                    break;
                start = next;
            }
        }
        if (f < 0)
            return std::nullopt;
        return int64_t(std::llround(f));
    }
    }
    return std::nullopt;
}

// The quiet branch writes the frequency field directly and does not update location, so track
// calls findLocation afterwards. Both branches bring the input's text in line.
void MarkerTools::moveTo(Marker *marker, int64_t freqHz, bool emitUpdated) {
    const QString text = QString::number(freqHz);
    if (emitUpdated) {
        marker->setFrequency(text);
    } else {
        marker->frequency = freqHz;
    }
    marker->frequencyInput->setText(text);
}

// The marker is located again first because the sweep may have changed since its index was last
// set, and the searches start from that index.
bool MarkerTools::search(Marker *marker, Search what) {
    const auto [s11, s21] = sweep_();
    marker->findLocation(s11);
    const auto f = searchTarget(marker, what, s11, s21);
    if (!f)
        return false;
    moveTo(marker, *f, true);
    return true;
}

// Fills t.values for the points that changed, then rescans the blocks they lie in. It fails under
// the same conditions as searchTarget, and before touching t.
bool MarkerTools::refresh(Tracked &t, const Marker *marker, bool highest, const DatapointList &s11,
                          const DatapointList &s21, const SweepChange &change) const {
    const MarkerSearchSettings &s = marker->search;
    const ChartQuantity *q = find_chart_quantity(s.chart);
    if (!q)
        return false;
    const DatapointList &points = chart_points(*q, s11, s21);
    if (points.empty() || (q->transmission && s21.size() != s11.size()))
        return false;
    const size_t n = points.size(), old = t.values.size();
    size_t from = 0, to = n;
    // The cache is kept only while chart, range and direction are the same and the list has not
    // shrunk; otherwise everything is recomputed. A new entry has a null quantity, so it never
    // matches.
    if (!change.whole() && t.quantity == q && t.fromHz == s.fromHz && t.toHz == s.toHz &&
        t.highest == highest && n >= old) {
        // A grown list is redone from the old end at the latest: with 5000 old points, 6000 now
        // and a change beginning at 5200, from is 5000 and to is 6000, so no new point stays
        // unset.
        from = std::min(change.beginIn(n), old);
        to = n > old ? n : change.endIn(n);
    }
    t.quantity = q;
    t.fromHz = s.fromHz;
    t.toHz = s.toHz;
    t.highest = highest;
    t.values.resize(n);
    // Points that are not finite are stored as NaN, which keeps the indexes aligned with the list
    // and lets the scan below skip them.
    for (size_t i = from; i < to; ++i)
        t.values[i] = points[i].finite() ? q->value(points[i]) : std::nan("");
    // The winners of the blocks the change touched, as search_extreme finds them.
    t.winners.resize((n + kBlock - 1) / kBlock, -1);
    const bool whole = s.fromHz == 0 && s.toHz == 0;
    // A touched block is scanned in full, because its old winner may have been overwritten.
    // Changes from 5000 to 6000 give block 1 alone, indexes 4096 to 8191 or the list's end. An
    // empty change scans nothing.
    for (size_t b = from / kBlock; from < to && b * kBlock < to; ++b) {
        int best = -1;
        for (size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) {
            const double v = t.values[i];
            // Both ends of the range are inclusive.
            if (std::isnan(v) || (!whole && (points[i].freq < s.fromHz || points[i].freq > s.toHz)))
                continue;
            // The strict comparison keeps the earliest of equal values; a block with no usable
            // point keeps -1.
            if (best < 0 || (highest ? v > t.values[size_t(best)] : v < t.values[size_t(best)]))
                best = int(i);
        }
        t.winners[b] = best;
    }
    return true;
}

// Cleans up the cache, then refreshes and moves each tracking marker in list order. In the
// clean-up, membership is tested first, so the pointer of a removed marker is compared but not
// dereferenced.
void MarkerTools::track(const DatapointList &s11, const DatapointList &s21,
                        const SweepChange &change) {
    // Markers gone or no longer tracking keep nothing.
    for (auto it = tracked_.begin(); it != tracked_.end();)
        it = markers_.contains(const_cast<Marker *>(it->first)) &&
                     it->first->search.tracking != MarkerTracking::Off
                 ? std::next(it)
                 : tracked_.erase(it);
    for (Marker *m : markers_) {
        const MarkerTracking how = m->search.tracking;
        if (how == MarkerTracking::Off)
            continue;
        Tracked &t = tracked_[m];
        // Target counts as not highest, so it keeps the same winners as Min and a switch between
        // those two can reuse the cache.
        const bool highest = how == MarkerTracking::Max;
        if (!refresh(t, m, highest, s11, s21, change)) {
            // Emptied so that the next usable sweep is computed in full: its change would be
            // relative to a sweep these values never took in.
            t = {};
            continue;
        }
        const DatapointList &points = chart_points(*t.quantity, s11, s21);
        std::optional<int64_t> f;
        if (how == MarkerTracking::Target) {
            // Starts from the reference or the first point rather than from the marker, so the
            // result does not depend on where the last sweep left it.
            f = searchIn(m, Search::TargetNext, points, t.values, true);
        } else {
            // Block by block in order, an equal later winner never displaces an earlier one.
            int best = -1;
            for (const int w : t.winners)
                if (w >= 0 &&
                    (best < 0 || (highest ? t.values[size_t(w)] > t.values[size_t(best)]
                                          : t.values[size_t(w)] < t.values[size_t(best)])))
                    best = w;
            if (best >= 0)
                f = points[size_t(best)].freq;
        }
        // When nothing is found the marker stays where it was. Locating it here also gives later
        // markers in the list that use it as their reference its new index.
        if (f) {
            moveTo(m, *f, false);
            m->findLocation(s11);
        }
    }
}

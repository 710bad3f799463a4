// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/MarkerSearch.h"
#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"

#include <QList>
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct ChartQuantity;
class Marker;
class QMenu;
class QWidget;

// Delta markers, marker searches and tracking: each marker's "…" menu (delta to another
// marker, the chart searched on and its range, the searches, tracking), and the move of every
// tracking marker after each sweep.
class MarkerTools : public QObject {
    Q_OBJECT
public:
    enum class Search { Max, Min, PeakNext, PeakPrevious, TargetNext, TargetPrevious };

    // The lists are the main window's; `sweep` returns copies of S11 and S21 taken under its
    // data lock.
    MarkerTools(const QList<Marker *> &markers,
                std::function<std::pair<DatapointList, DatapointList>()> sweep,
                QObject *parent = nullptr);

    // Gives the marker its menu (a child of its "…" button, which opens it).
    void attach(Marker *marker);
    // Moves every tracking marker for this sweep (without emitting updated: the caller locates
    // and fills every marker afterwards). Markers must be located on `s11` already. Only
    // `change` differs from the sweep tracked last.
    void track(const DatapointList &s11, const DatapointList &s21,
               const SweepChange &change = SweepChange::all());
    // A one-shot search; moves the marker like a typed frequency. False when nothing was found.
    bool search(Marker *marker, Search what);
    // Where a search (or, with `tracking`, the marker's tracking) puts the marker (Hz), or
    // nullopt. The marker must be located on `s11`.
    std::optional<int64_t> searchTarget(const Marker *marker, Search what, const DatapointList &s11,
                                        const DatapointList &s21, bool tracking = false) const;

    // The search range dialog; tests replace it. Returns (from, to) in Hz or nullopt on cancel.
    std::function<std::optional<std::pair<int64_t, int64_t>>(QWidget *, int64_t, int64_t)> askRange;
    // The target level dialog; tests replace it.
    std::function<std::optional<double>(QWidget *, double)> askLevel;

Q_SIGNALS:
    // A marker's delta, search or tracking settings changed.
    void settingsChanged();

private:
    // What a tracking marker's searches read, kept hand-over by hand-over: its chart's values
    // and, for Max and Min, the winner of each block of points within its range.
    struct Tracked {
        const ChartQuantity *quantity = nullptr;
        int64_t fromHz = 0, toHz = 0;
        bool highest = false;
        std::vector<double> values;
        std::vector<int> winners;
    };
    static constexpr size_t kBlock = 4096;
    // Brings a marker's values up to the lists; false where the marker searches none.
    bool refresh(Tracked &t, const Marker *marker, bool highest, const DatapointList &s11,
                 const DatapointList &s21, const SweepChange &change) const;
    std::optional<int64_t> searchIn(const Marker *marker, Search what, const DatapointList &points,
                                    const std::vector<double> &values, bool tracking) const;
    void fillMenu(Marker *marker, QMenu *menu);
    // The menu's parts: the delta reference, what and where to search, the searches, tracking.
    void addDeltaMenu(Marker *marker, QMenu *menu);
    void addSearchSettings(Marker *marker, QMenu *menu);
    void addSearches(Marker *marker, QMenu *menu);
    void addTrackingMenu(Marker *marker, QMenu *menu);
    static void moveTo(Marker *marker, int64_t freqHz, bool emitUpdated);

    const QList<Marker *> &markers_;
    std::function<std::pair<DatapointList, DatapointList>()> sweep_;
    std::map<const Marker *, Tracked> tracked_;
};

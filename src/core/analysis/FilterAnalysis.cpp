// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/FilterAnalysis.h"

#include "core/log/Logging.h"
#include "core/rf/Decimal.h"
#include "core/rf/RFTools.h"

#include <cmath>

namespace {

const vlog::Logger logger("Vantrel.Analysis");

// Stands in for the -60 dB point, the roll-off or Q when the sweep gives no usable figure.
const QString kNotCalculated = QStringLiteral("Not calculated");

enum class Direction { Up, Down };

// One run of a filter analysis: the gains of the sweep, the result being filled and the
// markers moved so far.
class FilterRun {
public:
    FilterRun(const DatapointList &s11, const DatapointList &s21, int marker1Location,
              const QStringList &markerNames, CrossingRule rule)
        : s11_(s11)
        , s21_(s21)
        , marker1_(marker1Location)
        , names_(markerNames)
        , between_(rule == CrossingRule::BetweenPoints) {
        gains_.reserve(s21.size());
        for (const Datapoint &p : s21)
            gains_.push_back(p.gain());
    }

    // r_ and unplaced_ are not reset, so an object serves one call. The empty check comes first
    // because bandStop reads gains_[0] without a test of its own.
    FilterResult run(FilterKind kind) {
        if (s21_.empty()) {
            r_.result = QStringLiteral("No data to analyse.");
            return r_;
        }
        switch (kind) {
        case FilterKind::LowPass:
            singleEdge(Direction::Up);
            break;
        case FilterKind::HighPass:
            singleEdge(Direction::Down);
            break;
        case FilterKind::BandPass:
            bandPass();
            break;
        case FilterKind::BandStop:
            bandStop();
            break;
        }
        // Must follow the analysis: its steps assign the result text outright and would wipe out a
        // warning appended earlier.
        reportUnplacedMarkers();
        return r_;
    }

private:
    int count() const { return int(gains_.size()); }

    // Whether point i has a higher gain than point j; a missing point (NaN) is never higher
    // and is beaten by any point that is not missing.
    bool higher(int i, int j) const {
        const double a = gains_[size_t(i)], b = gains_[size_t(j)];
        return a > b || (std::isnan(b) && !std::isnan(a));
    }

    // The first point more than `x` dB below `level`, searching from `from` in `dir`; -1 if none.
    int search(Direction dir, int from, double level, double x) const {
        // The start point itself is tested, and the comparison is strict: with a level of -0.5 and
        // x of 3, a gain of -3.5 is passed over and -3.6 is a hit.
        if (dir == Direction::Up) {
            for (int i = std::max(from, 0); i < count(); ++i)
                if (level - gains_[size_t(i)] > x)
                    return i;
        } else {
            for (int i = std::min(from, count() - 1); i >= 0; --i)
                if (level - gains_[size_t(i)] > x)
                    return i;
        }
        return -1;
    }

    // A level crossing: the first point past it, the frequency where the gain meets the level
    // and the sweep point nearest that frequency.
    struct Crossing {
        int index = -1;
        double hz = kNotFound;
        int nearest = -1;
    };

    // search() with the crossing placed by the rule: between the point found and the one
    // before it in the search, where the gain is `x` dB below `level`.
    Crossing cross(Direction dir, int from, double level, double x) const {
        Crossing c;
        c.index = search(dir, from, level, x);
        if (c.index < 0)
            return c;
        c.hz = double(s21_[size_t(c.index)].freq);
        c.nearest = c.index;
        const int inside = dir == Direction::Up ? c.index - 1 : c.index + 1;
        const int start = dir == Direction::Up ? std::max(from, 0) : std::min(from, count() - 1);
        if (!between_ || c.index == start || inside < 0 || inside >= count())
            return c;
        const double hz = crossingHz(std::min(inside, c.index), level - x);
        if (!std::isfinite(hz))
            return c;
        c.hz = hz;
        const double toInside = std::abs(hz - double(s21_[size_t(inside)].freq));
        if (toInside < std::abs(hz - double(s21_[size_t(c.index)].freq)))
            c.nearest = inside;
        return c;
    }

    // Slope in dB/Hz of the gain at point k for a monotone cubic (Fritsch-Carlson weighted
    // harmonic mean of the neighbouring secants; zero at a local extreme).
    double slope(int k) const {
        auto secant = [this](int a) { // between a and a + 1, NaN when unusable
            if (a < 0 || a + 1 >= count())
                return kNotFound;
            const double h = double(s21_[size_t(a + 1)].freq - s21_[size_t(a)].freq);
            const double d = (gains_[size_t(a + 1)] - gains_[size_t(a)]) / h;
            return h > 0 && std::isfinite(d) ? d : kNotFound;
        };
        const double before = secant(k - 1), after = secant(k);
        if (std::isnan(before))
            return std::isnan(after) ? 0.0 : after;
        if (std::isnan(after))
            return before;
        if (before * after <= 0)
            return 0.0;
        const double h0 = double(s21_[size_t(k)].freq - s21_[size_t(k - 1)].freq);
        const double h1 = double(s21_[size_t(k + 1)].freq - s21_[size_t(k)].freq);
        const double w1 = 2 * h1 + h0, w2 = h1 + 2 * h0;
        return (w1 + w2) / (w1 / before + w2 / after);
    }

    // Where the cubic between points a and a + 1 meets `target` dB (one end at or above it,
    // the other below); NaN when the gains there are not finite.
    double crossingHz(int a, double target) const {
        const double x0 = double(s21_[size_t(a)].freq), x1 = double(s21_[size_t(a + 1)].freq);
        const double y0 = gains_[size_t(a)], y1 = gains_[size_t(a + 1)];
        const double h = x1 - x0;
        if (!(h > 0) || !std::isfinite(y0) || !std::isfinite(y1))
            return kNotFound;
        const double m0 = slope(a) * h, m1 = slope(a + 1) * h;
        auto value = [&](double t) {
            const double t2 = t * t, t3 = t2 * t;
            return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 +
                   (t3 - t2) * m1;
        };
        // Bisection keeps the end above the target and the end below it.
        double lo = 0.0, hi = 1.0;
        const bool falling = y0 >= target;
        for (int i = 0; i < 100 && hi - lo > 1e-15; ++i) {
            const double mid = 0.5 * (lo + hi);
            if ((value(mid) >= target) == falling)
                lo = mid;
            else
                hi = mid;
        }
        return x0 + 0.5 * (lo + hi) * h;
    }

    bool positive(int i) const { return s21_[size_t(i)].freq > 0; }

    QString frequencyText(int i) const {
        return RFTools::formatFrequency(double(s21_[size_t(i)].freq));
    }

    // `marker` counts from 0. One beyond the names is remembered once for reportUnplacedMarkers,
    // and the analysis goes on without it.
    void move(int marker, int64_t freqHz) {
        if (marker < names_.size())
            r_.moves.push_back({marker, freqHz});
        else if (!unplaced_.contains(marker))
            unplaced_.append(marker);
    }

    bool startFromMarker() {
        if (marker1_ < 0 || marker1_ >= count() || std::isnan(gains_[size_t(marker1_)])) {
            r_.result = QStringLiteral("Please place ") +
                        names_.value(0, QStringLiteral("Marker 1")) +
                        QStringLiteral(" in the passband.");
            return false;
        }
        return true;
    }

    void setCutoff(FilterSide &side, const Crossing &c, double level) const {
        side.cutoffHz = c.hz;
        // Between points the crossing lies on the level itself.
        side.cutoffDb = between_ && c.hz != double(s21_[size_t(c.index)].freq)
                            ? -3.0
                            : gains_[size_t(c.index)] - level;
        side.cutoff = RFTools::formatFrequency(c.hz) + QStringLiteral(" (") +
                      places_text(side.cutoffDb, 1) + QStringLiteral(" dB)");
    }

    // Logs a cutoff found well below the -3 dB point; true when it is.
    bool checkCutoff(int i, double level, const QString &name) const {
        const double relative = gains_[size_t(i)] - level;
        // The search returns the first sample past -3 dB, so widely spaced points can overshoot
        // it. Down to -4 dB is accepted; a cutoff at -4.5 dB is logged and flagged, but still
        // used.
        if (relative >= -4.0)
            return false;
        logger.debug(QStringLiteral("%1 frequency found at %2 dB - insufficient data points for "
                                    "true -3 dB point.")
                         .arg(name, fixed_decimals_text(relative, 6)));
        return true;
    }

    // The -6 dB point, the -60 dB label and the roll-off of one edge, searching in `dir` from
    // its cutoff. Returns the -6 dB point, -1 when there is none.
    Crossing fillEdge(FilterSide &side, Direction dir, int cutoff, double level) {
        const Crossing c6 = cross(dir, cutoff, level, 6.0);
        const int p6 = c6.index;
        if (p6 < 0)
            return c6;
        side.point6 = RFTools::formatFrequency(c6.hz);
        side.point6Hz = c6.hz;
        const Crossing c10 = cross(dir, cutoff, level, 10.0);
        const Crossing c20 = cross(dir, cutoff, level, 20.0);
        const Crossing c60 = cross(dir, p6, level, 60.0);
        const int p10 = c10.index, p20 = c20.index;
        side.point60 = sixtyText(c60, c10, c20, &side.point60Hz);
        side.point60Derived = c60.index < 0 && std::isfinite(side.point60Hz);
        side.rolloffOctave = side.rolloffDecade = kNotCalculated;
        if (p10 >= 0 && p20 >= 0 && p10 != p20 && positive(p10) && positive(p20)) {
            auto [octave, decade] = calculateRolloff(s21_, p10, p20);
            if (between_) {
                // Between the crossings themselves: 10 dB over their frequency ratio.
                const double r = std::max(c10.hz, c20.hz) / std::min(c10.hz, c20.hz);
                decade = 10.0 / std::log10(r);
                octave = 10.0 / (std::log10(r) / std::log10(2.0));
            }
            if (std::isfinite(octave) && std::isfinite(decade)) {
                side.rolloffOctave = places_text(octave, 3) + QStringLiteral(" dB / octave");
                side.rolloffDecade = places_text(decade, 3) + QStringLiteral(" dB / decade");
                side.rolloffDbPerOctave = octave;
                side.rolloffDbPerDecade = decade;
            }
        }
        return c6;
    }

    QString sixtyText(const Crossing &c60, const Crossing &c10, const Crossing &c20,
                      double *hz) const {
        if (c60.index >= 0) {
            *hz = c60.hz;
            return RFTools::formatFrequency(c60.hz);
        }
        // A point at 0 Hz (a sweep from 0 Hz) has no logarithm to extrapolate from.
        if (c10.index < 0 || c20.index < 0 || !(c10.hz > 0) || !(c20.hz > 0))
            return kNotCalculated;
        const double f10 = c10.hz;
        const double f20 = c20.hz;
        const double f60 = f10 * std::pow(10.0, 5.0 * (std::log10(f20) - std::log10(f10)));
        *hz = f60;
        return RFTools::formatFrequency(f60) + QStringLiteral(" (derived)");
    }

    // Low pass (searching up) and high pass (down): marker 1 in the pass band.
    void singleEdge(Direction dir) {
        if (!startFromMarker())
            return;
        const double p0 = gains_[size_t(marker1_)];
        const int initial = search(dir, marker1_, p0, 3.0);
        if (initial < 0) {
            r_.result = QStringLiteral("Cutoff location not found.");
            return;
        }
        // The pass-band maximum on the pass side of the initial cutoff; the first one met
        // scanning away from the pass-band end wins ties.
        int peak;
        if (dir == Direction::Up) {
            peak = 0;
            for (int i = 0; i < initial; ++i)
                if (higher(i, peak))
                    peak = i;
        } else {
            peak = count() - 1;
            for (int i = count() - 1; i >= initial; --i)
                if (higher(i, peak))
                    peak = i;
        }
        move(0, s21_[size_t(peak)].freq);
        const double level = gains_[size_t(peak)];

        const Crossing c = cross(dir, peak, level, 3.0);
        const int cutoff = c.index;
        if (cutoff < 0) { // cannot happen: the initial cutoff lies below this level too
            r_.result = QStringLiteral("Cutoff location not found.");
            return;
        }
        r_.levelDb = level;
        setCutoff(r_.side, c, level);
        move(1, s21_[size_t(c.nearest)].freq);
        checkCutoff(cutoff, level, QStringLiteral("Cutoff"));

        if (fillEdge(r_.side, dir, cutoff, level).index < 0) {
            r_.result = QStringLiteral("6 dB location not found.");
            return;
        }
        complete();
    }

    void bandPass() {
        if (!startFromMarker())
            return;
        const double p0 = gains_[size_t(marker1_)];
        const int lowerInitial = search(Direction::Down, marker1_, p0, 3.0);
        if (lowerInitial < 0) {
            r_.result = QStringLiteral("Lower cutoff location not found.");
            return;
        }
        const int upperInitial = search(Direction::Up, marker1_, p0, 3.0);
        if (upperInitial < 0) {
            r_.result = QStringLiteral("Upper cutoff location not found.");
            return;
        }
        int peak = lowerInitial;
        for (int i = lowerInitial; i < upperInitial; ++i)
            if (higher(i, peak))
                peak = i;
        const double level = gains_[size_t(peak)];

        const Crossing lower = cross(Direction::Down, peak, level, 3.0);
        const Crossing upper = cross(Direction::Up, peak, level, 3.0);
        if (lower.index < 0 || upper.index < 0) { // cannot happen: the initial cutoffs lie below
            r_.result = QStringLiteral("Lower cutoff location not found.");
            return;
        }
        bandEdges(lower, upper, level, Direction::Down, Direction::Up);
    }

    void bandStop() {
        int top = 0;
        for (int i = 1; i < count(); ++i)
            if (higher(i, top))
                top = i;
        const double level = gains_[size_t(top)];
        if (std::isnan(level)) {
            r_.result = QStringLiteral("Lower cutoff location not found.");
            return;
        }
        const Crossing lower = cross(Direction::Up, 0, level, 3.0);
        if (lower.index < 0) {
            r_.result = QStringLiteral("Lower cutoff location not found.");
            return;
        }
        const Crossing upper = cross(Direction::Down, count() - 1, level, 3.0);
        bandEdges(lower, upper, level, Direction::Up, Direction::Down);
    }

    // From the two cutoffs on: markers, centre, bandwidths, Q and both edges. `lowerDir` and
    // `upperDir` point from each cutoff away from the pass band.
    void bandEdges(const Crossing &lowerCut, const Crossing &upperCut, double level,
                   Direction lowerDir, Direction upperDir) {
        const int lower = lowerCut.index, upper = upperCut.index;
        r_.levelDb = level;
        setCutoff(r_.lower, lowerCut, level);
        move(1, s21_[size_t(lowerCut.nearest)].freq);
        setCutoff(r_.upper, upperCut, level);
        move(2, s21_[size_t(upperCut.nearest)].freq);
        const bool lowerPoor = checkCutoff(lower, level, QStringLiteral("Lower cutoff"));
        const bool upperPoor = checkCutoff(upper, level, QStringLiteral("Upper cutoff"));

        const double fL = lowerCut.hz;
        const double fU = upperCut.hz;
        const double bandwidth = fU - fL;
        const double center = std::sqrt(fL * fU);
        r_.bandwidth3 = RFTools::formatFrequency(bandwidth);
        r_.centerFrequency = RFTools::formatFrequency(center);
        // Both cutoffs on one point (a zero step) leave Q undefined.
        const double q = center / bandwidth;
        r_.qualityFactor = std::isfinite(q) ? places_text(q, 2) : kNotCalculated;
        r_.centerHz = center;
        r_.bandwidth3Hz = bandwidth;
        r_.q = std::isfinite(q) ? q : kNotFound;
        move(0, int64_t(std::nearbyint(center)));

        const Crossing lower6 = fillEdge(r_.lower, lowerDir, lower, level);
        if (lower6.index < 0) {
            r_.result = QStringLiteral("Lower 6 dB location not found.");
            return;
        }
        const Crossing upper6 = fillEdge(r_.upper, upperDir, upper, level);
        if (upper6.index < 0) {
            r_.result = QStringLiteral("Upper 6 dB location not found.");
            return;
        }
        r_.bandwidth6Hz = upper6.hz - lower6.hz;
        r_.bandwidth6 = RFTools::formatFrequency(r_.bandwidth6Hz);
        complete();
        if (lowerPoor || upperPoor)
            r_.result +=
                QStringLiteral("\nInsufficient data for analysis. Increase segment count.");
    }

    void complete() {
        r_.complete = true;
        r_.result = QStringLiteral("Analysis complete (%1 points)").arg(s11_.size());
    }

    // Also reports after a stopped analysis. Numbers are shown from 1, so index 2 reads "Marker
    // 3".
    void reportUnplacedMarkers() {
        if (unplaced_.isEmpty())
            return;
        QStringList missing;
        for (int m : qAsConst(unplaced_))
            missing << QStringLiteral("Marker %1").arg(m + 1);
        r_.result += QStringLiteral("\nToo few markers: %1 not placed.")
                         .arg(missing.join(QStringLiteral(" and ")));
    }

    const DatapointList &s11_;
    const DatapointList &s21_;
    const int marker1_;
    const QStringList names_;
    const bool between_;
    // Gains in dB, index for index with s21_.
    std::vector<double> gains_;
    QList<int> unplaced_;
    FilterResult r_;
};

} // namespace

FilterResult analyseFilter(FilterKind kind, const DatapointList &s11, const DatapointList &s21,
                           int marker1Location, const QStringList &markerNames, CrossingRule rule) {
    return FilterRun(s11, s21, marker1Location, markerNames, rule).run(kind);
}

std::pair<double, double> calculateRolloff(const DatapointList &s21, int location1, int location2) {
    if (location1 == location2)
        return {0.0, 0.0};
    const Datapoint &a = s21.at(size_t(location1));
    const Datapoint &b = s21.at(size_t(location2));
    double r = double(b.freq) / double(a.freq);
    if (r < 1.0)
        r = 1.0 / r;
    const double attenuation = std::abs(a.gain() - b.gain());
    const double perDecade = attenuation / std::log10(r);
    const double perOctave = attenuation / (std::log10(r) / std::log10(2.0));
    return {perOctave, perDecade};
}

QString places_text(double value, int places) {
    return plain_decimal_text(round_decimals(value, places));
}

QString filterTitle(FilterKind kind) {
    switch (kind) {
    case FilterKind::LowPass:
        return QStringLiteral("Low pass filter analysis");
    case FilterKind::HighPass:
        return QStringLiteral("High pass filter analysis");
    case FilterKind::BandPass:
        return QStringLiteral("Band pass filter analysis");
    case FilterKind::BandStop:
        return QStringLiteral("Band stop filter analysis");
    }
    return {};
}

// The kind alone decides the number of rows, 6 or 17; labels that a stopped analysis did not fill
// appear with empty values.
std::vector<std::pair<QString, QString>> filterRows(FilterKind kind, const FilterResult &r) {
    std::vector<std::pair<QString, QString>> rows;
    // Both roll-off rows carry the same label, so rows have to be told apart by position.
    const auto edge = [&rows](const FilterSide &s) {
        rows.emplace_back(QStringLiteral("Cutoff frequency:"), s.cutoff);
        rows.emplace_back(QStringLiteral("-6 dB point:"), s.point6);
        rows.emplace_back(QStringLiteral("-60 dB point:"), s.point60);
        rows.emplace_back(QStringLiteral("Roll-off:"), s.rolloffOctave);
        rows.emplace_back(QStringLiteral("Roll-off:"), s.rolloffDecade);
    };
    rows.emplace_back(QStringLiteral("Result:"), r.result);
    if (kind == FilterKind::LowPass || kind == FilterKind::HighPass) {
        edge(r.side);
        return rows;
    }
    rows.emplace_back(QStringLiteral("Center frequency:"), r.centerFrequency);
    rows.emplace_back(QStringLiteral("Bandwidth (-3 dB):"), r.bandwidth3);
    rows.emplace_back(QStringLiteral("Quality factor:"), r.qualityFactor);
    rows.emplace_back(QStringLiteral("Bandwidth (-6 dB):"), r.bandwidth6);
    rows.emplace_back(QStringLiteral("Lower side:"), QString());
    edge(r.lower);
    rows.emplace_back(QStringLiteral("Upper side:"), QString());
    edge(r.upper);
    return rows;
}

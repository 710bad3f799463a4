// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/FixtureRemoval.h"

#include "core/rf/Formatting.h"
#include "core/touchstone/Touchstone.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using cd = std::complex<double>;

// Joins port 2 of a to port 1 of b. The divisor d sums the waves bouncing between the two joined
// ports: with a.s22 = 0.5 and b.s11 = 0.5 it is 0.75. The braces fill TwoPort in the order s11,
// s21, s12, s22.
TwoPort cascade(const TwoPort &a, const TwoPort &b) {
    const cd d = 1.0 - a.s22 * b.s11;
    return {a.s11 + a.s12 * a.s21 * b.s11 / d, a.s21 * b.s21 / d, a.s12 * b.s12 / d,
            b.s22 + b.s12 * b.s21 * a.s22 / d};
}

cd deembed_reflection(const TwoPort &f, cd measured) {
    const cd m = measured - f.s11;
    return m / (f.s12 * f.s21 + f.s22 * m);
}

// Undoes m = cascade(f, x). The order matters: x.s11 comes first because d needs it, then both
// transmissions, and x.s22 last because it uses them.
TwoPort deembed_port1(const TwoPort &f, const TwoPort &m) {
    TwoPort x;
    x.s11 = deembed_reflection(f, m.s11);
    const cd d = 1.0 - f.s22 * x.s11;
    x.s21 = m.s21 * d / f.s21;
    x.s12 = m.s12 * d / f.s12;
    x.s22 = m.s22 - x.s21 * x.s12 * f.s22 / d;
    return x;
}

TwoPort deembed_port2(const TwoPort &m, const TwoPort &f) {
    // The mirror image of port 1: the fixture seen from its port 2.
    const TwoPort mirrored{f.s22, f.s12, f.s21, f.s11};
    TwoPort x;
    x.s22 = deembed_reflection(mirrored, m.s22);
    // The same loop factor as in cascade(x, f), which needs the device's s22 to be solved first.
    const cd d = 1.0 - f.s11 * x.s22;
    x.s21 = m.s21 * d / f.s21;
    x.s12 = m.s12 * d / f.s12;
    // Takes off what the fixture's s11 sent back through the device in both directions.
    x.s11 = m.s11 - x.s21 * x.s12 * f.s11 / d;
    return x;
}

namespace {
bool finite(const cd &v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }
QString hz(int64_t f) { return format_frequency_inputs(double(f)); }
} // namespace

// Gives a fixture whose lists are non-empty and equally long, whose values are finite with
// non-zero s21 and s12, and whose frequencies strictly ascend; at() and refusal() rely on this. On
// failure it returns null and writes the reason if error is not null.
std::shared_ptr<const Fixture> Fixture::fromValues(const QString &name,
                                                   std::vector<int64_t> frequencies,
                                                   std::vector<TwoPort> values, QString *error) {
    const auto fail = [&](const QString &why) -> std::shared_ptr<const Fixture> {
        if (error)
            *error = QStringLiteral("Fixture %1: %2").arg(name, why);
        return nullptr;
    };
    if (frequencies.empty() || frequencies.size() != values.size())
        return fail(QStringLiteral("it holds no two-port data"));
    for (size_t i = 0; i < values.size(); ++i) {
        const TwoPort &v = values[i];
        if (!finite(v.s11) || !finite(v.s21) || !finite(v.s12) || !finite(v.s22))
            return fail(QStringLiteral("a value at %1 is not a number").arg(hz(frequencies[i])));
        // De-embedding divides by both transmissions. The test is for exactly 0 in both the real
        // and the imaginary part, so a very small value passes.
        if (v.s21 == 0.0 || v.s12 == 0.0)
            return fail(QStringLiteral("its %1 is 0 at %2, so it cannot be inverted")
                            .arg(v.s21 == 0.0 ? QStringLiteral("S21") : QStringLiteral("S12"),
                                 hz(frequencies[i])));
        // Equal frequencies are refused too, since at() divides by the distance between
        // neighbours: 10, 20, 20 fails at the second 20.
        if (i > 0 && frequencies[i] <= frequencies[i - 1])
            return fail(
                QStringLiteral("its frequencies do not ascend at %1").arg(hz(frequencies[i])));
    }
    auto f = std::make_shared<Fixture>();
    f->name_ = name;
    f->freq_ = std::move(frequencies);
    f->s_ = std::move(values);
    return f;
}

// Checks what concerns the file as a whole, then hands the points to fromValues() for the checks
// on each value. The file name without its folder becomes the fixture's name in messages.
std::shared_ptr<const Fixture> Fixture::load(const QString &path, double expectedOhms,
                                             QString *error) {
    const QString name = QFileInfo(path).fileName();
    const auto fail = [&](const QString &why) -> std::shared_ptr<const Fixture> {
        if (error)
            *error = QStringLiteral("Fixture %1: %2").arg(name, why);
        return nullptr;
    };
    Touchstone t(path);
    // A value that is not a number is named by its line rather than ending the read silently.
    t.dropNonFinite = true;
    if (!t.load())
        return fail(t.failure().isEmpty() ? QStringLiteral("it cannot be read") : t.failure());
    // One dropped line refuses the whole file, because interpolating across the gap would hide the
    // loss.
    if (t.droppedLines() > 0)
        return fail(
            QStringLiteral("line %1 holds a value that is not a number").arg(t.firstDroppedLine()));
    if (t.s11data().empty())
        return fail(QStringLiteral("it holds no data"));
    if (t.s21data().empty() || t.s12data().size() != t.s11data().size() ||
        t.s22data().size() != t.s11data().size())
        return fail(QStringLiteral("it has one port only: a fixture needs an S2P file"));
    // S-parameters hold for one reference resistance and are not converted here, so a 75 ohm file
    // is refused for a 50 ohm measurement.
    if (t.r() != expectedOhms)
        return fail(QStringLiteral("its reference resistance is %1 ohm, not the %2 ohm of the "
                                   "measurement")
                        .arg(t.r())
                        .arg(expectedOhms));
    const auto zero = [](const DatapointList &list) {
        return std::all_of(list.begin(), list.end(),
                           [](const Datapoint &p) { return p.re == 0.0 && p.im == 0.0; });
    };
    // Both lists must be zero throughout, so a fixture with S22 = 0 but a real S12 passes. Tested
    // before fromValues(), which would just report that S12 is 0 at the first frequency.
    if (zero(t.s12data()) && zero(t.s22data()))
        return fail(QStringLiteral("it holds S11 and S21 only (S12 and S22 are 0, as a "
                                   "two-port analyser of one direction writes them): a fixture "
                                   "needs all four S-parameters"));
    std::vector<int64_t> freq;
    std::vector<TwoPort> values;
    for (size_t i = 0; i < t.s11data().size(); ++i) {
        freq.push_back(t.s11data()[i].freq);
        values.push_back(
            {t.s11data()[i].z(), t.s21data()[i].z(), t.s12data()[i].z(), t.s22data()[i].z()});
    }
    return fromValues(name, std::move(freq), std::move(values), error);
}

// Interpolates linearly between the two neighbouring points; beyond either end the end point's
// values are held.
TwoPort Fixture::at(int64_t f) const {
    const size_t n = freq_.size();
    if (n == 1 || f <= freq_.front())
        return s_.front();
    if (f >= freq_.back())
        return s_.back();
    // upper_bound finds the first frequency above f, and the returns above leave f strictly
    // between the ends, so hi and lo are both valid. On a grid of 10, 20, 30, f = 25 gives lo = 1,
    // hi = 2 and t = 0.5; f = 20 gives t = 0, the stored value.
    const size_t hi = size_t(std::upper_bound(freq_.begin(), freq_.end(), f) - freq_.begin());
    const size_t lo = hi - 1;
    const double t = double(f - freq_[lo]) / double(freq_[hi] - freq_[lo]);
    // Real and imaginary parts are mixed, not magnitude and phase, so halfway between 1 and -1 the
    // result is 0.
    const auto mix = [t](cd a, cd b) { return a + t * (b - a); };
    const TwoPort &a = s_[lo], &b = s_[hi];
    return {mix(a.s11, b.s11), mix(a.s21, b.s21), mix(a.s12, b.s12), mix(a.s22, b.s22)};
}

// An empty string means the fixture can be used for this sweep, which need not be sorted.
QString Fixture::refusal(const std::vector<int64_t> &sweepHz) const {
    if (sweepHz.empty())
        return QString();
    const int64_t lo = *std::min_element(sweepHz.begin(), sweepHz.end());
    const int64_t hi = *std::max_element(sweepHz.begin(), sweepHz.end());
    // at() would quietly hold the end values out there, so the sweep is refused instead. Sweep
    // points exactly on the end frequencies are accepted.
    if (lo < freq_.front() || hi > freq_.back())
        return QStringLiteral("The sweep (%1 to %2) reaches outside the frequencies of fixture "
                              "%3 (%4 to %5)")
            .arg(hz(lo), hz(hi), name_, hz(freq_.front()), hz(freq_.back()));
    // Non-zero stored values do not rule out a zero between them, so each sweep frequency is
    // tried.
    for (int64_t f : sweepHz) {
        const TwoPort v = at(f);
        if (v.s21 == 0.0 || v.s12 == 0.0)
            return QStringLiteral("Fixture %1: its interpolated transmission is 0 at %2, so it "
                                  "cannot be inverted")
                .arg(name_, hz(f));
    }
    return QString();
}

namespace {
std::vector<int64_t> frequenciesOf(const DatapointList &list) {
    std::vector<int64_t> f;
    f.reserve(list.size());
    for (const Datapoint &p : list)
        f.push_back(p.freq);
    return f;
}
} // namespace

QString FixtureRemoval::refusal(const DatapointList &s11, const DatapointList &s21,
                                bool fullTwoPort) const {
    if (port2 && !fullTwoPort)
        return QStringLiteral("A fixture on port 2 needs full two-port data (S11, S21, S12 and "
                              "S22); this measurement has S11 and S21 only");
    // Either pointer may be null, meaning no fixture on that port.
    for (const auto &f : {port1, port2}) {
        if (!f)
            continue;
        // S21 is checked by its own frequencies, since it need not share the grid of S11.
        for (const DatapointList *list : {&s11, &s21}) {
            const QString why = f->refusal(frequenciesOf(*list));
            if (!why.isEmpty())
                return why;
        }
    }
    return QString();
}

// Corrects the lists in place. A refusal is returned before any point is written, so the lists are
// then unchanged; an empty string means there was nothing to refuse.
QString FixtureRemoval::apply(DatapointList &s11, DatapointList &s21, DatapointList *s12,
                              DatapointList *s22) const {
    // One index runs through all four lists below, so they must be equally long; otherwise the
    // data is handled as S11 and S21 only.
    const bool full = s12 && s22 && s12->size() == s11.size() && s22->size() == s11.size() &&
                      s21.size() == s11.size();
    const QString why = refusal(s11, s21, full);
    if (!why.isEmpty() || !active())
        return why;
    if (full) {
        for (size_t i = 0; i < s11.size(); ++i) {
            const int64_t f = s11[i].freq;
            TwoPort m{s11[i].z(), s21[i].z(), (*s12)[i].z(), (*s22)[i].z()};
            // Each step removes one outer part of the chain port 1 fixture, device, port 2
            // fixture, so the second works on the result of the first.
            if (port1)
                m = deembed_port1(port1->at(f), m);
            if (port2)
                m = deembed_port2(m, port2->at(f));
            s11[i] = Datapoint(f, m.s11.real(), m.s11.imag());
            s21[i] = Datapoint(f, m.s21.real(), m.s21.imag());
            (*s12)[i] = Datapoint(f, m.s12.real(), m.s12.imag());
            (*s22)[i] = Datapoint(f, m.s22.real(), m.s22.imag());
        }
        return QString();
    }
    // The analyser's data: S21 measured into a matched receiver, so the device's S22 and S12
    // do not reach it, and port 1 comes off exactly.
    std::vector<cd> device11(s11.size());
    // S11 goes first because the S21 step needs the device's own reflection, not the raw reading.
    // A port 2 fixture was refused above for such data, which leaves port 1 to remove.
    for (size_t i = 0; i < s11.size(); ++i) {
        device11[i] = deembed_reflection(port1->at(s11[i].freq), s11[i].z());
        s11[i] = Datapoint(s11[i].freq, device11[i].real(), device11[i].imag());
    }
    for (size_t i = 0; i < s21.size(); ++i) {
        const TwoPort f = port1->at(s21[i].freq);
        // The S11 point of the same frequency (the same index in a sweep); without one the
        // device is taken as matched.
        const cd d11 = i < s11.size() && s11[i].freq == s21[i].freq ? device11[i] : cd(0.0, 0.0);
        // The same formula as x.s21 in deembed_port1(). With f.s21 = 0.5, f.s22 = 0.2 and d11 =
        // 0.5, a reading of 0.45 becomes 0.45 * 0.9 / 0.5 = 0.81; with d11 = 0 it is just divided
        // by f.s21.
        const cd v = s21[i].z() * (1.0 - f.s22 * d11) / f.s21;
        s21[i] = Datapoint(s21[i].freq, v.real(), v.imag());
    }
    return QString();
}

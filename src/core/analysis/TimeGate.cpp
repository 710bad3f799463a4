// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/TimeGate.h"

#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"

#include <QStringList>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>

namespace {

// Cuts a sweep down to what arrives within a stretch of round-trip time, and reads and checks the
// text that describes that stretch. time_gate_parse turns text into a TimeGate in seconds.
// time_gate_apply then checks sweep and gate, builds one factor per time sample and sends two
// spectra through the same GateTransform: the windowed sweep and a reference reflection at the
// gate's centre. Their quotient is the result, so both must see the same window, gate and length.
// The planner lock is the one piece of state shared between calls.
constexpr double kSpeedOfLight = 299792458.0;
using cd = std::complex<double>;

// FFTW's planner is not thread-safe; executing a finished plan is.
std::mutex gatePlannerLock;

// "4.003 ns", "1.5 us", "2.0 s": three decimals of the largest unit that keeps it readable.
QString secondsText(double s) {
    // The unit follows the magnitude, so a negative gate start is scaled like a positive one.
    // There is no millisecond step: 0.002 s is written as 2000 us.
    const double a = std::abs(s);
    if (a >= 1.0)
        return plain_decimal_text(round_decimals(s, 3)) + QStringLiteral(" s");
    if (a >= 1e-6)
        return plain_decimal_text(round_decimals(s * 1e6, 3)) + QStringLiteral(" us");
    return plain_decimal_text(round_decimals(s * 1e9, 3)) + QStringLiteral(" ns");
}

size_t transformLength(size_t points) {
    // Room on both sides of the band, so the gate's smearing does not wrap one band edge
    // into the other.
    size_t n = 16384;
    // Doubling keeps the length a power of two. Up to 4096 points stay at 16384; 5000 points need
    // 20000 and get 32768.
    while (n < 4 * points)
        n *= 2;
    return n;
}

// The gate's factor for each time sample k / (n * step), read circularly around the centre.
std::vector<double> gateFactors(const TimeGate &gate, size_t n, double stepHz) {
    const double period = 1.0 / stepHz;
    std::vector<double> g(n, 0.0);
    const double span = gate.span();
    for (size_t k = 0; k < n; ++k) {
        double d = double(k) / (double(n) * stepHz) - gate.centre();
        // Wraps the distance to the centre into half a period either way, because the transform's
        // time axis is circular. With a 1 MHz step the period is 1000 ns; for a gate centred on 5
        // ns the sample at 998 ns is 993 ns away, which becomes -7 ns. A gate that begins before 0
        // thus takes its early part from the end of the buffer.
        d -= period * std::floor(d / period + 0.5);
        const double u = d / span;
        // Samples outside the gate keep their 0. The division by the span above relies on
        // time_gate_refusal having turned down a width of 0.
        if (std::abs(u) <= 0.5)
            g[k] = td_window_at(gate.shape, u + 0.5);
    }
    return g;
}

// Inverse transform, gate, forward transform of the first `count` inputs; returns the first
// `count` outputs.
class GateTransform {
public:
    explicit GateTransform(size_t n)
        : n_(n) {
        std::lock_guard<std::mutex> lock(gatePlannerLock);
        buf_ = fftw_alloc_complex(n);
        // Both plans work in place on the one buffer. FFTW_ESTIMATE plans without trial runs,
        // which suits an object made for a single gating.
        back_ = fftw_plan_dft_1d(int(n), buf_, buf_, FFTW_BACKWARD, FFTW_ESTIMATE);
        forward_ = fftw_plan_dft_1d(int(n), buf_, buf_, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    ~GateTransform() {
        // Destroying a plan touches the planner's shared data as well, so it needs the same lock
        // as making one.
        std::lock_guard<std::mutex> lock(gatePlannerLock);
        fftw_destroy_plan(back_);
        fftw_destroy_plan(forward_);
        fftw_free(buf_);
    }
    GateTransform(const GateTransform &) = delete;
    GateTransform &operator=(const GateTransform &) = delete;

    std::vector<cd> run(const std::vector<cd> &in, const std::vector<double> &gate) {
        // The buffer still holds the previous run's output, so all of it is cleared, which also
        // pads the spectrum with zeros beyond the inputs. There may be at most n_ inputs, and the
        // gate needs n_ factors.
        std::fill_n(&buf_[0][0], 2 * n_, 0.0);
        for (size_t m = 0; m < in.size(); ++m) {
            buf_[m][0] = in[m].real();
            buf_[m][1] = in[m].imag();
        }
        // The first input sits at index 0 whatever its frequency. That leaves out a phase turn on
        // each time sample, which a real gate factor does not affect, so the band's start need not
        // be known here.
        fftw_execute(back_);
        for (size_t k = 0; k < n_; ++k) {
            buf_[k][0] *= gate[k];
            buf_[k][1] *= gate[k];
        }
        fftw_execute(forward_);
        std::vector<cd> out(in.size());
        // FFTW does not normalise: a backward and a forward transform together multiply by n_,
        // which is divided out here.
        for (size_t m = 0; m < in.size(); ++m)
            out[m] = cd(buf_[m][0], buf_[m][1]) / double(n_);
        return out;
    }

private:
    size_t n_;
    fftw_complex *buf_ = nullptr;
    fftw_plan back_ = nullptr, forward_ = nullptr;
};

} // namespace

TimeGate TimeGate::fromCentreSpan(double centreSeconds, double spanSeconds, TDWindow shape) {
    return {centreSeconds - 0.5 * spanSeconds, centreSeconds + 0.5 * spanSeconds, shape};
}

// The factor 2 covers the way out and back: 1 m at a velocity factor of 1 is about 6.671 ns.
double td_time_of_distance(double metres, double vf) { return 2.0 * metres / (vf * kSpeedOfLight); }

double td_distance_of_time(double seconds, double vf) { return 0.5 * seconds * vf * kSpeedOfLight; }

namespace {
// A number with its unit: seconds (time) or metres (distance); nothing for other text.
struct Quantity {
    double value;
    bool time;
};
std::optional<Quantity> readQuantity(const QString &text) {
    static const struct {
        const char *suffix;
        double factor;
        bool time;
    } units[] = {{"ps", 1e-12, true}, {"ns", 1e-9, true},  {"us", 1e-6, true}, {"ms", 1e-3, true},
                 {"mm", 1e-3, false}, {"cm", 1e-2, false}, {"s", 1.0, true},   {"m", 1.0, false}};
    const QString t = text.trimmed().toLower();
    // The first matching suffix decides, so "s" and "m" must stay last: "2ns" also ends in "s" and
    // would leave "2n", which is no number.
    for (const auto &u : units) {
        const QLatin1String suffix(u.suffix);
        if (!t.endsWith(suffix))
            continue;
        bool ok = false;
        const double v = t.chopped(suffix.size()).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        return Quantity{v * u.factor, u.time};
    }
    return std::nullopt;
}
} // namespace

std::optional<TimeGate> time_gate_parse(const QString &text, double vf, TDWindow shape,
                                        QString *error) {
    const QStringList parts = text.split(QLatin1Char(','));
    const auto fail = [error, &text](const QString &why) -> std::optional<TimeGate> {
        if (error)
            *error = QStringLiteral("gate \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    // A decimal comma is refused here too, since "1,2m,0.4m" splits into three parts.
    if (parts.size() != 2)
        return fail(QStringLiteral("give CENTRE,SPAN, as 1.2m,0.4m or 8ns,2ns"));
    const auto centre = readQuantity(parts[0]), span = readQuantity(parts[1]);
    if (!centre || !span)
        return fail(QStringLiteral("each of CENTRE and SPAN needs a unit: m, cm, mm, or s, ms, "
                                   "us, ns, ps"));
    if (centre->time != span->time)
        return fail(QStringLiteral("CENTRE and SPAN must both be distances or both be times"));
    // Written as a negated range so that NaN fails as well. It is checked for times too, although
    // they do not use it.
    if (!(vf > 0.0 && vf <= 1.0))
        return fail(QStringLiteral("the velocity factor must lie above 0 and at most 1"));
    const auto seconds = [vf](const Quantity &q) {
        return q.time ? q.value : td_time_of_distance(q.value, vf);
    };
    // "1.2m,0.4m" at a velocity factor of 1 gives a gate from about 6.671 ns to 9.340 ns, the
    // times of 1.0 m and 1.4 m.
    return TimeGate::fromCentreSpan(seconds(*centre), seconds(*span), shape);
}

QString time_gate_refusal(const TimeGate &gate, const DatapointList &sweep) {
    // Must come first: comparisons with NaN are false, so the checks below would let it through.
    if (!std::isfinite(gate.startSeconds) || !std::isfinite(gate.stopSeconds))
        return QStringLiteral("the gate's start or stop is not a number");
    if (gate.span() <= 0.0)
        return QStringLiteral("the gate has no width (start %1, stop %2)")
            .arg(secondsText(gate.startSeconds), secondsText(gate.stopSeconds));
    if (sweep.size() < 2 || sweep[1].freq <= sweep[0].freq)
        return QStringLiteral("the sweep has no frequency step to give a time range");
    const double range = 1.0 / double(sweep[1].freq - sweep[0].freq);
    if (gate.span() > range)
        return QStringLiteral("the gate (%1 wide) is wider than the %2 this sweep's frequency "
                              "step resolves")
            .arg(secondsText(gate.span()), secondsText(range));
    // A gate that only partly leaves the range is accepted; gateFactors wraps the rest around.
    if (gate.stopSeconds <= 0.0 || gate.startSeconds >= range)
        return QStringLiteral("the gate (%1 to %2) lies outside the sweep's time range (0 to %3)")
            .arg(secondsText(gate.startSeconds), secondsText(gate.stopSeconds), secondsText(range));
    return QString();
}

GatedResponse time_gate_apply(const DatapointList &sweep, const TimeGate &gate) {
    GatedResponse r;
    if (sweep.size() < 8) {
        r.error = QStringLiteral("gating needs at least 8 points");
        return r;
    }
    // A single NaN would spread through the transform into every output point.
    for (const Datapoint &p : sweep)
        if (!p.finite()) {
            r.error = QStringLiteral("the sweep has values that are not numbers (at %1)")
                          .arg(format_frequency_inputs(double(p.freq)));
            return r;
        }
    // The grid comes before the gate, because time_gate_refusal takes the time range from the
    // first two points alone.
    r.error = td_uneven_reason(sweep);
    if (r.error.isEmpty())
        r.error = time_gate_refusal(gate, sweep);
    if (!r.error.isEmpty())
        return r;

    const size_t n = sweep.size();
    const double step = double(sweep[1].freq - sweep[0].freq);
    const size_t length = transformLength(n);
    const std::vector<double> g = gateFactors(gate, length, step);
    // This window tapers the band edges and is independent of gate.shape, which gateFactors uses.
    // The beta has no effect on a Blackman window.
    const std::vector<double> w = td_window_symmetric(TDWindow{TDWindowShape::Blackman, 6.0}, n);
    std::vector<cd> measured(n), reference(n), turn(n);
    const double tc = gate.centre();
    for (size_t m = 0; m < n; ++m) {
        measured[m] = w[m] * sweep[m].z();
        // The response of a full reflection at the gate's centre, at the sweep's real frequencies.
        turn[m] = std::polar(1.0, -2.0 * M_PI * double(sweep[m].freq) * tc);
        reference[m] = w[m] * turn[m];
    }
    GateTransform transform(length);
    const std::vector<cd> y = transform.run(measured, g);
    const std::vector<cd> ref = transform.run(reference, g);
    double largest = 0.0;
    for (const cd &v : ref)
        largest = std::max(largest, std::abs(v));
    r.gated.reserve(n);
    for (size_t m = 0; m < n; ++m) {
        // What the window and gate made of a lone reflection at the centre, undone.
        const cd norm = ref[m] / turn[m];
        // If the sweep is a * turn, then y is a * ref and the quotient is a * turn again, so a
        // reflection at the centre returns unchanged. Where the reference almost vanishes the
        // quotient would be mostly rounding noise, so the point becomes 0.
        const cd v = std::abs(ref[m]) > 1e-12 * largest ? y[m] / norm : cd(0.0, 0.0);
        r.gated.emplace_back(sweep[m].freq, v.real(), v.imag());
    }
    return r;
}

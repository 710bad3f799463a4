// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/TDRProfile.h"

#include "core/rf/Decimal.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
// FFTW's planner is not thread-safe; executing a finished plan is.
std::mutex plannerLock;
} // namespace

struct TDRProfile::Fft {
    fftw_complex *in = nullptr;
    fftw_complex *out = nullptr;
    fftw_plan plan = nullptr;
};

TDRProfile::TDRProfile()
    : fft_(new Fft) {
    std::lock_guard<std::mutex> lock(plannerLock);
    fft_->in = fftw_alloc_complex(fftLength);
    fft_->out = fftw_alloc_complex(fftLength);
    // Measuring plans would take over a second per process for about 60 us per transform.
    fft_->plan = fftw_plan_dft_1d(fftLength, fft_->in, fft_->out, FFTW_BACKWARD, FFTW_ESTIMATE);
    std::fill_n(&fft_->in[0][0], 2 * fftLength, 0.0);
}

TDRProfile::~TDRProfile() {
    std::lock_guard<std::mutex> lock(plannerLock);
    fftw_destroy_plan(fft_->plan);
    fftw_free(fft_->in);
    fftw_free(fft_->out);
    delete fft_;
}

TDRProfile::Status TDRProfile::compute(const DatapointList &s11, double velocityFactor,
                                       const Settings &how) {
    const size_t n = s11.size();
    if (n < 2)
        return Status::TooFewPoints;
    const double df = double(s11[1].freq - s11[0].freq);
    if (df == 0.0)
        return Status::ZeroSpan;
    const size_t usedPoints = std::min<size_t>(n, fftLength);
    for (size_t m = 0; m < usedPoints; ++m)
        if (!s11[m].finite())
            return Status::NotFinite;
    // Whole-Hz rounding of each frequency may move a step by a hertz or so.
    const double tolerance = 0.01 * std::abs(df) + 2.0;
    for (size_t m = 1; m < usedPoints; ++m)
        if (std::abs(double(s11[m].freq - s11[m - 1].freq) - df) > tolerance)
            return Status::Uneven;
    if (td_mode_lowpass(how.mode))
        return computeLowpass(s11, velocityFactor, how);

    if (window_.size() != n || windowShape_ != how.window || windowHalf_) {
        window_ = td_window_symmetric(how.window, n);
        windowShape_ = how.window;
        windowHalf_ = false;
    }
    // A sweep longer than the transform is cut to its first fftLength points.
    const int used = int(std::min<size_t>(n, fftLength));
    for (int m = 0; m < used; ++m) {
        fft_->in[m][0] = window_[size_t(m)] * s11[size_t(m)].re;
        fft_->in[m][1] = window_[size_t(m)] * s11[size_t(m)].im;
    }
    for (int m = used; m < padded_; ++m)
        fft_->in[m][0] = fft_->in[m][1] = 0.0;
    padded_ = used;
    fftw_execute(fft_->plan);

    // Local pointers and extremes: stores through the vectors' doubles could otherwise alias
    // the members, which kept the compiler from holding anything in registers.
    td.resize(fftLength);
    double *const t = td.data();
    const fftw_complex *const out = fft_->out;
    for (int k = 0; k < fftLength; ++k)
        t[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) / fftLength;
    impulse = td;

    // The full convolution with fftLength ones: a running sum up to the middle, then sums of
    // the tail (summed from the end, as a direct convolution would round).
    step_response.resize(stepLength);
    double *const step = step_response.data();
    double sum = 0.0;
    for (int k = 0; k < fftLength; ++k) {
        sum += t[k];
        step[k] = sum;
    }
    double tail = 0.0;
    for (int j = fftLength - 1; j >= 1; --j) {
        tail += t[j];
        step[j + fftLength - 1] = tail;
    }
    finishStep(stepLength);
    // fftLength samples of 1 / (fftLength * df) each: the transform's own time step.
    finishAxis(df, velocityFactor, fftLength * df);
    judgePeak(used);
    settings = how;
    lowpassNote.clear();
    return Status::Computed;
}

TDRProfile::Status TDRProfile::computeLowpass(const DatapointList &s11, double velocityFactor,
                                              const Settings &how) {
    refusal = td_lowpass_refusal(s11);
    if (!refusal.isEmpty())
        return Status::NotLowpass;
    const LowpassSpectrum spectrum = td_extrapolate_to_dc(s11);
    const size_t points = spectrum.values.size();
    if (window_.size() != points || windowShape_ != how.window || !windowHalf_) {
        window_ = td_window_half(how.window, points);
        windowShape_ = how.window;
        windowHalf_ = true;
    }
    // The real response of the spectrum made Hermitian: bin k and its mirror fftLength - k.
    // Bins past the middle are cut, as irfft does.
    const size_t bins = std::min<size_t>(points, fftLength / 2 + 1);
    std::fill_n(&fft_->in[0][0], 2 * fftLength, 0.0);
    for (size_t k = 0; k < bins; ++k) {
        const std::complex<double> v = window_[k] * spectrum.values[k];
        if (k == 0 || k == fftLength / 2) {
            fft_->in[k][0] = v.real();
            continue;
        }
        fft_->in[k][0] = v.real();
        fft_->in[k][1] = v.imag();
        fft_->in[fftLength - k][0] = v.real();
        fft_->in[fftLength - k][1] = -v.imag();
    }
    padded_ = fftLength;
    fftw_execute(fft_->plan);

    impulse.resize(fftLength);
    td.resize(fftLength);
    step_response.resize(fftLength);
    double sum = 0.0;
    for (int k = 0; k < fftLength; ++k) {
        const double h = fft_->out[k][0] / fftLength;
        impulse[size_t(k)] = h;
        td[size_t(k)] = std::abs(h);
        sum += h;
        step_response[size_t(k)] = sum;
    }
    finishStep(fftLength);
    finishAxis(spectrum.stepHz, velocityFactor, fftLength * spectrum.stepHz);
    settings = how;
    lowpassNote = td_lowpass_note(spectrum, s11[0].freq);
    // Not judged here: a low-pass step may rightly spread over the whole line.
    clearReflection = true;
    peakReflection = 0.0;
    return Status::Computed;
}

void TDRProfile::judgePeak(int used) {
    // A reflection of coefficient r at one distance peaks at r times the window's sum / N.
    double windowSum = 0.0;
    for (int m = 0; m < used; ++m)
        windowSum += window_[size_t(m)];
    const double full = windowSum / fftLength;
    peakReflection = full > 0 ? td[size_t(peak)] / full : 0.0;
    // The main lobe of one reflection spans three bins of the sweep's own transform each way.
    const int lobe = std::max(1, 3 * fftLength / std::max(1, used));
    double all = 0.0, nearPeak = 0.0;
    for (int k = 0; k < fftLength; ++k) {
        const double e = td[size_t(k)] * td[size_t(k)];
        all += e;
        int apart = std::abs(k - peak);
        apart = std::min(apart, fftLength - apart);
        if (apart <= lobe)
            nearPeak += e;
    }
    clearReflection = peakReflection >= 0.1 && all > 0 && nearPeak >= 0.9 * all;
}

void TDRProfile::clear() {
    td.clear();
    distance_axis.clear();
    step_response.clear();
    step_response_Z.clear();
    impulse.clear();
    minZ = maxZ = minStep = maxStep = 0.0;
    peak = -1;
    length = preciseLength = 0.0;
    lowpassNote.clear();
    clearReflection = true;
    peakReflection = 0.0;
}

void TDRProfile::finishStep(size_t samples) {
    // Where s is exactly 1 the impedance is infinite: kept out of the extremes (and not drawn).
    step_response_Z.resize(samples);
    const double *const step = step_response.data();
    double *const z = step_response_Z.data();
    double lo = INFINITY, hi = -INFINITY;
    double stepLo = INFINITY, stepHi = -INFINITY;
    for (size_t k = 0; k < samples; ++k) {
        const double s = step[k];
        stepLo = std::min(stepLo, s);
        stepHi = std::max(stepHi, s);
        const double zk = 50.0 * (1.0 + s) / (1.0 - s);
        z[k] = zk;
        if (std::isfinite(zk)) {
            lo = std::min(lo, zk);
            hi = std::max(hi, zk);
        }
    }
    if (lo > hi)
        lo = hi = 0.0;
    minZ = lo;
    maxZ = hi;
    minStep = samples > 0 ? stepLo : 0.0;
    maxStep = samples > 0 ? stepHi : 0.0;
}

void TDRProfile::finishAxis(double stepHz, double velocityFactor, double span) {
    // The axis depends only on the step and the factor, which rarely change between sweeps.
    if (distance_axis.empty() || span != axisSpan_ || velocityFactor != axisVelocity_) {
        distance_axis.resize(fftLength);
        for (int k = 0; k < fftLength; ++k)
            distance_axis[size_t(k)] = double(k) / span * velocityFactor * speedOfLight;
        axisStep_ = stepHz;
        axisSpan_ = span;
        axisVelocity_ = velocityFactor;
    }
    timeStep = 1.0 / span;
    peak = int(std::max_element(td.begin(), td.end()) - td.begin());
    preciseLength = distance_axis[size_t(peak)] / 2.0;
    // The reflection lies between samples: the vertex of the parabola through the peak and
    // its neighbours (the main lobe spans many samples, so it is nearly a parabola there).
    if (peak > 0 && peak + 1 < int(td.size())) {
        // In log magnitude the lobe is closer to a parabola where the sweep fills much of
        // the transform and the lobe is only a few samples wide.
        const double below = std::log(td[size_t(peak - 1)]), top = std::log(td[size_t(peak)]),
                     above = std::log(td[size_t(peak + 1)]);
        const double curvature = below - 2.0 * top + above;
        if (curvature < 0.0) {
            const double offset = 0.5 * (below - above) / curvature;
            if (std::isfinite(offset) && std::abs(offset) <= 1.0)
                preciseLength =
                    (double(peak) + offset) / span * velocityFactor * speedOfLight / 2.0;
        }
    }
    length = round_decimals(preciseLength, 3);
    unambiguousRange = speedOfLight * velocityFactor / (2.0 * std::abs(stepHz));
}

QString tdr_length_text(double metres) {
    const double feetExact = metres / 0.3048;
    const double feet = std::floor(feetExact);
    const double inches = round_decimals((feetExact - feet) * 12.0, 1);
    return plain_decimal_text(metres) + QStringLiteral(" m (") + fixed_decimals_text(feet, 0) +
           QStringLiteral("ft ") + plain_decimal_text(inches) + QStringLiteral("in)");
}

QString tdr_short_length_text(double metres) {
    return plain_decimal_text(metres) + QStringLiteral(" m");
}

QString tdr_unclear_text(double metres) {
    return QStringLiteral("No clear reflection: the strongest, at %1, is weak or spread out (a "
                          "load or a filter, not a cable's end)")
        .arg(tdr_short_length_text(metres));
}

QString tdr_range_note(double unambiguousRangeMetres) {
    return QStringLiteral("lengths beyond the %1 m this sweep can resolve read short: use a "
                          "narrower span or more points")
        .arg(fixed_decimals_text(unambiguousRangeMetres, 2));
}

bool tdr_velocity_valid(double velocityFactor) {
    // Far below any real line's factor a length reads as 0 m, which is no measurement.
    return velocityFactor >= kMinVelocityFactor && velocityFactor <= 1.0;
}

QString tdr_uneven_text() {
    return QStringLiteral("Cannot compute cable length: the sweep's frequencies are not evenly "
                          "spaced");
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <complex>
#include <optional>
#include <vector>

// The pieces shared by the TDR profile and the time gate: the transform modes, the window
// shapes and the low-pass preparation of a sweep (extrapolated to 0 Hz on an even grid).
// Frequencies in Hz, times in seconds (round trip), windows as plain factors.

enum class TDMode { LowpassImpulse, LowpassStep, BandpassImpulse };

enum class TDWindowShape { Rectangular, Hann, Blackman, Kaiser };

struct TDWindow {
    TDWindowShape shape = TDWindowShape::Blackman;
    double kaiserBeta = 6.0; // only for Kaiser
    bool operator==(const TDWindow &o) const {
        return shape == o.shape && (shape != TDWindowShape::Kaiser || kaiserBeta == o.kaiserBeta);
    }
    bool operator!=(const TDWindow &o) const { return !(*this == o); }
};

// The window at x, 0 <= x <= 1 along it (0.5 is the middle, where every shape is 1).
double td_window_at(const TDWindow &window, double x);
// n samples of the symmetric window (numpy's blackman(n), hanning(n), kaiser(n, beta)).
std::vector<double> td_window_symmetric(const TDWindow &window, size_t n);
// The falling half for a spectrum that starts at 0 Hz: n samples, 1 at 0 Hz, the second half
// of the periodic window of 2n samples (scipy's get_window(w, 2n)[n:]).
std::vector<double> td_window_half(const TDWindow &window, size_t n);

// "Low-pass impulse", "Low-pass step", "Band-pass impulse".
QString td_mode_name(TDMode mode);
// "lowpass-impulse", "lowpass-step", "bandpass".
QString td_mode_key(TDMode mode);
std::optional<TDMode> td_mode_from_key(const QString &key);
inline bool td_mode_lowpass(TDMode mode) { return mode != TDMode::BandpassImpulse; }

// "Rectangular", "Hann", "Blackman", "Kaiser (β 6)".
QString td_window_name(const TDWindow &window);
// "rect", "hann", "blackman", "kaiser:6".
QString td_window_key(const TDWindow &window);
// Reads a key as td_window_key writes it ("kaiser" alone is beta 6); nothing, with the reason
// in `error`, for anything else or a beta that is not a finite number from 0 to 50.
std::optional<TDWindow> td_window_from_key(const QString &key, QString *error = nullptr);
constexpr double kMaxKaiserBeta = 50.0;

// Why the frequencies are not one even grid ("" when they are): the first step that differs
// from the first one by more than 1 % (and a rounding hertz or two), named with its frequency.
QString td_uneven_reason(const DatapointList &sweep);

// A low-pass transform extrapolates from the first point down to 0 Hz; from further up than
// this many steps that is a guess, not a measurement.
constexpr int kLowpassMaxStepsToZero = 10;
// Why the sweep cannot be taken for a low-pass transform ("" when it can): fewer than 4
// points, uneven steps, or a start more than kLowpassMaxStepsToZero steps above 0 Hz.
QString td_lowpass_refusal(const DatapointList &sweep);

// A sweep on the even grid 0, step, 2 step, ... up to its last frequency.
struct LowpassSpectrum {
    double stepHz = 0.0;
    std::vector<std::complex<double>> values; // values[k] at k * stepHz
    int addedPoints = 0;                      // points added below the first measured one
    bool extrapolated = false;                // false when the sweep started at 0 Hz already
};
// The extrapolation scikit-rf's extrapolate_to_dc makes: the 0 Hz value from the straight line
// through the first two points (its real part: a real network is real at 0 Hz), then a
// not-a-knot cubic spline through it and the measured points, resampled to
// n + round(f0 / step) points from 0 Hz to the last frequency. A sweep that starts at 0 Hz
// is taken as it is. Call only for a sweep td_lowpass_refusal accepts.
LowpassSpectrum td_extrapolate_to_dc(const DatapointList &sweep);
// "Extrapolated to 0 Hz from 1 MHz (linear at 0 Hz, cubic resampling): 1001 points in steps
// of 3 MHz", or "Starts at 0 Hz: ..." when nothing was extrapolated.
QString td_lowpass_note(const LowpassSpectrum &spectrum, int64_t firstHz);

// Not-a-knot cubic spline through (x[i], y[i]) (x ascending, at least 4 points; fewer are
// joined by straight lines), evaluated at each of `at`.
std::vector<double> cubic_spline(const std::vector<double> &x, const std::vector<double> &y,
                                 const std::vector<double> &at);

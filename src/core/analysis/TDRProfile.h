// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/TimeDomain.h"
#include "core/rf/Datapoint.h"

#include <QString>

#include <complex>
#include <vector>

// The time-domain reflection profile of an S11 sweep: the impulse response as the inverse FFT
// of the windowed, zero-padded sweep, its step response as an impedance, the distance of each
// time sample and the cable length at the strongest reflection. The FFT is planned once per
// object and every buffer reused, so a recomputation allocates nothing after the first.
class TDRProfile {
public:
    static constexpr int fftLength = 16384;
    static constexpr int stepLength = 2 * fftLength - 1;
    static constexpr double speedOfLight = 299792458.0; // m/s

    enum class Status { Computed, TooFewPoints, ZeroSpan, NotFinite, Uneven, NotLowpass };

    // The transform: band-pass with a Blackman window unless chosen otherwise.
    struct Settings {
        TDMode mode = TDMode::BandpassImpulse;
        TDWindow window;
    };

    TDRProfile();
    ~TDRProfile();
    TDRProfile(const TDRProfile &) = delete;
    TDRProfile &operator=(const TDRProfile &) = delete;

    // Recomputes everything from `s11` (ascending) for the velocity factor. On TooFewPoints
    // (under two points), ZeroSpan (the first two frequencies equal) and NotFinite (a point
    // with a NaN or infinite value, which would spread over the whole profile) and Uneven (a
    // step between frequencies more than 1% from the first one, as where points were dropped:
    // the transform assumes one step, so the length would be wrong) nothing changes.
    // Band-pass: td is |inverse FFT| of the windowed sweep as it is, step_response its running
    // sum. Low-pass (refused as NotLowpass, with `refusal` saying why, unless the sweep starts
    // near 0 Hz in even steps): the sweep is extrapolated to 0 Hz (td_extrapolate_to_dc), the
    // falling half window applied and the real impulse response taken from the spectrum made
    // Hermitian (numpy's irfft of fftLength); `impulse` keeps its sign, step_response is its
    // running sum, the reflection coefficient (rho) of the line up to each sample.
    Status compute(const DatapointList &s11, double velocityFactor, const Settings &how);
    Status compute(const DatapointList &s11, double velocityFactor) {
        return compute(s11, velocityFactor, Settings{});
    }

    // Back to the empty profile of a fresh object (charts then draw no trace).
    void clear();

    // Empty until the first computation.
    std::vector<double> td;              // |impulse response|, fftLength samples
    std::vector<double> distance_axis;   // two-way distance of each sample, metres
    std::vector<double> step_response;   // running sum of td, stepLength samples
    std::vector<double> step_response_Z; // ohms; +inf where step_response is exactly 1
    double minZ = 0.0, maxZ = 0.0;       // extremes of the finite step_response_Z values
    double minStep = 0.0, maxStep = 0.0; // extremes of step_response
    std::vector<double> impulse;         // low-pass: the signed impulse response; else td
    Settings settings;                   // of the last computation
    double timeStep = 0.0;               // seconds (round trip) between samples
    QString lowpassNote;                 // low-pass: how the sweep was taken down to 0 Hz
    QString refusal;                     // the reason of the last NotLowpass
    int peak = -1;                       // index of the largest td (the first on a tie)
    // Band-pass: whether the peak is one clear reflection, as a cable's end gives: at least a
    // tenth of a full one, and holding most of the response's energy. A load, a line through
    // to a match or a filter gives a weak or spread response, whose peak is no length.
    bool clearReflection = true;
    double peakReflection = 0.0; // band-pass: the peak as |reflection coefficient|
    // One-way distance of the strongest reflection in metres, between samples (the vertex of
    // the parabola through the peak and its neighbours), and the same to 3 decimals.
    double preciseLength = 0.0;
    double length = 0.0;
    // One-way length the sweep's frequency step can tell apart, c * V / (2 * step), metres: a
    // longer cable wraps around and reads short.
    double unambiguousRange = 0.0;

private:
    struct Fft;
    Fft *fft_;
    Status computeLowpass(const DatapointList &s11, double velocityFactor, const Settings &how);
    // Band-pass: peakReflection and clearReflection from td and the first `used` window values.
    void judgePeak(int used);
    void finishStep(size_t samples);
    void finishAxis(double stepHz, double velocityFactor, double span);

    std::vector<double> window_; // window of the last sweep length and shape
    TDWindow windowShape_;
    bool windowHalf_ = false;
    int padded_ = 0;        // input samples written by the last computation
    double axisStep_ = 0.0; // Hz and factor of distance_axis
    double axisVelocity_ = 0.0;
    double axisSpan_ = 0.0;
};

// "12.345 m (40ft 6.0in)": metres, then whole feet and the rest in inches to one decimal.
QString tdr_length_text(double metres);
// "12.345 m"
QString tdr_short_length_text(double metres);
// The note shown beside a length: "lengths beyond the 10.99 m this sweep can resolve read
// short: use a narrower span or more points" (metres to 2 decimals).
QString tdr_range_note(double unambiguousRangeMetres);

// What a profile without one clear reflection says instead of a length: "No clear
// reflection: the strongest, at 1.431 m, is weak or spread out (a load or a filter, not a
// cable's end)".
QString tdr_unclear_text(double metres);

// "Cannot compute cable length: the sweep's frequencies are not evenly spaced"
QString tdr_uneven_text();

// The slowest line the length estimate takes, as a fraction of c (slow-wave lines reach a few
// hundredths).
constexpr double kMinVelocityFactor = 0.01;
// Whether a velocity factor can be used: kMinVelocityFactor <= V <= 1.
bool tdr_velocity_valid(double velocityFactor);

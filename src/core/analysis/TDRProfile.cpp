#include "analysis/TDRProfile.h"

#include "rf/Decimal.h"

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

TDRProfile::TDRProfile() : fft_(new Fft) {
    std::lock_guard<std::mutex> lock(plannerLock);
    fft_->in = fftw_alloc_complex(fftLength);
    fft_->out = fftw_alloc_complex(fftLength);
    std::fill_n(&fft_->in[0][0], 2 * fftLength, 0.0);
    fft_->plan = fftw_plan_dft_1d(fftLength, fft_->in, fft_->out, FFTW_BACKWARD, FFTW_ESTIMATE);
}

TDRProfile::~TDRProfile() {
    std::lock_guard<std::mutex> lock(plannerLock);
    fftw_destroy_plan(fft_->plan);
    fftw_free(fft_->in);
    fftw_free(fft_->out);
    delete fft_;
}

TDRProfile::Status TDRProfile::compute(const DatapointList &s11, double velocityFactor) {
    const size_t n = s11.size();
    if (n < 2)
        return Status::TooFewPoints;
    const double df = double(s11[1].freq - s11[0].freq);
    if (df == 0.0)
        return Status::ZeroSpan;

    if (window_.size() != n) {
        window_.resize(n);
        const double d = double(n - 1);
        for (size_t m = 0; m < n; ++m)
            window_[m] = 0.42 - 0.5 * std::cos(2.0 * M_PI * double(m) / d) +
                         0.08 * std::cos(4.0 * M_PI * double(m) / d);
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

    td.resize(fftLength);
    for (int k = 0; k < fftLength; ++k)
        td[size_t(k)] = std::hypot(fft_->out[k][0], fft_->out[k][1]) / fftLength;

    // The full convolution with fftLength ones: a running sum up to the middle, then sums of
    // the tail (summed from the end, as a direct convolution would round).
    step_response.resize(stepLength);
    double sum = 0.0;
    for (int k = 0; k < fftLength; ++k) {
        sum += td[size_t(k)];
        step_response[size_t(k)] = sum;
    }
    double tail = 0.0;
    for (int j = fftLength - 1; j >= 1; --j) {
        tail += td[size_t(j)];
        step_response[size_t(j + fftLength - 1)] = tail;
    }
    step_response_Z.resize(stepLength);
    for (int k = 0; k < stepLength; ++k) {
        const double s = step_response[size_t(k)];
        step_response_Z[size_t(k)] = 50.0 * (1.0 + s) / (1.0 - s);
    }

    distance_axis.resize(fftLength);
    const double span = (fftLength - 1) * df;
    for (int k = 0; k < fftLength; ++k)
        distance_axis[size_t(k)] = double(k) / span * velocityFactor * speedOfLight;

    peak = int(std::max_element(td.begin(), td.end()) - td.begin());
    length = round_decimals(distance_axis[size_t(peak)] / 2.0, 3);
    return Status::Computed;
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Dut.h"

#include "core/touchstone/Touchstone.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Computes the reflection and transmission of a simulated two-port at a given frequency, relative
// to 50 ohms. A Dut comes from a text such as "bandpass:100M,10M,3" or from the tables of a
// Touchstone file, and s11() and s21() then evaluate it without changing it. Up to three plain
// numbers hold the parameters and their meaning depends on the kind, so parse() and the formulas
// must agree on their order. Filters share one normalised variable; file data is interpolated.
constexpr double kRef = 50.0;
constexpr double kLightSpeed = 299792458.0;
constexpr int kMaxOrder = 20;

// Reflection of an impedance against 50 ohms: 50 gives 0, 0 gives -1 and 100 gives 1/3. An
// infinite impedance does not work here, so an open has to be returned as 1 directly.
Dut::Complex gamma_of(Dut::Complex z) { return (z - kRef) / (z + kRef); }

// Expects the table in ascending frequency. Outside its range the nearest end value is held, and
// an empty table gives 0, which is how a file without S21 reads as no transmission.
Dut::Complex interpolate(const DatapointList &table, double freqHz) {
    if (table.empty())
        return 0.0;
    if (freqHz <= double(table.front().freq))
        return table.front().z();
    if (freqHz >= double(table.back().freq))
        return table.back().z();
    // The two end checks above guarantee that the entry found is neither the first nor past the
    // end, so the one before it exists.
    const auto upper =
        std::lower_bound(table.begin(), table.end(), freqHz,
                         [](const Datapoint &p, double f) { return double(p.freq) < f; });
    const Datapoint &hi = *upper;
    const Datapoint &lo = *(upper - 1);
    const double span = double(hi.freq - lo.freq);
    // Blends the real and imaginary parts, not magnitude and phase: between entries at 100 and 200
    // Hz, 125 Hz gives a weight of 0.25.
    const double t = span > 0 ? (freqHz - double(lo.freq)) / span : 0.0;
    return lo.z() + (hi.z() - lo.z()) * t;
}

} // namespace

// Reads a number with at most one scale letter at its end, so "10n" is 1e-8 and "1.5k" is 1500.
// Case counts: "m" is a thousandth and "M" a million. A unit after the letter, as in "10nF", makes
// the number fail, as does empty text.
std::optional<double> parse_si_number(const QString &text) {
    QString digits = text.trimmed();
    double scale = 1.0;
    if (!digits.isEmpty()) {
        switch (digits.back().toLatin1()) {
        case 'p':
            scale = 1e-12;
            break;
        case 'n':
            scale = 1e-9;
            break;
        case 'u':
            scale = 1e-6;
            break;
        case 'm':
            scale = 1e-3;
            break;
        case 'k':
            scale = 1e3;
            break;
        case 'M':
            scale = 1e6;
            break;
        case 'G':
            scale = 1e9;
            break;
        default:
            break;
        }
        if (scale != 1.0)
            digits.chop(1);
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value * scale;
}

bool Dut::namesFile(const QString &text) {
    return text.section(QLatin1Char(':'), 0, 0).trimmed().toLower() == QLatin1String("file");
}

// Writes to error without a null check, so the caller must pass a string. S11 is required; S21 may
// be empty.
std::optional<Dut> Dut::fromFile(const QString &path, QString *error) {
    Touchstone file(path);
    // Part of a damaged file would play back as if it were the device.
    if (!file.load()) {
        *error =
            QStringLiteral("file: cannot read '%1': %2%3")
                .arg(path,
                     file.failureLine() > 0 ? QStringLiteral("line %1: ").arg(file.failureLine())
                                            : QString(),
                     file.failure());
        return std::nullopt;
    }
    if (file.s11data().empty()) {
        *error = QStringLiteral("file: no data read from '%1': %2").arg(path, file.failure());
        return std::nullopt;
    }
    return fromTables(file.s11data(), file.s21data());
}

// Returns how many values the kind takes, or -1 for an unknown name, leaving kind untouched then.
// The match is exact, so the name must already be in lower case.
int Dut::kindOf(const QString &name, Kind *kind) {
    static const struct {
        const char *name;
        Kind kind;
        int params;
    } kinds[] = {
        {"open", Kind::Open, 0},
        {"short", Kind::Short, 0},
        {"load", Kind::Load, 0},
        {"thru", Kind::Thru, 0},
        {"atten", Kind::Attenuator, 1},
        {"series-rlc", Kind::SeriesRlc, 3},
        {"parallel-rlc", Kind::ParallelRlc, 3},
        {"lowpass", Kind::Lowpass, 2},
        {"highpass", Kind::Highpass, 2},
        {"bandpass", Kind::Bandpass, 3},
        {"bandstop", Kind::Bandstop, 3},
        {"cable", Kind::Cable, 3},
    };
    for (const auto &k : kinds) {
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return k.params;
        }
    }
    return -1;
}

std::optional<Dut::Complex> Dut::cableLoadGamma(const QString &field) {
    // Only the words are matched in lower case. The number below is read from the field as typed,
    // or "1M" would turn into one milliohm.
    const QString load = field.toLower();
    if (load == QLatin1String("open"))
        return Complex(1.0);
    if (load == QLatin1String("short"))
        return Complex(-1.0);
    if (load == QLatin1String("load"))
        return Complex(0.0);
    if (auto ohms = parse_si_number(field); ohms && *ohms >= 0)
        return gamma_of(*ohms);
    return std::nullopt;
}

std::optional<Dut> Dut::parse(const QString &text, QString *error) {
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return std::optional<Dut>();
    };
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString name = (colon < 0 ? text : text.left(colon)).trimmed().toLower();
    const QString rest = colon < 0 ? QString() : text.mid(colon + 1);
    // Handled before the field split, which would break a path that holds commas. The local string
    // is needed because fromFile() writes to it unchecked, while the caller's error may be null.
    if (name == QLatin1String("file")) {
        // The path is the whole rest: it may itself hold colons.
        QString why;
        auto played = fromFile(rest, &why);
        return played ? played : fail(why);
    }

    Dut dut;
    const int params = kindOf(name, &dut.kind_);
    if (params < 0)
        return fail(QStringLiteral("unknown device under test: %1").arg(text));
    // Splitting an empty string gives one empty field, which would make "open" fail its count of
    // zero values.
    const QStringList fields = rest.isEmpty() ? QStringList() : rest.split(QLatin1Char(','));
    if (fields.size() != params)
        return fail(QStringLiteral("%1 needs %2 value(s): %3").arg(name).arg(params).arg(text));

    std::vector<double> values;
    for (int i = 0; i < fields.size(); ++i) {
        const QString field = fields[i].trimmed();
        // The third cable field is a load and not a plain number. It goes into its own member, so
        // values holds just the length and the velocity factor.
        if (dut.kind_ == Kind::Cable && i == 2) {
            const auto load = cableLoadGamma(field);
            if (!load)
                return fail(QStringLiteral("bad cable load: %1").arg(field));
            dut.loadGamma_ = *load;
            continue;
        }
        const auto value = parse_si_number(field);
        if (!value || *value < 0)
            return fail(QStringLiteral("bad value in %1: %2").arg(text, field));
        values.push_back(*value);
    }

    const bool filter = dut.kind_ == Kind::Lowpass || dut.kind_ == Kind::Highpass ||
                        dut.kind_ == Kind::Bandpass || dut.kind_ == Kind::Bandstop;
    // The order is the last value and is taken off the list, leaving only frequencies.
    // "bandpass:100M,10M,3" becomes order 3 with a centre of 1e8 and a width of 1e7. Frequencies
    // of 0 are refused because they are divisors later.
    if (filter) {
        const double order = values.back();
        if (order < 1 || order > kMaxOrder || order != std::floor(order))
            return fail(QStringLiteral("filter order must be 1..%1: %2").arg(kMaxOrder).arg(text));
        dut.order_ = int(order);
        values.pop_back();
        if (values[0] <= 0 || (values.size() > 1 && values[1] <= 0))
            return fail(QStringLiteral("filter frequencies must be above 0: %1").arg(text));
    }
    // s11() divides by this factor.
    if (dut.kind_ == Kind::Cable && values[1] <= 0)
        return fail(QStringLiteral("velocity factor must be above 0: %1").arg(text));
    if (!values.empty())
        dut.a_ = values[0];
    if (values.size() > 1)
        dut.b_ = values[1];
    if (values.size() > 2)
        dut.c_ = values[2];
    return dut;
}

Dut Dut::fromTables(DatapointList s11, DatapointList s21) {
    Dut dut;
    dut.kind_ = Kind::Table;
    auto byFreq = [](const Datapoint &x, const Datapoint &y) { return x.freq < y.freq; };
    // interpolate() searches by bisection and needs this order. The stable sort keeps entries of
    // equal frequency in the order they were given.
    std::stable_sort(s11.begin(), s11.end(), byFreq);
    std::stable_sort(s21.begin(), s21.end(), byFreq);
    dut.table11_ = std::move(s11);
    dut.table21_ = std::move(s21);
    return dut;
}

// Maps the frequency to the variable of a low-pass with its cutoff at 1. Plain Hz will do because
// only ratios are used and 2 pi would cancel. At the centre of a bandpass s * s is -a_ * a_, so
// the result is 0, which is full transmission.
Dut::Complex Dut::lowpassVariable(double freqHz) const {
    // Frequency transformations of the normalised low-pass variable; 1 Hz floor avoids 1/0.
    const Complex s(0.0, std::max(freqHz, 1.0));
    const Complex tiny(1e-12, 0.0);
    switch (kind_) {
    case Kind::Lowpass:
        return s / a_;
    case Kind::Highpass:
        return a_ / s;
    case Kind::Bandpass: {
        const Complex num = s * s + a_ * a_;
        return num / (s * b_);
    }
    case Kind::Bandstop: {
        Complex den = s * s + a_ * a_;
        if (std::abs(den) < 1e-12 * a_ * a_)
            den = tiny * a_ * a_;
        return s * b_ / den;
    }
    default:
        return 0.0;
    }
}

Dut::Complex Dut::filterS21(double freqHz) const {
    // 1 / B(p) with B the Butterworth polynomial, built from its poles on the unit circle.
    const Complex p = lowpassVariable(freqHz);
    Complex h = 1.0;
    for (int k = 1; k <= order_; ++k) {
        // The poles lie in the left half plane and the variable on the imaginary axis, so the
        // difference is never 0. For order 1 the pole is -1, and at the cutoff the size of the
        // result is 1 / sqrt(2), or 3 dB down.
        const Complex pole = std::polar(1.0, M_PI * (2.0 * k + order_ - 1) / (2.0 * order_));
        h /= (p - pole);
    }
    return h;
}

Dut::Complex Dut::filterS11(double freqHz) const {
    // p^N / B(p): lossless, so |S11|^2 + |S21|^2 = 1 on the frequency axis.
    const Complex p = lowpassVariable(freqHz);
    Complex h = 1.0;
    for (int k = 1; k <= order_; ++k) {
        const Complex pole = std::polar(1.0, M_PI * (2.0 * k + order_ - 1) / (2.0 * order_));
        // Multiplying by quotients keeps the product moderate: for a huge p each factor tends to
        // 1, while p to the power of 20 alone could overflow.
        h *= p / (p - pole);
    }
    return h;
}

Dut::Complex Dut::s11(double freqHz) const {
    const double omega = 2.0 * M_PI * freqHz;
    switch (kind_) {
    case Kind::Open:
        return 1.0;
    case Kind::Short:
        return -1.0;
    case Kind::Load:
    case Kind::Thru:
    case Kind::Attenuator:
        return 0.0;
    case Kind::SeriesRlc: {
        // a_, b_ and c_ are ohms, henries and farads in series. A capacitance of 0 means there is
        // no capacitor, not an open circuit, and the floor on omega avoids dividing by zero at 0
        // Hz.
        Complex z(a_, omega * b_);
        if (c_ > 0)
            z += Complex(0.0, -1.0 / (std::max(omega, 1e-9) * c_));
        return gamma_of(z);
    }
    case Kind::ParallelRlc: {
        // Admittances add in parallel, and a resistance or inductance of 0 means that the part is
        // absent, not a short. With nothing left the admittance is 0 and its inverse would be
        // infinite, so the open is returned directly.
        Complex y = 0.0;
        if (a_ > 0)
            y += 1.0 / a_;
        if (b_ > 0)
            y += Complex(0.0, -1.0 / (std::max(omega, 1e-9) * b_));
        y += Complex(0.0, omega * c_);
        if (std::abs(y) == 0.0)
            return 1.0;
        return gamma_of(1.0 / y);
    }
    case Kind::Lowpass:
    case Kind::Highpass:
    case Kind::Bandpass:
    case Kind::Bandstop:
        return filterS11(freqHz);
    case Kind::Cable: {
        // Phase per metre at the cable's wave speed. The wave runs the length a_ twice, hence the
        // factor 2 below. At a quarter wavelength the turn is half a circle, so an open end looks
        // like a short; no loss is modelled.
        const double beta = omega / (b_ * kLightSpeed);
        return loadGamma_ * std::polar(1.0, -2.0 * beta * a_);
    }
    case Kind::Table:
        return interpolate(table11_, freqHz);
    }
    return 0.0;
}

Dut::Complex Dut::s21(double freqHz) const {
    switch (kind_) {
    case Kind::Thru:
        return 1.0;
    case Kind::Attenuator:
        // The value is in decibels of loss: 20 gives 0.1.
        return std::pow(10.0, -a_ / 20.0);
    case Kind::Lowpass:
    case Kind::Highpass:
    case Kind::Bandpass:
    case Kind::Bandstop:
        return filterS21(freqHz);
    case Kind::Table:
        return interpolate(table21_, freqHz);
    // The remaining kinds, the cable among them, are seen from one port only and transmit nothing.
    default:
        return 0.0;
    }
}

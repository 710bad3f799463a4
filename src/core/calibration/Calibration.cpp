// SPDX-License-Identifier: GPL-3.0-or-later
// One-port error model (three terms): a standard of actual reflection G is measured as
//     m = (e00 - deltaE * G) / (1 - e11 * G),   deltaE = e00 * e11 - e10e01,
// i.e. e00 + G * m * e11 - G * deltaE = m. With short, open and load this gives three linear
// equations in e00, e11 and deltaE, solved here in closed form; D is the negated determinant.
// Transmission (see ErrorTerms.h): with the through connected, port 1 reads port 2's load
// match e22 through it, so its corrected reflection gives e22 and the tracking
//     e10e32 = (S21m - e30) (1 - e11 S11thru) / S21thru.
// The older response-and-isolation form, e10e32 = (S21m - e30) (1 - e11^2), assumes the
// port-2 match equals e11 and ignores the device's own match; it stays selectable.

#include "core/calibration/Calibration.h"

#include "core/calibration/CalibrationFile.h"
#include "core/calibration/Interpolation.h"
#include "core/calibration/NearestPoint.h"
#include "core/log/Logging.h"

#include <cmath>

namespace {

using Complex = Calibration::Complex;

// Turns measured standards into error terms per frequency point and applies them to raw S11 and
// S21 values. calculateCorrections checks the data, has solvePoint work out one point at a time,
// with solveTransmission for the two-port part, and stores the terms with their frequencies.
// Later, termsAt picks the terms for a frequency, and correct11 and correct21 apply them. Terms do
// not follow a change of a standard or model, so calculateCorrections has to run again after one.
const vlog::Logger logger(QStringLiteral("Vantrel.Calibration"));

constexpr double twoPi = 2.0 * M_PI;

// Reflection coefficient of an impedance in ohms against 50 ohm.
Complex gamma_of(Complex z) {
    // A matched 50 ohm gives 0, a dead short -1 and 100 ohm (2 - 1) / (2 + 1) = 1/3. At -50 ohm
    // the denominator is zero; solvePoint catches the non-finite terms that follow.
    const Complex zn = z / 50.0;
    return (zn - 1.0) / (zn + 1.0);
}

// exp(-j * 2 * omega * tau): an offset line of delay tau, there and back.
Complex reflection_delay(double omega, double tauSeconds) {
    return std::polar(1.0, -2.0 * omega * tauSeconds);
}

const char *const sameMeasurementLog =
    "Division error - did you use the same measurement for two of short, open and load?";
const char *const sameValuesMessage =
    "Two of short, open and load returned the same values at frequency %1 Hz.";
const char *const samePairMessage =
    "Two of short, open and load returned the same values at frequency %1 Hz: the %2 and the "
    "%3 differ by less than 1e-6.";
// Standards read closer than this cannot be told apart: the solution divides by noise.
constexpr double distinctReadings = 1e-6;
const char *const nonFiniteLog =
    "Error terms are not finite at frequency %1 Hz - check the models of the standards.";
const char *const nonFiniteMessage =
    "The models of the standards give no usable correction at frequency %1 Hz.";

const char *const notANumberMessage = "The measured %1 data at frequency %2 Hz is not a number.";
const char *const infiniteMessage = "The measured %1 data at frequency %2 Hz is infinite.";

// Why a measured point cannot enter the calibration (empty when it can): the values may be
// NaN or infinite when input validation is off.
QString unusable_measurement(const char *standard, const Datapoint &p) {
    if (std::isnan(p.re) || std::isnan(p.im))
        return QString::fromLatin1(notANumberMessage).arg(QLatin1String(standard)).arg(p.freq);
    if (std::isinf(p.re) || std::isinf(p.im))
        return QString::fromLatin1(infiniteMessage).arg(QLatin1String(standard)).arg(p.freq);
    return {};
}

bool is_finite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

std::vector<int64_t> frequencies_of(const DatapointList &points) {
    std::vector<int64_t> out;
    out.reserve(points.size());
    for (const Datapoint &p : points)
        out.push_back(p.freq);
    return out;
}

} // namespace

bool Calibration::isValid1Port() const {
    // Equal sizes matter because the lists are read by one shared index; the frequencies
    // themselves are not compared.
    return !s11short.empty() && !s11open.empty() && !s11load.empty() &&
           s11short.size() == s11open.size() && s11short.size() == s11load.size();
}

bool Calibration::isValid2Port() const {
    // s11through is left out: without it the two-port terms can still be solved, with a port-2
    // match of zero in the enhanced form.
    return !s21through.empty() && !s21isolation.empty() && isValid1Port() &&
           s21through.size() == s11short.size() && s21isolation.size() == s11short.size();
}

Complex Calibration::shortReflection(double freqHz) const {
    if (useIdealShort)
        return shortIdeal;
    const double f = freqHz;
    const double omega = twoPi * f;
    // The short is a pure inductance, so its reactance omega * L turns the reflection away from
    // -1: at 50 ohm, (j - 1) / (j + 1) = j, a quarter turn. The polynomial takes f in Hz, not
    // omega.
    const double l = shortL0 + shortL1 * f + shortL2 * f * f + shortL3 * f * f * f;
    return gamma_of(Complex(0.0, omega * l)) * reflection_delay(omega, shortLength);
}

Complex Calibration::openReflection(double freqHz) const {
    if (useIdealOpen)
        return openIdeal;
    const double f = freqHz;
    const double omega = twoPi * f;
    const double c = openC0 + openC1 * f + openC2 * f * f + openC3 * f * f * f;
    const double d = omega * c;
    if (d == 0.0) // no capacitance at this frequency: an ideal open
        return openIdeal;
    // A capacitance C has the impedance -j / (omega * C). The default 50 fF at 1 GHz gives d =
    // 3.14e-4 S, so about -j3183 ohm, which turns the reflection roughly 1.8 degrees from the
    // ideal +1. The test above keeps a zero d out of this division.
    return gamma_of(Complex(0.0, -1.0 / d)) * reflection_delay(omega, openLength);
}

Complex Calibration::loadReflection(double freqHz) const {
    if (useIdealLoad)
        return loadIdeal;
    const double omega = twoPi * freqHz;
    return gamma_of(Complex(loadR, omega * loadL)) * reflection_delay(omega, loadLength);
}

Complex Calibration::throughValue(Complex measured, double freqHz) const {
    if (useIdealThrough)
        return measured;
    const double omega = twoPi * freqHz;
    // The positive exponent cancels the line's own exp(-j * omega * tau), one way. At 1 GHz a 0.25
    // ns through has turned the reading by a quarter, and the factor j turns it back.
    return measured * std::polar(1.0, omega * throughLength);
}

void Calibration::clearTerms() {
    e00.clear();
    e11.clear();
    deltaE.clear();
    e30.clear();
    e10e32.clear();
    e22.clear();
    termFreqs11_.clear();
    termFreqs21_.clear();
    ascending11_ = ascending21_ = true;
}

std::pair<bool, QString> Calibration::calculateCorrections() {
    // This return comes before clearTerms, so terms from an earlier run survive an attempt with
    // missing or uneven standards.
    if (!isValid1Port()) {
        logger.warning(QStringLiteral("Tried to calibrate from insufficient data."));
        if (s11short.empty() || s11open.empty() || s11load.empty())
            return {false, QStringLiteral("All of short, open and load calibration steps must be "
                                          "completed for calibration to be applied.")};
        return {false, QStringLiteral("All calibration data sets must be the same size.")};
    }
    clearTerms();
    const size_t n = s11short.size();
    const bool twoPort = isValid2Port();
    e00.reserve(n);
    e11.reserve(n);
    deltaE.reserve(n);
    if (twoPort) {
        e30.reserve(n);
        e10e32.reserve(n);
        e22.reserve(n);
    }
    // s11through is optional, so a list of another length is ignored rather than refused; the
    // enhanced form then takes the through's reflection as zero.
    const bool throughReflection = twoPort && s11through.size() == n;

    for (size_t i = 0; i < n; ++i) {
        ErrorTerms t;
        QString logLine;
        const QString refusal = solvePoint(i, twoPort, throughReflection, t, logLine);
        // One bad point rejects the whole calibration. Terms already stored for earlier points are
        // dropped, so no partial set can be used for correction.
        if (!refusal.isEmpty()) {
            clearTerms();
            isCalculated = false;
            logger.error(logLine);
            return {false, refusal};
        }
        e00.push_back(t.e00);
        e11.push_back(t.e11);
        deltaE.push_back(t.deltaE);
        if (twoPort) {
            e30.push_back(t.e30);
            e10e32.push_back(t.e10e32);
            e22.push_back(t.e22);
        }
    }

    // Copies of the frequencies are kept beside the terms, so lookups still match them if the
    // standards are edited later. The order is checked once here because nearest_point takes it as
    // an argument.
    termFreqs11_ = frequencies_of(s11short);
    ascending11_ = is_ascending(termFreqs11_);
    if (twoPort) {
        termFreqs21_ = frequencies_of(s21through);
        ascending21_ = is_ascending(termFreqs21_);
    }
    isCalculated = true;
    return {true, QStringLiteral("Calibration successful.")};
}

QString Calibration::unusableStandard(size_t i, bool twoPort, bool throughReflection) const {
    QString unusable = unusable_measurement("short", s11short[i]);
    if (unusable.isEmpty())
        unusable = unusable_measurement("open", s11open[i]);
    if (unusable.isEmpty())
        unusable = unusable_measurement("load", s11load[i]);
    if (unusable.isEmpty() && twoPort)
        unusable = unusable_measurement("through", s21through[i]);
    if (unusable.isEmpty() && twoPort)
        unusable = unusable_measurement("isolation", s21isolation[i]);
    if (unusable.isEmpty() && throughReflection)
        unusable = unusable_measurement("through reflection", s11through[i]);
    return unusable;
}

QString Calibration::solvePoint(size_t i, bool twoPort, bool throughReflection, ErrorTerms &t,
                                QString &logLine) const {
    const QString unusable = unusableStandard(i, twoPort, throughReflection);
    if (!unusable.isEmpty()) {
        logLine = unusable;
        return unusable;
    }
    const double f = double(s11short[i].freq);
    const Complex gs = shortReflection(f);
    const Complex go = openReflection(f);
    const Complex gl = loadReflection(f);
    const Complex m1 = s11short[i].z();
    const Complex m2 = s11open[i].z();
    const Complex m3 = s11load[i].z();

    const char *same[2] = {nullptr, nullptr};
    if (std::abs(m1 - m2) < distinctReadings)
        same[0] = "short", same[1] = "open";
    else if (std::abs(m1 - m3) < distinctReadings)
        same[0] = "short", same[1] = "load";
    else if (std::abs(m2 - m3) < distinctReadings)
        same[0] = "open", same[1] = "load";
    if (same[0]) {
        logLine = QString::fromLatin1(sameMeasurementLog);
        return QString::fromLatin1(samePairMessage)
            .arg(s11open[i].freq)
            .arg(QLatin1String(same[0]), QLatin1String(same[1]));
    }
    // Ideal standards (-1, 1, 0) make this m2 - m1. Readings of -0.9, 1.1 and 0.1 then give d = 2,
    // e00 = 0.1, e11 = (-0.9 + 1.1 - 0.2) / 2 = 0 and deltaE = -(1.89 + 0.11) / 2 = -1: a plain
    // offset of 0.1 with unit tracking.
    const Complex d = gs * (go - gl) * m1 + go * gl * m2 - go * gl * m3 - (go * m2 - gl * m3) * gs;
    // Distinct readings can still end here through the models, for example when open and load are
    // both modelled with zero reflection.
    if (d == Complex(0.0, 0.0)) {
        logLine = QString::fromLatin1(sameMeasurementLog);
        return QString::fromLatin1(sameValuesMessage).arg(s11open[i].freq);
    }
    t.e00 = -((go - gl) * m3 * gs * m2 -
              (go * gl * m2 - go * gl * m3 - (gl * m2 - go * m3) * gs) * m1) /
            d;
    t.e11 = ((go - gl) * m1 - gs * (m2 - m3) + gl * m2 - go * m3) / d;
    t.deltaE = -((gs * (m2 - m3) - go * m2 + gl * m3) * m1 + (go - gl) * m3 * m2) / d;
    if (twoPort)
        solveTransmission(i, f, throughReflection, t);
    // A standard model with a pole (a load of -50 ohm) or an overflowing polynomial.
    if (!is_finite(t.e00) || !is_finite(t.e11) || !is_finite(t.deltaE) || !is_finite(t.e30) ||
        !is_finite(t.e10e32) || !is_finite(t.e22)) {
        logLine = QString::fromLatin1(nonFiniteLog).arg(s11short[i].freq);
        return QString::fromLatin1(nonFiniteMessage).arg(s11short[i].freq);
    }
    return {};
}

void Calibration::solveTransmission(size_t i, double f, bool throughReflection,
                                    ErrorTerms &t) const {
    t.e30 = s21isolation[i].z();
    // In the response form the through's delay is taken out of the reading before isolation is
    // subtracted, and e11 stands in for the port-2 match.
    if (s21Correction == S21Correction::Response) {
        const Complex through = throughValue(s21through[i].z(), f);
        t.e10e32 = (through - t.e30) * (1.0 - t.e11 * t.e11);
        t.e22 = t.e11;
        return;
    }
    // The through's own reflection, corrected: port 2's match seen through it.
    Complex reflected(0.0, 0.0);
    if (throughReflection) {
        const Complex m = s11through[i].z();
        // Solves the error model for G: (m - e00) / (m * e11 - deltaE). With e00 = 0.1, e11 = 0
        // and deltaE = -1, a reading of 0.15 gives 0.05. A zero denominator leaves the reflection
        // at zero, as if port 2 were matched.
        const Complex den = m * t.e11 - t.deltaE;
        if (den != Complex(0.0, 0.0))
            reflected = (m - t.e00) / den;
    }
    const Complex unturn = throughValue(Complex(1.0, 0.0), f); // 1 / S21thru
    t.e10e32 = (s21through[i].z() - t.e30) * unturn * (1.0 - t.e11 * reflected);
    // The port-2 match was seen through the line there and back, so the delay is taken out twice;
    // the tracking above crosses it once.
    t.e22 = reflected * unturn * unturn;
}

ErrorTerms Calibration::termsAt(int64_t freqHz, bool interpolate, bool *beyond) const {
    if (interpolate)
        return interpolated_terms(*this, freqHz, beyond);
    ErrorTerms t;
    const size_t n = termFreqs11_.size();
    // The term lists are public and could be changed apart from the frequencies, so their sizes
    // are checked before indexing. S11 and S21 are looked up separately, so a one-port calibration
    // still yields its reflection terms.
    if (n != 0 && e00.size() == n && e11.size() == n && deltaE.size() == n) {
        const size_t i = nearest_point(termFreqs11_, ascending11_, freqHz);
        t.e00 = e00[i], t.e11 = e11[i], t.deltaE = deltaE[i];
        t.reflection = true;
    }
    const size_t m = termFreqs21_.size();
    if (m != 0 && e30.size() == m && e10e32.size() == m && e22.size() == m) {
        const size_t i = nearest_point(termFreqs21_, ascending21_, freqHz);
        t.e30 = e30[i], t.e10e32 = e10e32[i], t.e22 = e22[i];
        t.transmission = true;
    }
    return t;
}

std::pair<double, double> Calibration::correct11(double re, double im, int64_t freqHz) const {
    Complex out;
    if (!correct_reflection(termsAt(freqHz), Complex(re, im), &out))
        return {re, im};
    return {out.real(), out.imag()};
}

std::pair<double, double> Calibration::correct21(double re, double im, int64_t freqHz,
                                                 const Complex *raw11) const {
    Complex out;
    if (!correct_transmission(termsAt(freqHz), s21Correction, Complex(re, im), raw11, &out))
        return {re, im};
    return {out.real(), out.imag()};
}

Datapoint Calibration::correctDelay11(const Datapoint &point, double delaySeconds) {
    const double angle = 2.0 * twoPi * double(point.freq) * delaySeconds;
    // A positive delay turns the phase backwards. At 250 MHz, 1 ns gives 4 * pi * 0.25 = pi, so a
    // reflection changes sign, while the same delay turns a transmission by pi / 2.
    const Complex v = point.z() * std::polar(1.0, -angle);
    return Datapoint(point.freq, v.real(), v.imag());
}

Datapoint Calibration::correctDelay21(const Datapoint &point, double delaySeconds) {
    const Complex v = point.z() * std::polar(1.0, -twoPi * double(point.freq) * delaySeconds);
    return Datapoint(point.freq, v.real(), v.imag());
}

bool Calibration::saveCalibration(const QString &fileName, QString *error) const {
    return CalibrationFile::save(*this, fileName, error);
}

CalibrationLoadReport Calibration::loadCalibration(const QString &fileName) {
    // Loading replaces the standards but leaves the error terms and isCalculated as they are; the
    // new data takes effect through calculateCorrections.
    return CalibrationFile::load(*this, fileName);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/CalibrationLoadReport.h"
#include "core/calibration/ErrorTerms.h"
#include "core/rf/Datapoint.h"

#include <QString>
#include <QStringList>

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

// The application's own calibration: the measured standards, their electrical models and the
// error terms that turn a raw S11 or S21 value into a corrected one. All model quantities are
// in SI units (H, F, ohm, s); frequencies in Hz; the reference impedance is 50 ohm.
// Shared between threads only as an immutable snapshot (see CalibrationStore).
class Calibration {
public:
    using Complex = std::complex<double>;
    using ComplexList = std::vector<Complex>;

    QStringList notes;

    // Measured standards, aligned by index; point i's frequency is taken from s11short.
    DatapointList s11short;
    DatapointList s11open;
    DatapointList s11load;
    DatapointList s21through;
    DatapointList s21isolation;
    // S11 read while the through was connected (optional): port 2's load match seen through it.
    DatapointList s11through;

    // Error terms, one entry per point of s11short as it was when they were computed.
    ComplexList e00;    // directivity
    ComplexList e11;    // port-1 source match
    ComplexList deltaE; // e00 * e11 - e10e01
    ComplexList e30;    // isolation (leakage); two-port only
    ComplexList e10e32; // transmission tracking; two-port only
    ComplexList e22;    // port-2 load match; two-port only (zero without s11through)

    // How S21 is corrected. Files written before the choice existed read as Response.
    S21Correction s21Correction = S21Correction::Enhanced;

    static constexpr Complex shortIdeal{-1.0, 0.0};
    static constexpr Complex openIdeal{1.0, 0.0};
    static constexpr Complex loadIdeal{0.0, 0.0};

    bool useIdealShort = true;
    bool useIdealOpen = true;
    bool useIdealLoad = true;
    bool useIdealThrough = true;

    // Short: inductance polynomial L0 + L1 f + L2 f^2 + L3 f^3 (H, H/Hz, ...), delay in s.
    double shortL0 = 0.0;
    double shortL1 = 0.0;
    double shortL2 = 0.0;
    double shortL3 = 0.0;
    double shortLength = 0.0;
    // Open: capacitance polynomial C0 + C1 f + C2 f^2 + C3 f^3 (F, F/Hz, ...), delay in s.
    double openC0 = 50e-15;
    double openC1 = 0.0;
    double openC2 = 0.0;
    double openC3 = 0.0;
    double openLength = 0.0;
    // Load: series R (ohm) and L (H), delay in s.
    double loadR = 50.0;
    double loadL = 0.0;
    double loadLength = 0.0;
    // Through: one-way delay in s.
    double throughLength = 0.0;

    bool isCalculated = false;
    QString source = QStringLiteral("Manual");
    // The standards' models and the S21 correction were read from the calibration file, so
    // they are the ones the data was calibrated with (older files do not hold them).
    bool modelsFromFile = false;

    bool isValid1Port() const;
    bool isValid2Port() const;

    // Computes the error terms from the standards. Returns success and a message for the user.
    std::pair<bool, QString> calculateCorrections();

    // Corrected S11 / S21 (real, imaginary) of a raw value at freqHz, using the terms of the
    // nearest calibration point. A value that cannot be corrected (no terms, or a zero
    // denominator) is returned unchanged, so no NaN or infinity ever reaches the display.
    // The enhanced S21 correction takes the raw S11 read with it (`raw11`); without one the
    // device counts as matched.
    std::pair<double, double> correct11(double re, double im, int64_t freqHz) const;
    std::pair<double, double> correct21(double re, double im, int64_t freqHz,
                                        const Complex *raw11 = nullptr) const;

    // The error terms for freqHz: those of the nearest calibration point, or interpolated
    // linearly between the two around it (see Interpolation.h; `beyond` is then set outside
    // the calibrated range).
    ErrorTerms termsAt(int64_t freqHz, bool interpolate = false, bool *beyond = nullptr) const;

    // The value turned by a delay in seconds: twice for a reflection, once for a transmission.
    static Datapoint correctDelay11(const Datapoint &point, double delaySeconds);
    static Datapoint correctDelay21(const Datapoint &point, double delaySeconds);

    // Reflection of each standard at freqHz: the ideal value, or its model when enabled.
    Complex shortReflection(double freqHz) const;
    Complex openReflection(double freqHz) const;
    Complex loadReflection(double freqHz) const;
    // The measured through value with the through's delay taken out when it is modelled.
    Complex throughValue(Complex measured, double freqHz) const;

    // Calibration file (see CalibrationFile). Save returns false, with a reason in `error`,
    // when nothing was written; the previous file is then left as it was. Load reports lines
    // it had to skip and a lost two-port part (see CalibrationLoadReport).
    bool saveCalibration(const QString &fileName, QString *error = nullptr) const;
    CalibrationLoadReport loadCalibration(const QString &fileName);

    // Frequencies (Hz) at which the S11 / S21 terms were computed, and whether they ascend.
    const std::vector<int64_t> &termFrequencies11() const { return termFreqs11_; }
    const std::vector<int64_t> &termFrequencies21() const { return termFreqs21_; }
    bool termsAscending11() const { return ascending11_; }
    bool termsAscending21() const { return ascending21_; }

private:
    void clearTerms();
    // Why point i's standards give no terms (a value that is not finite), or empty.
    QString unusableStandard(size_t i, bool twoPort, bool throughReflection) const;
    // Solves point i's error terms into `t`; the refusal (and the line to log) when it has
    // none, or empty.
    QString solvePoint(size_t i, bool twoPort, bool throughReflection, ErrorTerms &t,
                       QString &logLine) const;
    // e30, e10e32 and e22 of point i at `f` Hz, from its one-port terms in `t`.
    void solveTransmission(size_t i, double f, bool throughReflection, ErrorTerms &t) const;

    // Frequencies at which the terms were computed, and whether they ascend (binary search).
    std::vector<int64_t> termFreqs11_;
    std::vector<int64_t> termFreqs21_;
    bool ascending11_ = true;
    bool ascending21_ = true;
};

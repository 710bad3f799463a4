// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <complex>
#include <optional>

// A device under test behind the analyser: S11 seen at port 1 and S21 from port 1 to port 2,
// as functions of frequency in Hz. One-port devices have S21 = 0.
class Dut {
public:
    using Complex = std::complex<double>;

    enum class Kind {
        Open,
        Short,
        Load,
        Thru,
        Attenuator,
        SeriesRlc,
        ParallelRlc,
        Lowpass,
        Highpass,
        Bandpass,
        Bandstop,
        Cable,
        Table
    };

    // From a --dut text such as "short", "atten:20" or "bandpass:10M,1M,3".
    // Empty with `error` set when the text is wrong or the file it names cannot be read whole.
    static std::optional<Dut> parse(const QString &text, QString *error);
    // True when the text names a file to play back ("file:PATH").
    static bool namesFile(const QString &text);
    // Plays back measured lists (ascending in frequency), interpolated linearly onto any
    // frequency and held at the end values outside their range.
    static Dut fromTables(DatapointList s11, DatapointList s21);

    Kind kind() const { return kind_; }
    Complex s11(double freqHz) const;
    Complex s21(double freqHz) const;

private:
    Dut() = default;
    // Plays back the Touchstone file at `path`; empty with `error` set when it cannot be read
    // whole.
    static std::optional<Dut> fromFile(const QString &path, QString *error);
    // The kind named `name` into `kind`, and how many values it takes; -1 for no kind.
    static int kindOf(const QString &name, Kind *kind);
    // A cable's far end: "open", "short", "load" or a resistance.
    static std::optional<Complex> cableLoadGamma(const QString &field);
    // Butterworth prototype response at the normalised low-pass frequency variable s.
    Complex filterS21(double freqHz) const;
    Complex filterS11(double freqHz) const;
    Complex lowpassVariable(double freqHz) const;

    Kind kind_ = Kind::Open;
    double a_ = 0.0; // dB, R, cut-off or centre frequency, cable length
    double b_ = 0.0; // L, bandwidth, velocity factor
    double c_ = 0.0; // C
    int order_ = 1;
    Complex loadGamma_ = 1.0;
    DatapointList table11_;
    DatapointList table21_;
};

// A number with an optional SI suffix (p n u m k M G), e.g. "10n", "1.5M"; empty when not one.
std::optional<double> parse_si_number(const QString &text);

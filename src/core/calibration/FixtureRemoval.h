// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// De-embedding of fixtures given as two-port S-parameters: the measurement of a device in
// fixtures is F1 ** D ** F2 (port 1 of F1 at the analyser's port 1, port 2 of F1 at the
// device; port 1 of F2 at the device, port 2 of F2 at the analyser's port 2), and the device
// is recovered as F1^-1 ** M ** F2^-1, scikit-rf's convention and cascade. Values at 50 ohm.

struct TwoPort {
    std::complex<double> s11, s21, s12, s22;
};

// a ** b: port 2 of a joined to port 1 of b.
TwoPort cascade(const TwoPort &a, const TwoPort &b);
// The X with fixture ** X = measured, and the X with X ** fixture = measured. The fixture's
// S21 and S12 must not be zero.
TwoPort deembed_port1(const TwoPort &fixture, const TwoPort &measured);
TwoPort deembed_port2(const TwoPort &measured, const TwoPort &fixture);
// The device's reflection behind a fixture on port 1, from the reflection measured in front.
std::complex<double> deembed_reflection(const TwoPort &fixture, std::complex<double> measured);

// A fixture read from an S2P file, interpolated (linearly in real and imaginary parts, as
// scikit-rf's interpolate does by default) to the frequencies asked for.
class Fixture {
public:
    // Reads and checks the file: nothing, with the reason naming the file and the cause in
    // `error`, when it cannot be read, has one port only, holds a value that is not a number,
    // has S21 or S12 exactly zero at some frequency, or a reference resistance other than
    // `expectedOhms`.
    static std::shared_ptr<const Fixture> load(const QString &path, double expectedOhms,
                                               QString *error);
    // From values given directly (tests, the simulator); the same checks.
    static std::shared_ptr<const Fixture> fromValues(const QString &name,
                                                     std::vector<int64_t> frequencies,
                                                     std::vector<TwoPort> values, QString *error);

    const QString &name() const { return name_; } // the file's name without its folder
    int64_t firstHz() const { return freq_.front(); }
    int64_t lastHz() const { return freq_.back(); }
    // The fixture at f; f must lie within firstHz .. lastHz.
    TwoPort at(int64_t freqHz) const;
    // Why a sweep from `startHz` to `stopHz` cannot be de-embedded with this fixture ("" when
    // it can): it reaches outside the fixture's frequencies, which the message names; or the
    // interpolated S21 or S12 vanishes at one of the sweep's frequencies.
    QString refusal(const std::vector<int64_t> &sweepHz) const;

private:
    QString name_;
    std::vector<int64_t> freq_;
    std::vector<TwoPort> s_;
};

// The fixtures to remove from every sweep: one on port 1 and, for full two-port data, one on
// port 2.
struct FixtureRemoval {
    std::shared_ptr<const Fixture> port1, port2;
    bool active() const { return port1 || port2; }

    // Why these lists cannot be de-embedded ("" when they can). See apply.
    QString refusal(const DatapointList &s11, const DatapointList &s21, bool fullTwoPort) const;
    // An analyser's S11 and S21 (port 2 a matched receiver): S11 behind the port-1 fixture,
    // and S21 with that fixture's match and transmission removed; a port-2 fixture needs the
    // device's S22 and S12, which this data lacks, so it is refused. With `s12` and `s22`
    // given (a full two-port file), all four are de-embedded at both ports. Nothing changes
    // and the reason comes back when refused.
    QString apply(DatapointList &s11, DatapointList &s21, DatapointList *s12 = nullptr,
                  DatapointList *s22 = nullptr) const;
};

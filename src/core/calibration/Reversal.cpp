// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/Reversal.h"

#include "core/calibration/Calibration.h"

namespace {

// Returns false so that a check can report and leave in one statement; functions returning an
// optional call it and then return nullopt themselves.
bool fail(QString *error, const QString &why) {
    if (error)
        *error = why;
    return false;
}

// `a` is the reference, the forward S11, and `b` the list under test, named by `what`. The
// messages rely on that order.
bool same_grid(const DatapointList &a, const DatapointList &b, const char *what, QString *error) {
    if (a.size() != b.size())
        return fail(error, QStringLiteral("The %1 has %2 points, the forward S11 %3.")
                               .arg(QLatin1String(what))
                               .arg(b.size())
                               .arg(a.size()));
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].freq != b[i].freq)
            return fail(error, QStringLiteral("The %1's point %2 is at %3 Hz, the forward "
                                              "S11's at %4 Hz.")
                                   .arg(QLatin1String(what))
                                   .arg(i + 1)
                                   .arg(b[i].freq)
                                   .arg(a[i].freq));
    return true;
}

} // namespace

std::optional<FullTwoPort>
combine_reversed(const Calibration &calibration, const DatapointList &forward11,
                 const DatapointList &forward21, const DatapointList &reverse11,
                 const DatapointList &reverse21, bool interpolate, QString *error) {
    if (!calibration.isCalculated || !calibration.isValid2Port() || calibration.e10e32.empty()) {
        fail(error, QStringLiteral("Measuring both directions needs an applied calibration "
                                   "with through and isolation."));
        return std::nullopt;
    }
    if (forward11.empty()) {
        fail(error, QStringLiteral("The forward sweep holds no points."));
        return std::nullopt;
    }
    // The checks stop at the first mismatch, so `error` describes that one. Once they pass, one
    // index i is valid in all four lists and means the same frequency in each.
    if (!same_grid(forward11, forward21, "forward S21", error) ||
        !same_grid(forward11, reverse11, "reversed sweep's S11", error) ||
        !same_grid(forward11, reverse21, "reversed sweep's S21", error))
        return std::nullopt;

    const Calibration *cal = &calibration;
    // Declared outside the block because `cal` may point to it until the loop ends. The
    // recalculation works on this copy, so the caller's calibration keeps its own S21 correction.
    Calibration enhanced;
    if (calibration.s21Correction != S21Correction::Enhanced) {
        enhanced = calibration;
        enhanced.s21Correction = S21Correction::Enhanced;
        const auto result = enhanced.calculateCorrections();
        if (!result.first) {
            fail(error, result.second);
            return std::nullopt;
        }
        cal = &enhanced;
    }

    FullTwoPort out;
    const size_t n = forward11.size();
    for (DatapointList *list : {&out.s11, &out.s21, &out.s12, &out.s22})
        list->reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int64_t f = forward11[i].freq;
        // Starts from the raw values, which remain if the correction writes nothing. With the
        // device turned round, the analyser's S11 reads the device's S22 and its S21 the device's
        // S12, so reverse21 fills the third place and reverse11 the fourth.
        TwoPortValues v{forward11[i].z(), forward21[i].z(), reverse21[i].z(), reverse11[i].z()};
        // The argument order differs from the initialiser above: here each sweep gives its S11 and
        // then its S21, so reverse11 comes before reverse21.
        correct_two_port(cal->termsAt(f, interpolate), forward11[i].z(), forward21[i].z(),
                         reverse11[i].z(), reverse21[i].z(), &v);
        out.s11.emplace_back(f, v.s11.real(), v.s11.imag());
        out.s21.emplace_back(f, v.s21.real(), v.s21.imag());
        out.s12.emplace_back(f, v.s12.real(), v.s12.imag());
        out.s22.emplace_back(f, v.s22.real(), v.s22.imag());
    }
    return out;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/Summary.h"

#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"
#include "core/rf/RFTools.h"

#include <cmath>

namespace {
// A value that rounds to zero reads "0.0", never "-0.0".
QString rounded3(double value) {
    const double r = round_decimals(value, 3);
    return plain_decimal_text(r == 0 ? 0.0 : r);
}
} // namespace

S11Summary s11_summary(const DatapointList &s11) {
    return s11_summary_of(s11_best(s11.data(), s11.data() + s11.size()));
}

const Datapoint *s11_best(const Datapoint *begin, const Datapoint *end) {
    // The least VSWR below 100 is the least |Γ| below 99/101: compared squared, point by point
    // (a million of them in a long sweep), and only the winner's VSWR computed.
    constexpr double kLimit = (99.0 / 101.0) * (99.0 / 101.0);
    double bestSquare = kLimit;
    const Datapoint *bestPoint = nullptr;
    for (const Datapoint *p = begin; p != end; ++p) {
        if (!std::isfinite(p->re) || !std::isfinite(p->im))
            continue;
        const double square = p->re * p->re + p->im * p->im;
        if (square < bestSquare) {
            bestSquare = square;
            bestPoint = p;
        }
    }
    return bestPoint;
}

S11Summary s11_summary_of(const Datapoint *bestPoint) {
    const double best = bestPoint ? bestPoint->vswr() : NAN;
    if (!(best > 0 && best < 100.0))
        return {};
    S11Summary out;
    out.minSwr =
        rounded3(best) + QStringLiteral(" @ ") + RFTools::formatFrequency(double(bestPoint->freq));
    // A perfect match is -inf dB, spelt as the marker readouts spell it.
    const double returnLoss = 20.0 * std::log10((best - 1.0) / (best + 1.0));
    out.minReturnLoss = std::isinf(returnLoss) ? format_gain(returnLoss)
                                               : rounded3(returnLoss) + QStringLiteral(" dB");
    return out;
}

S21Summary s21_summary(const DatapointList &s21) {
    const S21Extremes e = s21_extremes(s21.data(), s21.data() + s21.size());
    return s21_summary_of(e.min, e.max);
}

S21Extremes s21_extremes(const Datapoint *begin, const Datapoint *end) {
    // Gains within ±100 dB are powers within 1e±10: compared as powers, point by point, and
    // only the two winners' gains computed.
    double minPower = 1e10, maxPower = 1e-10;
    S21Extremes e;
    for (const Datapoint *p = begin; p != end; ++p) {
        if (!std::isfinite(p->re) || !std::isfinite(p->im))
            continue;
        const double power = p->re * p->re + p->im * p->im;
        if (power > maxPower) {
            maxPower = power;
            e.max = p;
        }
        if (power < minPower) {
            minPower = power;
            e.min = p;
        }
    }
    return e;
}

S21Summary s21_summary_of(const Datapoint *minPoint, const Datapoint *maxPoint) {
    if (!maxPoint)
        return {};
    const double minGain = minPoint ? minPoint->gain() : NAN, maxGain = maxPoint->gain();
    const auto label = [](double gain, const Datapoint *p) {
        // A maximum is always found first on a flat list, so the minimum may still be unset.
        if (!p)
            return QString();
        return rounded3(gain) + QStringLiteral(" dB @ ") +
               RFTools::formatFrequency(double(p->freq));
    };
    return {label(minGain, minPoint), label(maxGain, maxPoint)};
}

QString partial_text(qint64 points, qint64 plannedPoints) {
    if (points < 0 || plannedPoints <= points)
        return {};
    return QStringLiteral("partial: %1 of %2 points")
        .arg(QString::number(points), QString::number(plannedPoints));
}

QString window_title(const QString &baseTitle, const QString &sweepSource, size_t sweepPoints,
                     const QString &referenceSource, size_t referencePoints, qint64 plannedPoints) {
    // One arg() call each: a "%1" inside a file name or sweep title is not a placeholder.
    QString insert;
    const QString partial = partial_text(qint64(sweepPoints), plannedPoints);
    if (!sweepSource.isEmpty() && !partial.isEmpty())
        insert = QStringLiteral("Sweep: %1, %2").arg(sweepSource, partial);
    else if (!sweepSource.isEmpty())
        insert =
            QStringLiteral("Sweep: %1 @ %2 points").arg(sweepSource, QString::number(sweepPoints));
    if (!referenceSource.isEmpty()) {
        if (!insert.isEmpty())
            insert += QStringLiteral(", ");
        insert += QStringLiteral("Reference: %1 @ %2 points")
                      .arg(referenceSource, QString::number(referencePoints));
    }
    if (insert.isEmpty())
        return baseTitle;
    return baseTitle + QStringLiteral(" (") + insert + QLatin1Char(')');
}

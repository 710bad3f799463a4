// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/VswrSections.h"

#include "core/analysis/FilterAnalysis.h"
#include "core/rf/RFTools.h"

#include <algorithm>
#include <cmath>

namespace {
// Finds the dips of a sweep, the runs of points whose VSWR lies below a limit, and words them as
// rows for a panel. vswrRows gets the runs from vswrSections, cuts them to the lowest few when
// there are too many, and writes the rows. Sections hold indices, so they are meaningful only with
// the list they were found in.
constexpr size_t kMaxShown = 3;

QString freqText(const DatapointList &s11, int i) {
    return RFTools::formatFrequency(double(s11[size_t(i)].freq));
}
} // namespace

std::vector<VswrSection> vswrSections(const DatapointList &s11, double limit) {
    std::vector<VswrSection> sections;
    bool open = false;
    VswrSection current;
    double lowest = 0.0;
    // Signed on purpose: an empty list gives -1 and the loop does not run, where an unsigned size
    // would wrap around.
    const int last = int(s11.size()) - 1;
    for (int i = 0; i < last; ++i) {
        const double v = s11[size_t(i)].vswr();
        // A missing point neither opens nor closes a dip.
        if (std::isnan(v))
            continue;
        // A point exactly at the limit ends the dip. With a limit of 2, the values 3, 1.8, 1.5,
        // NaN, 1.6, 2, 4 give one section with start 1, minimum 2 and end 4.
        if (v < limit) {
            if (!open) {
                current = {i, i, i};
                lowest = v;
                open = true;
            } else if (v < lowest) {
                lowest = v;
                current.minimum = i;
            }
            current.end = i;
        } else if (open) {
            sections.push_back(current);
            open = false;
        }
    }
    // A dip still open when the loop stops is kept, ending at the last point found below the
    // limit.
    if (open)
        sections.push_back(current);
    return sections;
}

std::vector<PanelRow> vswrRows(const DatapointList &s11, double limit) {
    std::vector<VswrSection> sections = vswrSections(s11, limit);
    std::vector<PanelRow> rows;
    if (sections.empty()) {
        rows.push_back({PanelRow::Text,
                        QStringLiteral("No areas found with VSWR below ") + places_text(limit, 2) +
                            QLatin1Char('.'),
                        {}});
        return rows;
    }
    if (sections.size() > kMaxShown) {
        rows.push_back(
            {PanelRow::Text,
             QStringLiteral("<b>More than %1 dips found. Lowest shown.</b>").arg(kMaxShown),
             {}});
        // Sorting happens only when sections must be dropped; up to three stay in frequency order.
        // The stable sort keeps equal minima in that order too. A minimum is never NaN, as
        // vswrSections skips such points, so the comparison is a valid ordering.
        std::stable_sort(sections.begin(), sections.end(),
                         [&s11](const VswrSection &a, const VswrSection &b) {
                             return s11[size_t(a.minimum)].vswr() < s11[size_t(b.minimum)].vswr();
                         });
        sections.resize(kMaxShown);
    }
    for (const VswrSection &s : sections) {
        if (s.start == s.end) {
            rows.push_back({PanelRow::Field, QStringLiteral("Low spot"), freqText(s11, s.start)});
        } else {
            rows.push_back({PanelRow::Field, QStringLiteral("Start"), freqText(s11, s.start)});
            rows.push_back({PanelRow::Field, QStringLiteral("Minimum"),
                            freqText(s11, s.minimum) + QStringLiteral(" (") +
                                places_text(s11[size_t(s.minimum)].vswr(), 2) + QLatin1Char(')')});
            rows.push_back({PanelRow::Field, QStringLiteral("End"), freqText(s11, s.end)});
            rows.push_back({PanelRow::Field, QStringLiteral("Span"),
                            RFTools::formatFrequency(
                                double(s11[size_t(s.end)].freq - s11[size_t(s.start)].freq))});
        }
        rows.push_back({PanelRow::Separator, {}, {}});
    }
    // Each section adds a separator after itself, so the last one is removed. The early return for
    // no sections guarantees there is a row to remove.
    rows.pop_back();
    return rows;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"

#include <cmath>
#include <string>
#include <vector>

// A sweep as the window sees it hand-over by hand-over: lists growing by segments, then a
// continuous pass replacing segments in place, with the values incremental work gets wrong
// (a spike that comes and goes, NaN and infinities, an exact zero, a value just over 1, a
// segment that moves the automatic range and one that moves it back), ending in a whole change.
// Each step is the lists after the hand-over and the change it made.
struct SweepStep {
    std::string name;
    DatapointList s11, s21;
    SweepChange change;
};

// At least 5 points a segment and 3 segments.
inline std::vector<SweepStep> sweepSteps(size_t segments, size_t segment) {
    const size_t n = segments * segment;
    const auto point = [n](size_t i, double scale, double turn) {
        const double x = double(i) / double(n);
        const double a = 2 * M_PI * (turn * x + 0.05 * std::sin(37 * x));
        const double m = scale * (0.55 + 0.4 * std::cos(9 * x) + 0.03 * std::sin(211 * x));
        return Datapoint{int64_t(1000000 + 50000 * i), m * std::cos(a), m * std::sin(a)};
    };
    DatapointList full11, full21;
    for (size_t i = 0; i < n; ++i) {
        full11.push_back(point(i, 0.9, 3.3));
        full21.push_back(point(i, 0.5, 7.1));
    }
    std::vector<SweepStep> steps;
    DatapointList s11, s21;
    for (size_t k = 0; k < segments; ++k) {
        s11.insert(s11.end(), full11.begin() + long(k * segment),
                   full11.begin() + long((k + 1) * segment));
        s21.insert(s21.end(), full21.begin() + long(k * segment),
                   full21.begin() + long((k + 1) * segment));
        steps.push_back(
            {"append segment " + std::to_string(k + 1), s11, s21,
             k == 0 ? SweepChange::all() : SweepChange::range(k * segment, (k + 1) * segment)});
    }
    const auto replace = [&](const std::string &name, size_t k, auto edit) {
        for (size_t i = k * segment; i < (k + 1) * segment; ++i) {
            s11[i] = point(i, 0.85, 3.4);
            s21[i] = point(i, 0.45, 7.0);
        }
        edit(k * segment);
        steps.push_back({name, s11, s21, SweepChange::range(k * segment, (k + 1) * segment)});
    };
    const auto nothing = [](size_t) {};
    const size_t mid = segments / 2, last = segments - 1;
    replace("in place, first segment", 0, nothing);
    replace("in place, middle segment", mid, nothing);
    replace("in place, last segment", last, nothing);
    replace("a spike appears", mid, [&](size_t at) {
        s11[at + segment / 3] = {s11[at + segment / 3].freq, 1.0000001, 0.0};
        s21[at + segment / 3] = {s21[at + segment / 3].freq, 3.0, -2.0};
    });
    replace("the spike goes", mid, nothing);
    replace("NaN and infinities", last, [&](size_t at) {
        s11[at + 1] = {s11[at + 1].freq, NAN, NAN};
        s11[at + 2] = {s11[at + 2].freq, INFINITY, 0.0};
        s21[at + 3] = {s21[at + 3].freq, -INFINITY, INFINITY};
        s21[at + 4] = {s21[at + 4].freq, 0.1, NAN};
    });
    replace("an exact zero", 0, [&](size_t at) {
        s11[at + 2] = {s11[at + 2].freq, 0.0, 0.0};
        s21[at + 2] = {s21[at + 2].freq, 0.0, 0.0};
    });
    replace("a value just over 1", mid, [&](size_t at) {
        s11[at] = {s11[at].freq, 1.0000001, 0.0};
        s21[at] = {s21[at].freq, 0.0, -1.0000001};
    });
    // A turn more inside one segment: every later unwrapped phase moves by 360 degrees.
    const auto turn = [&](size_t at) {
        for (size_t i = at; i < at + segment; ++i) {
            const double t = 2 * M_PI * double(i - at) / double(segment);
            for (DatapointList *l : {&s11, &s21}) {
                const Datapoint p = (*l)[i];
                (*l)[i] = {p.freq, p.re * std::cos(t) - p.im * std::sin(t),
                           p.re * std::sin(t) + p.im * std::cos(t)};
            }
        }
    };
    replace("a turn more in the first segment", 0, turn);
    replace("the turn goes", 0, nothing);
    replace("a turn more in the middle segment", mid, turn);
    replace("the range grows", last, [&](size_t at) {
        for (size_t i = at; i < at + segment; ++i) {
            s11[i] = {s11[i].freq, s11[i].re * 0.01, s11[i].im * 0.01};
            s21[i] = {s21[i].freq, s21[i].re * 40, s21[i].im * 40};
        }
    });
    replace("the range shrinks back", last, nothing);
    replace("the first segment's extremes go", 0, [&](size_t at) {
        for (size_t i = at; i < at + segment; ++i) {
            s11[i] = {s11[i].freq, 0.3, 0.1};
            s21[i] = {s21[i].freq, 0.3, 0.1};
        }
    });
    for (size_t i = 0; i < n; ++i) {
        s11[i] = point(i, 0.7, 2.2);
        s21[i] = point(i, 0.6, 5.5);
    }
    steps.push_back({"a whole change", s11, s21, SweepChange::all()});
    return steps;
}

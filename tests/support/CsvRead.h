// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <charconv>
#include <limits>
#include <vector>

// Reads CSV text as the program writes it: a header row, then rows of numbers. A field that
// is not a whole number text (as "1,5" would be) reads as NaN, so tests see it.
struct CsvTable {
    QList<QByteArray> header;
    std::vector<std::vector<double>> rows;
    QList<QList<QByteArray>> fields; // the raw texts, row by row
};

inline CsvTable read_csv(const QByteArray &text) {
    CsvTable t;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> parts = lines[i].split(',');
        if (t.header.isEmpty()) {
            t.header = parts;
            continue;
        }
        std::vector<double> row;
        for (const QByteArray &f : parts) {
            double v = std::numeric_limits<double>::quiet_NaN();
            const auto res = std::from_chars(f.constData(), f.constData() + f.size(), v);
            if (res.ec != std::errc() || res.ptr != f.constData() + f.size())
                v = std::numeric_limits<double>::quiet_NaN();
            row.push_back(v);
        }
        t.rows.push_back(row);
        t.fields.push_back(parts);
    }
    return t;
}

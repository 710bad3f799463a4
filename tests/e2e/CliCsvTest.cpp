// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli convert to CSV, run as a user would.
#include "CliRun.h"
#include "CsvRead.h"
#include "QtPrinters.h"

#include "core/touchstone/Touchstone.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Converts sample Touchstone files to CSV, reads the result back and compares it with the source
// values, then checks how failures are reported. The program's own Touchstone reader supplies the
// reference, while the CSV is parsed by a separate test helper.
QString data(const char *name) {
    return QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/") + QLatin1String(name);
}

// A file that cannot be opened gives an empty array, which then fails the column count check.
QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CliCsv, ConvertReadsBackEqual) {
    QTemporaryDir dir;
    struct Case {
        const char *file;
        int columns;
    };
    // A one-port row has 8 columns; a two-port row adds 4 for S21, starting at column 8.
    for (const Case c : {Case{"hfss_twoport.s2p", 12}, Case{"hfss_oneport.s1p", 8}}) {
        SCOPED_TRACE(c.file);
        // The upper-case extension must be recognised as CSV too.
        const QString out = dir.filePath(QStringLiteral("out.CSV"));
        // A German locale in the environment changes nothing.
        const CliRun r =
            cli({"convert", data(c.file), out}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        Touchstone file(data(c.file));
        file.load();
        const CsvTable t = read_csv(contents(out));
        ASSERT_EQ(t.header.size(), c.columns);
        ASSERT_EQ(t.rows.size(), file.s11data().size());
        for (size_t i = 0; i < t.rows.size(); ++i) {
            // Compared exactly, not within a tolerance: the numbers must be written with enough
            // digits to read back as the same doubles.
            EXPECT_EQ(t.rows[i][0], double(file.s11data()[i].freq));
            EXPECT_EQ(t.rows[i][1], file.s11data()[i].re);
            EXPECT_EQ(t.rows[i][2], file.s11data()[i].im);
            if (c.columns == 12) {
                EXPECT_EQ(t.rows[i][8], file.s21data()[i].re);
                EXPECT_EQ(t.rows[i][9], file.s21data()[i].im);
            }
        }
    }
}

TEST(CliCsv, Failures) {
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        int code;
    };
    // A missing input and a missing output folder fail while running (1); an unknown output
    // extension is a usage error (2).
    const Case cases[] = {
        {{"convert", data("missing.s1p"), dir.filePath("a.csv")}, 1},
        {{"convert", data("hfss_oneport.s1p"), dir.filePath("no/such/folder/a.csv")}, 1},
        {{"convert", data("hfss_oneport.s1p"), dir.filePath("a.txt")}, 2},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

} // namespace

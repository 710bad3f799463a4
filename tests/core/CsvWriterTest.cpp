// SPDX-License-Identifier: GPL-3.0-or-later
// CSV export: read back equal to the Touchstone reader's values, derived columns against the
// program's own RF functions, infinities, locale independence and the atomic write.
#include "CsvRead.h"
#include "QtPrinters.h"

#include "core/rf/Datapoint.h"
#include "core/touchstone/CsvWriter.h"
#include "core/touchstone/Touchstone.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

// Writes measured points as CSV, reads the text back and compares it with the source points and
// with the values that Datapoint computes from them. The main path loads Touchstone files, turns
// them into text with csv_text and hands the parsed table to expectRows, which checks it column by
// column. Further tests use small hand-made lists for infinities, negative zero, a German locale
// and S21 data of another length. The last one writes to disk and checks that a failed write keeps
// the earlier file.
constexpr double kPi = 3.14159265358979323846;

QString data(const char *name) {
    return QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/") + QLatin1String(name);
}

// The order matters as much as the names, since expectRows addresses the columns by position.
// Two-port tables append four S21 columns after these.
const QList<QByteArray> kOnePortHeader = {"frequency_hz",  "s11_re", "s11_im",   "s11_db",
                                          "s11_phase_deg", "vswr",   "z_re_ohm", "z_im_ohm"};

// Every column of every row against the reader's points and the program's RF functions.
void expectRows(const CsvTable &t, const DatapointList &s11, const DatapointList &s21) {
    ASSERT_EQ(t.rows.size(), s11.size());
    for (size_t i = 0; i < s11.size(); ++i) {
        const std::vector<double> &r = t.rows[i];
        const Datapoint &p = s11[i];
        ASSERT_EQ(r.size(), s21.empty() ? 8u : 12u) << "row " << i;
        EXPECT_EQ(r[0], double(p.freq));
        // Real and imaginary parts must survive the trip through text exactly. The derived columns
        // are allowed a few units in the last place because they are computed anew here.
        EXPECT_EQ(r[1], p.re);
        EXPECT_EQ(r[2], p.im);
        // A zero reflection has no finite gain in dB, so this column is skipped here and its text
        // is checked with the infinities.
        if (std::hypot(p.re, p.im) > 0) {
            EXPECT_DOUBLE_EQ(r[3], p.gain());
        }
        EXPECT_DOUBLE_EQ(r[4], p.phase() * 180.0 / kPi);
        EXPECT_GE(r[4], -180.0);
        EXPECT_LE(r[4], 180.0);
        // The VSWR is finite only below a magnitude of 1. At exactly 1 the column holds inf, which
        // is checked separately.
        if (std::hypot(p.re, p.im) < 1.0) {
            EXPECT_DOUBLE_EQ(r[5], p.vswr());
        }
        EXPECT_DOUBLE_EQ(r[6], p.impedance().real());
        EXPECT_DOUBLE_EQ(r[7], p.impedance().imag());
        if (!s21.empty()) {
            const Datapoint &q = s21[i];
            EXPECT_EQ(r[8], q.re);
            EXPECT_EQ(r[9], q.im);
            EXPECT_DOUBLE_EQ(r[10], q.gain());
            EXPECT_DOUBLE_EQ(r[11], q.phase() * 180.0 / kPi);
        }
    }
}

TEST(CsvWriter, FilesReadBackEqual) {
    struct Case {
        const char *file;
        bool twoPort;
    };
    for (const Case c : {Case{"hfss_twoport.s2p", true}, Case{"ntwk1.s2p", true},
                         Case{"hfss_oneport.s1p", false}, Case{"ring_slot_measured.s1p", false}}) {
        SCOPED_TRACE(c.file);
        Touchstone file(data(c.file));
        ASSERT_TRUE(file.load());
        ASSERT_FALSE(file.s11data().empty());
        const CsvTable t = read_csv(csv_text(file.s11data(), file.s21data()));
        QList<QByteArray> header = kOnePortHeader;
        if (c.twoPort)
            header << "s21_re"
                   << "s21_im"
                   << "s21_db"
                   << "s21_phase_deg";
        EXPECT_EQ(t.header, header);
        expectRows(t, file.s11data(), c.twoPort ? file.s21data() : DatapointList{});
    }
}

TEST(CsvWriter, InfinitiesAndZeros) {
    const DatapointList s11 = {
        {1000, 1.0, 0.0},  // open: infinite impedance and VSWR
        {2000, 0.0, 0.0},  // matched: 50 ohm, -inf dB, VSWR 1
        {3000, -1.0, 0.0}, // short: 0 ohm, VSWR inf, phase 180
        {4000, 0.0, 1.0},  // |S| = 1 off the real axis
    };
    const DatapointList s21 = {{1000, 0.0, 0.0}, {2000, 1.0, 0.0}, {3000, 0.5, -0.5}, {4000, 0, 0}};
    const QByteArray text = csv_text(s11, s21);
    const CsvTable t = read_csv(text);
    ASSERT_EQ(t.rows.size(), 4u);
    // The fields are compared as text because the spelling counts: a parsed number would not tell
    // "0" from "-0" or from "0.0".
    EXPECT_EQ(t.fields[0][6], "inf");
    EXPECT_EQ(t.fields[0][7], "0");
    EXPECT_EQ(t.fields[0][5], "inf");
    EXPECT_EQ(t.fields[0][3], "0");
    EXPECT_EQ(t.fields[1][3], "-inf");
    EXPECT_EQ(t.fields[1][5], "1");
    EXPECT_EQ(t.fields[1][6], "50");
    EXPECT_EQ(t.fields[2][5], "inf");
    EXPECT_EQ(t.fields[2][4], "180");
    // For a reflection of j the impedance is 50j ohm and thus finite, yet the VSWR is infinite. It
    // follows from the magnitude alone, so testing for a reflection of exactly 1 would not be
    // enough.
    EXPECT_EQ(t.fields[3][5], "inf");
    EXPECT_EQ(t.fields[0][10], "-inf");
    EXPECT_EQ(t.rows[2][11], -45.0);
    // Nothing that is not a number slips in.
    EXPECT_FALSE(text.contains("nan"));

    // A negative zero (a reading of -0, or a phase of one) is written as zero, not "-0,-0".
    const QByteArray zeros = csv_text({{1000, -0.0, -0.0}, {2000, 0.5, -0.0}}, {});
    const CsvTable z = read_csv(zeros);
    ASSERT_EQ(z.rows.size(), 2u);
    EXPECT_EQ(z.fields[0][1], "0");
    EXPECT_EQ(z.fields[0][2], "0");
    EXPECT_EQ(z.fields[1][2], "0");
    // The phase of 0.5 - 0j is itself a negative zero, so derived columns need the same treatment
    // as the raw ones.
    EXPECT_EQ(z.fields[1][4], "0");
    // Searching the whole text also covers the columns not looked at one by one, both inside a row
    // and at its end.
    EXPECT_FALSE(zeros.contains(",-0,") || zeros.contains(",-0\n")) << zeros.toStdString();
    for (const auto &row : t.rows)
        for (double v : row)
            EXPECT_FALSE(std::isnan(v));
}

TEST(CsvWriter, DecimalPointWhateverTheLocale) {
    const DatapointList s11 = {{14200000, 0.125, -0.5}, {14300000, 1.0 / 3.0, 2.5e-7}};
    const QByteArray plain = csv_text(s11);
    const QLocale saved;
    // Qt and the C library keep separate locales, so both are switched. A decimal comma from
    // either would split 0.125 into two fields.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QByteArray german = csv_text(s11);
    // Both locales are put back before the first check, so a failing comparison cannot leave later
    // tests running with German settings.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(saved);
    EXPECT_EQ(german, plain) << (set ? "de_DE" : "(no de_DE locale installed)");
    const CsvTable t = read_csv(german);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.header.size(), 8);
    // One third has no exact decimal form, so this holds only if enough digits are written to
    // recover the same double.
    EXPECT_EQ(t.rows[1][1], 1.0 / 3.0);
    EXPECT_EQ(t.fields[0][1], "0.125");
}

TEST(CsvWriter, ShorterS21IsLeftOut) {
    const DatapointList s11 = {{1, 0.1, 0}, {2, 0.2, 0}};
    // One S21 point for two S11 points: the S21 columns disappear altogether instead of being
    // filled up or cutting the table short.
    const CsvTable t = read_csv(csv_text(s11, {{1, 0.5, 0}}));
    EXPECT_EQ(t.header, kOnePortHeader);
}

TEST(CsvWriter, WriteIsAtomic) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    ASSERT_TRUE(write_csv(path, {{1, 0.1, 0.2}}, {}, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    // Closed before the next write to the same path, because some systems refuse to replace a file
    // that is still open.
    f.close();
    EXPECT_TRUE(first.startsWith("frequency_hz,"));
    // Nothing to write, or a folder that does not exist: an error, the old file untouched.
    EXPECT_FALSE(write_csv(path, {}, {}, &error));
    EXPECT_EQ(error, "No data stored, nothing written.");
    EXPECT_FALSE(
        write_csv(dir.filePath(QStringLiteral("no/such/dir.csv")), {{1, 0, 0}}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
}

} // namespace

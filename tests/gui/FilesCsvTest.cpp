// SPDX-License-Identifier: GPL-3.0-or-later
// "Save CSV ..." of the Files window on the main window's current sweep.
#include "CsvRead.h"
#include "GuiTestApp.h"
#include "QtPrinters.h"

#include "gui/app/FilesWindow.h"
#include "gui/app/Vantrel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exports the main window's sweep as CSV in four situations: with no sweep, with S11 alone, with
// S11 and S21, and into a directory that doesn't exist. Sweeps enter through saveData, exportCSVTo
// writes the current one, and the file is parsed back to check its columns and values.
TEST(FilesCsv, WritesTheCurrentSweep) {
    clearVantrelSettings();
    writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
    Vantrel app;
    app.endProcess = [] {};
    QStringList warnings;
    app.warningPresenter = [&](const QString &title, const QString &) { warnings << title; };
    auto *files = qobject_cast<FilesWindow *>(app.fileWindow);
    // The main window holds the Files window under another type, so a failed cast would give null
    // here.
    ASSERT_NE(files, nullptr);

    files->exportFileCSV(); // nothing swept yet: a warning, no dialog
    EXPECT_EQ(warnings, QStringList{"No data to save"});

    QTemporaryDir dir;
    const DatapointList s11 = {{1000000, 0.5, 0.25}, {2000000, 1.0, 0.0}};
    const DatapointList s21 = {{1000000, 0.1, -0.2}, {2000000, 0.0, 0.0}};
    app.saveData(s11, {}, QStringLiteral("test"));
    const QString one = dir.filePath(QStringLiteral("one.csv"));
    ASSERT_EQ(files->exportCSVTo(one), "");
    QFile f1(one);
    ASSERT_TRUE(f1.open(QIODevice::ReadOnly));
    const CsvTable t1 = read_csv(f1.readAll());
    EXPECT_EQ(t1.header.size(), 8);
    ASSERT_EQ(t1.rows.size(), 2u);
    // S11 has magnitude 1 at the second point, so a quantity divided by 1 - |S11| has no finite
    // value. It is compared as text.
    EXPECT_EQ(t1.fields[1][6], "inf");

    app.saveData(s11, s21, QStringLiteral("test"));
    const QString two = dir.filePath(QStringLiteral("two.csv"));
    ASSERT_EQ(files->exportCSVTo(two), "");
    QFile f2(two);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    const CsvTable t2 = read_csv(f2.readAll());
    // S21 adds four columns to the eight. Index 9 holds the imaginary part of the first point's
    // S21.
    EXPECT_EQ(t2.header.size(), 12);
    EXPECT_EQ(t2.rows[0][9], -0.2);

    // Nothing creates no/such, so the file can't be opened for writing.
    const QString error = files->exportCSVTo(dir.filePath(QStringLiteral("no/such/x.csv")));
    EXPECT_TRUE(error.startsWith(QLatin1String("Error during file export: ")))
        << error.toStdString();
}

} // namespace

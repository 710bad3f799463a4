// SPDX-License-Identifier: GPL-3.0-or-later
// Every source file of the checkout names its licence in its first lines, as Debian's
// copyright checks and the licence text at the root expect.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

TEST(Licence, EverySourceFileNamesItsLicence) {
    const QDir root(QDir::cleanPath(QStringLiteral(VANTREL_TEST_DATA_DIR "/../..")));
    ASSERT_TRUE(QFile::exists(root.filePath(QStringLiteral("LICENSE"))));
    const QStringList folders{"src", "apps", "tests", "bench", "tools", "cmake", "scripts",
                              "resources/completion"};
    auto isSource = [](const QString &name) {
        return name.endsWith(QLatin1String(".cpp")) || name.endsWith(QLatin1String(".h")) ||
               name.endsWith(QLatin1String(".cmake")) || name == QLatin1String("CMakeLists.txt");
    };
    QStringList missing;
    int seen = 0;
    auto check = [&](const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        ++seen;
        const QByteArray head = f.read(400);
        if (!head.contains("SPDX-License-Identifier: GPL-3.0-or-later"))
            missing << root.relativeFilePath(path);
    };
    for (const QString &folder : folders) {
        // Files in these two folders are checked whatever their name, since isSource knows only
        // C++ and CMake names.
        const bool everyFile = folder == "scripts" || folder == "resources/completion";
        QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!everyFile && !isSource(it.fileName()))
                continue;
            if (path.contains(QLatin1String("/tests/data/")) ||
                path.contains(QLatin1String("/tests/fuzz/corpus")))
                continue;
            check(path);
        }
    }
    // The walk doesn't reach these two, which lie outside the listed folders.
    check(root.filePath(QStringLiteral("CMakeLists.txt")));
    check(root.filePath(QStringLiteral(".ci/run")));
    // With a wrong root the walk would find nothing and the list of missing files would be empty
    // too.
    EXPECT_GT(seen, 100);
    EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

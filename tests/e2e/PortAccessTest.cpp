// SPDX-License-Identifier: GPL-3.0-or-later
// A port that exists but that this user may not open: the one line says what to do about it.
#include "ChildRun.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(PortAccess, RefusedPortNamesTheUdevRuleAndTheDialoutGroup) {
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    const QString port = dir.filePath("ttyACM7");
    QFile f(port);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QFile::setPermissions(port, QFileDevice::Permissions());

    const QString cli = QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli");
    QString program = cli;
    QStringList args = {"info", "--port", port};
    if (::geteuid() == 0) {
        // Root opens anything: the user without rights is played by "nobody".
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (program.isEmpty())
            GTEST_SKIP() << "running as root without setpriv";
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", cli} + args;
    }
    const ChildResult r = run_child(program, args);
    ASSERT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList lines = r.errLines();
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(lines[0].contains("Permission denied")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("udev rule")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("sudo usermod -aG dialout $USER")) << lines[0].toStdString();
}

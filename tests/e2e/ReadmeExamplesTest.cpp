// SPDX-License-Identifier: GPL-3.0-or-later
// The README's command blocks, run as a user pastes them into a shell, against vantrel-sim: the
// examples cannot drift from what the tools do. A block runs when one of its lines starts with
// "build/vantrel-sim " or "vantrel-cli ", unless the line before the block is
// "<!-- readme: not run -->". Three things change so that the run is fast and stays out of
// other runs' way: /tmp/ becomes a temporary folder, --interval becomes 0 and --repeat at
// most 2.
#include "ChildRun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Block {
    int line = 0; // of the opening fence, 1-based
    QStringList commands;
};

QList<Block> runnableBlocks(const QString &readme) {
    QList<Block> blocks;
    const QStringList lines = readme.split(QLatin1Char('\n'));
    bool inside = false, skip = false;
    Block block;
    QString previous;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(QLatin1String("```"))) {
            if (!inside) {
                block = {i + 1, {}};
                skip = previous.trimmed() == QLatin1String("<!-- readme: not run -->");
            } else if (!skip && std::any_of(block.commands.begin(), block.commands.end(),
                                            [](const QString &c) {
                                                return c.startsWith("vantrel-cli ") ||
                                                       c.startsWith("build/vantrel-sim ");
                                            })) {
                blocks << block;
            }
            inside = !inside;
        } else if (inside && !line.trimmed().isEmpty()) {
            block.commands << line;
        }
        if (!line.trimmed().isEmpty())
            previous = line;
    }
    return blocks;
}

// One command as the test runs it. A simulator started in the background first ends the one an
// earlier block left on the same link, and is waited for.
QString adapted(QString command, const QString &tmp) {
    command.replace(QLatin1String("/tmp/"), tmp + QLatin1Char('/'));
    command.replace(QRegularExpression(QStringLiteral("--interval \\d+")),
                    QStringLiteral("--interval 0"));
    const QRegularExpression repeat(QStringLiteral("--repeat (\\d+)"));
    const QRegularExpressionMatch m = repeat.match(command);
    if (m.hasMatch() && m.captured(1).toInt() > 2)
        command.replace(repeat, QStringLiteral("--repeat 2"));
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("vantrel-sim .*--link (\\S+).*&\\s*$")).match(command);
    if (link.hasMatch())
        command = QStringLiteral("stop_sim %1\n%2\nsims[%1]=$!\nwait_for %1")
                      .arg(link.captured(1), command);
    return command;
}

} // namespace

TEST(ReadmeExamples, EveryCommandBlockRunsAgainstTheSimulator) {
    QFile file(QStringLiteral(VANTREL_TEST_DATA_DIR "/../../README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<Block> blocks = runnableBlocks(QString::fromUtf8(file.readAll()));
    // The simulator, the command-line tool, calibration and analyses.
    ASSERT_GE(blocks.size(), 4);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tmp = dir.path();
    // The commands name build/ and tests/ as seen from the source folder.
    ASSERT_TRUE(QFile::link(QStringLiteral(VANTREL_BIN_DIR), dir.filePath("build")));
    ASSERT_TRUE(QFile::link(QStringLiteral(VANTREL_TEST_DATA_DIR "/.."), dir.filePath("tests")));

    QString script =
        QStringLiteral(
            "set -e\n"
            "export PATH=\"%1:$PATH\"\n"
            "cd '%2'\n"
            "trap 'kill $(jobs -p) 2>/dev/null; wait' EXIT\n"
            "wait_for() { for i in $(seq 100); do [ -e \"$1\" ] && return; sleep 0.1; done;"
            " echo \"no simulator at $1\" >&2; return 1; }\n"
            "declare -A sims\n"
            "stop_sim() { if [ -n \"${sims[$1]:-}\" ]; then kill \"${sims[$1]}\" 2>/dev/null || "
            "true;"
            " wait \"${sims[$1]}\" 2>/dev/null || true; fi; }\n")
            .arg(QStringLiteral(VANTREL_BIN_DIR), tmp);
    for (const Block &block : blocks) {
        script += QStringLiteral("echo 'README line %1' >&2\n").arg(block.line);
        for (const QString &command : block.commands)
            script += QStringLiteral("echo '+ %1' >&2\n%2\n")
                          .arg(QString(command).replace('\'', '"'), adapted(command, tmp));
    }
    ChildOptions options;
    options.timeoutMs = 180000;
    const ChildResult r = run_child(QStringLiteral("/bin/bash"), {"-c", script}, options);
    EXPECT_EQ(r.exitCode, 0) << "the last command shown failed:\n"
                             << r.err.right(3000).toStdString() << "\nscript:\n"
                             << (r.exitCode == 0 ? std::string() : script.toStdString());
    EXPECT_FALSE(r.timedOut);
}

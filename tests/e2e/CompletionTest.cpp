// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion scripts, run by bash with bash-completion against the programs built
// here: what they offer must be what the programs take.
#include "ChildRun.h"
#include "QtPrinters.h"
#include "SimProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Found relative to the test data directory set at build time, so the scripts tested are those of
// the source tree.
const QString kCompletions = QStringLiteral(VANTREL_TEST_DATA_DIR "/../../resources/completion");
const QString kBashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");

// What the completion function offers for the words, the last being the one being typed.
QStringList offered(const QString &function, const QStringList &words) {
    // Each word goes into single quotes, and a quote inside it becomes '\''. An empty last word
    // thus survives as '' and still counts as the word being typed.
    QString quoted;
    for (const QString &w : words)
        quoted += QStringLiteral(" '") + QString(w).replace('\'', "'\\''") + '\'';
    // Sets by hand the variables bash fills when Tab is pressed. For the words vantrel-cli, sweep,
    // --poi the index COMP_CWORD is 2. The function leaves its offers in COMPREPLY, printed one to
    // a line.
    const QString script =
        QStringLiteral("source %1; source %2/vantrel-cli; source %2/vantrel-sim\n"
                       "COMP_WORDS=(%3); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                       "COMP_LINE=\"${COMP_WORDS[*]}\"\n"
                       "COMP_POINT=${#COMP_LINE}; COMPREPLY=(); %4 2>/dev/null\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
            .arg(kBashCompletion, kCompletions, quoted, function);
    const ChildResult r = run_child(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script});
    // This is the status of the closing printf, not of the completion function, whose error output
    // is dropped as well.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With no offers printf still prints one blank line; skipping empty parts turns that into an
    // empty list.
    QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    return lines;
}

QString bin(const char *program) { return QStringLiteral(VANTREL_BIN_DIR "/") + program; }
} // namespace

TEST(Completion, VantrelCliOffersItsCommandsOptionsAndCharts) {
    if (!QFile::exists(kBashCompletion))
        GTEST_SKIP() << "bash-completion is not installed";
    const QString cli = bin("vantrel-cli");
    // The empty last word asks for everything that may stand in the place of the command.
    const QStringList commands = offered("_vantrel_cli", {cli, ""});
    for (const char *c : {"ports", "info", "sweep", "convert", "plot", "tdr", "help"})
        EXPECT_TRUE(commands.contains(c)) << c;
    // Every command the completion offers answers its own --help.
    for (const QString &c : commands) {
        if (c == "help")
            continue;
        EXPECT_EQ(run_child(cli, {c, "--help"}).exitCode, 0) << c.toStdString();
    }
    // An option before the command must not be taken for the command itself.
    EXPECT_EQ(offered("_vantrel_cli", {cli, "-d", "sw"}), QStringList{"sweep"});
    EXPECT_EQ(offered("_vantrel_cli", {cli, "sweep", "--poi"}),
              QStringList{"--points-per-segment"});
    // The blank comes back escaped so that the shell keeps the chart name as one word.
    EXPECT_EQ(offered("_vantrel_cli", {cli, "plot", "--chart", "S21 Ga"}),
              QStringList{"S21\\ Gain"});
    EXPECT_EQ(offered("_vantrel_cli", {cli, "analyse", "band"}),
              (QStringList{"bandpass", "bandstop"}));
    // A value is typed, not completed.
    EXPECT_TRUE(offered("_vantrel_cli", {cli, "sweep", "--start", ""}).isEmpty());
}

TEST(Completion, VantrelSimOffersModelsThatStart) {
    if (!QFile::exists(kBashCompletion))
        GTEST_SKIP() << "bash-completion is not installed";
    const QString sim = bin("vantrel-sim");
    const QStringList models = offered("_vantrel_sim", {sim, "--model", ""});
    EXPECT_TRUE(models.contains("nanovna"));
    EXPECT_TRUE(models.contains("v2"));
    // Each offered model is started in a simulator of its own, so a name the program does not take
    // fails here.
    for (const QString &m : models) {
        SimProcess s({QStringLiteral("--model"), m});
        EXPECT_TRUE(s.started()) << m.toStdString();
    }
    const QStringList duts = offered("_vantrel_sim", {sim, "--dut", ""});
    // The entries ending in a colon are prefixes that the user completes with a value.
    for (const char *d : {"open", "short", "load", "thru", "bandpass:", "cable:", "file:"})
        EXPECT_TRUE(duts.contains(d)) << d;
    EXPECT_TRUE(offered("_vantrel_sim", {sim, "--fault", "drop"}).contains("drop-after"));
}

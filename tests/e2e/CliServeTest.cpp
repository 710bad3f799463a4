// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli serve as a script uses it: connected to the simulator through a real
// pseudo-terminal, driven over a real TCP socket, ended by SIGTERM or SIGINT with the analyser
// sweeping on its own again.
#include "CoreTestApp.h"
#include "QtPrinters.h"
#include "ScpiClient.h"
#include "SimProcess.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

const QString kCli = QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli");

// The TCP port the server printed on its first line; 0 when it printed none.
quint16 servedPort(QProcess &serve) {
    if (!waitFor([&] { return serve.canReadLine() || serve.state() == QProcess::NotRunning; },
                 15000))
        return 0;
    const QString line = QString::fromLocal8Bit(serve.readLine());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Serving SCPI on 127\\.0\\.0\\.1 port (\\d+)"))
            .match(line);
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

} // namespace

// A sweep driven remotely, then SIGTERM or SIGINT during continuous sweeps: a clean end (exit
// 0) and the analyser told to sweep on its own ("resume") last.
TEST(CliServe, ServesUntilSignalledAndResumes) {
    coreTestApp();
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SimProcess sim({"--dut", "bandpass:100M,20M,4", "--scan-ms", "20"});
        ASSERT_TRUE(sim.started());
        QProcess serve;
        serve.start(kCli, {"serve", "--port", sim.portPath(), "--scpi-port", "0"});
        const quint16 port = servedPort(serve);
        ASSERT_NE(port, 0) << serve.readAllStandardError().toStdString();
        ScpiClient c(port);
        ASSERT_TRUE(c.connected());
        EXPECT_EQ(c.query("*IDN?"), "Vantrel,Vantrel,0,0.2.2-1");
        c.send("FREQ:STAR 50MHz;STOP 150MHz;:SWE:SEGM 2;:INIT\n");
        const QByteArray data = c.query("CALC:DATA? S21");
        EXPECT_EQ(data.count(',') + 1, 2 * 202);
        c.send("INIT:CONT ON\n");
        ASSERT_TRUE(waitFor([&] { return sim.commandLog().count("data 0") >= 4; }, 10000));

        ::kill(pid_t(serve.processId()), signalNumber);
        ASSERT_TRUE(waitFor([&] { return serve.state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(serve.exitCode(), 0);
        EXPECT_TRUE(serve.readAllStandardError().contains("serve: stopped"));
        EXPECT_EQ(sim.commandLog().last(), "resume") << signalNumber;
        EXPECT_TRUE(c.closedByServer());
    }
}

// The listening address must be an IP address; a taken port is a failure with its reason.
TEST(CliServe, RefusesWhatItCannotServe) {
    coreTestApp();
    QProcess name;
    name.start(kCli, {"serve", "--port", "/dev/null", "--listen", "example.com"});
    ASSERT_TRUE(name.waitForFinished(15000));
    EXPECT_EQ(name.exitCode(), 2);
    EXPECT_TRUE(name.readAllStandardError().contains("--listen takes an IP address"));

    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    QProcess first;
    first.start(kCli, {"serve", "--port", sim.portPath(), "--scpi-port", "0"});
    const quint16 port = servedPort(first);
    ASSERT_NE(port, 0);
    SimProcess sim2({"--dut", "load"});
    ASSERT_TRUE(sim2.started());
    QProcess second;
    second.start(kCli, {"serve", "--port", sim2.portPath(), "--scpi-port", QString::number(port)});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("cannot listen on 127.0.0.1 port"));
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(15000));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The SCPI server against the simulator over a real pseudo-terminal, driven by clients on a
// real TCP socket on 127.0.0.1: every command, the error queue, sweeps started remotely,
// concurrent clients and hostile ones.
#include "CoreTestApp.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "ScpiClient.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/link/Connection.h"
#include "core/remote/AppStateInstrument.h"
#include "core/remote/ScpiServer.h"
#include "core/sweep/SweepWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A served simulator: the state connected to it, the instrument and the server on a free port.
struct Served {
    explicit Served(const QStringList &simArgs = {"--dut", "bandpass:100M,20M,4"},
                    const ScpiLimits &limits = {})
        : sim(simArgs) {
        coreTestApp();
        if (!sim.started() || !open_serial_port(state, sim.portPath()))
            return;
        connect_driver(state, true);
        instrument = std::make_unique<AppStateInstrument>(state);
        server = std::make_unique<ScpiServer>(*instrument, limits);
        server->listen(QHostAddress::LocalHost, 0);
    }
    ~Served() {
        server.reset();
        state.worker->stopped = true;
        state.threadpool.waitForDone();
    }
    bool ready() const { return server && server->isListening(); }
    quint16 port() const { return server->port(); }

    SimProcess sim;
    AppState state;
    std::unique_ptr<AppStateInstrument> instrument;
    std::unique_ptr<ScpiServer> server;
};

QList<double> numbers(const QByteArray &line) {
    QList<double> out;
    for (const QByteArray &field : line.split(','))
        out << field.toDouble();
    return out;
}

} // namespace

// Settings as set and read back, in the forms scripts type them.
TEST(ScpiServer, SettingsReadBack) {
    Served s;
    ASSERT_TRUE(s.ready());
    ScpiClient c(s.port());
    ASSERT_TRUE(c.connected());
    struct Case {
        const char *set;
        const char *query;
        const char *answer;
    };
    const Case cases[] = {
        {"SENS:FREQ:STAR 1.5MHz", "SENS:FREQ:STAR?", "1500000"},
        {":SENSE:FREQUENCY:STOP 2.4 GHZ", "FREQ:STOP?", "2400000000"},
        {"freq:star 100k", "freq:star?", "100000"},
        {"FREQ:STAR 50e6;STOP 150MA", "FREQ:STAR?;STOP?;CENT?;SPAN?",
         "50000000;150000000;100000000;100000000"},
        {"FREQ:CENT 200MHZ", "FREQ:STAR?;STOP?", "150000000;250000000"},
        {"FREQ:SPAN 10M", "FREQ:STAR?;STOP?;SPAN?", "195000000;205000000;10000000"},
        {"SENS:SWE:SEGM 3", "SWE:SEGM?", "3"},
        {"SWE:POIN 101", "SWE:POIN?", "101"},
        {"SENS:AVER:COUN 5", "AVER:COUN?", "5"},
        {"AVER:COUN 1", "AVER:COUN?", "1"},
        {"INIT:CONT OFF", "INIT:CONT?", "0"},
        {"CALC:MARK3:X 145.5MHz", "CALC:MARK3:X?", "145500000"},
        {"", "*IDN?", "Vantrel,Vantrel,0,0.2.2-1"},
        {"", "SYST:DEV?", "\"NanoVNA\",\"0.2.3-2\""},
        {"", "CAL:STAT?;CAL:STAT? S21", "0;0"},
        {"", "SYST:ERR?", "0,\"No error\""},
    };
    for (const Case &k : cases) {
        if (*k.set)
            c.send(QByteArray(k.set) + '\n');
        EXPECT_EQ(c.query(k.query), QByteArray(k.answer)) << k.set << " / " << k.query;
    }
    // The worker got what the next sweep needs.
    EXPECT_EQ(s.state.worker->pointsPerSegment.load(), 101);
}

// A sweep started remotely: queries sent behind it answer once it has ended, with the data the
// state holds, and the analyser is left sweeping on its own.
TEST(ScpiServer, RemoteSweepAndData) {
    Served s({"--dut", "bandpass:100M,20M,4", "--scan-ms", "40"});
    ASSERT_TRUE(s.ready());
    ScpiClient c(s.port());
    c.send("FREQ:STAR 50MHz;STOP 150MHz;:SWE:SEGM 3\n");
    QElapsedTimer clock;
    clock.start();
    const QByteArray values = c.query("INIT:IMM;CALC:DATA? S11");
    EXPECT_GE(clock.elapsed(), 3 * 40); // three scans first
    EXPECT_EQ(s.state.threadpool.activeThreadCount(), 0);
    const QList<double> v = numbers(values);
    ASSERT_EQ(v.size(), 2 * 303);
    DatapointList s11, s21;
    {
        std::lock_guard<std::mutex> lock(s.state.dataLock);
        s11 = s.state.data;
        s21 = s.state.data21;
    }
    ASSERT_EQ(s11.size(), 303u);
    for (size_t i = 0; i < s11.size(); ++i) {
        ASSERT_EQ(v[int(2 * i)], s11[i].re) << i; // shortest round trip: exactly the double
        ASSERT_EQ(v[int(2 * i + 1)], s11[i].im) << i;
    }
    const QList<double> f = numbers(c.query("SENS:FREQ:DATA?"));
    ASSERT_EQ(f.size(), 303);
    EXPECT_EQ(f.front(), 50000000.0);
    EXPECT_EQ(f.back(), double(s11.back().freq));
    const QList<double> t = numbers(c.query("CALC:DATA? S21"));
    ASSERT_EQ(t.size(), 2 * 303);
    EXPECT_EQ(t[2 * 151], s21[151].re);

    // The marker reads the point nearest its frequency; between two points the lower one.
    c.send(QByteArray("CALC:MARK1:X ") + QByteArray::number(qlonglong(s11[10].freq + 1)) + '\n');
    EXPECT_EQ(numbers(c.query("CALC:MARK1:Y?")), (QList<double>{s11[10].re, s11[10].im}));
    EXPECT_EQ(numbers(c.query("CALC:MARK1:Y? S21")), (QList<double>{s21[10].re, s21[10].im}));
    const int64_t half = (s11[11].freq - s11[10].freq) / 2;
    c.send(QByteArray("CALC:MARK1:X ") + QByteArray::number(qlonglong(s11[10].freq + half)) + '\n');
    EXPECT_EQ(numbers(c.query("CALC:MARK1:Y?")), (QList<double>{s11[10].re, s11[10].im}));
    EXPECT_EQ(c.query("*OPC?;SYST:ERR?"), "1;0,\"No error\"");
    EXPECT_EQ(s.sim.commandLog().last(), "resume");
}

// The error queue: SCPI's numbers and texts, oldest first, per connection; -350 when full.
TEST(ScpiServer, ErrorQueue) {
    Served s;
    ASSERT_TRUE(s.ready());
    ScpiClient c(s.port());
    ScpiClient other(s.port());
    struct Case {
        const char *command;
        const char *error;
    };
    const Case cases[] = {
        {"FOO:BAR 1", "-113,\"Undefined header\""},
        {"ABOR?", "-113,\"Undefined header\""},
        {"MMEM:STOR:SNP 'a.s1p'", "-113,\"Undefined header\""},
        {"FREQ:STAR", "-109,\"Missing parameter\""},
        {"*IDN? 1", "-108,\"Parameter not allowed\""},
        {"FREQ:STAR 1,2", "-108,\"Parameter not allowed\""},
        {"FREQ:STAR abc", "-104,\"Data type error\""},
        {"FREQ:STAR 1 mV", "-131,\"Invalid suffix\""},
        {"FREQ:STAR 0", "-222,\"Data out of range; 1 Hz to 1 THz\""},
        {"FREQ:STAR -5MHz", "-222,\"Data out of range\""},
        {"FREQ:STAR nan", "-104,\"Data type error\""},
        {"FREQ:STAR 1e400", "-222,\"Data out of range\""},
        {"SWE:POIN 1024", "-222,\"Data out of range; 101 to 101\""},
        {"SWE:SEGM 0", "-222,\"Data out of range; 1 to 10000\""},
        {"AVER:COUN 1001", "-222,\"Data out of range; 1 to 1000\""},
        {"INIT:CONT MAYBE", "-104,\"Data type error\""},
        {"CALC:DATA? S12", "-224,\"Illegal parameter value; S11 or S21\""},
        {"CALC:MARK17:X 1MHz", "-114,\"Header suffix out of range\""},
        {"FREQ2:STAR 1MHz", "-114,\"Header suffix out of range\""},
        {"SENS::FREQ", "-102,\"Syntax error\""},
    };
    for (const Case &k : cases) {
        c.send(QByteArray(k.command) + '\n');
        EXPECT_EQ(c.query("SYST:ERR?"), QByteArray(k.error)) << k.command;
    }
    // The other connection's queue is its own.
    EXPECT_EQ(other.query("SYST:ERR:COUN?"), "0");

    for (int i = 0; i < 20; ++i)
        c.send("NOPE\n");
    EXPECT_EQ(c.query("SYST:ERR:COUN?"), "16");
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(c.query("SYST:ERR?"), "-113,\"Undefined header\"");
    EXPECT_EQ(c.query("SYST:ERR?"), "-350,\"Queue overflow\"");
    c.send("NOPE\n*CLS\n");
    EXPECT_EQ(c.query("SYST:ERR?"), "0,\"No error\"");
    // Nothing was swept on the way; no file was written anywhere by the commands above.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("a.s1p")));
}

// *RST restores the documented settings; INIT without an analyser says so.
TEST(ScpiServer, ResetAndMissingAnalyser) {
    Served s;
    ASSERT_TRUE(s.ready());
    ScpiClient c(s.port());
    c.send("FREQ:STAR 3MHz;STOP 4MHz;:SWE:SEGM 7;:AVER:COUN 9\n*RST\n");
    EXPECT_EQ(c.query("FREQ:STAR?;STOP?;:SWE:SEGM?;POIN?;:AVER:COUN?;:INIT:CONT?"),
              "1000000;800000000;1;101;1;0");
    close_serial_port(s.state);
    c.send("INIT\n");
    EXPECT_EQ(c.query("SYST:ERR?"), "-241,\"Hardware missing; no analyser connected\"");
    EXPECT_EQ(c.query("SYST:DEV?;SYST:ERR?"), "-241,\"Hardware missing; no analyser connected\"");
}

// Continuous sweeps: queries answer at once from the latest data, settings are refused, ABOR
// ends the sweeps and *OPC? answers after the end.
TEST(ScpiServer, ContinuousAndAbort) {
    Served s({"--dut", "load", "--scan-ms", "20"});
    ASSERT_TRUE(s.ready());
    ScpiClient c(s.port());
    c.send("FREQ:STAR 1MHz;STOP 30MHz;:SWE:SEGM 2\n");
    EXPECT_EQ(c.query("AVER:COUN 3;:INIT:CONT ON;:SYST:ERR?"),
              "-221,\"Settings conflict; continuous sweeps are not averaged\"");
    c.send("AVER:COUN 1;:INIT:CONT ON\n");
    ASSERT_TRUE(waitFor([&] { return s.state.worker->deliveredPoints.load() >= 202; }, 10000));
    EXPECT_EQ(c.query("INIT:CONT?"), "1");
    EXPECT_EQ(numbers(c.query("CALC:DATA? S11")).size(), 2 * 202);
    c.send("FREQ:STAR 2MHz;:INIT\n");
    EXPECT_EQ(c.query("SYST:ERR?"), "-221,\"Settings conflict; a continuous sweep runs\"");
    EXPECT_EQ(c.query("SYST:ERR?"), "-213,\"Init ignored; a continuous sweep runs\"");
    EXPECT_EQ(c.query("ABOR;:INIT:CONT OFF;*OPC?"), "1");
    EXPECT_EQ(s.state.threadpool.activeThreadCount(), 0);
    EXPECT_EQ(s.sim.commandLog().last(), "resume");
}

// Four clients at once, one sweeping while the others wait for its data; a fifth is turned
// away; a client that leaves frees its place.
TEST(ScpiServer, ConcurrentClients) {
    Served s({"--dut", "load", "--scan-ms", "30"});
    ASSERT_TRUE(s.ready());
    std::vector<std::unique_ptr<ScpiClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<ScpiClient>(s.port()));
        ASSERT_TRUE(clients.back()->connected());
    }
    ASSERT_TRUE(waitFor([&] { return s.server->clientCount() == 4; }, 5000));
    ScpiClient fifth(s.port());
    EXPECT_TRUE(fifth.closedByServer());
    EXPECT_EQ(s.server->clientCount(), 4);

    clients[0]->send("FREQ:STAR 1MHz;STOP 10MHz;:SWE:SEGM 4;:INIT\n");
    for (int i = 1; i < 4; ++i)
        clients[size_t(i)]->send("*OPC?;:CALC:DATA? S11\n");
    for (int i = 1; i < 4; ++i) {
        const QByteArray answer = clients[size_t(i)]->line();
        ASSERT_TRUE(answer.startsWith("1;")) << i;
        EXPECT_EQ(numbers(answer.mid(2)).size(), 2 * 404) << i;
    }
    clients.pop_back();
    ASSERT_TRUE(waitFor([&] { return s.server->clientCount() == 3; }, 5000));
    ScpiClient late(s.port());
    EXPECT_EQ(late.query("*IDN?"), "Vantrel,Vantrel,0,0.2.2-1");
}

// Hostile clients are closed, each alone, and cost bounded memory; the others keep working.
TEST(ScpiServer, HostileClientsAreClosedAlone) {
    ScpiLimits limits;
    limits.stalledOutputMs = 500;
    Served s({"--dut", "load"}, limits);
    ASSERT_TRUE(s.ready());
    ScpiClient good(s.port());
    good.send("FREQ:STAR 1MHz;STOP 100MHz;:SWE:SEGM 20;:INIT;*WAI\n");
    ASSERT_EQ(good.query("*OPC?"), "1");

    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 readBuffer; // a client that reads nothing keeps its buffer this small
        const char *why;   // as the log says it
    };
    const QByteArray longLine = QByteArray(64 * 1024 + 1, 'A');
    QByteArray flood;
    // 1.3 MB of queries whose answers (18 kB each) fill any socket buffer at once: the rest
    // waits unread, beyond the input bound.
    for (int i = 0; i < 120000; ++i)
        flood += "FREQ:DATA?\n";
    QByteArray greedy;
    for (int i = 0; i < 3000; ++i)
        greedy += "CALC:DATA? S11\n"; // 3000 times 2020 points (beyond any socket buffer)
    const Case cases[] = {
        {"line of 64 KiB + 1 without an end", longLine, 0, "a line longer than 65536 bytes"},
        {"line of 64 KiB + 1 with an end", longLine + '\n', 0, "a line longer than 65536 bytes"},
        {"binary junk", QByteArray("*IDN?\n\x00\x01\xff\xfe", 10), 0, "not SCPI text (0x00)"},
        {"text beyond ASCII", QByteArray("FREQ:STAR 1\xc3\xa9MHz\n"), 0, "not SCPI text (0xc3)"},
        {"flood", flood, 4096, "more than 1048576 bytes of commands waiting"},
        {"never reads", greedy, 4096, "it read none of its answers for 0.5 s"},
    };
    for (const Case &k : cases) {
        ScpiClient bad(s.port(), k.readBuffer);
        ASSERT_TRUE(bad.connected()) << k.name;
        ASSERT_TRUE(waitFor([&] { return s.server->clientCount() == 2; }, 5000));
        LogCapture log;
        bad.send(k.bytes);
        // Seen from the server: a client that reads nothing does not notice the close.
        EXPECT_TRUE(waitFor([&] { return s.server->clientCount() == 1; }, 10000)) << k.name;
        EXPECT_TRUE(log.contains(QString::fromLatin1(k.why))) << k.name;
        EXPECT_EQ(good.query("*IDN?"), "Vantrel,Vantrel,0,0.2.2-1") << k.name;
    }
    EXPECT_EQ(numbers(good.query("CALC:DATA? S11")).size(), 2 * 2020);
}

// NaN, the infinities, zero and a value just over 1 go out in SCPI's forms, and come back
// unchanged where a double can hold them.
TEST(ScpiServer, SpecialValues) {
    Served s;
    ASSERT_TRUE(s.ready());
    const double justOver1 = std::nextafter(1.0, 2.0);
    const double inf = std::numeric_limits<double>::infinity();
    const DatapointList s11 = {
        {1000000, std::nan(""), inf}, {2000000, -inf, 0.0}, {3000000, justOver1, -0.0}};
    s.state.saveData(s11, s11);
    ScpiClient c(s.port());
    EXPECT_EQ(c.query("CALC:DATA? S11"), "9.91E+37,9.9E+37,-9.9E+37,0,1.0000000000000002,-0");
    EXPECT_EQ(c.query("FREQ:DATA?"), "1000000,2000000,3000000");
    EXPECT_EQ(c.query("CALC:MARK1:X 2.9MHz;Y?"), "1.0000000000000002,-0");
    EXPECT_EQ(c.query("CALC:MARK2:X 1Hz;Y? S21"), "9.91E+37,9.9E+37");
    s.state.saveData({}, {});
    c.send("CALC:DATA? S11\n");
    EXPECT_EQ(c.query("SYST:ERR?"), "-230,\"Data corrupt or stale; no sweep data\"");
}

// Only where asked: 127.0.0.1 is not reachable through another address of this computer, and
// a taken port is reported.
TEST(ScpiServer, ListensWhereAsked) {
    Served s;
    ASSERT_TRUE(s.ready());
    EXPECT_EQ(s.server->address(), QHostAddress(QHostAddress::LocalHost));
    AppStateInstrument other(s.state);
    ScpiServer second(other);
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, s.port()));
    EXPECT_FALSE(second.errorString().isEmpty());
}

// CAL:STAT? follows the program's calibration; a sweep that fails puts its message in every
// connection's queue: -240 when the analyser was lost, -200 when the sweep was refused.
TEST(ScpiServer, CalibrationStateAndSweepFailures) {
    Served s({"--dut", "load"});
    ASSERT_TRUE(s.ready());
    ScpiClient c(s.port());
    Calibration cal;
    for (const int64_t hz : {1000000, 2000000, 3000000}) {
        cal.s11short.emplace_back(hz, -1.0, 0.0);
        cal.s11open.emplace_back(hz, 1.0, 0.0);
        cal.s11load.emplace_back(hz, 0.0, 0.0);
    }
    ASSERT_TRUE(cal.calculateCorrections().first);
    s.state.calibration.publish(cal);
    EXPECT_EQ(c.query("CAL:STAT?;STAT? S21"), "1;0");

    c.send("FREQ:STAR 5MHz;STOP 1MHz\n");
    EXPECT_EQ(c.query("INIT;*OPC?"), "1");
    EXPECT_EQ(c.query("SYST:ERR?"), "-200,\"Execution error; Start must be below stop - check "
                                    "start and stop fields.\"");
    c.send("FREQ:STAR 1MHz;STOP 5MHz\n");
    ASSERT_TRUE(s.sim.control("fault drop-after 2"));
    EXPECT_EQ(c.query("INIT;*OPC?"), "1");
    EXPECT_TRUE(c.query("SYST:ERR?").startsWith("-240,\"Hardware error; Failed reading"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator seen from a client: plain POSIX reads and writes on its pseudo-terminal.
#include "ChildRun.h"
#include "Sanitizers.h"
#include "SimProcess.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The prompt has no line end after it, so a reply is recognised as complete by these four bytes at
// its end.
const QByteArray kPrompt = QByteArrayLiteral("ch> ");

// A raw 115200 8N1 client of the pseudo-terminal.
class PtyClient {
public:
    // Opens the terminal without making it the controlling one and without blocking reads. Raw
    // mode matters: otherwise the terminal would hold back the prompt, which has no line end, and
    // could echo or translate bytes. After a failed open fd_ stays -1, which isOpen() reports.
    explicit PtyClient(const QString &path) {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
            cfmakeraw(&tio);
            cfsetspeed(&tio, B115200);
            tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~PtyClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }

    // Ends the command with a carriage return and expects a single write to take all of it. The
    // assertion leaves only this function, so a caller goes on to its read after a failed write.
    void send(const QByteArray &command) {
        const QByteArray bytes = command + '\r';
        ASSERT_EQ(::write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Reads until `done` holds for what came in, the line fails, or the time is up.
    template <typename Done> QByteArray readUntil(Done done, int timeoutMs = 3000) {
        // Holds the bytes of this call only. Whatever a read brings beyond the awaited text is
        // returned too and is not kept for the next call.
        QByteArray got;
        // One deadline for the whole call: the remaining time is worked out anew before each poll,
        // so data that trickles in does not extend it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The condition is tested before the first read. Once failed_ is set it stays set, and
        // later calls return an empty array at once.
        while (!done(got) && !failed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                break;
            pollfd pfd{fd_, POLLIN, 0};
            // A time-out and an interrupted poll both go back to the top, where the remaining time
            // decides whether to go on.
            if (::poll(&pfd, 1, int(left)) <= 0)
                continue;
            char buffer[65536];
            // Zero bytes mean end of file. EAGAIN and EINTR only mean trying again; other errors
            // count as a lost line.
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                failed_ = true;
        }
        return got;
    }
    // The whole reply to a command, up to and including the prompt.
    QByteArray exchange(const QByteArray &command) {
        // If the prompt does not come in time, the part received so far is returned without an
        // error, so callers have to check the end themselves.
        send(command);
        return readUntil([](const QByteArray &got) { return got.endsWith(kPrompt); });
    }
    // The reply lines between the echo and the prompt.
    QList<QByteArray> lines(const QByteArray &command) {
        // For "version" the reply "version\r\n0.2.3-2\r\nch> " loses its prompt, is split at the
        // line feeds into "version\r", "0.2.3-2\r" and an empty piece, and comes out as the single
        // line "0.2.3-2". A command answered by the prompt alone gives an empty list.
        QByteArray reply = exchange(command);
        EXPECT_TRUE(reply.startsWith(command + "\r\n")) << reply.left(80).toStdString();
        EXPECT_TRUE(reply.endsWith(kPrompt)) << reply.right(80).toStdString();
        reply.chop(kPrompt.size());
        QList<QByteArray> out = reply.split('\n');
        out.removeFirst(); // echo
        out.removeLast();  // empty piece after the last line end
        for (QByteArray &line : out)
            line.chop(1); // carriage return
        return out;
    }
    // Tells a closed or broken line from a mere time-out, which leaves this false.
    bool failed() const { return failed_; }

private:
    int fd_ = -1;
    bool failed_ = false;
};

// One sweep, with the three lists matched by index: s11 comes from "data 0" and s21 from "data 1".
struct Reading {
    std::vector<int64_t> freqs;
    std::vector<std::complex<double>> s11, s21;
};

// Collects a sweep with three commands in turn. A data line without exactly two fields fails the
// test and is left out, which shortens its list, so callers check the sizes before they index.
Reading read_sweep(PtyClient &client) {
    Reading r;
    for (const QByteArray &line : client.lines("frequencies"))
        r.freqs.push_back(line.toLongLong());
    for (int port = 0; port < 2; ++port) {
        for (const QByteArray &line : client.lines("data " + QByteArray::number(port))) {
            const QList<QByteArray> fields = line.split(' ');
            EXPECT_EQ(fields.size(), 2) << line.toStdString();
            if (fields.size() == 2)
                (port ? r.s21 : r.s11).emplace_back(fields[0].toDouble(), fields[1].toDouble());
        }
    }
    return r;
}

TEST(SimulatorTest, EchoesRepliesAndPromptsPerModel) {
    struct Case {
        const char *model;
        // With nullptr the test turns round: "NanoVNA" must not appear anywhere in the reply.
        const char *board; // expected in info; nullptr: no model name at all
    } cases[] = {
        {"nanovna", "Board: NanoVNA\r\n"},
        {"nanovna-h", "Board: NanoVNA-H\r\n"},
        {"nanovna-f", "Board: NanoVNA-F\r\n"},
        {"unknown", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        SimProcess sim({"--model", c.model, "--firmware", "0.4.5-sim"});
        ASSERT_TRUE(sim.started());
        PtyClient client(sim.portPath());
        ASSERT_TRUE(client.isOpen());
        const QByteArray info = client.exchange("info");
        EXPECT_TRUE(info.startsWith("info\r\n"));
        EXPECT_TRUE(info.endsWith("\r\nch> "));
        if (c.board)
            EXPECT_TRUE(info.contains(c.board)) << info.toStdString();
        else
            EXPECT_FALSE(info.contains("NanoVNA")) << info.toStdString();
        const auto version = client.lines("version");
        ASSERT_FALSE(version.isEmpty());
        EXPECT_EQ(version.first(), "0.4.5-sim");
        // An unknown command is answered with its first word and a question mark, while the
        // command log below keeps the arguments as well.
        EXPECT_EQ(client.lines("foo 1 2"), QList<QByteArray>{"foo?"});
        EXPECT_EQ(sim.commandLog(), (QStringList{"info", "version", "foo 1 2"}));
    }
}

TEST(SimulatorTest, FrequenciesFollowTheIntegerGrid) {
    struct Case {
        const char *command; // nullptr: the default range
        // The step is an integer division by 100, the number of intervals between 101 points. For
        // the scan to 30000050 it is 29000050 / 100 = 290000, so the last point is 30000000 and
        // not the stop asked for.
        int64_t start, step;
    } cases[] = {
        {nullptr, 50000, (900000000 - 50000) / 100},
        {"sweep 1000000 30000000 101", 1000000, 290000},
        {"scan 1000000 30000050 101", 1000000, 290000}, // truncated step
        {"sweep 7000000 7000000 101", 7000000, 0},
        {"scan 30000000 1000000 101", 30000000, -290000}, // downwards
    };
    // One simulator serves all cases and keeps its range between them, so the default case has to
    // come first.
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command ? c.command : "default");
        if (c.command) {
            EXPECT_EQ(client.lines(c.command), QList<QByteArray>{});
        }
        const auto lines = client.lines("frequencies");
        // Fatal, because the loop below indexes 101 lines.
        ASSERT_EQ(lines.size(), 101);
        for (int i = 0; i < 101; ++i)
            EXPECT_EQ(lines[i], QByteArray::number(qlonglong(c.start + i * c.step)));
    }
}

// Compares each point with the ideal values of the device. An attenuation of 20 dB is a voltage
// ratio of 10^(-20/20) = 0.1.
TEST(SimulatorTest, TruthWithoutRawAndErrorModelWithRaw) {
    using C = std::complex<double>;
    struct Case {
        const char *dut;
        C s11, s21;
    } cases[] = {
        {"open", 1.0, 0.0}, {"short", -1.0, 0.0},   {"load", 0.0, 0.0},
        {"thru", 0.0, 1.0}, {"atten:20", 0.0, 0.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dut);
        for (bool raw : {false, true}) {
            QStringList args{"--dut", c.dut};
            if (raw)
                args << "--raw";
            SimProcess sim(args);
            ASSERT_TRUE(sim.started());
            PtyClient client(sim.portPath());
            const Reading r = read_sweep(client);
            ASSERT_EQ(r.s11.size(), 101u);
            ASSERT_EQ(r.s21.size(), 101u);
            // The largest deviation over both parameters and all points. Without --raw it bounds
            // every point, and 1e-8 leaves room for the rounding of values printed with nine
            // decimals; with --raw a single point off by more than 0.01 is enough.
            double worst = 0.0;
            for (size_t i = 0; i < 101; ++i)
                worst = std::max({worst, std::abs(r.s11[i] - c.s11), std::abs(r.s21[i] - c.s21)});
            if (raw)
                EXPECT_GT(worst, 0.01); // the imperfect analyser shows
            else
                EXPECT_LT(worst, 1e-8);
        }
    }
}

TEST(SimulatorTest, NoiseIsRepeatablePerSeed) {
    // Each reading starts its own simulator, so that the noise begins anew from the seed. Two
    // readings from one process would not show that the seed repeats it.
    auto reading = [](const char *seed) {
        SimProcess sim({"--dut", "load", "--noise", "0.01", "--seed", seed});
        EXPECT_TRUE(sim.started());
        PtyClient client(sim.portPath());
        return client.lines("data 0");
    };
    const auto a = reading("7");
    EXPECT_EQ(a, reading("7"));
    EXPECT_NE(a, reading("8"));
    // Two noiseless readings would be equal as well, so this makes sure that noise was added: a
    // plain load reads as exactly zero here.
    EXPECT_NE(a.value(0), "0.000000000 0.000000000");
}

TEST(SimulatorTest, CaptureSendsTheScreenThenThePrompt) {
    SimProcess sim({"--dut", "bandpass:100M,20M,3"});
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    const QByteArray reply = client.exchange("capture");
    const QByteArray echo = "capture\r\n";
    // 153600 is 320 x 240 pixels of two bytes. The picture is binary and may hold line feeds, so
    // it is taken with exchange() and not split by lines(). The size is asserted before pixels are
    // indexed.
    ASSERT_EQ(reply.size(), echo.size() + 153600 + kPrompt.size());
    EXPECT_TRUE(reply.startsWith(echo));
    EXPECT_TRUE(reply.endsWith(kPrompt));
    const QByteArray pixels = reply.mid(echo.size(), 153600);
    // Rows run from the top with the high byte first. Pixel (319, 239) starts at 2 * (239 * 320 +
    // 319) = 153598, the last two bytes of the picture.
    auto pixel = [&pixels](int x, int y) {
        const int at = 2 * (y * 320 + x);
        return (uint8_t(pixels[at]) << 8) | uint8_t(pixels[at + 1]);
    };
    // The four corners differ from each other, so a mirrored or shifted picture or swapped bytes
    // would show.
    EXPECT_EQ(pixel(0, 0), 0xF800);
    EXPECT_EQ(pixel(319, 0), 0x07E0);
    EXPECT_EQ(pixel(0, 239), 0x001F);
    EXPECT_EQ(pixel(319, 239), 0xFFFF);
}

TEST(SimulatorTest, HelpAndScanDependOnFirmwareAndOptions) {
    struct Case {
        QStringList args;
        bool capture, scan;
    } cases[] = {
        {{}, true, true},
        {{"--no-capture"}, false, true},
        {{"--firmware", "0.1.9"}, true, false},
        {{"--firmware", "0.2.0"}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        SimProcess sim(c.args);
        ASSERT_TRUE(sim.started());
        PtyClient client(sim.portPath());
        EXPECT_EQ(client.exchange("help").contains("capture"), c.capture);
        // An accepted scan prints no lines of its own; firmware 0.1.9 answers it like an unknown
        // command, 0.2.0 accepts it.
        EXPECT_EQ(client.lines("scan 1000000 2000000 101"),
                  c.scan ? QList<QByteArray>{} : QList<QByteArray>{"scan?"});
        if (!c.capture) {
            EXPECT_EQ(client.lines("capture"), QList<QByteArray>{"capture?"});
        }
    }
}

TEST(SimulatorTest, CalStatusIsTheSecondLine) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    const auto lines = client.lines("cal");
    // lines() has already taken off the echo, so the second line of the whole reply is index 0
    // here.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("cal: ")) << lines[0].toStdString();
}

// The second reply still arrives whole, prompt included, before the line closes.
TEST(SimulatorTest, DropAfterClosesTheLine) {
    SimProcess sim({"--fault", "drop-after:2"});
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    EXPECT_TRUE(client.exchange("info").endsWith(kPrompt));
    EXPECT_TRUE(client.exchange("version").endsWith(kPrompt));
    // The line is gone: the client sees end of file or an I/O error, not a time-out.
    client.readUntil([](const QByteArray &) { return false; }, 3000);
    // The condition above never holds, so the read ended by a lost line or by the time-out, and
    // only the first sets this.
    EXPECT_TRUE(client.failed());
}

TEST(SimulatorTest, ControlLinesCountForTheNextCommand) {
    SimProcess sim({"--dut", "open"});
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    EXPECT_EQ(client.lines("data 0").value(0), "1.000000000 0.000000000");
    ASSERT_TRUE(sim.control("dut short"));
    EXPECT_EQ(client.lines("data 0").value(0), "-1.000000000 0.000000000");
    ASSERT_TRUE(sim.control("model nanovna-f"));
    EXPECT_TRUE(client.exchange("info").contains("NanoVNA-F"));
    ASSERT_TRUE(sim.control("fault bad-values 1"));
    // Index 50 is the middle of 101 lines. The count of 1 is used up by this reply, and the next
    // shows the short again.
    EXPECT_EQ(client.lines("data 0").value(50), "9.6 0.1");
    EXPECT_EQ(client.lines("data 0").value(50), "-1.000000000 0.000000000");
    // A given text as the middle line of the next reply of its kind only.
    ASSERT_TRUE(sim.control("data-line +-0.5 1e400"));
    ASSERT_TRUE(sim.control("freq-line 1234567890123456789012345"));
    // The frequency text was given last but is asked for first: each text waits for a reply of its
    // own kind, whatever the order.
    EXPECT_EQ(client.lines("frequencies").value(50), "1234567890123456789012345");
    EXPECT_EQ(client.lines("data 1").value(50), "+-0.5 1e400");
    EXPECT_EQ(client.lines("data 1").value(50), "0.000000000 0.000000000");
    // Back on the default grid: 50000 + 50 * 8999500 = 450025000.
    EXPECT_EQ(client.lines("frequencies").value(50), "450025000");
}

TEST(SimulatorTest, FaultsCorruptOnlyTheCountedReplies) {
    SimProcess sim({"--fault", "bad-freq:1", "--fault", "no-prompt:1", "--fault", "non-ascii:1",
                    "--fault", "short-capture"});
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    // The first reply has neither prompt nor a clean echo.
    client.send("version");
    // This reply has no prompt to wait for, so the read ends at the second line end, the one after
    // the version. The two stray bytes sit between the echoed command and its line end.
    const QByteArray first = client.readUntil(
        [](const QByteArray &got) { return got.endsWith("\r\n") && got.count("\r\n") == 2; });
    EXPECT_EQ(first, QByteArray("version\xff\xfe\r\n0.2.3-2\r\n"));
    // no-prompt and non-ascii were used up by "version", so lines() can rely on echo and prompt
    // again. bad-freq was not, as it waits for a frequency list.
    const auto freqs = client.lines("frequencies");
    ASSERT_EQ(freqs.size(), 101);
    EXPECT_TRUE(freqs[50].endsWith('O'));
    EXPECT_EQ(client.lines("frequencies").value(50).endsWith('O'), false);
    const QByteArray capture = client.exchange("capture");
    // sizeof counts the closing null too, so the limit is 10 + 153600 = 153610. A full reply has 9
    // + 153600 + 4 = 153613 bytes, so at least four must be missing.
    EXPECT_LT(capture.size(), int(sizeof("capture\r\n")) + 153600);
}

TEST(SimulatorTest, AnswersCommandsSentBackToBack) {
    SimProcess sim({"--scan-ms", "50"});
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    // A buffer flush as the program sends it, a timed scan and two queries in one write.
    client.send("\r\n\r\nscan 1000000 2000000 101\rversion\rcal");
    // Each blank line gives an empty echo and a prompt, and the line feed after a carriage return
    // adds nothing. The replies must stay in order although the scan takes 50 ms and the later
    // commands are already waiting.
    const QByteArray expected = "\r\nch> \r\nch> scan 1000000 2000000 101\r\nch> "
                                "version\r\n0.2.3-2\r\nch> cal\r\n";
    // Five prompts: two for the blank lines and one each for scan, version and cal.
    const QByteArray got =
        client.readUntil([](const QByteArray &g) { return g.count("ch> ") == 5; });
    // Only the start is compared, as the text of the cal status is not fixed here.
    EXPECT_TRUE(got.startsWith(expected)) << got.toStdString();
    // Blank lines do not appear in the log.
    EXPECT_EQ(sim.commandLog(), (QStringList{"scan 1000000 2000000 101", "version", "cal"}));
}

TEST(SimulatorTest, ClientsMayReopenThePort) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    for (int i = 0; i < 3; ++i) {
        // The client closes the terminal at the end of each pass, so the simulator has to outlast
        // a moment with no client at all.
        PtyClient client(sim.portPath());
        ASSERT_TRUE(client.isOpen());
        EXPECT_EQ(client.lines("version").value(0), "0.2.3-2");
    }
}

TEST(SimulatorTest, ScanTimeDelaysOnlyThePrompt) {
    SimProcess sim({"--scan-ms", "400"});
    ASSERT_TRUE(sim.started());
    PtyClient client(sim.portPath());
    client.send("scan 1000000 2000000 101");
    const QByteArray echo = "scan 1000000 2000000 101\r\n";
    // Equality, not just a prefix: the echo must come at once and without the prompt.
    EXPECT_EQ(client.readUntil([&](const QByteArray &got) { return got.size() >= echo.size(); }),
              echo);
    // A quiet time of 100 ms, well inside the 400 ms of the scan; here the time-out is the
    // expected outcome.
    EXPECT_EQ(client.readUntil([](const QByteArray &got) { return !got.isEmpty(); }, 100), "");
    EXPECT_EQ(client.readUntil([](const QByteArray &got) { return got.endsWith(kPrompt); }),
              kPrompt);
}

// A paced line hands the reply over no faster than its rate, whole and in order.
TEST(SimulatorTest, LinkRateStretchesTransfers) {
    SimProcess paced({"--link-bytes-per-s", "10000"});
    ASSERT_TRUE(paced.started());
    PtyClient client(paced.portPath());
    QElapsedTimer timer;
    timer.start();
    const QByteArray reply = client.exchange("frequencies");
    // Elapsed time times rate gives the bytes the line may have passed. The reply has 1112 bytes,
    // so with the 200 bytes of slack below at least 92 ms must have gone by.
    const qint64 elapsedMs = timer.elapsed();
    ASSERT_TRUE(reply.startsWith("frequencies\r\n50000\r\n"));
    ASSERT_TRUE(reply.endsWith("900000000\r\nch> "));
    // The echo and 101 frequencies; the prompt has no line end.
    EXPECT_EQ(reply.count('\n'), 102);
    // Over a kilobyte at 10 kB/s; the unpaced line needs a few milliseconds.
    EXPECT_GE(elapsedMs * 10000 / 1000, reply.size() - 200);

    // An unpaced simulator must send the very same bytes, so pacing changes the timing and nothing
    // else.
    SimProcess fast;
    ASSERT_TRUE(fast.started());
    PtyClient other(fast.portPath());
    EXPECT_EQ(other.exchange("frequencies"), reply);
}

TEST(SimulatorTest, TerminationRemovesTheLink) {
    QTemporaryDir dir;
    const QString link = dir.filePath("vna");
    {
        // Lives in an inner block so that its destructor ends the simulator before the link is
        // checked.
        SimProcess sim({"--link", link});
        ASSERT_TRUE(sim.started());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.portPath());
        PtyClient client(link);
        EXPECT_EQ(client.lines("version").value(0), "0.2.3-2");
    }
    // Asks about the link itself. A test for existence would follow it and miss a leftover link
    // whose terminal is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SimulatorTest, WrongArgumentsExitWithCode2) {
    struct Case {
        QStringList args;
        // A fragment that must appear somewhere in the message, not the full text.
        const char *message;
    } cases[] = {
        {{"--dut", "lowpass:1M"}, "lowpass"},
        {{"--model", "nanovna-x"}, "unknown model"},
        {{"--fault", "bogus:1"}, "unknown fault"},
        {{"--noise"}, "needs a value"},
        {{"--noise", "nan"}, "--noise"},
        {{"--noise", "inf"}, "bad value for --noise: inf"},
        {{"--scan-ms", "-1"}, "bad value for --scan-ms"},
        {{"--points", "0"}, "bad value for --points"},
        {{"--points", "10001"}, "bad value for --points"},
        {{"--device-cal=maybe"}, "bad value for --device-cal: maybe"},
        {{"--dut", "cable:1,0,open"}, "velocity factor"},
        {{"--dut", "cable:1,0.66,nan"}, "bad cable load: nan"},
        {{"--dut", "lowpass:1M,1.0000001"}, "filter order"},
        {{"--dut", "bandpass:0,1M,3"}, "filter frequencies"},
        {{"--dut", "atten:nan"}, "bad value in atten:nan"},
        {{"--frobnicate", "1"}, "unknown option: --frobnicate"},
        {{"--frobnicate"}, "unknown option: --frobnicate"},
        {{"-x"}, "unknown option: -x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        process.start(VANTREL_BIN_DIR "/vantrel-sim", c.args);
        // Arguments accepted by mistake would leave the simulator running, and the test then fails
        // here after five seconds.
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        // One line, named after the program.
        EXPECT_TRUE(err.startsWith("vantrel-sim: ")) << err.toStdString();
        // With the prefix checked above, this rules out a usage text or a second message after the
        // error.
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    }
}

// A device-under-test file that cannot be played back whole stops the simulator before it
// opens its terminal: exit 1 with the reader's message, in bounded memory; so does a file too
// large for the memory the simulator may use.
TEST(SimulatorTest, UnreadableDutFilesExitWithCode1) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.s2p");
    const QString big = dir.filePath("big.s2p");
    {
        // Both files are closed at the end of this block, which writes out buffered data before a
        // simulator reads them.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# Hz S RI R 50\n1 0 0 0 0 0 0 0 0\n2 x 0 0 0 0 0 0 0\n3 0 0 0 0 0 0 0 0\n");
        QFile b(big);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        QByteArray text = "# Hz S RI R 50\n";
        for (int i = 1; i <= 1000000; ++i)
            text += QByteArray::number(i) + " 0.5 0.25 0.125 0.5 0.125 0.5 0.5 0.25\n";
        b.write(text);
    }
    struct Case {
        const char *name;
        QString path;
        // In bytes; -1 marks the cases that run without a limit and have their peak memory checked
        // instead.
        long long addressSpaceLimit;
        QString stderrIs;
    };
    const Case cases[] = {
        {"damaged", damaged, -1,
         "vantrel-sim: file: cannot read '" + damaged +
             "': line 3: Not a number: 2 x 0 0 0 0 0 0 0"},
        {"missing", "/nonexistent/none.s2p", -1,
         "vantrel-sim: file: cannot read '/nonexistent/none.s2p': No such file or directory"},
        {"a million points in 150 MB", big, 150 * 1024 * 1024LL, "vantrel-sim: out of memory"},
    };
    const QString sim = QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim");
    // The peak memory of a run that loads no device file, as the base for the comparison below.
    const long long baseKiB = run_child(sim, {"--help"}).peakRssKiB;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // AddressSanitizer reserves a huge address space for itself, so a program built with it
        // cannot run under such a limit.
        if (c.addressSpaceLimit >= 0 && kUnderAddressSanitizer)
            continue;
        ChildOptions options;
        options.timeoutMs = 20000;
        options.addressSpaceLimitBytes = c.addressSpaceLimit;
        const ChildResult r = run_child(sim, {"--dut", "file:" + c.path}, options);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // (the core's own log line of the failure may come before it)
        EXPECT_EQ(r.errLines().value(r.errLines().size() - 1), c.stderrIs) << r.err.toStdString();
        std::cout << "    " << c.name << ": peak " << r.peakRssKiB << " KiB (simulator alone "
                  << baseKiB << " KiB)\n";
        // The files without a limit may cost at most 16 MiB over the base. The limited case is
        // left out, since it is meant to fill its memory, and so are sanitizer builds, whose own
        // overhead would blur the figure.
        if (!kUnderAddressSanitizer && c.addressSpaceLimit < 0) {
            EXPECT_LT(r.peakRssKiB, baseKiB + 16 * 1024);
        }
    }
}

} // namespace

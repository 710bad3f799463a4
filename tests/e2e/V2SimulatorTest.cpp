// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's V2-class boards seen at the byte level through a real pseudo-terminal: the
// firmware's register array, opcodes, FIFO, queue, first pass, screen and bootloader mode.
#include "SimProcess.h"
#include "core/hardware/SerialPort.h"
#include "core/hardware/V2Protocol.h"
#include "sim/V2Device.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A client of one simulated board.
struct Board {
    explicit Board(const QString &model, QStringList more = {})
        : sim(QStringList{"--model", model} + more) {
        if (sim.started())
            port.open(sim.portPath());
    }
    QByteArray ask(const QByteArray &command, int bytes, double seconds = 3.0) {
        port.write(command);
        return bytes > 0 ? port.read(bytes, seconds) : QByteArray();
    }
    // The frequency indices of `count` records read with `18 30 NN`.
    std::vector<int> indices(int nn, int count, double seconds = 10.0) {
        const QByteArray bytes = ask(v2::readFifo(v2::ValuesFifo, nn), count * 32, seconds);
        std::vector<int> out;
        for (int i = 0; i + 32 <= bytes.size(); i += 32) {
            EXPECT_TRUE(v2::recordIntact(bytes.constData() + i));
            out.push_back(v2::parseRecord(bytes.constData() + i).index);
        }
        return out;
    }
    SimProcess sim;
    SerialPort port;
};

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list)
        out += char(b);
    return out;
}

} // namespace

TEST(V2Simulator, IdentityRegistersPerModel) {
    struct Case {
        const char *model;
        int revision, major, minor;
    };
    const Case cases[] = {{"v2", 2, 1, 3}, {"v2plus4", 4, 1, 3}, {"v2-bootloader", 0, 0xff, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Board b(QString::fromLatin1(c.model));
        ASSERT_TRUE(b.port.isOpen());
        EXPECT_EQ(b.ask(QByteArray(8, '\0') + '\x0d', 1), "2");
        // One read spans variant, protocol, revision, firmware major and minor.
        EXPECT_EQ(b.ask(v2::readRegister(v2::DeviceVariant, 8), 8),
                  bytes({2, 1, c.revision, c.major, c.minor, 0, 0, 0}));
        const QByteArray id = b.ask(v2::readRegister(v2::DeviceId, 8), 8) +
                              b.ask(v2::readRegister(v2::DeviceId + 8, 4), 4);
        EXPECT_EQ(id, V2Device::deviceId(c.revision));
    }
}

// Writes store bytes from their address on; an unknown opcode takes three bytes.
TEST(V2Simulator, RegistersAreOneByteArrayAndUnknownOpcodesTakeThreeBytes) {
    Board b(QStringLiteral("v2"));
    ASSERT_TRUE(b.port.isOpen());
    b.ask(v2::writeRegister(v2::SweepStartHz, 0x1122334455667788ull, 8), 0);
    b.ask(v2::writeRegister(v2::SweepStartHz, 0xaabbccddull, 4), 0);
    EXPECT_EQ(v2::fromLittleEndian(b.ask(v2::readRegister(v2::SweepStartHz, 8), 8)),
              0x11223344aabbccddull);
    // 0x55 eats the next two indications; the third answers.
    EXPECT_EQ(b.ask(bytes({0x55, 0x0d, 0x0d, 0x0d}), 2, 0.5), "2");
    const QStringList log = b.sim.commandLog();
    EXPECT_TRUE(log.contains("unknown 55"));
    EXPECT_TRUE(log.contains("write4 00 2864434397"));
    EXPECT_TRUE(log.contains("usb mode on"));
}

// Count 0 reads the whole sweep; repeats come as records of their own; other FIFO addresses
// answer nothing.
TEST(V2Simulator, FifoReads) {
    Board b(QStringLiteral("v2"), {"--scan-ms", "0"});
    ASSERT_TRUE(b.port.isOpen());
    b.ask(v2::writeRegister(v2::SweepPoints, 5, 2) + v2::writeRegister(v2::ValuesFifo, 0, 1), 0);
    EXPECT_EQ(b.indices(0, 5), (std::vector<int>{0, 1, 2, 3, 4}));
    b.ask(v2::writeRegister(v2::ValuesPerFrequency, 2, 2) + v2::writeRegister(v2::ValuesFifo, 0, 1),
          0);
    EXPECT_EQ(b.indices(6, 6), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_TRUE(b.ask(v2::readFifo(0x31, 4), 32, 0.3).isEmpty());
    EXPECT_EQ(b.ask(QByteArray(1, '\x0d'), 1), "2");
}

// A host that does not read loses the newest points, not the oldest.
TEST(V2Simulator, TheQueueDropsTheNewestPoints) {
    Board b(QStringLiteral("v2"), {"--scan-ms", "101"}); // 1 ms a point, 1.8 on the first pass
    ASSERT_TRUE(b.port.isOpen());
    b.ask(v2::writeRegister(v2::SweepPoints, 1000, 2) + v2::writeRegister(v2::ValuesFifo, 0, 1), 0);
    QThread::msleep(500);
    const std::vector<int> got = b.indices(0, 1000);
    ASSERT_EQ(got.size(), 1000u);
    for (int i = 0; i < V2Device::kQueueRecords; ++i)
        ASSERT_EQ(got[size_t(i)], i);
    EXPECT_GT(got[V2Device::kQueueRecords], V2Device::kQueueRecords + 50);
}

// After a write of the start, step or points the boards with electronic calibration measure
// their first pass 1.8 times slower; the Plus4 has none.
TEST(V2Simulator, TheFirstPassIsSlowOnBoardsWithElectronicCalibration) {
    const auto passSeconds = [](const QString &model, bool rewrite) {
        Board b(model, {"--scan-ms", "101"});
        EXPECT_TRUE(b.port.isOpen());
        b.ask(v2::writeRegister(v2::SweepPoints, 1024, 2), 0);
        b.indices(0, 1024, 20); // the first pass after connecting
        QElapsedTimer t;
        t.start();
        b.ask((rewrite ? v2::writeRegister(v2::SweepStartHz, 1000000, 8) : QByteArray()) +
                  v2::writeRegister(v2::ValuesFifo, 0, 1),
              0);
        EXPECT_EQ(b.indices(0, 1024, 20).size(), 1024u);
        return double(t.elapsed()) / 1000.0;
    };
    const double slow = passSeconds(QStringLiteral("v2"), true);
    const double plain = passSeconds(QStringLiteral("v2"), false);
    const double plus4 = passSeconds(QStringLiteral("v2plus4"), true);
    EXPECT_GE(slow, 1024 * 1.8e-3 * 0.99);
    EXPECT_GE(plain, 1024 * 1e-3 * 0.99);
    EXPECT_GE(plus4, 1024 * 1e-3 * 0.99);
    EXPECT_GT(slow - plain, 0.4) << slow << " " << plain;
    EXPECT_GT(slow - plus4, 0.4) << slow << " " << plus4;
}

TEST(V2Simulator, ScreenPerModelAndLeavingUsbMode) {
    struct Case {
        const char *model;
        int w, h;
    };
    for (const Case &c : {Case{"v2", 320, 240}, Case{"v2plus4", 480, 320}}) {
        SCOPED_TRACE(c.model);
        Board b(QString::fromLatin1(c.model));
        ASSERT_TRUE(b.port.isOpen());
        const QByteArray screen =
            b.ask(v2::writeRegister(v2::ScreenCapture, 0, 1), 5 + c.w * c.h * 2);
        ASSERT_EQ(screen.size(), 5 + c.w * c.h * 2);
        EXPECT_EQ(v2::fromLittleEndian(screen.mid(0, 2)), uint64_t(c.w));
        EXPECT_EQ(v2::fromLittleEndian(screen.mid(2, 2)), uint64_t(c.h));
        EXPECT_EQ(screen[4], 16);
        for (int y = 0; y < c.h; y += 7)
            for (int x = 0; x < c.w; x += 5)
                ASSERT_EQ(v2::fromLittleEndian(screen.mid(5 + 2 * (y * c.w + x), 2)),
                          V2Device::screenPixel(x, y, c.w, c.h));
        b.ask(v2::writeRegister(v2::DataMode, 2, 1), 0);
        EXPECT_EQ(b.ask(QByteArray(1, '\x0d'), 1), "2");
        EXPECT_EQ(b.sim.commandLog().mid(b.sim.commandLog().indexOf("write1 26 2")),
                  (QStringList{"write1 26 2", "usb mode off", "indicate"}));
    }
}

TEST(V2Simulator, BootloaderNeverAnswersFifoReads) {
    Board b(QStringLiteral("v2-bootloader"));
    ASSERT_TRUE(b.port.isOpen());
    EXPECT_TRUE(b.ask(v2::readFifo(v2::ValuesFifo, 1), 32, 1.0).isEmpty());
    EXPECT_EQ(b.ask(QByteArray(1, '\x0d'), 1), "2");
}

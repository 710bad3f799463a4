// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/Hardware.h"
#include "LogCapture.h"
#include "core/app/AppState.h"
#include "core/hardware/InvalidVNA.h"
#include "core/hardware/NanoVNA.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Hardware, MatchingPortsKeepsAnalysersInOrder) {
    LogCapture logs;
    const std::vector<Hardware::PortDescription> ports = {
        {"/dev/ttyACM0", true, 0x0483, 0x5740},
        {"/dev/ttyUSB0", true, 0x0403, 0x6001},
        {"/dev/ttyS0", false, 0, 0},
        {"/dev/ttyACM1", true, 0x0483, 0x5741},
        {"/dev/ttyACM2", true, 0x0483, 0x5740},
        {"/dev/ttyACM3", true, 0x04b4, 0x0008}, // a V2-class analyser
        {"/dev/ttyACM4", true, 0x04b4, 0x0009},
        {"/dev/ttyACM5", true, 0x0483, 0x0008},
    };
    EXPECT_EQ(Hardware::matchingPorts(ports),
              QStringList({"/dev/ttyACM0", "/dev/ttyACM2", "/dev/ttyACM3"}));
    EXPECT_TRUE(logs.has(vlog::Level::Info, "Found NanoVNA (04b4 0008) on port /dev/ttyACM3"));
    EXPECT_TRUE(logs.has(vlog::Level::Info, "Found NanoVNA (0483 5740) on port /dev/ttyACM0"));
    EXPECT_FALSE(logs.contains("/dev/ttyACM1"));
}

TEST(Hardware, GetPortEnumeratesWithoutFailing) {
    // No analyser is attached to a build machine; the search must still return cleanly.
    for (const QString &name : Hardware::getPort())
        EXPECT_FALSE(name.isEmpty());
}

// An InvalidVNA can be used like a real device: queries return empty or neutral values and
// commands do nothing visible. Callers therefore need no null check, but must ask isValid to tell
// it apart.
TEST(InvalidVNA, NeutralEverywhere) {
    InvalidVNA vna;
    EXPECT_EQ(vna.name, "Invalid");
    EXPECT_FALSE(vna.isValid());
    EXPECT_EQ(vna.version.toString(), "0.0.0");
    EXPECT_TRUE(vna.readFrequencies().isEmpty());
    EXPECT_TRUE(vna.readValues11().isEmpty());
    EXPECT_TRUE(vna.readValues("data 0").isEmpty());
    EXPECT_TRUE(vna.readFirmware().isEmpty());
    EXPECT_TRUE(vna.getFeatures().isEmpty());
    EXPECT_EQ(vna.getCalibration(), "Unknown");
    EXPECT_TRUE(vna.getScreenshot().isNull());
    // These have no result to compare; an exception from one of them would fail the test.
    vna.flushSerialBuffers();
    vna.writeSerial("resume");
    vna.setSweep(1, 2);
    vna.resetSweep(1, 2);
}

TEST(NanoVNA, ScreenshotPixels) {
    struct Case {
        int x, y;
        quint16 pixel;
        quint32 argb;
    };
    // Four corners and one inner point, so a swap of x and y or a wrong row length shows. The
    // expected colours shift the 5 or 6 bits up and leave the low bits zero: full red 31 becomes
    // 0xF8, full green 63 becomes 0xFC, and white is F8FCF8 rather than FFFFFF.
    const Case cases[] = {
        {0, 0, 0xF800, 0xFFF80000},     {319, 0, 0x07E0, 0xFF00FC00},
        {0, 239, 0x001F, 0xFF0000F8},   {319, 239, 0xFFFF, 0xFFF8FCF8},
        {100, 100, 0x0000, 0xFF000000},
    };
    QByteArray raw(NanoVNA::ScreenBytes, '\0');
    for (const Case &c : cases) {
        // Rows follow each other from the top, two bytes per pixel with the high byte first. For
        // (319, 239) this gives 2 * (239 * 320 + 319) = 153598, the last pair in the buffer.
        const int at = 2 * (c.y * NanoVNA::ScreenWidth + c.x);
        raw[at] = char(c.pixel >> 8);
        raw[at + 1] = char(c.pixel & 0xFF);
    }
    const ScreenPicture image = NanoVNA::imageFromRgb565(raw);
    ASSERT_EQ(image.size(), QSize(320, 240));
    for (const Case &c : cases)
        EXPECT_EQ(image.pixel(c.x, c.y), c.argb) << c.x << "," << c.y;

    // A buffer one byte short gives a null picture rather than one with a damaged last pixel.
    EXPECT_TRUE(NanoVNA::imageFromRgb565(raw.left(NanoVNA::ScreenBytes - 1)).isNull());
    EXPECT_TRUE(NanoVNA::imageFromRgb565(QByteArray()).isNull());
}

TEST(SerialPort, FailuresAreSerialErrors) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A path that does not exist, a regular file, a directory and an empty name each fail
    // differently in the system, but must reach the caller as the same exception type.
    const QString names[] = {dir.filePath("missing"), plain.fileName(), dir.path(), ""};
    for (const QString &name : names) {
        SerialPort port;
        EXPECT_THROW(port.open(name), SerialError) << name.toStdString();
        EXPECT_FALSE(port.isOpen());
    }
    SerialPort closed;
    EXPECT_THROW(closed.readLine(), SerialError);
    EXPECT_THROW(closed.read(1, 0.01), SerialError);
    EXPECT_THROW(closed.write("info\r"), SerialError);
    EXPECT_THROW(closed.discardInput(), SerialError);
    // Closing a port that was never opened must not throw, unlike the calls before it.
    closed.close();
}

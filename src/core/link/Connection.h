// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class AppState;
class VNA;

// Opening and closing the analyser's port, shared by the main window and the command-line tool.

// Opens `portName` under serialLock at 115200 8N1 with a 0.05 s read time-out. Logs
// "Opening serial port %s", or on failure ERROR "Tried to open %s and failed: %s" and returns
// false with the reason in `error`.
bool open_serial_port(AppState &app, const QString &portName, QString *error = nullptr);

// Seconds an exchange waits for the prompts of earlier range commands: the setting
// SerialPromptWait (default 15, a slow scan's worst case) in whole seconds, clamped to
// kMinPromptWaitSeconds to kMaxPromptWaitSeconds as the device settings field shows it; the
// default for a value that is not a positive number.
constexpr int kMinPromptWaitSeconds = 1;
constexpr int kMaxPromptWaitSeconds = 120;
double prompt_wait_setting();

// The device's own averaging and output power as the device settings store them
// (DeviceAveraging 1 to 255, 0: as the analyser has it; OutputPower 0 to 3, -1: as the analyser
// has it), and their hand-over to a driver whose analyser offers them.
int device_averaging_setting();
int output_power_setting();
void apply_device_settings(VNA &vna, int averaging, int power);
// True when the analyser offers its own averaging and power (a V2-class board).
bool offers_device_settings(const VNA &vna);
// The device settings' IF bandwidth in Hz (IFBandwidth), set at each connection on a board
// that offers the setting. The text shell's output power is OutputPower as above.
inline constexpr const char *kIfBandwidthKey = "IFBandwidth";
void apply_bandwidth_setting(VNA &vna);

// Identifies the analyser on the open port and makes its driver the application's (and the
// worker's), with input validation as given.
std::shared_ptr<VNA> connect_driver(AppState &app, bool validateInput);

// Closes the port under serialLock ("Closing connection to NanoVNA"). The driver stays.
void close_serial_port(AppState &app);

// Throws away what the port has received but nobody read, under serialLock.
void discard_serial_input(AppState &app);

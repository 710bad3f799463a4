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

// The device settings' IF bandwidth (Hz) and output power (0 to 3, 255 automatic), applied
// to a board that offers them at each connection.
inline constexpr const char *kIfBandwidthKey = "IFBandwidth";
inline constexpr const char *kOutputPowerKey = "OutputPower";
void apply_board_settings(VNA &vna);

// Identifies the analyser on the open port and makes its driver the application's (and the
// worker's), with input validation as given.
std::shared_ptr<VNA> connect_driver(AppState &app, bool validateInput);

// Closes the port under serialLock ("Closing connection to NanoVNA"). The driver stays.
void close_serial_port(AppState &app);

// Throws away what the port has received but nobody read, under serialLock.
void discard_serial_input(AppState &app);

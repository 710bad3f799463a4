// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimConfig.h"

#include "sim/BoardProfile.h"

#include <cmath>

// Turns the command line into a SimConfig and holds the checks on names and numbers that the
// control lines share with it. parse() walks the arguments once: takeFlag() tries each as a plain
// switch, then the name is looked up in valueOptions() and setOption() converts and stores its
// value. The first message from setOption() ends the parse, and the half-filled configuration is
// dropped with it. Fields that no argument touches keep the defaults of SimConfig, except the scan
// time of a V2 model, which is settled after the last argument. Fault and device texts are stored
// as given and are not examined during the parse.
bool is_board_model(const QString &model) { return BoardProfile::find(model).has_value(); }

// Text-shell models only. The V2 names are left out on purpose of the test's users: setOption()
// asks is_v2_model() as well, while the "model" control line in SimShell asks this alone and so
// refuses "v2" at run time.
bool is_sim_model(const QString &model) {
    return model == QLatin1String("nanovna") || model == QLatin1String("nanovna-h") ||
           model == QLatin1String("nanovna-f") || model == QLatin1String("unknown") ||
           is_board_model(model);
}

// Exact, case-sensitive names, like those above: "V2" is no model. A name added here is accepted
// by --model at once and also gets the V2 scan time in parse().
bool is_v2_model(const QString &model) {
    return model == QLatin1String("v2") || model == QLatin1String("v2plus4") ||
           model == QLatin1String("v2-bootloader");
}

// `out` must point to a FaultText and is written before the count is known to be good, so after a
// false return its contents mean nothing. `error` may be null. "drop-after:3" gives the name
// "drop-after" and count 3; "flood" gives hasCount false and count 0.
bool split_fault(const QString &fault, FaultText *out, QString *error) {
    // The first colon divides the text. A second one lands in the count and makes the conversion
    // fail: "flood:1:2" leaves "1:2", which is no number.
    const int colon = fault.indexOf(QLatin1Char(':'));
    out->name = (colon < 0 ? fault : fault.left(colon)).trimmed();
    bool ok = true;
    // Kept apart from the count because "flood" and "flood:0" mean opposite things to
    // SimShell::addFault(), though both have count 0.
    out->hasCount = colon >= 0;
    // A colon with nothing behind it is an error, not a missing count: toInt() fails on the empty
    // text. Without a colon `ok` keeps its true from above.
    out->count = out->hasCount ? fault.mid(colon + 1).trimmed().toInt(&ok) : 0;
    if (ok && out->count >= 0)
        return true;
    if (error)
        *error = QStringLiteral("bad fault count: %1").arg(fault);
    return false;
}

// Both tests are needed: infinity passes sigma >= 0.0 and is stopped only by isfinite().
bool is_noise_sigma(double sigma) { return std::isfinite(sigma) && sigma >= 0.0; }

namespace {

// The options that take no value; false when `arg` is none of them.
bool takeFlag(SimConfig &config, const QString &arg) {
    // The whole argument is compared, so "--raw=on" is not taken here; parse() then splits it and
    // reports "--raw" as an unknown option.
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
        config.help = true;
    else if (arg == QLatin1String("--raw"))
        config.raw = true;
    else if (arg == QLatin1String("--no-capture"))
        config.capture = false;
    else if (arg == QLatin1String("--v2-no-checksum"))
        config.v2Checksums = false;
    else
        return false;
    // Reached only after one of the matches above, which tells parse() to go on to the next
    // argument.
    return true;
}

// Has to agree with the branches of setOption(). A name listed here without a branch there would
// be accepted and do nothing, as `ok` stays true; a branch without an entry here would never be
// reached, because parse() looks the name up first.
const QStringList &valueOptions() {
    static const QStringList options = {QStringLiteral("--model"),
                                        QStringLiteral("--firmware"),
                                        QStringLiteral("--dut"),
                                        QStringLiteral("--noise"),
                                        QStringLiteral("--seed"),
                                        QStringLiteral("--scan-ms"),
                                        QStringLiteral("--link-bytes-per-s"),
                                        QStringLiteral("--fault"),
                                        QStringLiteral("--control"),
                                        QStringLiteral("--link"),
                                        QStringLiteral("--log"),
                                        QStringLiteral("--separator"),
                                        QStringLiteral("--device-cal"),
                                        QStringLiteral("--points"),
                                        QStringLiteral("--scan-bin")};
    return options;
}

// Sets the option `name` (one of valueOptions) to `value`; what is wrong with it, or nothing.
QString setOption(SimConfig &config, const QString &name, const QString &value) {
    // Stays true for options that take any text. The numeric branches store first and check
    // afterwards; that works because parse() gives up the whole configuration when a message comes
    // back.
    bool ok = true;
    if (name == QLatin1String("--model")) {
        // The command line offers both families, so both tests must fail before a name is refused.
        if (!is_sim_model(value) && !is_v2_model(value))
            return QStringLiteral("unknown model: %1").arg(value);
        config.model = value;
    } else if (name == QLatin1String("--firmware")) {
        // Not checked for a version number. SimShell::scanKnown() searches the text later, and a
        // text without a three-part number makes "scan" unknown.
        config.firmware = value;
    } else if (name == QLatin1String("--dut")) {
        // Only stored: a misspelt device passes the parse and has to be reported by whoever turns
        // the text into a Dut.
        config.dut = value;
    } else if (name == QLatin1String("--noise")) {
        config.noiseSigma = value.toDouble(&ok);
        ok = ok && is_noise_sigma(config.noiseSigma);
    } else if (name == QLatin1String("--seed")) {
        config.seed = value.toULongLong(&ok);
    } else if (name == QLatin1String("--scan-ms")) {
        config.scanMs = value.toInt(&ok);
        // As with the noise, "abc" converts to 0 and would pass the range test alone; `ok` is what
        // refuses it.
        ok = ok && config.scanMs >= 0;
        // Needed because 0 is a legal value as well as the default. Without this mark, "--scan-ms
        // 0" on a V2 model could not be told from no option at all.
        config.scanMsGiven = true;
    } else if (name == QLatin1String("--link-bytes-per-s")) {
        config.linkBytesPerS = value.toLongLong(&ok);
        // 0 is allowed and means no limit on the line.
        ok = ok && config.linkBytesPerS >= 0;
    } else if (name == QLatin1String("--fault")) {
        // The one option that adds up when repeated; for the others the last value wins. The text
        // is split and checked later, by code such as SimShell::addFault().
        config.faults << value;
    } else if (name == QLatin1String("--control")) {
        config.controlPath = value;
    } else if (name == QLatin1String("--link")) {
        config.linkPath = value;
    } else if (name == QLatin1String("--log")) {
        config.logPath = value;
    } else if (name == QLatin1String("--separator")) {
        config.separator = value;
        ok = value == QLatin1String("dot") || value == QLatin1String("comma");
    } else if (name == QLatin1String("--device-cal") || name == QLatin1String("--scan-bin")) {
        // One check for both on/off options; the value is stored below even when it is neither,
        // and the message then ends the parse.
        ok = value == QLatin1String("on") || value == QLatin1String("off");
        // deviceCal is a plain bool, but scanBin has three states: -1 leaves the choice to the
        // board, so "on" and "off" have to become 1 and 0.
        if (name == QLatin1String("--device-cal"))
            config.deviceCal = value == QLatin1String("on");
        else
            config.scanBin = value == QLatin1String("on") ? 1 : 0;
    } else if (name == QLatin1String("--points")) {
        config.points = value.toInt(&ok);
        // 0 is refused because in SimConfig it means the board's own number of points. "--points
        // 1001" passes, "--points 0" and "--points 10001" do not.
        ok = ok && config.points >= 1 && config.points <= 10000;
    }
    // An empty string is the sign of success that parse() tests for, so a message must not be
    // empty.
    return ok ? QString() : QStringLiteral("bad value for %1: %2").arg(name, value);
}

} // namespace

// `args` must not contain the program name, which would be refused as an unexpected argument.
// `error` may be null and is written only on failure. --help does not end the walk: "--help
// --bogus" still fails.
std::optional<SimConfig> SimConfig::parse(const QStringList &args, QString *error) {
    SimConfig config;
    // Returns an empty optional of the full type so that each check below can set the message and
    // leave in one statement.
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return std::optional<SimConfig>();
    };
    // The index also moves inside the body, when an option takes the argument after it as its
    // value.
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        if (takeFlag(config, arg))
            continue;
        // Every other option takes a value, as "--opt VALUE" or "--opt=VALUE".
        QString name = arg;
        QString value;
        // The first equals sign divides name and value, so a value may hold more of them:
        // "--log=a=b" names the file "a=b".
        const int eq = arg.indexOf(QLatin1Char('='));
        // Only arguments with two dashes are split. "-x=1" stays whole and is reported under that
        // full text as unknown.
        if (arg.startsWith(QLatin1String("--")) && eq > 0)
            name = arg.left(eq);
        // Comes before the lookup so that a stray word gets a message of its own instead of being
        // called an unknown option.
        if (!arg.startsWith(QLatin1Char('-')))
            return fail(QStringLiteral("unexpected argument: %1").arg(arg));
        // Done before a value is fetched: an unknown name at the end of the line is reported as
        // unknown, not as lacking a value.
        if (!valueOptions().contains(name))
            return fail(QStringLiteral("unknown option: %1").arg(name));
        // The two differ only after a split at the equals sign. "--log=" therefore gives an empty
        // value and does not swallow the next argument.
        if (name != arg) {
            value = arg.mid(eq + 1);
        } else {
            // Guards the read of the next argument when the option is the last one.
            if (i + 1 >= args.size())
                return fail(QStringLiteral("%1 needs a value").arg(arg));
            // Taken whatever it looks like: "--noise -1" reaches the range check, and "--log
            // --raw" logs to a file called "--raw".
            value = args[++i];
        }
        // setOption() gets the bare name, without the equals sign and value, so its comparisons
        // work for both spellings.
        const QString wrong = setOption(config, name, value);
        if (!wrong.isEmpty())
            return fail(wrong);
    }
    // A V2-class device measures about 100 points a second.
    if (config.isV2() && !config.scanMsGiven)
        config.scanMs = 1010;
    // The V2 scan time above has to wait for the end of the loop, since --model and --scan-ms may
    // come in either order. "--model v2" alone gives 1010 ms per 101 points, 10 ms each;
    // "--scan-ms 0 --model v2" keeps 0.
    return config;
}

// Written by hand, with nothing derived from the code: a change to the option names, to the
// defaults in SimConfig, to the 1010 ms in parse() or to the fault names in SimShell::addFault()
// has to be repeated here.
QString SimConfig::helpText() {
    // The compiler joins the pieces into one string, so each line carries its own \n; a piece
    // without it runs into the next.
    return QStringLiteral(
        "Usage: vantrel-sim [options]\n"
        "\n"
        "Simulates a NanoVNA-family analyser on a pseudo-terminal. The first line written to\n"
        "standard output is the path of the terminal to open; the simulator then answers the\n"
        "analyser's shell on it (echo, reply lines ended by CR LF, the prompt \"ch> \") until\n"
        "SIGTERM or SIGINT.\n"
        "\n"
        "Options:\n"
        "  --model M         nanovna (default), nanovna-h, nanovna-f, unknown (names no model),\n"
        "                    or v2, v2plus4, v2-bootloader (V2-class analysers speaking the\n"
        "                    binary register protocol: a V2_2 board, a V2 Plus4, a board in\n"
        "                    bootloader mode; see \"The v2 models\" below), nanovna-0.4,\n"
        "                    nanovna-0.8, nanovna-1.2, nanovna-h-1.2, nanovna-h4-1.2,\n"
        "                    nanovna-f-public: real boards as their firmware speaks (see\n"
        "                    \"Real boards\" below)\n"
        "  --v2-no-checksum  v2: records carry no checksum (zeros), as older firmware sends\n"
        "  --firmware TEXT   version text (default 0.2.3-2); before 0.2.0 \"scan\" is unknown\n"
        "  --no-capture      leave \"capture\" out of help and answer it as unknown\n"
        "  --dut DUT         device under test (default open), see below\n"
        "  --raw             put an imperfect analyser (directivity, source match, tracking,\n"
        "                    leakage) between the device and the readings\n"
        "  --noise SIGMA     Gaussian noise added to re and im of every reading\n"
        "  --seed N          noise seed (default 1); equal seeds give equal readings\n"
        "  --scan-ms N       measurement time per 101 points in ms (default 0; v2: 1010): delays\n"
        "                    the prompt after \"scan\" and \"sweep\", paces the v2 model's points\n"
        "  --link-bytes-per-s N\n"
        "                    send at most N bytes per second, as a USB serial line does\n"
        "                    (default 0: as fast as the terminal takes them)\n"
        "  --fault F         inject a fault (may be repeated), see below\n"
        "  --control PATH    create a FIFO at PATH that takes control lines while running\n"
        "  --link PATH       make a symlink PATH to the terminal (removed on exit)\n"
        "  --log FILE        append each received command line to FILE (default: stderr,\n"
        "                    prefixed by \"> \")\n"
        "  -h, --help        this text\n"
        "  --version         print the program's name and version\n"
        "\n"
        "Devices under test (values in SI units; suffixes p n u m k M G allowed):\n"
        "  open, short, load (50 ohm), thru\n"
        "  atten:DB                     matched attenuator\n"
        "  series-rlc:R,L,C             R, L and C in series from port 1 to ground (C 0: none)\n"
        "  parallel-rlc:R,L,C           R, L and C in parallel at port 1 (a 0 value: none)\n"
        "  lowpass:FC,ORDER  highpass:FC,ORDER\n"
        "  bandpass:F0,BW,ORDER  bandstop:F0,BW,ORDER\n"
        "                               matched Butterworth filters between the ports\n"
        "  cable:LENGTH_M,VF,LOAD       lossless 50 ohm cable at port 1 ending in open, short,\n"
        "                               load or an impedance in ohms\n"
        "  file:PATH                    play back S11 and S21 of a Touchstone file,\n"
        "                               interpolated onto the grid\n"
        "One-port devices have S21 = 0.\n"
        "\n"
        "Faults (N counts the affected replies from now on, unless said otherwise):\n"
        "  bad-values:N    one value line reads \"9.6 0.1\" in the next N data reads\n"
        "  bad-freq:N      one frequency line holds a non-digit in the next N frequency reads\n"
        "  no-prompt:N     the next N replies end without the prompt\n"
        "  drop-after:N    after N more commands the terminal closes and the simulator exits\n"
        "  short-capture   capture sends fewer than 153600 bytes (short-capture:N: next N only)\n"
        "  non-ascii:N     the echo lines of the next N replies carry bytes outside ASCII\n"
        "  flood           after the echo of the next command, bytes without any line end,\n"
        "                  endlessly (flood:N: N bytes, then the reply; flood:0 ends a flood)\n"
        "  long-lines:N    every reply line is padded with blanks to N bytes (0: off); a reply\n"
        "                  carries at most 8 MB of such lines\n"
        "  echo-no-prompt  commands are echoed, never answered nor prompted for\n"
        "                  (echo-no-prompt:N: the next N only; :0 ends it)\n"
        "  prompt-before-echo\n"
        "                  the prompt comes before the echo instead of after the reply\n"
        "                  (prompt-before-echo:N: the next N only; :0 ends it)\n"
        "  range-error:N   the next N range commands (\"scan\" or \"sweep\" with a range)\n"
        "                  answer \"error: ... range not accepted\" and measure nothing\n"
        "  range-unknown:N the next N range commands are answered as unknown (\"scan?\")\n"
        "  short-scan:N    real boards: the next N scan replies stop half way (the prompt\n"
        "                  follows)\n"
        "\n"
        "Control lines (one per line on the --control FIFO; applied before the next command):\n"
        "  dut DUT | fault NAME [N] | model M | firmware TEXT | noise SIGMA | raw on|off |\n"
        "  scan-ms N | capture on|off |\n"
        "  data-line TEXT | freq-line TEXT   the middle line of the next data or frequency\n"
        "                                    reply reads TEXT\n"
        "\n"
        "Real boards (--model), each speaking its firmware line's shell: echo byte by byte,\n"
        "numbers in single precision, its own identification, refusals and 32-bit arguments:\n"
        "  nanovna-0.4       NanoVNA, original firmware before 0.7 (the shell's own info)\n"
        "  nanovna-0.8       NanoVNA, original firmware 0.8.0: scan with mask 7\n"
        "  nanovna-1.2       NanoVNA, community firmware (F072 build) without p:N in its\n"
        "                    version line nor scan_bin; bandwidth and power\n"
        "  nanovna-h-1.2     NanoVNA-H, community firmware 1.2.43 with scan_bin\n"
        "  nanovna-h4-1.2    NanoVNA-H4, community firmware 1.2.52: 401 points, 480 x 320\n"
        "                    screen, bandwidths 4000 Hz to 10 Hz\n"
        "  nanovna-f-public  NanoVNA-F, its published FreeRTOS firmware: 6 decimals, no info,\n"
        "                    version nor capture\n"
        "Their measuring time follows the IF bandwidth (2 / bandwidth a point); --scan-ms sets\n"
        "it per 101 points at the board's default bandwidth instead. Their options:\n"
        "  --separator dot|comma  the community firmware's number separator\n"
        "  --device-cal on|off    the device applies its own calibration to what it reports\n"
        "                         (the scan mask's raw bit still gives raw values)\n"
        "  --points N             points per scan other than the board's (p:N, e.g. 1001)\n"
        "  --scan-bin on|off      offer scan_bin (community firmware) or not\n"
        "and the control lines \"separator dot|comma\" and \"device-cal on|off\".\n"
        "\n"
        "The v2 models answer the binary register protocol as the boards' firmware does\n"
        "(indication, registers as one byte array, the FIFO of 32-byte records, the screen at\n"
        "0xee, the unique ID at 0xd0..0xdb) with the same devices under test, --raw, --noise\n"
        "and --seed. They measure continuously at --scan-ms per 101 points (the first pass\n"
        "after a write of 0x00, 0x10 or 0x20 takes 1.8 times as long on v2, which has\n"
        "electronic calibration) and queue at most 127 records, dropping the newest when the\n"
        "host does not read. v2: revision 2, 1024 points, a 320 x 240 screen; v2plus4:\n"
        "revision 4, 65536 points, 480 x 320; v2-bootloader: firmware major 0xff, FIFO reads\n"
        "unanswered. Faults (N counts FIFO reads unless said otherwise):\n"
        "  drop-after:N    after N more answered commands the terminal closes\n"
        "  bad-checksum:N  one record of each of the next N FIFO reads has a wrong checksum\n"
        "  bad-index:N     one record of each of the next N FIFO reads has index 65535\n"
        "  repeat-index:N  one record of each of the next N FIFO reads repeats the index before\n"
        "  short-fifo:N    the next N FIFO reads stop in the middle of their last record\n"
        "  extra-fifo:N    the next N FIFO reads send 5 bytes more than asked\n"
        "  lag:MS          the next FIFO read begins MS ms late, as if the host had not read\n"
        "                  (the queue fills and drops the newest points)\n"
        "  stall           FIFO reads are never answered (stall:N: the next N only)\n"
        "  flood           bytes of noise before the next answer, endlessly (flood:N: N bytes;\n"
        "                  flood:0 ends a flood)\n"
        "  bad-identity    the identity registers 0xf0..0xf4 read nonsense\n"
        "  screen-size:WxH the screen's header claims W x H\n"
        "  short-screen:N  the next N screens stop a third short\n"
        "The command log shows its commands in words (\"write8 00 1000000\", \"fifo 30 0\",\n"
        "\"usb mode off\").\n");
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzTargets.h"

#include "core/log/Logging.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

bool fuzz_throw_on_failure = false;

// The table is built on the first call and lives until exit, so callers may keep the reference.
const std::vector<FuzzTarget> &fuzz_targets() {
    static const std::vector<FuzzTarget> targets = {
        {"touchstone", fuzz_touchstone}, {"value", fuzz_value}, {"calibration", fuzz_calibration},
        {"version", fuzz_version},       {"reply", fuzz_reply}, {"update", fuzz_update},
        {"settings", fuzz_settings},
    };
    return targets;
}

void fuzz_check(bool condition, const char *what) {
    if (condition)
        return;
    // Throwing lets the caller go on to its next input, while abort below ends the process.
    if (fuzz_throw_on_failure)
        throw FuzzFailure(what);
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

void fuzz_check(bool condition, const std::string &what) {
    if (!condition)
        fuzz_check(false, what.c_str());
}

void fuzz_quiet() {
    // The initialiser of a static runs once, so later calls cost almost nothing.
    static const bool done = [] {
        vlog::setConsoleLevel(vlog::Level::Critical);
        return true;
    }();
    (void)done;
}

std::string fuzz_scratch_dir() {
    // One folder serves every call, so bodies that reuse a file name overwrite the earlier file.
    static QTemporaryDir dir;
    static const bool ok = dir.isValid();
    fuzz_check(ok, "no temporary folder");
    return dir.path().toStdString();
}

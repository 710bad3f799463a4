// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fuzz targets' bodies: each takes arbitrary bytes, feeds them to one reader of outside
// input and checks what must hold afterwards. The libFuzzer executables and the normal suite's
// corpus replay (tests/gui/FuzzCorpusTest.cpp) run the same bodies.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using FuzzBody = int (*)(const uint8_t *data, size_t size);

int fuzz_touchstone(const uint8_t *data, size_t size);
int fuzz_value(const uint8_t *data, size_t size);
int fuzz_calibration(const uint8_t *data, size_t size);
int fuzz_version(const uint8_t *data, size_t size);
int fuzz_reply(const uint8_t *data, size_t size);
int fuzz_update(const uint8_t *data, size_t size);
int fuzz_settings(const uint8_t *data, size_t size);

struct FuzzTarget {
    const char *name; // also the corpus folder under tests/fuzz/corpus
    FuzzBody body;
};

// Every target, in the order scripts/fuzz runs them.
const std::vector<FuzzTarget> &fuzz_targets();

// A broken invariant. Under libFuzzer it aborts, which is the finding; the corpus replay sets
// fuzz_throw_on_failure and gets an exception it can report with the input's name.
struct FuzzFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
extern bool fuzz_throw_on_failure;
void fuzz_check(bool condition, const char *what);
void fuzz_check(bool condition, const std::string &what);

// Logging off the console: a reader's warnings about bad input are expected here.
void fuzz_quiet();
// A folder of the process's own, removed at exit, for the files the bodies write.
std::string fuzz_scratch_dir();

// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry of one target; VANTREL_FUZZ_BODY names its body (see CMakeLists.txt).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return VANTREL_FUZZ_BODY(data, size);
}

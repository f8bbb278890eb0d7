// Bounds in seconds for the tests. A bound is what a user would notice on a plain build on
// an idle machine ("the program ends within two seconds of a hang-up"); the tests wait as
// long as this build on this machine may take for the same, and no longer: a program that
// never ends still fails them.
#pragma once

#include <chrono>

namespace testing_support {

using namespace std::chrono_literals;

// How many times slower than a plain build on an idle machine this run may be: 3 under
// AddressSanitizer and UBSan (ZASK_SANITIZED), 3 under Wine, 1 otherwise; multiplied by
// ZASK_TEST_SLOWNESS, a number of 1 or more that a slow machine sets (unset: 1).
double slowness();

// `plain` scaled by slowness().
std::chrono::milliseconds bound(std::chrono::milliseconds plain);

// The bound for a program of this build to end: bound(plain), and then what the build
// spends at exit. Under AddressSanitizer the leak checker stops the program and walks its
// memory at exit; the tests wait for it instead of switching it off.
std::chrono::milliseconds bound_to_end(std::chrono::milliseconds plain);

// The bound for a program of the Windows build run under Wine from a POSIX test: Wine
// starts its own processes and a console first.
std::chrono::milliseconds bound_under_wine(std::chrono::milliseconds plain);

}  // namespace testing_support

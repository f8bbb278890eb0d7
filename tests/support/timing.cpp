#include "timing.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {
namespace {

constexpr double kSanitized = 3.0;
constexpr double kWine = 3.0;
// What the leak checker may take at exit on two busy cores, with room to spare: a whole
// hang-up test there (start, keys, hang-up, exit) takes a third of a second; the check
// takes longer after a message of many megabytes.
constexpr std::chrono::milliseconds kLeakCheck = 5s;

// ZASK_TEST_SLOWNESS as a factor; anything that is not a number of at least 1 counts as 1,
// so that no setting makes a bound tighter than the plain one.
double machine_slowness() {
    const char* text = std::getenv("ZASK_TEST_SLOWNESS");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    const double factor = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(factor >= 1.0) || factor > 1000.0) return 1.0;
    return factor;
}

bool under_wine() {
#ifdef _WIN32
    // Wine's ntdll exports its version; that of Windows does not.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

constexpr bool kSanitizedBuild =
#ifdef ZASK_SANITIZED
    true;
#else
    false;
#endif

std::chrono::milliseconds times(std::chrono::milliseconds plain, double factor) {
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(plain.count()) * factor));
}

}  // namespace

double slowness() {
    double factor = machine_slowness();
    if (kSanitizedBuild) factor *= kSanitized;
    if (under_wine()) factor *= kWine;
    return factor;
}

std::chrono::milliseconds bound(std::chrono::milliseconds plain) { return times(plain, slowness()); }

std::chrono::milliseconds bound_to_end(std::chrono::milliseconds plain) {
    const auto exit_cost = kSanitizedBuild ? times(kLeakCheck, machine_slowness()) : 0ms;
    return bound(plain) + exit_cost;
}

std::chrono::milliseconds bound_under_wine(std::chrono::milliseconds plain) {
    return times(plain, machine_slowness() * kWine);
}

}  // namespace testing_support

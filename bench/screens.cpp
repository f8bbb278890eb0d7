#include "bench/screens.h"

#include <stdexcept>

#include "bench/terminal_run.h"

namespace bench {

namespace {

// Once the awaited text has come, a step's change is over when nothing more comes for this
// long; a step without one waits for the quiet alone.
constexpr auto kQuiet = std::chrono::milliseconds(250);
constexpr auto kStepLimit = std::chrono::seconds(20);
constexpr auto kReferenceLimit = std::chrono::seconds(5);

double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

std::vector<ScreenChange> screen_changes(const std::vector<std::string>& command, const std::vector<ScreenStep>& steps,
                                         const std::string& reference) {
    std::vector<ScreenChange> changes;
    {
        Emulator terminal;
        Clock::time_point last_byte = Clock::now();
        TerminalProgram run(command, [&](std::string_view bytes) {
            terminal.feed(bytes);
            last_byte = Clock::now();
        });
        if (!run.started()) throw std::runtime_error("cannot start " + command.front());
        for (const ScreenStep& step : steps) {
            ScreenChange change;
            change.label = step.label;
            const long bytes = changes.empty() ? 0 : run.bytes();
            const long writes = changes.empty() ? 0 : run.writes();
            const long woken = run.wake_ups();
            const auto start = Clock::now();
            last_byte = start;
            run.send(step.keys);
            if (!step.until.empty())
                change.arrived = run.wait_until([&] { return terminal.shown().contains(step.until); }, kStepLimit);
            if (step.hold > 0)
                run.read_until(Clock::now() + std::chrono::milliseconds(static_cast<long>(step.hold * 1000)));
            else
                run.wait_quiet(kQuiet);
            change.bytes = run.bytes() - bytes;
            const long writes_now = run.writes();
            change.writes = writes < 0 || writes_now < 0 ? -1 : writes_now - writes;
            change.wake_ups = run.wake_ups() - woken;
            change.seconds = seconds_of(last_byte - start);
            change.shown = terminal.shown();
            changes.push_back(change);
        }
    }

    std::vector<Shown> screens;
    for (const ScreenChange& change : changes) screens.push_back(change.shown);
    write_screens("screens.bin", screens);
    Emulator terminal;
    TerminalProgram run({reference, "screens.bin"}, [&](std::string_view bytes) { terminal.feed(bytes); });
    if (!run.started()) throw std::runtime_error("cannot start " + reference);
    long before = 0;
    for (ScreenChange& change : changes) {
        run.send("n");
        change.same = run.wait_until([&] { return terminal.shown().same_as(change.shown); }, kReferenceLimit);
        run.wait_quiet(std::chrono::milliseconds(30));
        change.same = change.same && terminal.shown().same_as(change.shown);
        change.reference_bytes = run.bytes() - before;
        before = run.bytes();
    }
    return changes;
}

}  // namespace bench

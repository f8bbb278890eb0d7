#include "faults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "console/console.h"
#include "origin/zaskline.h"
#include "tagline/zasktag.h"

namespace faults {

namespace {

using testing_support::read_file;
using testing_support::shell_quote;

// Notes the screen each time the program takes a key from the script.
class Recorder : public K {
public:
    std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
        // Noted before the key is taken, so the screen is the one the key answers. Once the script
        // has run out nothing is noted here; run_model() adds the last screen itself.
        if (keys_left() > 0) screens.push_back(model_screen(screen));
        return K::next_key(screen, wait);
    }
    std::vector<std::string> screens;
};

}  // namespace

// A static inside the function is built at its first use, so tables of test cases in other files
// can take its address while globals are still being set up.
const Picker& zasktag() {
    static const Picker picker{"zasktag", "ZASKTAG", [](console::Console& c) { tagline::ZaskTag(c).run(); }};
    return picker;
}

const Picker& zaskline() {
    static const Picker picker{"zaskline", "ZASKLINE", [](console::Console& c) { origin::ZaskLine(c).run(); }};
    return picker;
}

std::string work(const std::string& name) { return kWork + "/" + name; }

std::string here() {
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string(".");
}

// The exec makes the program take over the shell's process, so the id noted before it is the
// program's own, and a signal ignored in `before` stays ignored. The arguments go in as they are,
// so the caller quotes them: "--fsize=4096 'p'" after "trap '' XFSZ" gives "trap '' XFSZ; exec
// 'prlimit' --fsize=4096 'p'".
std::string launch(const std::string& program, const std::string& arguments, const std::string& before) {
    std::string words = before.empty() ? "" : before + "; ";
    words += "exec " + shell_quote(program);
    if (!arguments.empty()) words += " " + arguments;
    return words;
}

std::string program_path(const std::string& name) { return std::string(ZASK_BIN_DIR) + "/" + name; }

PaneRun::PaneRun(const std::string& launch_words, int columns, int rows, std::string notes,
                 const std::string& shell_first)
    : notes_(std::move(notes)) {
    const std::string root = here();
    for (const char* name : {"pid", "before", "status", "after", "done"}) ::unlink(note(name).c_str());
    const auto at = [&](const std::string& name) { return shell_quote(root + "/" + note(name)); };
    const std::string inner = "echo $$ > " + at("pid") + "; " + launch_words;
    // The pane stays for the test to read it, as long as its terminal is there.
    const std::string script = (shell_first.empty() ? "" : shell_first + "; ") + "stty -g > " + at("before") +
                               "; sh -c " + shell_quote(inner) + "; echo $? > " + at("status") + "; stty -g > " +
                               at("after") + "; : > " + at("done") + "; [ -t 0 ] && exec sleep 600";
    tmux_ = std::make_unique<testing_support::TmuxSession>(root + "/" + kWork, script, columns, rows);
}

pid_t PaneRun::pid() const {
    if (!testing_support::wait_for_file(note("pid"))) return 0;
    pid_t pid = 0;
    // The shell may not have written the number yet.
    eventually([&] {
        // An empty note reads as 0, which is no process id, so the polling goes on; if it never
        // fills, 0 is returned.
        pid = static_cast<pid_t>(std::atol(read_file(note("pid")).c_str()));
        return pid > 0;
    });
    return pid;
}

bool PaneRun::ended(std::chrono::milliseconds timeout) const {
    return testing_support::wait_for_file(note("done"), timeout);
}

int PaneRun::status() const {
    const std::string text = read_file(note("status"));
    // -1 is no exit status, so an empty note cannot pass for success.
    return text.empty() ? -1 : std::atoi(text.c_str());
}

bool PaneRun::modes_kept() const {
    const std::string before = read_file(note("before"));
    // Without the check for an empty note, two failed stty calls would count as equal modes.
    return !before.empty() && read_file(note("after")) == before;
}

bool running(pid_t pid) {
    // Signal 0 only asks whether the process exists, and a zombie still does, so the state in
    // /proc has to be looked at too.
    if (::kill(pid, 0) != 0) return false;
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may itself hold spaces or parentheses, so the last ")" counts. In
    // "12 (zasktag) S 1" the state S stands two characters after it.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

ModelRun run_model(const Picker& picker, const std::vector<FileBytes>& files, const std::vector<std::string>& keys,
                   const std::string& tail) {
    testing_support::ScratchDir folder;
    for (const auto& file : files) testing_support::write_file(file.name, file.bytes);
    Recorder backend;
    // One call per key keeps each its own entry in the script.
    for (const auto& key : keys) backend.keys({key});
    console::Console con(backend, picker.capitals, tail);
    ModelRun result;
    result.ended = testing_support::run_headless(con, picker.run);
    result.screens = std::move(backend.screens);
    // The screen the program leaves behind, so a run that takes n scripted keys gives n + 1
    // screens.
    result.screens.push_back(model_screen(con.screen()));
    return result;
}

// Has to stay byte for byte in step with tmux_screen(), since shows() compares the two whole.
std::string model_screen(const console::Screen& screen) {
    std::string out = testing_support::picture(screen);
    if (screen.cursor_visible())
        out += "cursor " + std::to_string(screen.row()) + "," + std::to_string(screen.cursor_column()) + "\n";
    else
        out += "cursor hidden\n";
    return out;
}

std::string tmux_screen(const testing_support::TmuxSession& tmux, int rows) {
    std::string out = tmux.picture(1, rows);
    const std::string cursor = tmux.format("#{cursor_flag} #{cursor_y} #{cursor_x}");
    int shown = 0, y = 0, x = 0;
    if (std::sscanf(cursor.c_str(), "%d %d %d", &shown, &y, &x) != 3) return out + "cursor ?\n";
    if (shown == 0) return out + "cursor hidden\n";
    return out + "cursor " + std::to_string(y + 1) + "," + std::to_string(x + 1) + "\n";
}

bool shows(const testing_support::TmuxSession& tmux, const std::string& expected, std::chrono::milliseconds timeout) {
    return eventually(
        [&] {
            const std::string seen = tmux_screen(tmux);
            return seen == testing_support::as_captured(expected, seen);
        },
        timeout);
}

void send(testing_support::TmuxSession& tmux, const std::vector<std::string>& keys) {
    std::string text;
    // Ordinary text is gathered and typed in one call. It has to go out before a named key, and
    // once more after the loop, or the order would change or the end be lost.
    const auto flush_text = [&] {
        if (!text.empty()) tmux.type(text);
        text.clear();
    };
    for (const auto& key : keys) {
        if (key == K::enter || key == K::up || key == K::down || key == K::escape || key == K::backspace) {
            flush_text();
            tmux.keys({key == K::enter ? "Enter" : key == K::up ? "Up" : key == K::down ? "Down"
                                                  : key == K::escape ? "Escape" : "BSpace"});
        } else {
            text += key;
        }
    }
    flush_text();
}

// Counts from a bar on item 1. Item 4 is reached by one step up, which wraps round to the last
// item; any number other than 1 to 3 lands there too.
std::vector<std::string> menu(int item) {
    switch (item) {
    case 1: return {K::enter};
    case 2: return {K::down, K::enter};
    case 3: return {K::down, K::down, K::enter};
    default: return {K::up, K::enter};
    }
}

std::vector<std::string> typed(const std::string& text) {
    std::vector<std::string> keys;
    for (const char c : text) keys.emplace_back(1, c);
    keys.push_back(K::enter);
    return keys;
}

// Lookup by argument type does not search this namespace for standard vectors, so the operator
// works without a using declaration only inside `faults`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string& ten_megabytes() {
    static const std::string line = [] {
        std::string text;
        // The size is checked before each piece is added, so the line ends at ten million bytes or
        // a little above.
        for (int i = 0; text.size() < 10u * 1000 * 1000; ++i) text += "word " + std::to_string(i) + " \x1b[31mred\x1b[0m ";
        return text;
    }();
    return line;
}

std::string expand(std::string text) {
    const std::string cut = ten_megabytes().substr(0, 64 * 1024);
    for (std::size_t at = text.find(kTenMegabytesCut); at != std::string::npos; at = text.find(kTenMegabytesCut, at)) {
        text.replace(at, kTenMegabytesCut.size(), cut);
        at += cut.size();
    }
    for (std::size_t at = text.find(kTenMegabytes); at != std::string::npos; at = text.find(kTenMegabytes, at)) {
        text.replace(at, kTenMegabytes.size(), ten_megabytes());
        at += ten_megabytes().size();
    }
    return text;
}

std::string bytes(int from, int to, std::initializer_list<int> left_out) {
    std::string out;
    // The counter is an int so that a range up to 255 ends; a byte would wrap to 0 and loop for
    // ever.
    for (int b = from; b <= to; ++b)
        if (std::find(left_out.begin(), left_out.end(), b) == left_out.end()) out.push_back(static_cast<char>(b));
    return out;
}

std::string list_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// The result does not depend on how the bytes are cut into pieces. Pieces of 5 and 12 bytes: 5
// wait in the tail, 3 complete the first word, 8 make the second and 1 waits, just as for 17 bytes
// at once.
void Checksum::add(std::string_view bytes) {
    length_ += bytes.size();
    std::uint64_t a = a_, b = b_;
    const auto word = [&](const char* p) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        a = (a ^ w) * 0x100000001B3ull;
        b = ((b + w) ^ (b >> 29)) * 0xBF58476D1CE4E5B9ull;
    };
    // Afterwards either the tail is empty or no bytes are left, so the loop below starts on a word
    // boundary of the whole stream and the final append keeps the tail under 8 bytes.
    if (!tail_.empty()) {
        const std::size_t take = std::min(bytes.size(), 8 - tail_.size());
        tail_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (tail_.size() == 8) {
            word(tail_.data());
            tail_.clear();
        }
    }
    // Most bytes come here, so the loop stays plain even without optimisation.
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    // The same steps as word() above; if one changes without the other, the sum depends on the
    // cutting.
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        a = (a ^ w) * 0x100000001B3ull;
        b = ((b + w) ^ (b >> 29)) * 0xBF58476D1CE4E5B9ull;
    }
    tail_.append(p, n);
    a_ = a;
    b_ = b;
}

// Works on copies, so more bytes can be added afterwards. The length is mixed in along with the
// bytes still waiting in the tail.
std::uint64_t Checksum::value() const {
    std::uint64_t a = a_, b = b_;
    for (const char c : tail_) a = (a ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return a ^ (b * 31) ^ (length_ * 0x9E3779B97F4A7C15ull);
}

std::optional<std::uint64_t> checksum_of_file(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Checksum sum;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        // A read may bring less than the buffer holds; the sum comes out the same.
        sum.add({buffer.data(), static_cast<std::size_t>(got)});
    }
    ::close(fd);
    return sum.value();
}

unsigned long long free_bytes(const std::string& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return 0;
    // Widened before multiplying, so that the product is not cut short. A failed call gives 0,
    // which looks like a full disk.
    return static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::microseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so the condition is tried at least once even with no time
        // allowed, and once more after the last sleep.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

// The member `dir` is built before this body runs, so the relative name lands inside the new
// scratch folder.
InScratch::InScratch() { ::mkdir(kWork.c_str(), 0755); }

// Spelled out by hand from kMessageEnd and write_lists(), so the three change together. For
// ZaskLine the result is two bytes longer than the message: "Text" for "Old", and a final LF.
std::string new_message(const Picker& picker, const std::string& body) {
    if (picker.name == "zasktag") return body + "... Tag\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n" + "--- \r * Origin: Old (1:1/1)\r\n";
    return body + "--- \r * Origin: Text (1:1/1)\r\n";
}

void write_lists(const Picker& picker) {
    if (picker.name == "zasktag") {
        testing_support::write_file(work("zasktag.ini"), "Bob\r\non\r\n25\r\n");
        testing_support::write_file(work("tag.lin"), "Tag\r\n");
    } else {
        testing_support::write_file(work("zaskline.lin"), "Text\r\n");
        testing_support::write_file(work("zaskline.add"), "1:1/1\r\n");
    }
}

// True means only that the answer was sent; what the picker does with it is for the caller to wait
// for.
bool confirm(PaneRun& run, const Picker& picker) {
    if (!at_confirmation(run, picker)) return false;
    send(run.tmux(), typed("y"));
    return true;
}

bool at_confirmation(PaneRun& run, const Picker& picker) {
    auto& tmux = run.tmux();
    if (!tmux.wait_for_text("Highlight desired option and [ENTER]")) return false;
    if (picker.name == "zasktag") {
        send(tmux, menu(1));
    } else {
        // ZaskLine shows its origin texts and then its addresses; each page is awaited before its
        // number is typed, so that no key goes to the page before.
        send(tmux, menu(4));
        if (!tmux.wait_for_text(" 1 - Text")) return false;
        send(tmux, typed("1"));
        if (!tmux.wait_for_text(" 1 - 1:1/1")) return false;
        send(tmux, typed("1"));
    }
    return tmux.wait_for_text(" Okay? [y/n]");
}

bool error_screen_shown(PaneRun& run, const Picker& picker, std::chrono::milliseconds timeout) {
    auto& tmux = run.tmux();
    if (picker.name == "zasktag")
        return tmux.wait_for(
            [&](const std::string& screen) {
                // Both the heading and the closing line must be there, each at the start of a row,
                // so a half-drawn screen does not count.
                return screen.starts_with(" Error reading timEd's text files  ") &&
                       screen.find("\n (any key to end ZaskTag)  ") != std::string::npos;
            },
            timeout);
    return tmux.wait_for(
        [](const std::string& screen) {
            return screen.find("\nThere seems to be a problem in either finding or reading one    ") != std::string::npos &&
                   screen.find("\nof ZASKLINE's data files (ZASKLINE.ADD or ZASKLINE.LIN)   ") != std::string::npos;
        },
        timeout);
}

std::string rewritten(const Picker& picker, const std::string& message) {
    testing_support::ScratchDir folder;
    ::mkdir(kWork.c_str(), 0755);
    write_lists(picker);
    testing_support::write_file(work("timed.msg"), message);
    // The lists and the message are written from the folder above; from here on the picker finds
    // them by their bare names.
    if (::chdir(kWork.c_str()) != 0) return {};
    K backend;
    for (const auto& key : picker.name == "zasktag" ? menu(1) + typed("y") : menu(4) + typed("1") + typed("1") + typed("y"))
        backend.keys({key});
    console::Console con(backend, picker.capitals, "");
    if (!testing_support::run_headless(con, picker.run)) return {};
    return read_file("timed.msg");
}

std::string text_lines(std::size_t size) {
    std::string text;
    text.reserve(size + 64);
    // Adds whole lines until the size is reached, so the text can run over by part of a line: 100
    // gives two lines of 53 bytes, 106 in all. The spare 64 bytes reserved cover that.
    for (int i = 1; text.size() < size; ++i) text += "The quick brown fox number " + std::to_string(i) + " jumps over the lazy dog\r";
    return text;
}

std::size_t size_of(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

bool stopped_while_copying(pid_t pid, const std::string& copy) {
    if (!eventually([&] { return size_of(copy) > 0 || !running(pid); }, bound(60s), 100us)) return false;
    if (::kill(pid, SIGSTOP) != 0) return false;
    // Stopped for sure, and not yet past the rename.
    eventually([&] {
        const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
    }, bound(5s), 1ms);
    return running(pid) && testing_support::file_exists(copy);
}

void leave_error_screen(PaneRun& run, const Picker& picker) {
    if (picker.name == "zasktag") send(run.tmux(), {"x"});
}

}  // namespace faults

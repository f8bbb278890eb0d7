// What the file system's halves share: how open files and rewrites are handed on.
#include "console/file_system.h"

#include <random>
#include <utility>

namespace console {

namespace {

constexpr std::intptr_t kClosed = -1;
constexpr std::size_t kOwnPart = 6;
constexpr std::string_view kOwnLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The stem and the extension (with its dot) of a name; a name without a dot is all stem.
std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

std::string other_copy_name(std::string_view copy_name) {
    // Another user cannot know it in advance: the system's random source chooses it.
    std::random_device chooser;
    std::uniform_int_distribution<std::size_t> pick(0, kOwnLetters.size() - 1);
    const auto [stem, extension] = split_name(copy_name);
    std::string name(stem);
    name += '.';
    for (std::size_t i = 0; i < kOwnPart; ++i) name += kOwnLetters[pick(chooser)];
    name += extension;
    return name;
}

bool is_copy_name(std::string_view name, std::string_view copy_name) {
    if (name == copy_name) return true;
    const auto [stem, extension] = split_name(copy_name);
    if (name.size() != stem.size() + 1 + kOwnPart + extension.size()) return false;
    if (!name.starts_with(stem) || !name.ends_with(extension) || name[stem.size()] != '.') return false;
    const std::string_view own = name.substr(stem.size() + 1, kOwnPart);
    return own.find_first_not_of(kOwnLetters) == std::string_view::npos;
}

SystemFile::SystemFile(SystemFile&& other) noexcept : handle_(other.handle_), identity_(other.identity_) {
    // Two objects must not hold one handle, or the destructor of the first to go would close it
    // under the other.
    other.handle_ = kClosed;
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    if (this != &other) {
        // Closes the file held so far before its handle is overwritten and lost; an error number
        // from that closing is dropped.
        close();
        handle_ = other.handle_;
        identity_ = other.identity_;
        other.handle_ = kClosed;
    }
    return *this;
}

SystemFile::~SystemFile() { close(); }

FileRewrite::FileRewrite(FileRewrite&& other) noexcept
    : locked_(std::move(other.locked_)),
      folder_(std::move(other.folder_)),
      copy_hold_(std::move(other.copy_hold_)),
      name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      copy_path_(std::move(other.copy_path_)),
      locked_state_(other.locked_state_),
      copy_identity_(other.copy_identity_),
      copy_made_(other.copy_made_),
      fresh_(other.fresh_) {
    other.copy_made_ = false;
}

FileRewrite& FileRewrite::operator=(FileRewrite&& other) noexcept {
    if (this != &other) {
        abandon();
        locked_ = std::move(other.locked_);
        folder_ = std::move(other.folder_);
        copy_hold_ = std::move(other.copy_hold_);
        name_ = std::move(other.name_);
        target_ = std::move(other.target_);
        copy_path_ = std::move(other.copy_path_);
        locked_state_ = other.locked_state_;
        copy_identity_ = other.copy_identity_;
        copy_made_ = other.copy_made_;
        fresh_ = other.fresh_;
        other.copy_made_ = false;
    }
    return *this;
}

FileRewrite::~FileRewrite() { abandon(); }

void FileRewrite::abandon() {
    remove_copy();
    copy_hold_.close();
    locked_.close();
    folder_.close();
}

}  // namespace console

// What the file system's halves share: how open files and rewrites are handed on.
#include "console/file_system.h"

#include <utility>

namespace console {

namespace {

constexpr std::intptr_t kClosed = -1;

}  // namespace

SystemFile::SystemFile(SystemFile&& other) noexcept : handle_(other.handle_), identity_(other.identity_) {
    other.handle_ = kClosed;
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    if (this != &other) {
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
      name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      copy_path_(std::move(other.copy_path_)),
      copy_identity_(other.copy_identity_),
      copy_made_(other.copy_made_),
      fresh_(other.fresh_) {
    other.copy_made_ = false;
}

FileRewrite& FileRewrite::operator=(FileRewrite&& other) noexcept {
    if (this != &other) {
        abandon();
        locked_ = std::move(other.locked_);
        name_ = std::move(other.name_);
        target_ = std::move(other.target_);
        copy_path_ = std::move(other.copy_path_);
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
    locked_.close();
}

}  // namespace console

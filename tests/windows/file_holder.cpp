// Another program with the message, for the file system tests:
//   file_holder lock NAME READY SECONDS  takes the lock of a rewrite of NAME as the pickers
//                                        take it, for SECONDS
//   file_holder open NAME READY SECONDS  keeps NAME open without letting it be deleted or
//                                        renamed over, for SECONDS
//   file_holder alone NAME READY SECONDS keeps NAME open for itself alone, for SECONDS
// It makes the file READY once it holds NAME; it lets go when it ends.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/file_system.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string what = argv[1];
    const std::string name = argv[2];
    console::FileRewrite rewrite;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (what == "lock") {
        if (console::FileRewrite::lock(name, 0, rewrite) != 0) return 3;
    } else if (what == "open" || what == "alone") {
        const DWORD share = what == "open" ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
        file = ::CreateFileA(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 3;
    } else {
        return 2;
    }
    if (std::FILE* ready = std::fopen(argv[3], "w")) std::fclose(ready);
    ::Sleep(static_cast<DWORD>(std::atof(argv[4]) * 1000));
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return 0;
}

// The error numbers of the console layer and their texts, as the failure report and the
// programs' error traps see them.
#pragma once

#include <array>
#include <string_view>

namespace console {

enum Error : int {
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    kBadFileNameOrNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kFileAlreadyExists = 58,
    kDiskFull = 61,
    kInputPastEnd = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kPermissionDenied = 70,
    kRenameAcrossDisks = 74,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

struct ErrorEntry {
    Error number;
    std::string_view text;
};

inline constexpr std::array<ErrorEntry, 15> kErrorTable = {{
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kPermissionDenied, "Permission denied"},
    {kRenameAcrossDisks, "Rename across disks"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
}};

// The text of an error number as the failure report shows it.
constexpr std::string_view error_text(int number) {
    for (const ErrorEntry& entry : kErrorTable)
        if (entry.number == number) return entry.text;
    return "Unprintable error";
}

}  // namespace console

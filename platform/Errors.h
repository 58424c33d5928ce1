#pragma once
// Numbered run-time errors.
//
// An operation that fails raises a RuntimeError carrying the error number
// and its description; the event handler that reports errors catches it and
// shows a message box naming the number, which is what a user reports.
#include <stdexcept>
#include <string>

namespace platform {

namespace err {
inline constexpr int kInvalidCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStack = 28;
inline constexpr int kInternal = 51;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kInvalidPropertyValue = 380;
inline constexpr int kEntryPointNotFound = 453;
inline constexpr int kInvalidPicture = 481;
}  // namespace err

// The Japanese description of an error number; numbers without a text of
// their own get a generic one that names the number.
std::string errorDescription(int number);

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(int number);
    RuntimeError(int number, std::string description);
    int number() const { return number_; }
    const std::string& description() const { return description_; }

private:
    int number_;
    std::string description_;
};

[[noreturn]] void raiseError(int number);
[[noreturn]] void raiseError(int number, std::string description);

// The error number for a failed file operation, from errno.
int errorFromErrno(int errnoValue);

}  // namespace platform

#pragma once

#include <QString>

// An error raised by a start-up step after the shared data object is being made: the start-up error
// handler skips the file errors below and logs and shows any other.
struct StartupError {
    int number = 0;
    QString description;
};

// A file that is not there, and a file or folder that cannot be reached: start-up goes on after them.
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrPathFileAccess = 75;

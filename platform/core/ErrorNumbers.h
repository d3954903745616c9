#pragma once

// The numbers of the failures the program and the library find themselves, before or besides the
// engine: one list, so that a message shows the same number for the same failure everywhere. The
// numbers are the ones a desk has always seen for them. The engine's own failures carry its codes.
namespace tb::ErrorNumber {

inline constexpr int kInvalidProcedureCall = 5; // an argument outside what it takes (a malformed VisitorID)
inline constexpr int kOverflow = 6;             // a number outside its range (the miles)
inline constexpr int kOutOfMemory = 7;          // an allocation failed
inline constexpr int kSubscriptOutOfRange = 9;  // a text array shorter than the operation needs
inline constexpr int kTypeMismatch = 13;        // a value of the wrong kind (a date that is not valid)
inline constexpr int kInternalError = 51;       // any other failure of a start-up step
inline constexpr int kNoObject = 91;            // the data object or its connection is missing
inline constexpr int kInvalidValue = 380;       // a control's value cannot be read
inline constexpr int kNotAValidPassword = 3031; // the installation setting holds no password

} // namespace tb::ErrorNumber

#pragma once

#include <QString>

#include <functional>

// The visitor profile offered after a check-in or a check-out. The desk asks for it here; the reports
// print it; the shell joins the two when the program starts, so neither includes the other.
enum class VisitorProfile { CheckedIn, CheckedOut };

namespace ProfilePrinter {

// What offers and prints a profile: asks whether to print it and on Yes shows it.
using Handler = std::function<void(VisitorProfile which, const QString& visitorId)>;

// Sets the one handler of the program (nullptr removes it).
void Set(Handler handler);

// Hands the visit to the handler. Without one (a part of the program run on its own) nothing is offered.
void PrintVisitorProfile(VisitorProfile which, const QString& visitorId);

} // namespace ProfilePrinter

#pragma once

#include "visit.h"

#include <QString>

#include <memory>

// The program-wide globals.
extern std::unique_ptr<Visit> objVisit;       // the one shared data object
extern std::unique_ptr<tb::Recordset> rsData; // the record set a caller is reading
extern QString strCompany;                    // the company name heading captions and reports
extern QString strCityStateZip;               // City, State Zip read at start-up (About box)

// Replaces objVisit by a fresh data object, releasing the previous one.
void NewVisitObject();

// The process entry: one copy per machine, the shared data object, the database check, the company
// profile, the splash and the main window. Returns the exit code of the event loop.
int Main(int argc, char* argv[]);

// True when mdb/visits.mdb exists under the program folder; makes the program folder the current
// directory.
bool DatabaseExists();

// Fills strCompany and strCityStateZip from the profile, or shows the company profile entry form.
void LoadCompanyProfile();

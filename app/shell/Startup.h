#pragma once

// The process entry: one copy per machine, the shared data object, the database check, the company
// profile, the splash and the main window. Returns the exit code of the event loop.
int Main(int argc, char* argv[]);

// True when mdb/visits.mdb exists under the program folder; makes the program folder the current
// directory.
bool DatabaseExists();

// Fills strCompany and strCityStateZip from the profile, or shows the company profile entry form.
void LoadCompanyProfile();

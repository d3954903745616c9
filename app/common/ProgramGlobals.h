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

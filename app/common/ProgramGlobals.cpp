#include "common/ProgramGlobals.h"

std::unique_ptr<Visit> objVisit;
std::unique_ptr<tb::Recordset> rsData;
QString strCompany;
QString strCityStateZip;

void NewVisitObject() {
    // The new object is made before the old one goes, so objVisit is never empty in between.
    auto fresh = std::make_unique<Visit>();
    objVisit = std::move(fresh);
}

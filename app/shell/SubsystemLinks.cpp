#include "shell/SubsystemLinks.h"

#include "shell/SingleInstance.h"

#include "common/FormServices.h"
#include "common/ProfilePrinting.h"
#include "reports/ReportCommands.h"

void LinkSubsystems() {
    ProfilePrinting::SetPrinter(&ReportCommands::PrintVisitorProfile);
    SetReleaseOnClose([] {
        SingleInstance::release();
        ReportCommands::ReleaseReports();
    });
}

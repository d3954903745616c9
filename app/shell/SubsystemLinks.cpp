/*
 * Registers the report commands as handlers for profile printing and for closing, where the
 * instance lock goes first.
 */
#include "shell/SubsystemLinks.h"

#include "shell/SingleInstance.h"

#include "common/FormServices.h"
#include "common/ProfilePrinter.h"
#include "reports/ReportCommands.h"

void LinkSubsystems() {
    ProfilePrinter::Set(&ReportCommands::PrintVisitorProfile);
    SetReleaseOnClose([] {
        SingleInstance::release();
        ReportCommands::ReleaseReports();
    });
}

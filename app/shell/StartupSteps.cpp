/*
 * Runs the start-up steps in order and turns the exceptions it catches into one StartupError, so
 * that a single place decides between skipping and ending. The hourglass is shared state that
 * outlives a step: one step may switch it on and a later one off. Both error paths switch it off.
 */
#include "shell/StartupSteps.h"

#include "common/FormServices.h"
#include "shell/StartupError.h"
#include "shell/StartupErrorLog.h"

#include "core/Prompt.h"
#include "widgets/BusyCursor.h"

#include <exception>
#include <new>
#include <optional>

namespace {

std::optional<tb::BusyCursor> g_hourglass;

// Any error but the two file errors ends the start: logged, shown, and no later step runs.
void ReportStartupError(const StartupError& error) {
    {
        tb::BusyCursor busy;
        StartupErrorLog::Write(error.number, error.description);
    }
    // Comes before the message, so an hourglass left on by the failed step is gone while it shows.
    SetStartupHourglass(false);
    tb::PromptOk(QStringLiteral("ERROR #") + QString::number(error.number) + QStringLiteral("\r\n\r\n") +
                     error.description + QStringLiteral("\r\n") +
                     QStringLiteral("In the: ModMain code module") + QStringLiteral("\r\n") +
                     QStringLiteral("Procedure: ") + QStringLiteral("SubMain Load Procedure"),
                 tb::PromptIcon::Critical, tb::kProgramTitle);
}

} // namespace

void SetStartupHourglass(bool on) {
    // Calls do not nest: on, on, off leaves the hourglass off.
    if (on && !g_hourglass)
        g_hourglass.emplace();
    else if (!on)
        g_hourglass.reset();
}

bool StartupHourglass() {
    return g_hourglass.has_value();
}

bool RunStartupSteps(const std::vector<StartupStep>& steps) {
    for (const StartupStep& step : steps) {
        std::optional<StartupError> error;
        StepResult result = StepResult::Next;
        try {
            result = step.run();
        } catch (const StartupError& raised) {
            error = raised;
        } catch (const std::bad_alloc&) {
            // Caught ahead of std::exception, its base class, which would otherwise report it as
            // 51 instead of 7.
            error = StartupError{7, QStringLiteral("Out of memory")};
        } catch (const std::exception& other) {
            error =
                StartupError{51, QStringLiteral("Internal error: ") + QString::fromLocal8Bit(other.what())};
        }
        if (error) {
            if (error->number == kErrFileNotFound || error->number == kErrPathFileAccess) {
                SetStartupHourglass(false);
                continue;
            }
            ReportStartupError(*error);
            return false;
        }
        // The second test catches a step that ended the application yet returned Next.
        if (result == StepResult::Stop || ApplicationClosing())
            return false;
    }
    return true;
}

#pragma once

#include <QString>

#include <functional>
#include <vector>

// What a start-up step tells the runner: go on, or the start ends here (the step has already done what
// ending needs, such as the message about a missing database).
enum class StepResult { Next, Stop };

struct StartupStep {
    QString name;
    std::function<StepResult()> run;
};

// Runs the steps in order under the start-up error handler. A StartupError with a file error (53, 75)
// skips to the next step; any other error, and any other exception, is written to bin/error.log and shown
// as "ERROR #..." and the start ends. Also ends when a step has ended the application. True when every
// step ran.
bool RunStartupSteps(const std::vector<StartupStep>& steps);

// The application-wide hourglass of the start-up, switched on and off by its steps.
void SetStartupHourglass(bool on);
bool StartupHourglass();

#pragma once

// Joins the subsystems where one needs another's work but may not include it: the desk's profile
// question goes to the reports, and the end of the program releases the report previews and the lock
// against a second copy. The start-up calls it first; tests that drive those paths call it too.
void LinkSubsystems();

#pragma once

#include <QIcon>

// The window icon of the program's windows: images/marrowfen.ico below the program folder, or the
// program's built-in icon when that file is missing or cannot be read.
QIcon ProgramIcon();

// The built-in icon alone (a drawn badge), which needs no file.
QIcon BuiltInProgramIcon();

#pragma once

#include "core/Prompt.h"

#include <QString>

// The program title and version as captions show them. The version is the project's (the top
// CMakeLists.txt); the title is the one message boxes carry.
namespace AppInfo {

inline constexpr int kMajor = TALLOWBROOK_VERSION_MAJOR;
inline constexpr int kMinor = TALLOWBROOK_VERSION_MINOR;
inline constexpr int kRevision = TALLOWBROOK_VERSION_PATCH;

inline QString Title() {
    return tb::kProgramTitle;
}
inline QString Version() {
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

// "Tallowbrook   3.0.0   " + company: the caption of the main window and the working windows.
inline QString Caption(const QString& company) {
    return Title() + QStringLiteral("   ") + Version() + QStringLiteral("   ") + company;
}

// "Tallowbrook   3.0.0": the caption of the profile forms, which carry no company name.
inline QString CaptionWithoutCompany() {
    return Title() + QStringLiteral("   ") + Version();
}

} // namespace AppInfo

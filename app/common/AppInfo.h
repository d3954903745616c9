#pragma once

#include <QString>

// The program title and version as captions show them.
namespace AppInfo {

inline constexpr int kMajor = 3;
inline constexpr int kMinor = 0;
inline constexpr int kRevision = 0;

inline QString Title() {
    return QStringLiteral("Tallowbrook");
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

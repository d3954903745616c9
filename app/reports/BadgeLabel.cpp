/*
 * Turns a label name into a badge size and a paper, and works out in millimetres where each badge
 * lies on it. Objects come from named(), directly or through fromSetting(), because the
 * constructor is private. From then on m_sheet decides the answers: Custom means the paper is the
 * badge itself with a single place, while a standard size means a grid of two by five.
 */
#include "reports/BadgeLabel.h"

#include "core/InstallSettings.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

namespace {

constexpr int kSheetColumns = 2;
constexpr int kSheetRows = 5;

} // namespace

BadgeLabel::BadgeLabel(QString name, QSizeF badge, QPageSize::PageSizeId sheet)
    : m_name(std::move(name)), m_badge(badge), m_sheet(sheet) {}

QStringList BadgeLabel::names() {
    return {QStringLiteral("62x100mm"), QStringLiteral("89x36mm"), QStringLiteral("59x102mm"),
            QStringLiteral("A4"), QStringLiteral("Letter")};
}

// Ignores case and outer spaces but stores the standard spelling, so " a4 " gives a label named
// "A4". The default size is not tested for; it is what remains when no comparison matches.
BadgeLabel BadgeLabel::named(const QString& value) {
    const QString name = value.trimmed();
    if (name.compare(QLatin1String("89x36mm"), Qt::CaseInsensitive) == 0)
        return BadgeLabel(QStringLiteral("89x36mm"), QSizeF(89, 36), QPageSize::Custom);
    if (name.compare(QLatin1String("59x102mm"), Qt::CaseInsensitive) == 0)
        return BadgeLabel(QStringLiteral("59x102mm"), QSizeF(59, 102), QPageSize::Custom);
    if (name.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        return BadgeLabel(QStringLiteral("A4"), QSizeF(86, 54), QPageSize::A4);
    if (name.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return BadgeLabel(QStringLiteral("Letter"), QSizeF(86, 54), QPageSize::Letter);
    return BadgeLabel(QStringLiteral("62x100mm"), QSizeF(62, 100), QPageSize::Custom);
}

BadgeLabel BadgeLabel::fromSetting(const QString& programFolder) {
    const QSettings settings(QDir(programFolder).filePath(tb::InstallSettings::fileName()),
                             QSettings::IniFormat);
    // A missing file or key yields an empty string, which named() turns into the default label.
    return named(settings.value(QStringLiteral("Badge/Label")).toString());
}

QPageSize BadgeLabel::paper() const {
    if (m_sheet != QPageSize::Custom)
        return QPageSize(m_sheet);
    // ExactMatch keeps Qt from replacing the label's size with a standard paper of nearly the same
    // size.
    return QPageSize(m_badge, QPageSize::Millimeter, m_name, QPageSize::ExactMatch);
}

int BadgeLabel::places() const {
    return m_sheet == QPageSize::Custom ? 1 : kSheetColumns * kSheetRows;
}

QPointF BadgeLabel::placeOf(int place) const {
    if (m_sheet == QPageSize::Custom)
        return {};
    // Out-of-range places go to the nearest end: -1 becomes 0 and 12 becomes 9.
    place = std::clamp(place, 0, places() - 1);
    const QSizeF sheet = QPageSize(m_sheet).size(QPageSize::Millimeter);
    // On A4 (210 x 297 mm) the corner is ((210 - 172) / 2, (297 - 270) / 2) = (19, 13.5). Place 3
    // is column 1, row 1, so it starts at (105, 67.5).
    const QPointF corner((sheet.width() - kSheetColumns * m_badge.width()) / 2,
                         (sheet.height() - kSheetRows * m_badge.height()) / 2);
    return corner +
           QPointF((place % kSheetColumns) * m_badge.width(), (place / kSheetColumns) * m_badge.height());
}

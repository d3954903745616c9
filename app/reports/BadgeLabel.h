#pragma once

#include <QPageSize>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The label a visitor badge is printed on, as `[Badge] Label=` of tallowbrook.ini names it:
//   62x100mm  the die-cut label of a desk label printer, one badge on it (the default);
//   59x102mm  a label of 2-5/16 x 4 in, one badge;
//   89x36mm   an address label, one badge laid out across it;
//   A4, Letter  a sheet for an office printer holding ten badges of 86 x 54 mm (the card of a badge
//             holder), two across and five down with no gap, the block centred on the sheet. Places are
//             counted from the top left along each row (0 to 9); a badge goes to the place it is given.
// A value that is none of these (or none at all) is taken for the default.
class BadgeLabel {
public:
    static BadgeLabel named(const QString& value);
    // The label of the installation in the program folder.
    static BadgeLabel fromSetting(const QString& programFolder);
    static QStringList names();

    const QString& name() const { return m_name; }
    // The paper the printer is given: the label itself, or the sheet.
    QPageSize paper() const;
    // One badge, in millimetres, and how it is laid out.
    QSizeF badgeSize() const { return m_badge; }
    bool isWide() const { return m_badge.width() > m_badge.height(); }
    int places() const;
    // The top-left corner of a place, in millimetres from the paper's top-left corner.
    QPointF placeOf(int place) const;

private:
    BadgeLabel(QString name, QSizeF badge, QPageSize::PageSizeId sheet);

    QString m_name;
    QSizeF m_badge;
    QPageSize::PageSizeId m_sheet = QPageSize::Custom; // Custom: a label of one badge
};

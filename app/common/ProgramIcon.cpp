/*
 * Loads the window icon from disk and, when the file fails either of two checks, paints a badge
 * with QPainter instead.
 */
#include "common/ProgramIcon.h"

#include "core/ProgramFolder.h"

#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

QIcon BuiltInProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x1f, 0x4e, 0x79));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font = painter.font();
        font.setBold(true);
        // Whole pixels: 12, 24 and 36 for the three sizes.
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("T"));
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ProgramIcon() {
    const QString file = tb::ProgramFolder::resolve(QStringLiteral("images\\marrowfen.ico"));
    QImageReader reader(file);
    if (!reader.canRead())
        return BuiltInProgramIcon();
    // QIcon takes every size the icon file carries.
    const QIcon icon(file);
    // canRead() only looks at the start of the file, so a damaged icon can pass it and still yield
    // no sizes.
    return icon.availableSizes().isEmpty() ? BuiltInProgramIcon() : icon;
}

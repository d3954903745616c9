#pragma once

#include <QImage>
#include <QMdiArea>

// The main window's client area: white, with the background picture drawn once, unscaled, at its top
// left corner (never tiled), and the child windows on top.
class MdiClientArea : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiClientArea(QWidget* parent = nullptr);

    // A null picture leaves the plain white area.
    void setBackgroundPicture(const QImage& picture);
    const QImage& backgroundPicture() const { return m_picture; }

    // Lines the minimized child windows up along the bottom of the area, left to right, row above row
    // when one row is full.
    void arrangeIcons();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

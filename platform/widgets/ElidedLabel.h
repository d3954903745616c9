#pragma once

#include <QLabel>

namespace tb {

// A one-line label of a fixed width whatever its text: text that does not fit ends in "…", and the
// whole text shows as the tooltip. text() stays the whole text, so readers and screen readers get it all.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The width it keeps, frame included.
    void setKeptWidth(int width);
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString shownText() const;
    int m_width = 0;
};

} // namespace tb

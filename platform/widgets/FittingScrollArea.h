#pragma once

#include <QScrollArea>

namespace tb {

// A scroll area as large as what it holds, until its maximum height holds it lower: then it scrolls up
// and down, and grows by the width of its scroll bar so that nothing is cut off at the side. Where a
// plain scroll area caps what it asks for at a few dozen lines, this one asks for all of its content.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize contentSize() const;
};

} // namespace tb

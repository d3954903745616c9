#pragma once

#include <QObject>

// F1 anywhere in the program opens the program's help file, as long as a help file has been set.
class HelpKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

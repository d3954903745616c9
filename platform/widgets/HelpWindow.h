#pragma once

#include <QString>

class QWidget;

namespace tb {

// The program's help: a window of its own (non-modal, only ever one) showing the pages of a compiled
// help file, with the table of contents on the left.
class HelpWindow {
public:
    // Opens (or brings forward) the help window on chmFile. A missing or unreadable file opens nothing,
    // reports nothing and returns false.
    static bool open(QWidget* parent, const QString& chmFile);
};

} // namespace tb

#pragma once

#include <QList>
#include <QString>
#include <QTime>

class QGridLayout;
class QLabel;
class QWidget;

// The pieces every working window is built from, made one way.
namespace FormParts {

// The white background of every working window and profile form.
void MakeWhite(QWidget* form);

// A label with its objectName set, so tests and other windows find it by name.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text);

// The large, bold, centred company name at the top of a working window.
QLabel* MakeHeaderLabel(QWidget* parent, const QString& name);

// The bold, centred title band under it ("Label1").
QLabel* MakeBanner(QWidget* parent, const QString& text, qreal scale);

// The read-only value labels lblData0.. of a pick, each under its heading, in one grid row pair. The
// widths give each value's minimum width in pixels.
struct Heading {
    const char* name;
    const char* text;
    int minimumWidth;
};
QList<QLabel*> AddPickDetails(QWidget* parent, QGridLayout* grid, const QList<Heading>& headings);

// A fixed-size working window gets a child-window frame without maximise button and without resizing.
// Nothing happens when the form has no child window yet, or once that window is shown.
void FixChildWindowFrame(QWidget* form);

// The current time of day from the shared clock, to whole seconds, as the time pickers hold it.
QTime NowToTheSecond();

} // namespace FormParts

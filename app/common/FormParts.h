#pragma once

#include <QList>
#include <QString>
#include <QTime>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QMdiArea;
class QPushButton;
class QMdiSubWindow;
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

// The legend of the required marks, " * " and " Required": in a column of rows, at the right of a row of
// its own; in a row (of buttons, say), at its current end. A label that begins with " * " marks a
// required entry.
void AddRequiredLegend(QWidget* form, QBoxLayout* layout);
inline const QString kRequiredMark = QStringLiteral(" * ");

// The read-only value labels lblData0.. of a pick, each under its heading, in one grid row pair. Each
// value keeps the width given in pixels, whatever it shows; a longer text ends in "…".
struct Heading {
    const char* name;
    const char* text;
    int minimumWidth;
};
QList<QLabel*> AddPickDetails(QWidget* parent, QGridLayout* grid, const QList<Heading>& headings);

// The Cancel button that clears a form ("&Cancel", objectName `name`, with its tool tip) and the eXit
// button that closes it ("e&Xit", objectName "cmdExit"), as every working window and profile form has them.
QPushButton* MakeCancelButton(QWidget* parent, const QString& name = QStringLiteral("cmdCancel"));
QPushButton* MakeExitButton(QWidget* parent);

// Caption, program icon and white background: what every working window and profile form sets up when
// it loads. Its size is fixed, so whenever it is put into a child window, that frame gets no maximise
// button (FixChildWindowFrame).
void SetUpWorkingWindow(QWidget* form, const QString& caption);

// A fixed-size working window gets a child-window frame without maximise button and without resizing.
// Nothing happens when the form has no child window yet, or once that window is shown.
void FixChildWindowFrame(QWidget* form);

// The child window a form is shown in (directly, or inside the scroll area that lets a fixed form be
// shown smaller than itself), or nullptr.
QMdiSubWindow* ChildWindowOf(QWidget* form);
// The form a child window shows, looking through that scroll area; nullptr for an empty window.
QWidget* FormIn(QMdiSubWindow* window);
// The scroll area's object name.
inline const QString kChildScrollName = QStringLiteral("scrChildWindow");
// The property of a fixed working window's child window that holds the size it is shown at when
// nothing squeezes it.
inline constexpr char kNaturalSize[] = "naturalSize";
// Fixed working windows squeezed by tiling get their own size back (before a cascade).
void RestoreNaturalSizes(QMdiArea* area);

// The part of a fixed working window that gives up height when the window is shown in a room lower than
// it: a list shows fewer rows, the entries of a long form scroll. It gives up no more than down to its
// minimum height, and never more than the room asks of it; the rest of the form keeps its size, so its
// buttons stay in sight.
void SetElasticPart(QWidget* form, QWidget* part);
// The entries of a long form, in a grid (returned) inside a scroll area of their own ("scrEntries"),
// added to `layout` and made the form's elastic part: on a screen too low for all of them they scroll,
// at least four rows in sight, and the heading and buttons stay put.
QGridLayout* AddScrollingEntries(QWidget* form, QBoxLayout* layout);
inline const QString kEntriesName = QStringLiteral("scrEntries");
// Gives the elastic part the height that leaves the whole form no taller than `room`, or lets it have all
// it asks for when the room allows.
void FitToRoom(QWidget* form, const QSize& room);

// What every form gets once its controls are built: Enter on a focused command button presses it, as
// Space does; and every box, picker and list that a label names (its buddy) carries that label, without
// the required mark, as its accessible name, so a screen reader announces it. A required box says so in
// its accessible description.
void FinishForm(QWidget* form);

// The label's text as a name: the " * " mark of a required entry, access-key marks and blanks gone.
QString NameOfLabel(const QString& caption);

// The current time of day from the shared clock, to whole seconds, as the time pickers hold it.
QTime NowToTheSecond();

} // namespace FormParts

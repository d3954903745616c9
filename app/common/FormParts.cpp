/*
 * Makes the labels, buttons and layout parts of the program's forms and fits each form to the MDI
 * child window around it. SetUpWorkingWindow prepares the bare form and leaves an event filter on
 * it, which corrects the frame whenever the form changes parent. FinishForm searches the form for
 * buttons and labels, so it has to run after they are built and their buddies set. The form itself
 * carries the state: its elastic part is a dynamic property that SetElasticPart writes and
 * FitToRoom reads.
 */
#include "common/FormParts.h"

#include "common/ProgramIcon.h"

#include "core/Clock.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FittingScrollArea.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

namespace FormParts {

void MakeWhite(QWidget* form) {
    // Without the fill a child widget lets its parent show through, and the white would not be
    // painted.
    form->setAutoFillBackground(true);
    QPalette white = form->palette();
    white.setColor(QPalette::Window, Qt::white);
    form->setPalette(white);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* MakeHeaderLabel(QWidget* parent, const QString& name) {
    // A long company name must not widen a fixed window: it takes the width the form has and ends in "…".
    auto* label = new tb::ElidedLabel(parent);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* MakeBanner(QWidget* parent, const QString& text, qreal scale) {
    QLabel* label = MakeLabel(parent, QStringLiteral("Label1"), text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void AddRequiredLegend(QWidget* form, QBoxLayout* layout) {
    QBoxLayout* legend = layout;
    if (layout->direction() == QBoxLayout::TopToBottom || layout->direction() == QBoxLayout::BottomToTop) {
        // A vertical layout would put the mark above its text, so both go into a row whose leading
        // stretch pushes them right.
        legend = new QHBoxLayout;
        legend->addStretch();
        layout->addLayout(legend);
    }
    legend->addWidget(MakeLabel(form, QStringLiteral("lblLegendMark"), kRequiredMark));
    legend->addWidget(MakeLabel(form, QStringLiteral("lblLegendText"), QStringLiteral(" Required")));
}

QList<QLabel*> AddPickDetails(QWidget* parent, QGridLayout* grid, const QList<Heading>& headings) {
    QList<QLabel*> values;
    // The index is the grid column, the number in the value's name and its place in the returned
    // list: the third heading sits at (0, 2), its value lblData2 at (1, 2).
    for (int i = 0; i < headings.size(); ++i) {
        const Heading& heading = headings.at(i);
        grid->addWidget(
            MakeLabel(parent, QString::fromLatin1(heading.name), QString::fromLatin1(heading.text)), 0, i);
        // A long name must not widen a fixed window: the value keeps its width and ends in "…".
        auto* value = new tb::ElidedLabel(parent);
        value->setObjectName(QStringLiteral("lblData%1").arg(i));
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setKeptWidth(heading.minimumWidth);
        value->setTextInteractionFlags(Qt::NoTextInteraction);
        grid->addWidget(value, 1, i);
        values.append(value);
    }
    return values;
}

QPushButton* MakeCancelButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(QStringLiteral("&Cancel"), parent);
    button->setObjectName(name);
    button->setToolTip(QStringLiteral(" Clears all fields and resets the form "));
    return button;
}

QPushButton* MakeExitButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("e&Xit"), parent);
    button->setObjectName(QStringLiteral("cmdExit"));
    return button;
}

namespace {
// Fixes the frame of the child window the form is put into, whoever puts it there.
class FixedFrameKeeper : public QObject {
public:
    explicit FixedFrameKeeper(QWidget* form) : QObject(form) { form->installEventFilter(this); }
    // ParentChange arrives when the new parent is already set, so the child window can be found
    // from the form. Returning false leaves the event to the form as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ParentChange)
            FixChildWindowFrame(static_cast<QWidget*>(watched));
        return false;
    }
};
} // namespace

void SetUpWorkingWindow(QWidget* form, const QString& caption) {
    form->setWindowTitle(caption);
    form->setWindowIcon(ProgramIcon());
    MakeWhite(form);
    new FixedFrameKeeper(form); // owned by the form
    // A form that already sits in a child window gets no ParentChange for it, so its frame is
    // fixed here.
    FixChildWindowFrame(form);
}

QMdiSubWindow* ChildWindowOf(QWidget* form) {
    // Climbs from the form's parent and gives up at a top-level widget, so a form inside a dialog
    // is not taken for part of the child window that owns the dialog.
    for (QWidget* up = form ? form->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* window = qobject_cast<QMdiSubWindow*>(up))
            return window;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

QWidget* FormIn(QMdiSubWindow* window) {
    QWidget* shown = window ? window->widget() : nullptr;
    // The name is checked besides the type, because a form may itself be a scroll area and is then
    // returned whole.
    if (auto* scroll = qobject_cast<QScrollArea*>(shown); scroll && scroll->objectName() == kChildScrollName)
        return scroll->widget();
    return shown;
}

void RestoreNaturalSizes(QMdiArea* area) {
    for (QMdiSubWindow* window : area->subWindowList()) {
        // A window without the property yields an invalid size and is left alone.
        const QSize natural = window->property(kNaturalSize).toSize();
        if (natural.isValid() && !window->isMinimized())
            window->setFixedSize(natural);
    }
}

namespace {
constexpr char kElasticPart[] = "elasticPart";
}

void SetElasticPart(QWidget* form, QWidget* part) {
    // Stored as QObject* because FitToRoom reads that type back. The property does not follow
    // deletion, so the part must live as long as the form is fitted; a second call replaces the
    // first part.
    form->setProperty(kElasticPart, QVariant::fromValue(static_cast<QObject*>(part)));
}

QGridLayout* AddScrollingEntries(QWidget* form, QBoxLayout* layout) {
    auto* entries = new tb::FittingScrollArea(form);
    entries->setObjectName(kEntriesName);
    // Tab goes from entry to entry without stopping at the scroll area.
    entries->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(entries);
    body->setObjectName(QStringLiteral("fraEntries"));
    MakeWhite(body);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    entries->setWidget(body);
    // A line edit that is never shown measures a row in the form's font and style: a hint of 24
    // pixels gives a minimum of 96, below which FitToRoom does not shrink the entries.
    QLineEdit row(form);
    entries->setMinimumHeight(4 * row.sizeHint().height());
    layout->addWidget(entries);
    SetElasticPart(form, entries);
    return grid;
}

void FitToRoom(QWidget* form, const QSize& room) {
    auto* part = qobject_cast<QWidget*>(form->property(kElasticPart).value<QObject*>());
    QLayout* layout = form->layout();
    if (!part || !layout)
        return;
    // Lifts the limit of an earlier call first; otherwise the layout's hint would measure the part
    // already shrunk.
    part->setMaximumHeight(QWIDGETSIZE_MAX);
    layout->activate();
    // With a form of 700, a room of 600 and a part of 300 pixels, over is 100 and the part is
    // limited to 200. In a room of 400 it stops at its minimum, and the form stays taller than the
    // room.
    const int over = layout->sizeHint().height() - room.height();
    if (over > 0)
        part->setMaximumHeight(std::max(part->sizeHint().height() - over, part->minimumHeight()));
    layout->activate();
    form->adjustSize();
}

void FixChildWindowFrame(QWidget* form) {
    auto* frame = ChildWindowOf(form);
    // setWindowFlags hides a widget that is showing, so a visible frame is left as it is.
    if (!frame || frame->isVisible())
        return;
    // CustomizeWindowHint switches off the default title bar hints, so a button that is not
    // listed, such as maximise, does not appear.
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
}

namespace {

// Enter and the keypad's Enter press a focused command button; without it only Space does, and a clerk
// who moves through a form with Enter stops at its button.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, which is masked out before the test;
        // Ctrl+Enter still passes through. Auto-repeat is refused so that a held key clicks once.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        // Consuming the key keeps the button's own key handling from clicking again.
        return true;
    }
};

} // namespace

QString NameOfLabel(const QString& caption) {
    QString name = caption.trimmed();
    if (name.startsWith(QLatin1Char('*')))
        name = name.mid(1).trimmed();
    // Removes an ampersand unless another follows, so "&&" leaves the one it stands for: " *
    // &Research && Tests" becomes "Research & Tests".
    name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return name.simplified();
}

void FinishForm(QWidget* form) {
    auto* enter = new EnterPressesButton(form);
    for (QPushButton* button : form->findChildren<QPushButton*>())
        button->installEventFilter(enter);
    for (QLabel* label : form->findChildren<QLabel*>()) {
        QWidget* named = label->buddy();
        // A name that is already set stays, so of two labels with the same buddy the first one
        // found names it.
        if (!named || !named->accessibleName().isEmpty())
            continue;
        named->setAccessibleName(NameOfLabel(label->text()));
        if (label->text().trimmed().startsWith(QLatin1Char('*')))
            named->setAccessibleDescription(QStringLiteral("Required"));
    }
}

QTime NowToTheSecond() {
    const QTime now = tb::Clock::now().time();
    // Cuts the milliseconds off without rounding: 14:05:09.730 gives 14:05:09.
    return QTime(now.hour(), now.minute(), now.second());
}

} // namespace FormParts

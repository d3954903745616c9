/*
 * Builds, checks and reads the company profile boxes from two tables. A field's position in
 * kFields is its index everywhere: in the boxes, the labels, the grid rows and the array that
 * strText returns, while kRequired points back to it by number. Reordering kFields therefore means
 * changing kRequired as well. A form can fill the boxes with loadRow, then calls ValidateProfile
 * before it takes strText; the event filter moves the focus along the boxes on Enter.
 */
#include "profile/ProfileFields.h"

#include "core/Prompt.h"
#include "data/Recordset.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <array>

namespace {

enum class Casing { AsEntered, Upper, Lower };

// One profile field: its caption, the most characters its box accepts, the casing strText applies
// and the column loadRow reads.
struct FieldSpec {
    const char* label;
    int length;
    Casing casing;
    const char* column;
};

// Element order is the column order the library expects for the profile array.
constexpr std::array<FieldSpec, ProfileFields::kCount> kFields{{
    {" Company Name", 70, Casing::AsEntered, "Company"},
    {" Address", 35, Casing::AsEntered, "Add1"},
    {" Address", 35, Casing::AsEntered, "Add2"},
    {" City", 35, Casing::AsEntered, "City"},
    {" State / Province", 35, Casing::Upper, "State"},
    {" Postal Code", 25, Casing::Upper, "Zip"},
    {" Country", 35, Casing::Upper, "Country"},
    {" Telephone", 25, Casing::AsEntered, "Phone1"},
    {" FAX Phone", 25, Casing::AsEntered, "Phone2"},
    {" E-Mail Address", 45, Casing::Lower, "Email"},
    {" Web Site URL", 45, Casing::Lower, "URL"},
}};

// Names a box by its kFields index. Boxes 2, 8, 9 and 10 have no entry, so the second address
// line, fax, e-mail and web address may stay empty.
struct Requirement {
    int box;
    const char* message;
};

// Checked in this order; the first empty box stops the check.
constexpr std::array<Requirement, 7> kRequired{{
    {0, "Enter Company Name "},
    {1, "Enter Company Address in first address field "},
    {3, "Enter City Name "},
    {4, "Enter State or Province Name "},
    {5, "Enter Postal (ZIP) Code "},
    {6, "Enter Country "},
    {7, "Enter Telephone Number "},
}};

} // namespace

// The form is parent to this object and to the labels and boxes alike, so it deletes them all; the
// two lists only point at them. With firstRow 0, box 10 sits in grid row 10.
ProfileFields::ProfileFields(QWidget* form, QGridLayout* grid, int firstRow, EnterSelects selects)
    : QObject(form), m_selects(selects) {
    for (int i = 0; i < kCount; ++i) {
        auto* caption = new QLabel(label(i), form);
        caption->setObjectName(QStringLiteral("lblBox%1").arg(i));
        auto* box = new QLineEdit(form);
        box->setObjectName(QStringLiteral("txtBox%1").arg(i));
        box->setMaxLength(maxLength(i));
        caption->setBuddy(box);
        box->installEventFilter(this);
        grid->addWidget(caption, firstRow + i, 0);
        grid->addWidget(box, firstRow + i, 1);
        m_labels.append(caption);
        m_boxes.append(box);
    }
    // Links the boxes to each other only; the form itself links the last box to its buttons.
    for (int i = 1; i < kCount; ++i)
        QWidget::setTabOrder(m_boxes.at(i - 1), m_boxes.at(i));
}

// The checked at() throws std::out_of_range for an index outside 0 to 10, here and in the two
// lookups below.
QString ProfileFields::column(int index) {
    return QString::fromLatin1(kFields.at(index).column);
}

QString ProfileFields::label(int index) {
    return QString::fromLatin1(kFields.at(index).label);
}

int ProfileFields::maxLength(int index) {
    return kFields.at(index).length;
}

// Prefixes the present text, so " City" becomes " * City"; a second call would add a second star.
void ProfileFields::markRequired() {
    for (const Requirement& rule : kRequired) {
        QLabel* caption = m_labels.at(rule.box);
        caption->setText(QStringLiteral(" *") + caption->text());
    }
}

// Only a truly empty text fails: a box holding one space passes, so the texts must be trimmed
// beforehand, as the entry form does through TrimTextBoxes.
bool ProfileFields::ValidateProfile() {
    for (const Requirement& rule : kRequired) {
        QLineEdit* box = m_boxes.at(rule.box);
        if (!box->text().isEmpty())
            continue;
        tb::PromptOk(QString::fromLatin1(rule.message), tb::PromptIcon::Exclamation, tb::kProgramTitle);
        box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// Empty boxes add an empty string, so the result has eleven elements and each keeps its index. An
// entry of "ny" in box 4 comes out as "NY".
QStringList ProfileFields::strText() const {
    QStringList strText;
    strText.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        const QString text = m_boxes.at(i)->text();
        switch (kFields.at(i).casing) {
        case Casing::Upper:
            strText.append(text.toUpper());
            break;
        case Casing::Lower:
            strText.append(text.toLower());
            break;
        case Casing::AsEntered:
            strText.append(text);
            break;
        }
    }
    return strText;
}

void ProfileFields::clear() {
    for (QLineEdit* box : m_boxes)
        box->clear();
    m_boxes.first()->setFocus(Qt::OtherFocusReason);
}

// Fields are fetched by name, so the query's column order doesn't matter. The boxes cut text at
// their maximum length: of a 30-character postal code the first 25 are shown, and a later save
// would hand over just those.
void ProfileFields::loadRow(const tb::Recordset& row) {
    for (int i = 0; i < kCount; ++i) {
        const QVariant value = row.field(column(i));
        if (value.isNull())
            continue;
        m_boxes.at(i)->setText(value.toString());
    }
}

void ProfileFields::focusSelected(int index) {
    QLineEdit* box = m_boxes.at(index);
    box->setFocus(Qt::OtherFocusReason);
    // Moving home without marking drops an earlier selection, so the next call selects from the
    // very start.
    box->home(false);
    box->end(true);
}

bool ProfileFields::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter. Other keys go on to the
    // box untouched.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // A watched object that isn't a line edit casts to null, which is not in the list and gives
    // -1.
    const int index = m_boxes.indexOf(qobject_cast<QLineEdit*>(watched));
    if (index < 0)
        return false;
    // The key is swallowed: neither the box nor the form (whose default button it would press) sees it.
    if (index + 1 < kCount) {
        if (m_selects == EnterSelects::Yes)
            focusSelected(index + 1);
        else
            m_boxes.at(index + 1)->setFocus(Qt::OtherFocusReason);
    } else if (m_afterLast) {
        m_afterLast->setFocus(Qt::OtherFocusReason);
    }
    // Also reached from the last box when setAfterLast was never called: Enter then does nothing
    // there, but still doesn't reach the form.
    return true;
}

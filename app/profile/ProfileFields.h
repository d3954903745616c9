#pragma once

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QGridLayout;
class QLabel;
class QWidget;

namespace tb {
class Recordset;
}

// The eleven company profile boxes with their labels, shared by the first-run entry form and the update
// form so that both enter, check and hand over the profile the same way. The boxes are children of the
// form (objectNames txtBox0 .. txtBox10) and sit in the form's grid, label left, box right.
class ProfileFields : public QObject {
    Q_OBJECT
public:
    static constexpr int kCount = 11;

    // What the Enter key does to the box it reaches: the entry form leaves the text alone, the update form
    // selects it so that typing replaces the stored value.
    enum class EnterSelects { No, Yes };

    ProfileFields(QWidget* form, QGridLayout* grid, int firstRow, EnterSelects selects);

    const QList<QLineEdit*>& txtBox() const { return m_boxes; }
    QLineEdit* box(int index) const { return m_boxes.at(index); }

    // Enter in the last box moves the focus here (the form's save or update button).
    void setAfterLast(QWidget* target) { m_afterLast = target; }

    // Column of tblConfig that element `index` of the profile array is stored in, and the label text.
    static QString column(int index);
    static QString label(int index);
    // Marks the labels of the boxes ValidateProfile demands, as the check-in form marks its own.
    void markRequired();
    static int maxLength(int index);

    // The required boxes in order; on the first empty one: the message (exclamation, program title), the
    // focus to that box, false. True when the entries may be stored.
    bool ValidateProfile();

    // The profile array in column order: state, postal code and country upper-cased, e-mail and web
    // address lower-cased, the rest as the (trimmed) boxes hold them. The boxes are not changed.
    QStringList strText() const;

    // Empties every box and gives the focus to the first.
    void clear();

    // Copies the fields of the record set's current row into the boxes; a null field leaves its box as it
    // was.
    void loadRow(const tb::Recordset& row);

    // Focus to a box with its whole text selected, caret at the end (Home, then Shift+End).
    void focusSelected(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> m_boxes;
    QList<QLabel*> m_labels;
    QWidget* m_afterLast = nullptr;
    EnterSelects m_selects;
};

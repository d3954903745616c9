#pragma once

#include <QTreeWidget>

class QLineEdit;

// The people who have visited before, offered under the last-name box of the check-in form as the clerk
// types: one line per person (the last visit of each distinct last name + first name + company) with
// name, company, city and the date of that visit, newest first. It never takes the focus (a click on it
// leaves it with the last-name box): the arrow keys, Enter and Escape reach it through the last-name box
// while it is shown, every other key stays the box's.
// Picking a line (Enter on the current line, or a click) hands over that visit's row.
class ReturningVisitorOffer : public QTreeWidget {
    Q_OBJECT

public:
    // The most lines shown at once: the offer stays within the form, below the last-name box.
    static constexpr int kLines = 10;

    // The offer reads the boxes it is given; the first name and company, when filled, narrow it.
    ReturningVisitorOffer(QLineEdit* lastName, QLineEdit* firstName, QLineEdit* company, QWidget* form);

    // Looks the typed letters up again: called as the last name is edited.
    void Refresh();
    void Dismiss();

    // Column name -> value of the visit on that line ("FName", "City", ...).
    QVariantMap visitOnLine(int line) const;

signals:
    void picked(const QVariantMap& visit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(int line);
    void place();
    // The columns sized to what they show: the name first and widest, the date whole.
    void fitColumns();
    int contentWidth(int column) const;

    QLineEdit* m_lastName;
    QLineEdit* m_firstName;
    QLineEdit* m_company;
    QList<QVariantMap> m_visits;
};

#pragma once

#include <QList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;
class VisitorPickList;

// The check-out window: the clerk picks a present visitor from the list, sets the date and time out
// (both start at the moment the form opened) and confirms with OK; objVisit.CheckOutVisitor marks the
// visit as checked out. After a successful check-out the form offers the next one and the profile.
class frmCheckOutVisitor : public QWidget {
    Q_OBJECT

public:
    explicit frmCheckOutVisitor(QWidget* parent = nullptr);
    ~frmCheckOutVisitor() override;

    void cmdCheckOut_Click();
    void cmdCancel_Click();
    void cmdExit_Click();

    VisitorPickList* pickList() const { return lvVisitors; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void buildControls();
    bool ValidateCheckOut();
    void ShowInvalid(const QString& message, QWidget* focus);
    // Clears the pick and puts the pickers back to now.
    void ClearForm();

    QLabel* lblheader = nullptr;
    VisitorPickList* lvVisitors = nullptr;
    QList<QLabel*> lblData;
    QLabel* lblID = nullptr;
    QDateEdit* datBox = nullptr;
    QTimeEdit* timBox = nullptr;
    QPushButton* cmdCheckOut = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdExit = nullptr;
    bool m_shown = false;
    bool m_busy = false;
};

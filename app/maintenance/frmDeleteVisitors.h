#pragma once

#include <QList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QPushButton;
class VisitorPickList;

// Removes visit records for good: one picked visit at a time (after the library's own warning), or every
// visit checked out before a chosen date in one go. Visits still present are listed and can be purged
// one at a time, but the dated purge never touches them.
class frmDeleteVisitors : public QWidget {
    Q_OBJECT
public:
    explicit frmDeleteVisitors(QWidget* parent = nullptr);
    ~frmDeleteVisitors() override;

    VisitorPickList* lvVisitors() const { return m_lvVisitors; }

private:
    void cmdPurge_Click();
    void cmdCancel_Click();
    void cmdExit_Click();
    void cmdPurgeBefore_Click();
    bool StillStored(const QString& visitorId) const;

    QLabel* m_lblHeader = nullptr;
    QList<QLabel*> m_lblData;
    QLabel* m_lblID = nullptr;
    VisitorPickList* m_lvVisitors = nullptr;
    QPushButton* m_cmdPurge = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdExit = nullptr;
    QDateEdit* m_datPurgeBefore = nullptr;
    QPushButton* m_cmdPurgeBefore = nullptr;
};

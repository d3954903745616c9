#pragma once

#include <QWidget>

class ProfileFields;
class QPushButton;

// The stored company profile for editing, as a child window of the main window. A successful update
// puts the new company name into strCompany and into the captions of the main window and of the open
// check-in, check-out and purge windows, then closes the form. Closing never asks.
class frmUpdateConfig : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdateConfig(QWidget* parent = nullptr);
    ~frmUpdateConfig() override;

    ProfileFields& fields() const { return *m_fields; }

private:
    void LoadProfileFields();
    void cmdUpdate_Click();
    void cmdcancel_Click();
    void cmdExit_Click();
    void cmdRefresh_Click();

    ProfileFields* m_fields = nullptr;
    QPushButton* m_cmdUpdate = nullptr;
    QPushButton* m_cmdcancel = nullptr;
    QPushButton* m_cmdExit = nullptr;
    QPushButton* m_cmdRefresh = nullptr;
};

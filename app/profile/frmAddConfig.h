#pragma once

#include <QDialog>

class ProfileFields;
class QPushButton;

// The company profile entry on first run: shown modally by the start-up before any other window. It
// either stores a profile and hides itself (exec() returns Accepted, strCompany set), or, when the user
// insists on leaving, ends the program: without a profile there is nothing to head the windows with.
class frmAddConfig : public QDialog {
    Q_OBJECT
public:
    explicit frmAddConfig(QWidget* parent = nullptr);
    ~frmAddConfig() override;

    ProfileFields& fields() const { return *m_fields; }

public slots:
    // Every request to close (close box, Escape, cmdExit) comes here and asks first.
    void reject() override;

private:
    void cmdSave_Click();
    void cmdcancel_Click();
    void cmdExit_Click();
    bool ConfirmClose();

    ProfileFields* m_fields = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdcancel = nullptr;
    QPushButton* m_cmdExit = nullptr;
};

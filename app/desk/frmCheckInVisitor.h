#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// The check-in window: the clerk enters a new visitor, and Save validates the entries, builds the
// visit's texts, its miles, date and time in, and hands them to objVisit.CheckInNewVisitor, which makes
// the identifier. After a successful save the form asks whether another visitor follows and offers the
// visitor's profile.
class frmCheckInVisitor : public QWidget {
    Q_OBJECT

public:
    explicit frmCheckInVisitor(QWidget* parent = nullptr);
    ~frmCheckInVisitor() override;

    // The reasons the drop-down offers, in their order.
    static QStringList reasons();

    void cmdSave_Click();
    void cmdCancel_Click();
    void cmdExit_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void buildControls();
    bool ValidateCheckIn();
    // Resets the entries for the next visitor; the save reuses it after a Yes.
    void ClearForm();
    void ShowInvalid(const QString& message, QWidget* focus);

    QList<QLineEdit*> txtBox;
    QComboBox* cboBox = nullptr;
    QTimeEdit* timBox = nullptr;
    QDateEdit* datBox = nullptr;
    QLabel* lblHeader = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdExit = nullptr;
    bool m_shown = false;
    bool m_saving = false;
};

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// The About box, opened modally from the Help menu: product name and version, the notice text, and the
// company name and place from the profile.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // The notice the box carries itself, shown when text/About.rtf cannot be read.
    static QString BuiltInNotice();

private:
    void Form_Load();
    void cmdOK_Click();

    QLabel* m_lblHeader = nullptr;
    QTextEdit* m_rtBox = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QLabel* m_lblCompany = nullptr;
    QLabel* m_lblCity = nullptr;
};

#pragma once

class QMdiArea;

// What the working windows may ask of the main window without knowing its class: the shell's main window
// is a MainWindowLink, and it is the current one from its construction to its destruction.
class MainWindowLink {
public:
    // The main window while it exists, else nullptr.
    static MainWindowLink* current();

    // The area that holds the child windows.
    virtual QMdiArea* mdiArea() const = 0;

    // The caption again from the program title, the version and strCompany (after a profile update).
    virtual void SetCaption() = 0;

protected:
    MainWindowLink();
    virtual ~MainWindowLink();

    MainWindowLink(const MainWindowLink&) = delete;
    MainWindowLink& operator=(const MainWindowLink&) = delete;
};

#pragma once

#include <functional>

class QWidget;

// Closes and releases rsData; harmless when it is empty.
void ReleaseRecordset();

// Removes leading and trailing blanks (spaces only) from every text field of the form.
void TrimTextBoxes(QWidget* frm);

// Waits until more than intSeconds whole seconds of the clock have passed, processing window events
// meanwhile. Returns true.
bool Pause(short intSeconds);

// The orderly end of the program: releases the report data and the data object, makes the program
// folder the current directory and ends the process at once, without close notifications.
void CloseApplication();

// True once CloseApplication has run: whatever called it goes no further (the start-up stops).
bool ApplicationClosing();

// Tests replace the final step (ending the process) so that they can watch it happen; setting a handler
// also clears ApplicationClosing().
void SetCloseApplicationHandler(std::function<void()> handler);

// What CloseApplication releases before the shared record set and the data object (the lock against a
// second copy, the report previews and their data): set by the shell when the program starts.
void SetReleaseOnClose(std::function<void()> release);

// The main window's child windows.
void CascadeChildWindows();    // arranges them in cascade; nothing without a main window
void CloseForm(QWidget* form); // closes the form's child window, or the form itself when it has none

#pragma once

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;

// The splash window of every start: product name, version, picture and a progress run of some seconds,
// shown between the loading and the showing of the main window.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Shows the window and runs the progress bar to its end; returns when it is full. `work`, when given,
    // runs on a thread of its own meanwhile (it must not touch a window); the splash stays until it is
    // done as well.
    void Load(const std::function<void()>& work = {});

private:
    void RunProgress();

    QFrame* m_frame = nullptr;
    QLabel* m_lblProductName = nullptr;
    QLabel* m_lblVersion = nullptr;
    QLabel* m_imgBox = nullptr;
    QLabel* m_label1 = nullptr;
    QProgressBar* m_proBar = nullptr;
};

#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the real modal windows that come up next, in turn, while it lives. Each step acts on one
// window once it is on the screen, however long its owner takes to show it. A step still waiting after
// the time limit, a window that comes up when no step is left, and steps never used all fail the test;
// an unexpected window is closed, so a test whose box is late or extra fails instead of hanging.
class ModalAnswers : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    ModalAnswers() : ModalAnswers(QList<Step>{}) {}
    explicit ModalAnswers(QList<Step> steps, int timeLimitMs = 10000);
    ~ModalAnswers() override;

    // A step that presses a message box's standard button. Its text is added to texts(), and its title
    // and text to seen() as "title|text".
    Step press(QMessageBox::StandardButton button);

    void add(Step step) { m_steps << std::move(step); }
    // A modal window the test drives itself (a form it runs with exec()): never taken for an answer.
    void leave(QWidget* window) { m_left << window; }
    const QStringList& seen() const { return m_seen; }
    const QStringList& texts() const { return m_texts; }
    int answered() const { return m_answered; }
    bool done() const { return m_steps.isEmpty(); }

private:
    void poll();

    QList<Step> m_steps;
    QStringList m_seen;
    QStringList m_texts;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    QPointer<QWidget> m_lastAnswered;
    QList<QPointer<QWidget>> m_left;
    int m_timeLimitMs;
    int m_answered = 0;
    bool m_lateReported = false;
};

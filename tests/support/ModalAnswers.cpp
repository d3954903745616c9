#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

ModalAnswers::ModalAnswers(QList<Step> steps, int timeLimitMs)
    : m_steps(std::move(steps)), m_timeLimitMs(timeLimitMs) {
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
    m_timer.start();
    m_waiting.start();
}

ModalAnswers::~ModalAnswers() {
    if (!m_steps.isEmpty())
        ADD_FAILURE() << m_steps.size() << " expected modal window(s) never came up; " << m_answered
                      << " did";
}

ModalAnswers::Step ModalAnswers::press(QMessageBox::StandardButton button) {
    return [this, button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box) {
            ADD_FAILURE() << "expected a message box, found " << window->metaObject()->className() << " "
                          << window->objectName().toStdString();
            window->close();
            return;
        }
        // The words of the message, without the invisible marks that set the direction of its lines.
        const QString text = QString(box->text()).remove(QChar(0x200E));
        m_seen << box->windowTitle() + QLatin1Char('|') + text;
        m_texts << text;
        QAbstractButton* target = box->button(button);
        if (!target) {
            ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
            box->close();
            return;
        }
        target->click();
    };
}

void ModalAnswers::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A window is answered once; one that stays up a moment longer after its answer is not a new one.
    if (!modal || !modal->isVisible() || modal == m_lastAnswered || m_left.contains(modal)) {
        if (!m_steps.isEmpty() && !m_lateReported && m_waiting.elapsed() > m_timeLimitMs) {
            m_lateReported = true;
            ADD_FAILURE() << "a modal window expected by the test is " << m_timeLimitMs << " ms late; "
                          << m_answered << " came up before it";
        }
        return;
    }
    m_lastAnswered = modal;
    if (m_steps.isEmpty()) {
        ADD_FAILURE() << "an unexpected modal window came up: " << modal->windowTitle().toStdString() << " "
                      << modal->objectName().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    const Step step = m_steps.takeFirst();
    ++m_answered;
    m_waiting.restart();
    m_lateReported = false;
    // Acted on from the event loop, not from this poll: a step that opens another modal window leaves
    // the poll free to answer that one.
    QPointer<QWidget> window(modal);
    QMetaObject::invokeMethod(
        this,
        [step, window] {
            if (window)
                step(window);
        },
        Qt::QueuedConnection);
}

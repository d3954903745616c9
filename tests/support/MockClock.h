#pragma once

#include "core/Clock.h"

// A clock that tests set and move. With a step set, every reading moves it on by that much, so loops
// that wait for the clock end without real waiting. Installs itself for its lifetime.
class MockClock : public tb::Clock {
public:
    explicit MockClock(const QDateTime& start = QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0)))
        : m_now(start) {
        tb::Clock::setInstance(this);
    }
    ~MockClock() override { tb::Clock::setInstance(nullptr); }

    void set(const QDateTime& now) { m_now = now; }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }
    void setStep(qint64 ms) { m_step = ms; }
    int readings() const { return m_readings; }

protected:
    QDateTime currentDateTime() const override {
        ++m_readings;
        const QDateTime value = m_now;
        m_now = m_now.addMSecs(m_step);
        return value;
    }

private:
    mutable QDateTime m_now;
    qint64 m_step = 0;
    mutable int m_readings = 0;
};

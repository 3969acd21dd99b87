#pragma once
// A repeating timer behind a small interface: the real one runs on Qt's event loop; tests use
// ManualStepTimer and fire its ticks themselves, without waiting.
#include <QObject>
#include <QTimer>

class StepTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

class QtStepTimer : public StepTimer {
    Q_OBJECT
public:
    explicit QtStepTimer(QObject *parent = nullptr) : StepTimer(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &StepTimer::timeout);
    }
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class ManualStepTimer : public StepTimer {
    Q_OBJECT
public:
    using StepTimer::StepTimer;
    void start(int intervalMs) override
    {
        m_interval = intervalMs;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const { return m_interval; }
    // One tick, as the real timer would give it; nothing while stopped.
    bool fire()
    {
        if (!m_active)
            return false;
        emit timeout();
        return true;
    }

private:
    bool m_active = false;
    int m_interval = 0;
};

#include "core/views/eventcounter.h"

#include "core/app/errors.h"
#include "core/db/engine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <mutex>

struct EventCounter::Job {
    std::mutex lock;
    std::unique_ptr<DbInterrupter> interrupter; // while the query runs, so cancel() can stop it
    // Read by the worker without the lock (before its query) and by the queued report.
    std::atomic<bool> cancelled{false};
    bool reported = false;
    QThread *thread = nullptr;
};

EventCounter::EventCounter(QObject *parent) : QObject(parent) {}

EventCounter::~EventCounter()
{
    cancel();
}

void EventCounter::cancel()
{
    if (!m_job)
        return;
    {
        std::lock_guard<std::mutex> g(m_job->lock);
        m_job->cancelled = true;
        if (m_job->interrupter)
            m_job->interrupter->interrupt();
    }
    m_job->thread->wait();
    delete m_job->thread;
    m_job.reset();
}

bool EventCounter::busy() const
{
    return m_job && !m_job->reported;
}

void EventCounter::wait()
{
    if (!m_job)
        return;
    m_job->thread->wait();
    QCoreApplication::sendPostedEvents(this);
}

void EventCounter::start(const QString &file, quint64 ticket)
{
    cancel();
    auto job = std::make_shared<Job>();
    EventCounter *self = this; // outlives the thread: cancel() waits for it
    job->thread = QThread::create([job, file, ticket, self] {
        qint64 rows = -1;
        // A connection of the worker thread's own.
        try {
            DbEngine engine;
            engine.OpenFile(file);
            {
                std::lock_guard<std::mutex> g(job->lock);
                job->interrupter = engine.MakeInterrupter();
            }
            try {
                if (!job->cancelled)
                    rows = engine.Scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toLongLong();
            } catch (const EDatabaseError &) {
                // No table, unreadable, or interrupted: no count.
            }
            std::lock_guard<std::mutex> g(job->lock);
            job->interrupter.reset();
        } catch (const EDatabaseError &) {
            // The database cannot be opened or reached: no count, the caller shows none.
        }
        std::lock_guard<std::mutex> g(job->lock);
        if (job->cancelled)
            return;
        // Queued to the counter's thread; dropped by Qt if the counter is gone by then.
        QMetaObject::invokeMethod(
            self,
            [job, self, rows, ticket] {
                if (job->cancelled)
                    return;
                job->reported = true;
                emit self->counted(rows, ticket);
            },
            Qt::QueuedConnection);
    });
    m_job = job;
    job->thread->start(QThread::LowPriority);
}

#pragma once
// Counts the rows of EventTable on a worker thread with a connection of its own, so
// a database of millions of events opens without waiting for the count; the result arrives
// as a signal on the thread that asked.
#include <QObject>
#include <QString>
#include <memory>

class EventCounter : public QObject {
    Q_OBJECT
public:
    explicit EventCounter(QObject *parent = nullptr);
    ~EventCounter() override; // stops a running count

    // Starts counting the file; a count still running is abandoned. ticket comes back with
    // the result, so the caller can tell whether the database changed in between.
    void start(const QString &file, quint64 ticket);
    bool busy() const;
    // Abandons a running count; its result never arrives.
    void cancel();
    // Blocks until the running count (if any) has reported (tests, benchmarks).
    void wait();

signals:
    // rows is -1 when the file could not be read.
    void counted(qint64 rows, quint64 ticket);

private:
    struct Job;
    std::shared_ptr<Job> m_job;
};

/*
 * Buffers timestamped lines under one mutex and appends them to the log file only when flush is
 * called, trimming the file from the front.
 */
#include "core/update/updatelog.h"

#include "core/app/clock.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

void UpdateLog::configure(const QString &folder, const QString &fileName, bool on)
{
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
    m_fileName = fileName;
    m_on = on;
}

bool UpdateLog::isOn() const
{
    QMutexLocker lock(&m_mutex);
    return m_on;
}

QString UpdateLog::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return QDir(m_folder).filePath(m_fileName);
}

void UpdateLog::line(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    // Lines given while the log is off are dropped, not kept for later.
    if (!m_on)
        return;
    m_pending << currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + text;
}

bool UpdateLog::flush()
{
    QMutexLocker lock(&m_mutex);
    if (m_pending.isEmpty())
        return true;
    const QString path = QDir(m_folder).filePath(m_fileName);
    QByteArray all;
    if (QFile old(path); old.open(QIODevice::ReadOnly))
        all = old.readAll();
    all += (m_pending.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    m_pending.clear();
    // Keeps the newest kMaxBytes bytes, then drops the partial line the cut left at the front.
    if (all.size() > kMaxBytes) {
        all = all.right(kMaxBytes);
        const qsizetype nl = all.indexOf('\n');
        if (nl >= 0)
            all = all.mid(nl + 1);
    }
    QDir().mkpath(m_folder);
    // QSaveFile writes a temporary file and replaces the log only on commit.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(all) != all.size())
        return false;
    return out.commit();
}

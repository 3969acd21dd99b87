#pragma once
// The update component's own log (off unless "Debug Update" switches it on). Lines are
// collected while a check or an update runs and written at its end, so the file is never
// left half written; the oldest lines go once it passes a size limit. Any thread may add
// lines. The server password never reaches it: the transport masks it before logging.
#include <QMutex>
#include <QString>
#include <QStringList>

class UpdateLog {
public:
    // folder: where the log lives; fileName e.g. "WUPDATE.LOG".
    void configure(const QString &folder, const QString &fileName, bool on);
    bool isOn() const;
    QString filePath() const;
    void line(const QString &text);
    // Writes the collected lines; false when the file could not be written.
    bool flush();

    static constexpr qint64 kMaxBytes = 256 * 1024;

private:
    mutable QMutex m_mutex;
    QString m_folder, m_fileName;
    bool m_on = false;
    QStringList m_pending;
};

#pragma once
// Progress of a conversion on standard error, for jibtracer-cli.
#include "core/migrate/migration.h"

#include <QElapsedTimer>
#include <cstdio>
#include <unistd.h>

// Progress on standard error: a line that rewrites itself on a terminal, a line every ten
// per cent otherwise (logs stay short).
class StderrProgress : public MigrationProgress {
public:
    // verb: what the line says is happening ("Converting", "Copying").
    explicit StderrProgress(const char *verb = "Converting") : m_verb(verb) {}
    bool progress(const QString &table, qint64 done, qint64 total) override
    {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (m_tty) {
            if (m_timer.isValid() && m_timer.elapsed() < 200 && done < total)
                return true;
            m_timer.start();
            std::fprintf(stderr, "\r%s %s: %lld of %lld rows (%d%%)   ", m_verb, table.toLocal8Bit().constData(),
                         static_cast<long long>(done), static_cast<long long>(total), percent);
            std::fflush(stderr);
            m_pending = true;
            return true;
        }
        if (percent / 10 == m_lastTenth && !(done == total && !m_endShown))
            return true;
        m_lastTenth = percent / 10;
        m_endShown = done == total;
        std::fprintf(stderr, "%s %s: %lld of %lld rows (%d%%)\n", m_verb, table.toLocal8Bit().constData(),
                     static_cast<long long>(done), static_cast<long long>(total), percent);
        return true;
    }
    ~StderrProgress() override
    {
        if (m_pending)
            std::fputc('\n', stderr);
    }

private:
    const char *m_verb;
    bool m_tty = isatty(fileno(stderr));
    bool m_pending = false;
    bool m_endShown = false;
    int m_lastTenth = -1;
    QElapsedTimer m_timer;
};

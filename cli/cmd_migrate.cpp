// jibtracer-cli migrate: converts an event database of the earlier Windows program (a
// Microsoft Access .mdb file) into a new database of this program.
#include "cli/cli.h"

#include "core/migrate/migration.h"

#include <QElapsedTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// Progress on standard error: a line that rewrites itself on a terminal, a line every ten
// per cent otherwise (logs stay short).
class StderrProgress : public MigrationProgress {
public:
    bool progress(const QString &table, qint64 done, qint64 total) override
    {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (m_tty) {
            if (m_timer.isValid() && m_timer.elapsed() < 200 && done < total)
                return true;
            m_timer.start();
            std::fprintf(stderr, "\rConverting %s: %lld of %lld rows (%d%%)   ", table.toLocal8Bit().constData(),
                         static_cast<long long>(done), static_cast<long long>(total), percent);
            std::fflush(stderr);
            m_pending = true;
            return true;
        }
        if (percent / 10 == m_lastTenth && !(done == total && !m_endShown))
            return true;
        m_lastTenth = percent / 10;
        m_endShown = done == total;
        std::fprintf(stderr, "Converting %s: %lld of %lld rows (%d%%)\n", table.toLocal8Bit().constData(),
                     static_cast<long long>(done), static_cast<long long>(total), percent);
        return true;
    }
    ~StderrProgress() override
    {
        if (m_pending)
            std::fputc('\n', stderr);
    }

private:
    bool m_tty = isatty(fileno(stderr));
    bool m_pending = false;
    bool m_endShown = false;
    int m_lastTenth = -1;
    QElapsedTimer m_timer;
};

int migrate(const CliArgs &a)
{
    if (a.positional.isEmpty() || a.positional.size() > 2)
        throw CliUsageError{QStringLiteral("Expected the old database file and, optionally, the name of the new one.")};
    const QString source = a.positional.first();
    const QString target = a.positional.size() == 2 ? a.positional[1] : SuggestedMigrationTarget(source);
    MigrationReport report;
    {
        StderrProgress progress;
        report = MigrateJetDatabase(source, target, &progress);
    }
    cliOut(QStringLiteral("Converted %1 into %2").arg(source, target));
    for (const QString &line : report.summaryLines())
        cliOut(line);
    return kExitOk;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("migrate"),
    QStringLiteral("migrate OLD.mdb [NEW.mdb]"),
    QStringLiteral("converts a database of the earlier Windows program (Access) into a new database of this program"),
    {},
    migrate,
});

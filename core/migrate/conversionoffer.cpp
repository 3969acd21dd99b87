/*
 * Keeps the installed ConversionShell in a file-local pointer and falls back to a shell whose
 * offer always declines. OfferJetConversion runs one offer: clean the path, ask the shell, run the
 * conversion, then report success, cancellation or failure through the prompter.
 */
#include "core/migrate/conversionoffer.h"

#include "core/app/errorlog.h"
#include "core/app/prompter.h"

#include <QDir>

namespace {

class DecliningShell : public ConversionShell {
public:
    QString offer(const QString &, const QString &) override { return {}; }
    MigrationReport run(const QString &jetPath, const QString &target) override
    {
        return MigrateJetDatabase(jetPath, target, nullptr);
    }
};

DecliningShell g_declining;
ConversionShell *g_shell = nullptr;

} // namespace

ConversionShell &conversionShell()
{
    return g_shell ? *g_shell : g_declining;
}

void installConversionShell(ConversionShell *shell)
{
    g_shell = shell;
}

QString OfferJetConversion(const QString &chosenPath)
{
    // Settings joined with a separator may double it; the user reads the plain path.
    const QString jetPath = QDir::cleanPath(chosenPath);
    const QString target = conversionShell().offer(jetPath, SuggestedMigrationTarget(jetPath));
    // An empty answer means the offer was declined; nothing is run or reported.
    if (target.isEmpty())
        return {};
    const QString shown = QDir::toNativeSeparators(target);
    try {
        const MigrationReport report = conversionShell().run(jetPath, target);
        prompter().information(QStringLiteral("The old database has been converted into %1 and is now in use.\n\n").arg(shown)
                               + report.summaryLines().join(QLatin1Char('\n'))
                               + QStringLiteral("\n\nThe old file %1 is unchanged.").arg(QDir::toNativeSeparators(jetPath)));
        // Returned only after run succeeded; both catch branches fall through to the empty result.
        return target;
    } catch (const EMigrationCancelled &) {
        prompter().information(QStringLiteral("The conversion was cancelled. No new database was made; the old file is unchanged."));
    } catch (const std::exception &e) {
        HandleApplicationException(e);
        prompter().error(QStringLiteral("The old database could not be converted:\n%1\n\nNo new database was made; the old file is unchanged.")
                             .arg(QString::fromUtf8(e.what())));
    }
    return {};
}

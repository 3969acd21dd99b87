#pragma once
// Wherever a database file is chosen and it turns out to be an Access database of the earlier
// Windows program, the program offers to convert it into a new database of its own beside
// it and to use that instead. The question, the choice of another place and the progress
// with its cancel button belong to the shell, which installs a ConversionShell; core decides
// what happens around them.
#include "core/migrate/migration.h"

#include <QString>

class ConversionShell {
public:
    virtual ~ConversionShell() = default;
    // Offers to convert jetPath into suggestedTarget. Returns the file the user settled on (the
    // suggestion or another place), or an empty text when the user declined.
    virtual QString offer(const QString &jetPath, const QString &suggestedTarget) = 0;
    // Runs the conversion, showing its progress; raises what the conversion raises
    // (EMigrationCancelled when the user cancelled).
    virtual MigrationReport run(const QString &jetPath, const QString &target) = 0;
};

// The shell in use; without one installed every offer is declined.
ConversionShell &conversionShell();
void installConversionShell(ConversionShell *shell); // nullptr restores the default

// Offers the conversion of jetPath and carries it out on yes, telling the outcome through the
// prompter. Returns the new database file, or an empty text when there is none (declined,
// cancelled or failed; the old file is unchanged in every case).
QString OfferJetConversion(const QString &jetPath);

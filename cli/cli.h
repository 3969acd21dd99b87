#pragma once
// The command-line tool's commands. Each command lives in its own file and registers itself
// with a JT_CLI_COMMAND line; main() parses the options and dispatches.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

enum CliExit { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct CliOption {
    QString name;      // "--db"
    QString valueName; // empty for a flag
    QString help;
};

struct CliArgs {
    QStringList positional;        // after the command name
    QList<QByteArray> nativePositional; // the same as given, in the file system's bytes
    QMap<QString, QString> values; // option name -> value ("" for flags)
    bool has(const QString &opt) const { return values.contains(opt); }
    QString value(const QString &opt) const { return values.value(opt); }
};

struct CliCommand {
    QString name;      // "units"
    QString usage;     // "units [add SERIAL [DESCRIPTION] | remove SERIAL] [--db FILE]"
    QString summary;   // one line for the command list
    QList<CliOption> options;
    std::function<int(const CliArgs &)> run;
    // Paints text (fonts need a GUI application; it runs without a display).
    bool needsGui = false;
};

// Raised by a command for bad usage; main prints it with the usage and exits 2.
struct CliUsageError {
    QString message;
};

bool registerCliCommand(CliCommand command);

void cliOut(const QString &line); // one line to stdout
void cliErr(const QString &line); // one line to stderr

#define JT_CLI_CONCAT2(a, b) a##b
#define JT_CLI_CONCAT(a, b) JT_CLI_CONCAT2(a, b)
#define JT_CLI_COMMAND(...) \
    static const bool JT_CLI_CONCAT(jtCliRegistered, __LINE__) = registerCliCommand(__VA_ARGS__)

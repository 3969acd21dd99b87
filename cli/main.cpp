// jibtracer-cli: the desktop program's work from a shell, over the same settings and folders.
#include "cli/cli.h"

#include "core/app/datetext.h"
#include "core/app/errors.h"
#include "core/app/errorlog.h"
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/app/version.h"
#include "core/migrate/pendingfiles.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// The map is a function-local static, built on first use. It therefore exists however early
// registerCliCommand is called.
std::map<QString, CliCommand> &commands()
{
    static std::map<QString, CliCommand> c;
    return c;
}

// These options are appended to each command's option list in its usage text.
const QList<CliOption> kCommonOptions = {
    {QStringLiteral("--help"), {}, QStringLiteral("show this help")},
};

// A negative field width in arg pads each option name to 18 characters, left-aligned, so the help
// texts line up in a column.
void printUsage(const CliCommand &c, FILE *to)
{
    QString text = QStringLiteral("Usage: jibtracer-cli ") + c.usage + QLatin1Char('\n') + c.summary + QLatin1Char('\n');
    const QList<CliOption> all = c.options + kCommonOptions;
    if (!all.isEmpty()) {
        text += QStringLiteral("Options:\n");
        for (const CliOption &o : all) {
            const QString left = o.valueName.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.valueName;
            text += QStringLiteral("  %1  %2\n").arg(left, -18).arg(o.help);
        }
    }
    std::fputs(text.toLocal8Bit().constData(), to);
}

void printMainUsage(FILE *to)
{
    QString text = QStringLiteral("Usage: jibtracer-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
                                  "Works on the event database of the Jib Data Tracer.\n\nCommands:\n");
    // std::map keeps its keys in order, so the commands are listed alphabetically by name.
    for (const auto &[name, c] : commands())
        text += QStringLiteral("  %1  %2\n").arg(name, -10).arg(c.summary);
    text += QStringLiteral("\n'jibtracer-cli COMMAND --help' describes a command; 'jibtracer-cli --version' prints the version.\n");
    std::fputs(text.toLocal8Bit().constData(), to);
}

} // namespace

bool registerCliCommand(CliCommand command)
{
    const QString name = command.name;
    // A second registration under the same name replaces the first. The function always returns
    // true.
    commands()[name] = std::move(command);
    return true;
}

void cliOut(const QString &line)
{
    // The line is written in the local 8-bit encoding, unlike the raw UTF-8 that the CSV writers
    // use.
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

void cliErr(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// A display-less GUI application warns about a missing runtime folder it never needs.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only messages mentioning XDG_RUNTIME_DIR are dropped. Everything else goes to the handler
    // that was installed before.
    if (message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    if (g_defaultHandler)
        g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // A command that paints (reports) gets a GUI application on the display-less platform.
    std::unique_ptr<QCoreApplication> application;
    // Raw argv[1] is looked up here because the application type must be chosen before any
    // application exists.
    const auto wanted = argc > 1 ? commands().find(QString::fromLocal8Bit(argv[1])) : commands().end();
    if (wanted != commands().end() && wanted->second.needsGui) {
        // A platform already set in the environment is kept.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_defaultHandler = qInstallMessageHandler(quietHandler);
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("jibtracer"));
    const QStringList args = app.arguments().mid(1);

    if (args.isEmpty()) {
        printMainUsage(stderr);
        return kExitUsage;
    }
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") || args.first() == QLatin1String("help")) {
        printMainUsage(stdout);
        return kExitOk;
    }
    if (args.first() == QLatin1String("--version")) {
        cliOut(QStringLiteral("jibtracer-cli " JT_FILE_VERSION));
        return kExitOk;
    }
    const auto it = commands().find(args.first());
    if (it == commands().end()) {
        cliErr(QStringLiteral("Unknown command '%1'.").arg(args.first()));
        printMainUsage(stderr);
        return kExitUsage;
    }
    const CliCommand &cmd = it->second;

    // Options may stand anywhere after the command; "--" ends them.
    CliArgs parsed;
    bool optionsEnded = false;
    // Options are parsed after the command name. For example, "report --unit=A --pdf o.pdf -- --x"
    // gives --unit=A and --pdf=o.pdf, with "--x" kept as a positional argument.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            parsed.positional << a;
            // A QCoreApplication keeps every argument, so argv[i + 1] is this one; file names
            // that are not UTF-8 survive only as these bytes.
            parsed.nativePositional << (i + 1 < argc ? QByteArray(argv[i + 1]) : QFile::encodeName(a));
            continue;
        }
        // --help anywhere after the command prints that command's usage, whatever else was given.
        if (a == QLatin1String("--help")) {
            printUsage(cmd, stdout);
            return kExitOk;
        }
        QString name = a;
        QString value;
        bool inlineValue = false;
        // The argument is split at its first "=", so "--db=a=b" gives the name --db and the value
        // "a=b". A leading "=" is not split.
        if (const qsizetype eq = a.indexOf(QLatin1Char('=')); eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            inlineValue = true;
        }
        const CliOption *opt = nullptr;
        // Only the command's own options are searched here; --help is handled above.
        for (const CliOption &o : cmd.options)
            if (o.name == name)
                opt = &o;
        if (!opt) {
            cliErr(QStringLiteral("Unknown option '%1' for '%2'.").arg(name, cmd.name));
            printUsage(cmd, stderr);
            return kExitUsage;
        }
        // A value option without an inline value takes the next argument even if it starts with
        // "--".
        if (!opt->valueName.isEmpty() && !inlineValue) {
            if (i + 1 >= args.size()) {
                cliErr(QStringLiteral("Option '%1' needs a value (%2).").arg(name, opt->valueName));
                return kExitUsage;
            }
            value = args[++i];
        } else if (opt->valueName.isEmpty() && inlineValue) {
            cliErr(QStringLiteral("Option '%1' takes no value.").arg(name));
            return kExitUsage;
        }
        // If an option is repeated, the last value wins.
        parsed.values[name] = value;
    }

    // Questions take their default button unless --yes was given.
    ConsolePrompter console(parsed.has(QStringLiteral("--yes")));
    PrompterScope scope(&console);
    // Its messages go to a terminal and into scripts: dates in them as the CSV has them.
    SetMessageDatesIso(true);
    Info().RegPath = tInfo::kKeyPath;
    // A conversion that crashed in an earlier run left its temporary file behind.
    RemoveConversionLeftovers();

    // A usage error prints the message and the command's usage and exits with kExitUsage. Any
    // other std::exception is passed to HandleApplicationException, printed, and exits with
    // kExitFailed.
    try {
        return cmd.run(parsed);
    } catch (const CliUsageError &e) {
        cliErr(e.message);
        printUsage(cmd, stderr);
        return kExitUsage;
    } catch (const std::exception &e) {
        HandleApplicationException(e);
        cliErr(QString::fromLocal8Bit(e.what()));
        return kExitFailed;
    }
}

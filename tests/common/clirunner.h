/*
 * Runs jibtracer-cli as a child process with the test's environment, feeds it optional standard
 * input, then waits and returns its exit code and both outputs decoded as local 8-bit text.
 */
#pragma once
// Runs jibtracer-cli from the build's bin folder in the current (test) home.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline CliResult runCli(const QStringList &args, const QByteArray &stdinData = {})
{
    QProcess p;
    p.setProgram(qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli"));
    p.setArguments(args);
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start();
    if (!p.waitForStarted(10000))
        qFatal("jibtracer-cli did not start (JT_TEST_BIN_DIR=%s)", qPrintable(qEnvironmentVariable("JT_TEST_BIN_DIR")));
    if (!stdinData.isEmpty())
        p.write(stdinData);
    // Closing the write channel even with no input gives the program end-of-file, so one that
    // reads standard input cannot wait forever.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // A crashed program reports -1, as a never-run result does.
    return CliResult{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                     QString::fromLocal8Bit(p.readAllStandardOutput()),
                     QString::fromLocal8Bit(p.readAllStandardError())};
}

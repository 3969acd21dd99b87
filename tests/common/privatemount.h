#pragma once
// Tests that need a file system of their own (a full disk, a read-only folder) mount a tmpfs
// in a mount namespace of their own, made with `unshare -rm`: a user namespace in which the
// test is root, so it works for root (CI) and for an ordinary user alike, and the mount is seen
// by nobody else and goes with the process. Where even that cannot be had (inside a chroot, a
// kernel without user namespaces) the test skips and says why; it never fails for it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// unshare with the options every such test uses; the command follows.
inline QStringList PrivateMountsCommand(const QStringList &command)
{
    return QStringList{QStringLiteral("-rm"), QStringLiteral("--propagation"), QStringLiteral("private")} + command;
}

// Whether a private tmpfs can be mounted here; `why` says why not.
inline bool PrivateMountsAvailable(QString *why)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("unshare"),
            PrivateMountsCommand({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                  QStringLiteral("mount -t tmpfs -o size=16k jt-probe \"$0\""), dir.path()}));
    if (!p.waitForStarted(10000)) {
        *why = QStringLiteral("unshare (util-linux) cannot be run");
        return false;
    }
    p.waitForFinished(60000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *why = QStringLiteral("this test mounts a small tmpfs in a namespace of its own (unshare -rm), which this system "
                          "does not allow: %1")
               .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return false;
}

#define JT_REQUIRE_PRIVATE_MOUNTS()                        \
    do {                                                   \
        QString jtWhyNot;                                  \
        if (!PrivateMountsAvailable(&jtWhyNot))            \
            QSKIP(qPrintable(jtWhyNot));                   \
    } while (false)

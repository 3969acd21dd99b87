#pragma once
// A temporary home folder for one test: HOME and the XDG folders point into it for as long
// as the object lives, so settings, documents and locks never reach the real ones.
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

class TestHome {
public:
    TestHome()
    {
        if (!m_dir.isValid())
            qFatal("cannot make a temporary home folder");
        const QString root = m_dir.path();
        setenv("HOME", QFile::encodeName(root).constData(), 1);
        setenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")).constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/.local/share")).constData(), 1);
        setenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/.cache")).constData(), 1);
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")).constData(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        QDir(root).mkpath(QStringLiteral("run"));
        QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(root).mkpath(QStringLiteral("Documents"));
    }
    QString path() const { return m_dir.path(); }
    QString documents() const { return m_dir.path() + QStringLiteral("/Documents"); }
    QString configFile() const { return m_dir.path() + QStringLiteral("/.config/software/Voltaran/JibTracerUSB.reg"); }

private:
    QTemporaryDir m_dir;
};

// main() for a test object: a fresh home for the whole run; an application of the kind asked.
#define JT_TEST_MAIN(AppClass, TestObject)          \
    int main(int argc, char **argv)                 \
    {                                               \
        TestHome home;                              \
        AppClass app(argc, argv);                   \
        TestObject tc;                              \
        QTEST_SET_MAIN_SOURCE_PATH                  \
        return QTest::qExec(&tc, argc, argv);       \
    }

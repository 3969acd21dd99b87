// libFuzzer target: any bytes as a log file on a stick, imported into a fresh database in a
// temporary home this process owns, through the import's rules (fuzz/fuzzcheck.h). A broken
// rule aborts, so libFuzzer keeps the input as a crash.
#include "fuzz/fuzzcheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
fuzzcheck::ImportCheck *g_check = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Every import flushes the database and the moved file to the disk; in a memory file
    // system that costs nothing, and the fuzzer runs at the speed of the code under test.
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        setenv("TMPDIR", "/dev/shm", 1);
    // The database driver is a plugin, found through the application object.
    new QCoreApplication(*argc, *argv);
    g_check = new fuzzcheck::ImportCheck;
    // libFuzzer ends with exit(): the temporary home goes with the checker.
    std::atexit([] {
        delete g_check;
        g_check = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString broken = g_check->check(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "import: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}

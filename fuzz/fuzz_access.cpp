// libFuzzer target: any bytes as an Access database of the earlier Windows program, read value
// by value and converted into a new database in a temporary home this process owns, through
// the rules of fuzz/accesscheck.h. A broken rule aborts, so libFuzzer keeps the input.
#include "fuzz/accesscheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
fuzzcheck::AccessCheck *g_check = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // libmdb reads the file through stdio and the conversion flushes the new one: in a memory
    // file system both cost nothing.
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        setenv("TMPDIR", "/dev/shm", 1);
    new QCoreApplication(*argc, *argv);
    g_check = new fuzzcheck::AccessCheck;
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
        std::fprintf(stderr, "access: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}

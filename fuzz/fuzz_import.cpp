// libFuzzer target: any bytes as a log file on a stick, imported into a fresh database in a
// temporary home this process owns, through the import's rules (fuzz/fuzzcheck.h). A broken
// rule aborts, so libFuzzer keeps the input as a crash.
#include "fuzz/fuzzcheck.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
fuzzcheck::ImportCheck *g_check = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The database driver is a plugin, found through the application object.
    new QCoreApplication(*argc, *argv);
    g_check = new fuzzcheck::ImportCheck;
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

// libFuzzer target: any bytes as a log file held in memory, through the parser's rules
// (fuzz/fuzzcheck.h). A broken rule aborts, so libFuzzer keeps the input as a crash.
#include "fuzz/fuzzcheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzzcheck::ParserCheck *const check = new fuzzcheck::ParserCheck;
    const QString broken = check->check(QByteArrayView(data, qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "parser: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}

#pragma once
// A full disk without root: while the object lives, no regular file of this process (or of a
// program it starts) can grow beyond bytes; a write past the limit fails with EFBIG as a
// write to a full disk fails with ENOSPC. Only the soft limit is lowered, so it comes back.
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The kernel also sends SIGXFSZ, which would end the process; the failed write is
        // what a program must cope with.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            qFatal("cannot lower the file size limit");
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

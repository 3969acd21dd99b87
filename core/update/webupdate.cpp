/*
 * Runs update checks and whole updates against the update server. The public fields are copied
 * into a Job by snapshot, so the update itself reads nothing of the component but the log, the
 * cancel flag and the progress callback. run does every step on one thread: it clears leftovers,
 * fetches the signed control file, compares versions, downloads into a hidden temporary file while
 * counting and hashing, checks size and SHA-256, then installs or keeps the package.
 * DoThreadUpdate runs run on a QThread and queues finish back to the owner's thread. Each public
 * operation calls configureLog first.
 */
#include "core/update/webupdate.h"

#include "core/app/errorlog.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/app/version.h"
#include "core/update/installer.h"
#include "core/update/updateerror.h"
#include "core/update/versioncompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <sodium.h>

// replaceable is FolderReplaceable when that is set, otherwise ProgramFolderReplaceable.
struct TWebUpdate::Job {
    UpdateServer server;
    QString currentVersion, programFolder, downloadFolder;
    QByteArray publicKey;
    TransportTimeouts timeouts;
    std::function<bool(const QString &)> replaceable;
};

TWebUpdate::TWebUpdate(QObject *parent)
    : QObject(parent), CurrentVersion(QStringLiteral(JT_FILE_VERSION)), PublicKey(ReleasePublicKey())
{
    // ThreadUpdateDone carries an UpdateResult across threads, so the type must be registered for
    // queued delivery.
    qRegisterMetaType<UpdateResult>();
}

TWebUpdate::~TWebUpdate()
{
    // The cancel flag reaches the running download, so the wait below ends once the transport sees
    // it.
    m_cancel = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

TWebUpdate::Job TWebUpdate::snapshot() const
{
    Job j{m_server, CurrentVersion, ProgramFolder, DownloadFolder, PublicKey, Timeouts,
          FolderReplaceable ? FolderReplaceable : ProgramFolderReplaceable};
    // Empty folders fall back: the program folder to AppPath(), the download folder to the
    // system's download location, then to the home folder.
    if (j.programFolder.isEmpty())
        j.programFolder = AppPath();
    if (j.downloadFolder.isEmpty()) {
        j.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (j.downloadFolder.isEmpty())
            j.downloadFolder = QDir::homePath();
    }
    return j;
}

void TWebUpdate::configureLog()
{
    QString folder = LogFolder;
    if (folder.isEmpty()) {
        try {
            // ProgramDataFolder can raise; the log then goes to the home folder.
            folder = ProgramDataFolder();
        } catch (const std::exception &) {
            folder = QDir::homePath();
        }
    }
    m_log.configure(folder, LogFileName, Logging);
}

bool TWebUpdate::Connected()
{
    configureLog();
    FtpTransport t(m_server, Timeouts, &m_log);
    const bool up = t.reachable();
    m_log.flush();
    return up;
}

UpdateControl TWebUpdate::fetchControl(UpdateTransport &t, const Job &job)
{
    const QByteArray text = t.fetch(job.server.controlPath(), kMaxControlFileBytes);
    return ParseControlFile(text, job.publicKey);
}

bool TWebUpdate::NewVersionAvailable(bool changeDir)
{
    // The working folder is never changed: every path the component uses is absolute.
    Q_UNUSED(changeDir);
    configureLog();
    const Job job = snapshot();
    FtpTransport t(job.server, job.timeouts, &m_log);
    try {
        const UpdateControl c = fetchControl(t, job);
        // An offered or running text that is no version gives no comparison and so false: "2.0"
        // offered against "1.9.3" running gives 1, so true.
        const auto cmp = CompareVersions(c.version, job.currentVersion);
        m_log.line(QStringLiteral("* offered %1, running %2").arg(c.version, job.currentVersion));
        m_log.flush();
        return cmp && *cmp > 0;
    } catch (const std::exception &e) {
        m_log.line(QStringLiteral("* check failed: ") + QString::fromUtf8(e.what()));
        m_log.flush();
        throw;
    }
}

void TWebUpdate::DoThreadUpdate()
{
    // While m_thread is set, m_log and m_cancel are shared with the worker.
    if (m_thread)
        return; // one update at a time; the running one will report
    configureLog();
    m_cancel = false;
    const Job job = snapshot();
    // The Job is captured by value. DownloadProgress is emitted on the worker thread, and finish
    // is queued to the thread that owns this object.
    m_thread = QThread::create([this, job] {
        const UpdateResult r = run(job, m_log, m_cancel, [this](qint64 done, qint64 total) {
            emit DownloadProgress(done, total);
        });
        QMetaObject::invokeMethod(this, [this, r] { finish(r); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

UpdateResult TWebUpdate::RunUpdate(const std::function<void(qint64, qint64)> &progress)
{
    configureLog();
    m_cancel = false;
    // This is the worker's path without a thread; cancel is reset, so an earlier cancel does not
    // stop this run.
    return run(snapshot(), m_log, m_cancel, progress);
}

void TWebUpdate::finish(const UpdateResult &result)
{
    // m_thread is cleared before ThreadUpdateDone is emitted, so Busy is false in its handlers and
    // they may start another update.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    emit ThreadUpdateDone(result);
    if (result.kind == UpdateResult::urFailed)
        HandleApplicationException(QStringLiteral("EUpdateError"), result.message);
    if (!ShowOutcome)
        return;
    switch (result.kind) {
    case UpdateResult::urNoUpdate: prompter().information(result.message); break;
    case UpdateResult::urDownloaded: prompter().information(result.message); break;
    case UpdateResult::urFailed: prompter().error(result.message); break;
    case UpdateResult::urInstalled:
        // With Restart set, a "No" ends here with no further message; without it the outcome is
        // shown as information.
        if (Restart
            && prompter().show(MsgKind::Confirmation, result.message + QStringLiteral("\n\nRestart the program now?"),
                               mbYes | mbNo, mbYes)
                == mbYes)
            Restart();
        else if (!Restart)
            prompter().information(result.message);
        break;
    }
}

namespace {

// Receives the package into a hidden file in the download folder, counting and hashing as it
// goes; refuses to take more bytes than announced.
struct PackageSink {
    QFile &file;
    qint64 limit;
    qint64 received = 0;
    crypto_hash_sha256_state hash{};
    bool operator()(const char *d, qint64 n)
    {
        // The limit is checked before writing, so with a limit of 1000, 990 received and a chunk
        // of 20, nothing of the chunk is written and false goes back to the download.
        if (received + n > limit)
            return false;
        if (file.write(d, n) != n)
            return false;
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char *>(d), quint64(n));
        received += n;
        return true;
    }
};

} // namespace

UpdateResult TWebUpdate::run(const Job &job, UpdateLog &log, const std::atomic_bool &cancel,
                             const std::function<void(qint64, qint64)> &progress)
{
    UpdateResult r;
    FtpTransport t(job.server, job.timeouts, &log);
    // part lives outside the try, and QTemporaryFile removes its file by default, so a throw at
    // any later step deletes the partial download when run returns.
    std::unique_ptr<QTemporaryFile> part;
    try {
        // The hash functions below need the library started; a negative result is its only
        // failure.
        if (sodium_init() < 0)
            throw EUpdateError(QStringLiteral("The signature library could not be started."));
        for (const QString &gone : RemoveUpdateLeftovers(job.programFolder, job.downloadFolder))
            log.line(QStringLiteral("* removed %1, left by an update that was cut short").arg(gone));
        const UpdateControl c = fetchControl(t, job);
        r.version = c.version;
        const auto cmp = CompareVersions(c.version, job.currentVersion);
        log.line(QStringLiteral("* offered %1 (%2, %3 bytes), running %4").arg(c.version, c.package).arg(c.size).arg(job.currentVersion));
        // An offered version that is not newer, or a text that is no version, ends here with
        // nothing downloaded.
        if (!cmp || *cmp <= 0) {
            r.kind = UpdateResult::urNoUpdate;
            r.message = QStringLiteral("No New Version Found");
            log.flush();
            return r;
        }

        if (!QDir().mkpath(job.downloadFolder))
            throw EUpdateError(QStringLiteral("The download folder %1 could not be made.").arg(job.downloadFolder));
        part = std::make_unique<QTemporaryFile>(PartialDownloadPattern(job.downloadFolder, c.package));
        if (!part->open())
            throw EUpdateError(QStringLiteral("No room for the download in %1.").arg(job.downloadFolder));
        PackageSink sink{*part, c.size};
        // The hash state must be initialised before the first chunk reaches the sink.
        crypto_hash_sha256_init(&sink.hash);
        qint64 lastShown = -1;
        t.download(QStringLiteral("/systemfw/") + c.package, c.size,
                   [&sink](const char *d, qint64 n) { return sink(d, n); },
                   [&](qint64, qint64) {
                       // What the package has taken, never more than the signed size (a server
                       // sending more is stopped there). A few hundred steps are plenty for a
                       // progress bar.
                       const qint64 done = sink.received, total = c.size;
                       // With a total of 5,000,000 and 1,250,000 received, step is 50; progress
                       // runs only when step changes, so about 201 calls at most.
                       const qint64 step = done * 200 / total;
                       if (progress && step != lastShown) {
                           lastShown = step;
                           progress(done, total);
                       }
                   },
                   &cancel);
        // Buffered bytes are written out before the size and hash decide whether the package is
        // kept.
        if (!part->flush())
            throw EUpdateError(QStringLiteral("The download could not be written to %1.").arg(job.downloadFolder));
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&sink.hash, digest);
        // A download that ended short is caught here, because the sink alone refuses only too many
        // bytes.
        if (sink.received != c.size)
            throw EUpdateError(QStringLiteral("The update package was refused: it is %1 bytes long, the signed control file says %2.")
                                   .arg(sink.received).arg(c.size));
        if (QByteArray(reinterpret_cast<const char *>(digest), sizeof digest) != c.sha256)
            throw EUpdateError(QStringLiteral("The update package was refused: its SHA-256 hash is not the one the signed control file gives."));
        log.line(QStringLiteral("* package checked: size and SHA-256 match the signed control file"));
        // Closing leaves the checked file complete on disk under the same name for the installer
        // or the rename.
        part->close();

        if (job.replaceable(job.programFolder)) {
            InstallPackage(part->fileName(), job.programFolder);
            r.kind = UpdateResult::urInstalled;
            r.message = QStringLiteral("Version %1 of Jib Data Tracer is installed in %2.").arg(c.version, QDir::toNativeSeparators(job.programFolder));
            log.line(QStringLiteral("* installed %1 in %2").arg(c.version, job.programFolder));
        } else {
            const QString kept = QDir(job.downloadFolder).filePath(c.package);
            // A file already under the package's name is removed first, because renaming onto an
            // existing name fails.
            QFile::remove(kept);
            if (!part->rename(kept))
                throw EUpdateError(QStringLiteral("The checked package could not be kept as %1.").arg(kept));
            // Without this the kept package would be deleted when part is destroyed.
            part->setAutoRemove(false);
            r.kind = UpdateResult::urDownloaded;
            r.package = kept;
            r.message = QStringLiteral("Version %1 of Jib Data Tracer was downloaded and checked, but this user cannot change "
                                       "the program folder %2, so nothing was installed.\n\nThe package is kept as %3. "
                                       "To install it, unpack it into %2 with administrator rights, or ask your "
                                       "administrator to do so.")
                            .arg(c.version, QDir::toNativeSeparators(job.programFolder), QDir::toNativeSeparators(kept));
            log.line(QStringLiteral("* program folder not writable; package kept as %1").arg(kept));
        }
    } catch (const std::exception &e) {
        // Any exception in the steps above, the installer's included, ends as urFailed with the
        // text " Nothing was changed." added.
        r.kind = UpdateResult::urFailed;
        r.message = QString::fromUtf8(e.what()) + QStringLiteral(" Nothing was changed.");
        log.line(QStringLiteral("* update failed: ") + QString::fromUtf8(e.what()));
    }
    log.flush();
    return r;
}

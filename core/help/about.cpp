/*
 * Gathers what the About box shows: each linked library's name, run-time version and licence, the
 * program's version, and one line describing the build. Versions come from the libraries' own
 * run-time calls where they offer one; libudev and libmdb are listed with an empty version. The
 * build line joins macros fixed at compile time.
 */
#include "core/help/about.h"

#include "core/app/version.h"
#include "core/db/sqlite.h"
#include "core/help/buildinfo.h"

#include <archive.h>
#include <curl/curl.h>
#include <hidapi.h>
#include <sodium.h>

#include <QtGlobal>

QList<LibraryInfo> LinkedLibraries()
{
    // When this gives null, the libcurl entry keeps an empty version instead of reading through
    // it.
    const curl_version_info_data *curl = curl_version_info(CURLVERSION_NOW);
    QString archive = QString::fromLatin1(archive_version_string());
    // Drops the library's name from its version text, so the column holds the version alone.
    archive.remove(QStringLiteral("libarchive "));
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0")},
        {QStringLiteral("SQLite"), SqliteLibraryVersion(), QStringLiteral("public domain")},
        {QStringLiteral("libcurl"), curl ? QString::fromLatin1(curl->version) : QString(), QStringLiteral("curl licence (MIT style)")},
        {QStringLiteral("libarchive"), archive, QStringLiteral("BSD-2-Clause")},
        {QStringLiteral("libsodium"), QString::fromLatin1(sodium_version_string()), QStringLiteral("ISC")},
        {QStringLiteral("hidapi"), QString::fromLatin1(hid_version_str()), QStringLiteral("GPL-3.0 or BSD-3-Clause or HIDAPI licence")},
        {QStringLiteral("libudev"), QString(), QStringLiteral("LGPL-2.1-or-later")},
        {QStringLiteral("libmdb (mdbtools)"), QString(), QStringLiteral("LGPL-2.0-or-later")},
    };
}

QString ProgramVersion()
{
    return QStringLiteral(JT_FILE_VERSION);
}

QString BuildText()
{
    QString text = QStringLiteral(JT_BUILD_REVISION);
    // The comma follows only a revision, so an empty revision gives "built ..." with no leading
    // separator.
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    text += QStringLiteral("built ") + QStringLiteral(JT_BUILD_DATE);
#if defined(__clang__)
    text += QStringLiteral(", clang ") + QStringLiteral(__clang_version__);
#elif defined(__GNUC__)
    text += QStringLiteral(", g++ ") + QStringLiteral(__VERSION__);
#endif
    return text + QStringLiteral(", Qt ") + QStringLiteral(QT_VERSION_STR);
}

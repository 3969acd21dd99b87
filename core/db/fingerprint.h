#pragma once
// What identifies a log file once read: its size and SHA-256. Kept for every import in the
// same transaction as its events, so that reading the same bytes again is caught before
// anything is stored twice.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

struct LogFileFingerprint {
    qint32 DownLoad = 0; // the download record the file's events went to
    QString FileName;    // without its folder
    qint64 FileSize = 0;
    QByteArray Sha256;   // lower-case hexadecimal
    QDateTime ReadTime;  // when it was read (the download record's time)

    // The fingerprint of a file's content; DownLoad and ReadTime are set when it is stored.
    static LogFileFingerprint Of(const QString &fileName, QByteArrayView bytes);
};

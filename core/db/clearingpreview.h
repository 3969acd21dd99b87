#pragma once
// What "Clear Old Records" would take, counted before anything is deleted, and the question
// that shows it: the events of the chosen days, the downloads and units they belong to, and
// the download records that would be left without events (deleted with them).
#include <QDate>
#include <QString>
#include <QStringList>

class DbEngine;

struct ClearingPreview {
    qint64 Events = 0;          // event rows logged on the chosen days
    qint64 Downloads = 0;       // download records those rows belong to
    qint64 EmptiedDownloads = 0; // download records without an event afterwards (deleted too)
    QStringList Units;          // the CraneID of those downloads, each once, sorted
};

// Counts for the days from..to, both inclusive, at any time of day; a from-day after the
// to-day holds nothing. Raises EDatabaseError when the database cannot be read.
ClearingPreview PreviewClearing(DbEngine &engine, const QDate &from, const QDate &to);

// "Delete N events logged ...? ... This cannot be undone." with the days in the user's date form.
QString ClearingQuestion(const ClearingPreview &preview, const QDate &from, const QDate &to);

// Asks through the prompter whether the events of those days may go (Yes / No, No the
// default). True without a question when the days hold no event: the clearing then only
// says so. False when the user said No or the count failed (then said why).
bool ConfirmClearing(DbEngine &engine, const QDate &from, const QDate &to);

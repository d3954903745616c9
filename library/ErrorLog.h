#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The library's own error log, error.log in the program folder: plain text with CR LF line ends,
// framed by rules of percent signs and hyphens, created with a three-line header when missing and
// appended to otherwise. A log that cannot be written is skipped without a word: the operation has
// its own message to show and must not fail a second time over its log.
class ErrorLog {
public:
    enum class Event {
        Initialize,   // the data object could not make its connection
        AddConfig,    // the company profile could not be inserted
        UpdateConfig, // the company profile could not be rewritten
    };

    // Appends (or creates) one entry for `event` with the error number and description, stamped with
    // the current moment. False when the entry could not be written.
    static bool write(Event event, int number, const QString& description);

    // The bytes of one entry: with the header when `newFile`, stamped with `now`.
    static QByteArray entry(Event event, bool newFile, int number, const QString& description,
                            const QDateTime& now);

    static QString filePath();
};

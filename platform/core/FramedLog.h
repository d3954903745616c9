#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tb {

// The program's two error logs (the library's error.log and the start-up's bin/error.log) are one kind of
// file: plain text read with the desk's own editors, CR LF line ends, entries framed by rules of percent
// signs, a header written only when the file is new. What differs is the wording of their lines; how a
// line is made safe, encoded and appended is here, once.
namespace FramedLog {

QString rule(int width);   // "%", `width` hyphens, "%"
QString spacer(int width); // "%", `width` blanks, "%"

// A description of several lines would break the frame of the entry: line breaks become blanks.
QString oneLine(QString text);

// Latin-1 bytes as long as every character has one, so that accented names stay one byte each in the
// desk's plain editors; UTF-8 only when the text needs characters that Latin-1 lacks, rather than
// turning them into question marks.
QByteArray encode(const QString& text);

// Appends the lines `linesFor` gives to the log at `path`; it is told whether the file is new, so that it
// can put the header first (and word the entry as a first one). Every line ends in CR LF. False when the
// log could not be written: the entry is lost, never the operation's own message.
bool append(const QString& path, const std::function<QStringList(bool newFile)>& linesFor);

} // namespace FramedLog

} // namespace tb

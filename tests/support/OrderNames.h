#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <iterator>

// Names that an order in memory easily gets wrong against the engine's case-insensitive order: zero
// characters (the engine stops comparing at one both texts hold, at the start, in the middle, at and
// past the 24 bytes a sort key holds), case pairs and the characters between the capitals and the small
// letters, accents, CJK, Hangul, Arabic, texts that agree beyond the key (in one, two and three levels of
// it, in several scripts), texts of exactly the key's length, the empty text and null (QVariant()).
// `withZeroBytes` false leaves out the texts with a zero character, which a server's texts cannot hold.
inline QList<QVariant> orderNames(bool withZeroBytes = true) {
    static const QByteArray kZero[] = {
        QByteArray("a\0z", 3),
        QByteArray("A\0b", 3),
        QByteArray("a\0", 2),
        QByteArray("a\0\0", 3),
        QByteArray("\0", 1),
        QByteArray("\0a", 2),
        QByteArray("\0A", 2),
        QByteArray("ab\0", 3),
        QByteArray("AB\0c", 4),
        QByteArray("abcdefghijklmnopqrstuvwx\0zz", 27),
        QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX\0a", 26),
        QByteArray("Abcdefghijklmnopqrstuvwxyz\0b", 28),
        QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ\0a", 28),
        QByteArray("\xe5\xbc\xa0\0\xe4\xbc\x9f", 7),
    };
    static const char* const kTexts[] = {
        "a",
        "A",
        "ab",
        "AB",
        "abcdefghijklmnopqrstuvwx", // exactly the key's 24 bytes
        "ABCDEFGHIJKLMNOPQRSTUVWX",
        "abcdefghijklmnopqrstuvwxy",
        "abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0",
        "Smith",
        "SMITH",
        "smith",
        "[bracket",
        "_under",
        "`tick",
        "@at",
        "{brace",
        "~tilde",
        "O'NEIL, Anne",
        "o'neil, anne",
        "O NEIL, Anne",
        "Émile",
        "émile",
        "Emile",
        "EMILE",
        "Zoë",
        "ZOË",
        "Zoe",
        "Müller",
        "MÜLLER",
        "MULLER",
        "Łukasz",
        "ǅ digraph",
        "张伟",
        "李娜",
        "王芳",
        "山田太郎",
        "やまだ",
        "김민준",
        "이서연",
        "박지훈",
        "KIM 김",
        "محمد",
        "أحمد",
        "علي",
        "RAGHUNATHAN-SUBRAMANIAM, Zed",
        "raghunathan-subramaniam, anna",
        "Raghunathan-Subramaniam, Anna",
        "RAGHUNATHAN-SUBRAMANIAM, ANNA-MARIA OF MORE THAN FORTY-EIGHT BYTES b",
        "raghunathan-subramaniam, anna-maria of more than forty-eight bytes A",
        "raghunathan-subramaniam, anna-maria of more than forty-eight bytes",
        "张伟张伟张伟张伟b",
        "张伟张伟张伟张伟B",
        "张伟张伟张伟张伟a",
        "김민준김민준김민준김민준김민준김민준 x",
        "김민준김민준김민준김민준김민준김민준 X",
        "김민준김민준김민준김민준김민준김민준 w",
        "محمد محمد محمد محمد محمد محمد A",
        "محمد محمد محمد محمد محمد محمد b",
        "",
    };
    QList<QVariant> names;
    if (withZeroBytes) {
        for (const QByteArray& text : kZero)
            names << QString::fromUtf8(text);
    }
    for (const char* text : kTexts)
        names << QString::fromUtf8(text);
    names << QVariant();
    return names;
}

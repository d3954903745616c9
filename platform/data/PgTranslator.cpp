/*
 * Rewrites one SQL statement by cutting it into tokens, running a fixed series of passes over them
 * and joining what is left. A pass edits a token's `out` or marks it dropped, while `orig` keeps
 * the caller's text for keyword tests and for naming select items. No token is inserted or removed
 * after the cut, so indexes stay good and added text is hung on a neighbour's `out`. The order of
 * the passes matters: placeholders are numbered before Now() takes the number after them, names
 * are quoted before ORDER BY wraps them, and select items are named once all drops are done.
 */
#include "data/PgTranslator.h"

#include <QList>

namespace tb {

namespace {

// Text is a single-quoted literal; Quoted is an identifier in double quotes, backticks or
// brackets. Keywords are looked for among Word tokens alone, so a column written "ORDER" is not
// taken for the start of a clause.
enum class Kind { Space, Comment, Text, Quoted, Word, Number, Param, Punct };

struct Token {
    Kind kind;
    QString orig;  // as written
    QString out;   // as sent to the server
    // A pair of parentheses carries the depth outside it: in "f(a)" the tokens f, ( and ) have
    // depth 0 and a has depth 1.
    int depth = 0; // parentheses around it
    // A dropped token stays in the list, so that indexes hold and its `orig` can still be part of
    // a select item's name.
    bool dropped = false;
};

// A double quote inside the name is doubled, so a"b is sent as "a""b" and cannot end the
// identifier early.
QString quoteIdentifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

bool isWordStart(QChar c) {
    return c == QLatin1Char('_') || c.isLetter();
}

// A digit or "$" continues a word but does not start one: "a1" is one word, "1a" is a number and
// then a word.
bool isWordPart(QChar c) {
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$');
}

// Splits the statement into tokens; an unclosed quote or comment runs to the end.
QList<Token> tokenize(const QString& sql) {
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Each branch below hands over the range it has just walked, so the tokens cover the statement
    // without gaps and joining every `orig` gives it back.
    auto add = [&](Kind kind, qsizetype from, qsizetype to) {
        const QString text = sql.mid(from, to - from);
        tokens.append(Token{kind, text, text});
    };
    while (i < n) {
        const QChar c = sql.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            add(Kind::Space, start, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            add(Kind::Comment, start, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            add(Kind::Comment, start, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            ++i;
            while (i < n) {
                if (sql.at(i) == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' is a single
                    // token of seven characters.
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(c == QLatin1Char('\'') ? Kind::Text : Kind::Quoted, start, i);
            if (c == QLatin1Char('`')) {
                // The server does not know backticks, so the name is taken out of them and quoted
                // anew: `a``b` is the name a`b and is sent as "a`b".
                QString name = tokens.last().orig.mid(1);
                if (name.endsWith(QLatin1Char('`')))
                    name.chop(1);
                tokens.last().out = quoteIdentifier(name.replace(QLatin1String("``"), QLatin1String("`")));
            }
        } else if (c == QLatin1Char('[')) {
            // Brackets have no escape: the first "]" ends the name. A double quote inside is
            // doubled on the way out, so [My "x"] becomes "My ""x""".
            const qsizetype end = sql.indexOf(QLatin1Char(']'), i + 1);
            i = end < 0 ? n : end + 1;
            add(Kind::Quoted, start, i);
            tokens.last().out = quoteIdentifier(sql.mid(start + 1, (end < 0 ? n : end) - start - 1));
        } else if (isWordStart(c)) {
            while (i < n && isWordPart(sql.at(i)))
                ++i;
            add(Kind::Word, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql.at(i + 1).isDigit())) {
            // A leading sign is not part of the number. It stays a token of its own, which the
            // Now() pass needs to find "+" or "-" between the moment and the days.
            while (i < n && (sql.at(i).isDigit() || sql.at(i) == QLatin1Char('.')))
                ++i;
            // The exponent is taken when a digit follows it: "1.5e-3" is one token, while in "2e"
            // the letter is left to become a word.
            if (i < n && (sql.at(i) == QLatin1Char('e') || sql.at(i) == QLatin1Char('E'))) {
                qsizetype j = i + 1;
                if (j < n && (sql.at(j) == QLatin1Char('+') || sql.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && sql.at(j).isDigit()) {
                    i = j;
                    while (i < n && sql.at(i).isDigit())
                        ++i;
                }
            }
            add(Kind::Number, start, i);
        } else if (c == QLatin1Char('?')) {
            // Digits after the mark belong to the token; a bare "?" is one character long, and
            // translate() tells the two forms apart by that.
            ++i;
            while (i < n && sql.at(i).isDigit())
                ++i;
            add(Kind::Param, start, i);
        } else {
            // Punctuation goes one character at a time. "<=" becomes two tokens, which come out
            // side by side again.
            ++i;
            add(Kind::Punct, start, i);
        }
    }
    // Depth is counted in a second walk, when parentheses inside texts, quoted names and comments
    // are already hidden in their tokens. A surplus ")" leaves the depth at 0 instead of taking it
    // below.
    int depth = 0;
    for (Token& t : tokens) {
        if (t.kind == Kind::Punct && t.orig == QLatin1String(")"))
            depth = std::max(0, depth - 1);
        t.depth = depth;
        if (t.kind == Kind::Punct && t.orig == QLatin1String("("))
            ++depth;
    }
    return tokens;
}

// Dropped tokens count as absent, so a later pass sees the tokens on both sides of a dropped range
// as neighbours.
bool significant(const Token& t) {
    return !t.dropped && t.kind != Kind::Space && t.kind != Kind::Comment;
}

bool isWord(const Token& t, const char* word) {
    return t.kind == Kind::Word && t.orig.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token& t, const char* text) {
    return t.kind == Kind::Punct && t.orig == QLatin1String(text);
}

// Drops tokens from..to and the blank before them, so no double blank is left.
void dropRange(QList<Token>& tokens, qsizetype from, qsizetype to) {
    if (from > 0 && tokens.at(from - 1).kind == Kind::Space)
        tokens[from - 1].dropped = true;
    for (qsizetype k = from; k <= to; ++k)
        tokens[k].dropped = true;
}

// The index of the next significant token after i, or -1.
qsizetype nextSignificant(const QList<Token>& tokens, qsizetype i) {
    // Starting from -1 gives the first significant token of the statement.
    for (qsizetype j = i + 1; j < tokens.size(); ++j) {
        if (significant(tokens.at(j)))
            return j;
    }
    return -1;
}

// The name a quoted identifier stands for.
QString unquoted(const Token& t) {
    QString inner = t.orig.mid(1);
    if (!inner.isEmpty() && (inner.endsWith(QLatin1Char('"')) || inner.endsWith(QLatin1Char(']')) ||
                             inner.endsWith(QLatin1Char('`'))))
        inner.chop(1);
    if (t.orig.startsWith(QLatin1Char('"')))
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    return inner;
}

bool isIdentifier(const Token& t) {
    return t.kind == Kind::Word || t.kind == Kind::Quoted;
}

// Reads `orig`, so it gives the caller's spelling even after the schema pass has changed `out`.
QString nameOf(const Token& t) {
    return t.kind == Kind::Word ? t.orig : unquoted(t);
}

// ORDER BY: the file engine's NOCASE order, and its nulls first when ascending (the server puts them last).
void translateOrderBy(QList<Token>& tokens, qsizetype by, const PgTranslator::Catalogue& catalogue) {
    // A comma or keyword at the depth of BY shapes the clause; one deeper, as in "coalesce(a, b)",
    // is part of a term.
    const int depth = tokens.at(by).depth;
    QList<qsizetype> term;
    // Works on one term at a time. "Name COLLATE NOCASE DESC" has COLLATE at position 1, so the
    // expression is Name alone: it is wrapped by noCaseKey(), COLLATE and NOCASE are dropped, and
    // " NULLS LAST" is hung on DESC.
    auto finishTerm = [&]() {
        if (term.isEmpty())
            return;
        qsizetype collate = -1;
        bool descending = false;
        bool hasNulls = false;
        for (qsizetype k = 0; k < term.size(); ++k) {
            const Token& t = tokens.at(term.at(k));
            if (t.depth != depth)
                continue;
            if (isWord(t, "COLLATE") && collate < 0)
                collate = k;
            else if (isWord(t, "DESC"))
                descending = true;
            else if (isWord(t, "NULLS"))
                hasNulls = true;
        }
        qsizetype exprEnd = collate >= 0 ? collate : term.size();
        // The expression is what comes before COLLATE, ASC, DESC or NULLS.
        for (qsizetype k = 0; k < exprEnd; ++k) {
            const Token& t = tokens.at(term.at(k));
            if (t.depth == depth && (isWord(t, "ASC") || isWord(t, "DESC") || isWord(t, "NULLS"))) {
                exprEnd = k;
                break;
            }
        }
        bool fold = false;
        if (collate >= 0 && collate + 1 < term.size()) {
            Token& how = tokens[term.at(collate + 1)];
            if (isWord(how, "NOCASE")) {
                fold = true;
                // The folded expression brings its own COLLATE "C"; leaving these two words in
                // would give the term a second collation, one the server does not have.
                dropRange(tokens, term.at(collate), term.at(collate));
                dropRange(tokens, term.at(collate + 1), term.at(collate + 1));
            } else if (isWord(how, "BINARY")) {
                how.out = QStringLiteral("\"C\"");
            }
        }
        // The column's own collation counts only where the term names none, so an explicit COLLATE
        // BINARY on a nocase column is respected. The catalogue's keys are in lower case, hence
        // the toLower().
        if (collate < 0 && exprEnd == 1 && isIdentifier(tokens.at(term.first())))
            fold = catalogue.noCase.contains(nameOf(tokens.at(term.first())).toLower());
        if (fold && exprEnd > 0) {
            Token& first = tokens[term.first()];
            Token& last = tokens[term.at(exprEnd - 1)];
            if (exprEnd == 1) {
                first.out = PgTranslator::noCaseKey(first.out);
            } else {
                // A longer expression cannot be wrapped in one token, so the call is opened on its
                // first token and closed on its last. These are two different tokens here, and
                // their inner texts stay as they are.
                first.out = QStringLiteral("translate((") + first.out;
                last.out += QStringLiteral("), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') "
                                           "COLLATE \"C\"");
            }
        }
        // The text must hang on a token that is sent. In "Name COLLATE NOCASE" the last two are
        // dropped by now, so it goes back to Name.
        qsizetype last = term.size() - 1;
        while (last > 0 && tokens.at(term.at(last)).dropped)
            --last;
        // The file engine takes null as the smallest value and the server as the largest, so the
        // order has to be written out in both directions. A NULLS clause of the caller's own is
        // kept.
        if (!hasNulls)
            tokens[term.at(last)].out +=
                descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        term.clear();
    };
    for (qsizetype j = by + 1; j < tokens.size(); ++j) {
        const Token& t = tokens.at(j);
        if (!significant(t))
            continue;
        // The parenthesis that closes a subquery around the ORDER BY lies outside it; one at its own depth
        // closes a call or a group inside a term.
        if (t.depth < depth ||
            (t.depth == depth && (isPunct(t, ";") || isWord(t, "LIMIT") || isWord(t, "OFFSET") ||
                                  isWord(t, "FETCH") || isWord(t, "FOR") || isWord(t, "UNION")))) {
            break;
        }
        if (t.depth == depth && isPunct(t, ",")) {
            finishTerm();
            continue;
        }
        term.append(j);
    }
    // No comma follows the last term, so it is finished here.
    finishTerm();
}

// Names each unnamed expression of the outermost select list after its own text. Gives the name of each
// item so named, in order, an empty name for the others; nothing when an item is a "*".
QStringList nameSelectItems(QList<Token>& tokens) {
    QStringList names;
    bool star = false;
    // A statement that does not begin with SELECT is left alone and gives no names.
    qsizetype select = nextSignificant(tokens, -1);
    if (select < 0 || !isWord(tokens.at(select), "SELECT"))
        return {};
    // DISTINCT or ALL belongs to the select, not to its first item, and must not get into that
    // item's name.
    qsizetype j = nextSignificant(tokens, select);
    if (j >= 0 && (isWord(tokens.at(j), "DISTINCT") || isWord(tokens.at(j), "ALL")))
        j = nextSignificant(tokens, j);
    QList<qsizetype> item;
    // Dropped tokens still count in `sig`. Now() is therefore three tokens and gets the name
    // "Now()"; counted without its parentheses it would pass for a plain column and stay unnamed.
    auto finishItem = [&]() {
        // The item as written, dropped tokens (the parentheses of Now()) included.
        QList<qsizetype> sig;
        QString text;
        // The alias must hang on a token that is sent: for Now() that is the word itself, which by
        // now carries the moment's placeholder.
        qsizetype lastKept = -1;
        for (qsizetype k : item) {
            const Token& t = tokens.at(k);
            text += t.orig;
            if (t.kind != Kind::Space && t.kind != Kind::Comment) {
                sig.append(k);
                if (!t.dropped)
                    lastKept = k;
            }
        }
        item.clear();
        if (sig.isEmpty() || lastKept < 0)
            return;
        // An empty name goes in first and the early returns leave it so. This keeps the list in
        // step with the columns.
        names.append(QString());
        const Token& first = tokens.at(sig.first());
        const Token& last = tokens.at(sig.last());
        // Covers both "*" and "t.*". How many columns a star stands for is not known here, so
        // positions after it mean nothing and the whole list is given up at the end.
        if (isPunct(last, "*"))
            star = true;
        if (sig.size() == 1 && (isPunct(first, "*") || isIdentifier(first)))
            return;
        if (sig.size() == 3 && isIdentifier(first) && isPunct(tokens.at(sig.at(1)), ".") &&
            (isPunct(last, "*") || isIdentifier(last)))
            return;
        if (sig.size() >= 2 && isWord(tokens.at(sig.at(sig.size() - 2)), "AS")) {
            Token& alias = tokens[sig.last()];
            // The server folds an unquoted alias to lower case, so it is quoted. It is built from
            // `orig`, because the schema pass may have put a column's spelling in `out`: "AS id"
            // stays id even where the schema has ID.
            if (alias.kind == Kind::Word)
                alias.out = quoteIdentifier(alias.orig);
            return;
        }
        // With ID in the schema, MIN(ID) is sent as MIN("ID") AS "MIN(ID)": the expression in the
        // schema's spelling, the name as the caller wrote it.
        tokens[lastKept].out += QStringLiteral(" AS ") + quoteIdentifier(text.trimmed());
        names.last() = text.trimmed();
    };
    for (; j >= 0 && j < tokens.size(); ++j) {
        const Token& t = tokens.at(j);
        // Only words at depth 0 end the list, so the FROM of a subquery used as an item stays
        // inside that item.
        if (significant(t) && t.depth == 0 &&
            (isPunct(t, ";") || isWord(t, "FROM") || isWord(t, "WHERE") || isWord(t, "GROUP") ||
             isWord(t, "HAVING") || isWord(t, "ORDER") || isWord(t, "LIMIT") || isWord(t, "UNION") ||
             isWord(t, "INTERSECT") || isWord(t, "EXCEPT") || isWord(t, "WINDOW")))
            break;
        if (significant(t) && t.depth == 0 && isPunct(t, ",")) {
            finishItem();
            continue;
        }
        item.append(j);
    }
    finishItem();
    return star ? QStringList() : names;
}

} // namespace

// The argument goes in as it stands, so a column must come with its quotes.
QString PgTranslator::noCaseKey(const QString& quotedColumn) {
    return QStringLiteral("translate(") + quotedColumn +
           QStringLiteral(", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\"");
}

PgTranslator::Result PgTranslator::translate(const QString& sql, const Catalogue& catalogue) {
    Result result;
    QList<Token> tokens = tokenize(sql);

    const qsizetype first = nextSignificant(tokens, -1);
    if (first >= 0 && isWord(tokens.at(first), "PRAGMA")) {
        result.error = QStringLiteral("A PRAGMA statement belongs to the register file and has no meaning on "
                                      "the PostgreSQL server.");
        return result;
    }
    for (const Token& t : tokens) {
        if (t.kind == Kind::Word && t.orig.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
            result.error = QStringLiteral("%1 belongs to the register file and is not on the PostgreSQL "
                                          "server.")
                               .arg(t.orig);
            return result;
        }
    }

    // NOT INDEXED and INDEXED BY name: hints for the file engine's planner.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // A token dropped in an earlier round is passed over, so the INDEXED of a NOT INDEXED is
        // not looked at again by itself.
        if (!significant(tokens.at(i)))
            continue;
        const qsizetype next = nextSignificant(tokens, i);
        if (next < 0)
            break;
        if (isWord(tokens.at(i), "NOT") && isWord(tokens.at(next), "INDEXED")) {
            dropRange(tokens, i, next);
        } else if (isWord(tokens.at(i), "INDEXED") && isWord(tokens.at(next), "BY")) {
            const qsizetype name = nextSignificant(tokens, next);
            dropRange(tokens, i, name >= 0 ? name : next);
        }
    }

    // Placeholders, numbered as the file engine numbers them: "?" is one more than the largest so far.
    int largest = 0;
    for (Token& t : tokens) {
        if (t.kind != Kind::Param || t.dropped)
            continue;
        // "?, ?5, ?" is numbered 1, 5, 6.
        const int number = t.orig.size() > 1 ? t.orig.mid(1).toInt() : largest + 1;
        // Catches "?0" and also a number too large for an int, for which toInt() gives 0.
        if (number <= 0) {
            result.error =
                QStringLiteral("The placeholder %1 has no number the server can take.").arg(t.orig);
            return result;
        }
        largest = std::max(largest, number);
        t.out = QLatin1Char('$') + QString::number(number);
    }
    // This is the largest number, not a count of marks: "?5" alone still means that five values
    // are bound.
    result.placeholders = largest;

    // Names of the schema, quoted as it spells them.
    for (Token& t : tokens) {
        if (t.kind == Kind::Word && !t.dropped) {
            // Only `out` changes, so a keyword that is also a column's name is still recognised by
            // the passes below.
            const auto it = catalogue.names.constFind(t.orig.toLower());
            if (it != catalogue.names.constEnd())
                t.out = quoteIdentifier(it.value());
        }
    }

    // Now(), and a number of days added to it.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens.at(i), "Now") || tokens.at(i).dropped)
            continue;
        const qsizetype open = nextSignificant(tokens, i);
        const qsizetype close = open < 0 ? -1 : nextSignificant(tokens, open);
        // The parentheses must be there and empty; a column called Now, or a call with arguments,
        // passes unchanged.
        if (open < 0 || close < 0 || !isPunct(tokens.at(open), "(") || !isPunct(tokens.at(close), ")"))
            continue;
        // Every Now() of the statement shares one value. With two placeholders each becomes
        // $3::timestamp, so all of them are the same moment.
        if (result.nowParameter == 0)
            result.nowParameter = result.placeholders + 1;
        const QString moment =
            QLatin1Char('$') + QString::number(result.nowParameter) + QStringLiteral("::timestamp");
        for (qsizetype k = i + 1; k <= close; ++k)
            tokens[k].dropped = true;
        tokens[i].out = moment;
        const qsizetype sign = nextSignificant(tokens, close);
        const qsizetype days = sign < 0 ? -1 : nextSignificant(tokens, sign);
        // Only a single number or placeholder is taken as days; before anything else the sign
        // stays where it is and just the moment is replaced.
        if (sign >= 0 && days >= 0 && (isPunct(tokens.at(sign), "+") || isPunct(tokens.at(sign), "-")) &&
            (tokens.at(days).kind == Kind::Number || tokens.at(days).kind == Kind::Param)) {
            // "Now() - ?" with no other placeholder becomes ($2::timestamp - $1 * interval '1
            // day'). The days come from `out`, where the placeholder already has its server form,
            // and the parentheses hold the sum together next to other operators.
            tokens[i].out = QLatin1Char('(') + moment + QLatin1Char(' ') + tokens.at(sign).orig +
                            QLatin1Char(' ') + tokens.at(days).out + QStringLiteral(" * interval '1 day')");
            for (qsizetype k = close + 1; k <= days; ++k)
                tokens[k].dropped = true;
        }
    }

    // WHERE 0 and WHERE 1: the server wants a truth value there.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens.at(i), "WHERE") || tokens.at(i).dropped)
            continue;
        const qsizetype value = nextSignificant(tokens, i);
        if (value < 0 || tokens.at(value).kind != Kind::Number)
            continue;
        const qsizetype after = nextSignificant(tokens, value);
        // The number must be the whole condition. In "WHERE 1 = 1" it is an operand, and TRUE = 1
        // would compare a truth value with a number, which the server refuses.
        if (after >= 0 && !isPunct(tokens.at(after), ";") && !isPunct(tokens.at(after), ")") &&
            !isWord(tokens.at(after), "ORDER") && !isWord(tokens.at(after), "LIMIT") &&
            !isWord(tokens.at(after), "GROUP"))
            continue;
        if (tokens.at(value).orig == QLatin1String("0"))
            tokens[value].out = QStringLiteral("FALSE");
        else if (tokens.at(value).orig == QLatin1String("1"))
            tokens[value].out = QStringLiteral("TRUE");
    }

    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // Each ORDER BY is translated, those inside subqueries and window definitions too;
        // translateOrderBy() finds the end of its own clause by depth.
        if (!isWord(tokens.at(i), "ORDER") || tokens.at(i).dropped)
            continue;
        const qsizetype by = nextSignificant(tokens, i);
        if (by >= 0 && isWord(tokens.at(by), "BY"))
            translateOrderBy(tokens, by, catalogue);
    }

    // Must follow every pass that drops tokens: an alias hung on a token that is dropped
    // afterwards would be lost.
    result.fieldNames = nameSelectItems(tokens);

    for (const Token& t : tokens) {
        if (!t.dropped)
            result.sql += t.out;
    }
    return result;
}

} // namespace tb

/*
 * Checks what the visit register holds after check-in, check-out and purge, and what its lists and
 * counts give back. The tests drive a Visit and, where stored values matter, read the rows again
 * through a TestDatabase opened on the same folder, so the result does not rest on the Visit's own
 * answer. Message boxes go to the shared prompt: an answer has to be set before the purge that
 * asks for it, and its count shows whether an operation spoke to the clerk. The shared clock
 * decides what falls before tomorrow. Where an operation must leave other rows alone, a snapshot
 * taken before it is compared with one taken after.
 */
#include "LibraryTestSupport.h"

#include "core/JetDate.h"

#include <functional>
#include <set>

namespace {

using tb::JetDate::dateOnly;
using tb::JetDate::timeOnly;

QStringList visitorIds(tb::Recordset* rs) {
    QStringList ids;
    if (!rs)
        return {QStringLiteral("<none>")};
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        ids << rs->field(QStringLiteral("VisitorID")).toString();
    return ids;
}

// ---- Check-in: what is stored for each text ---------------------------------------------------------

struct StoredCase {
    const char* name;
    // Position in the text array given to CheckInVisitor, not the position of the column in the
    // table: 3 lands in LName, 12 in Reason, and 16 is the identifier itself.
    int element;
    const char* column;
    QString passed;
    QString stored;
};

// Combine pairs each stored case with each engine, so one row of the table below makes one test
// per engine, and testCase() gives the row being run.
class CheckInStoresTest : public RegisterCaseTest<StoredCase> {};

TEST_P(CheckInStoresTest, StoresTheTextAsTypedOnceTrimmedAndCased) {
    const StoredCase& c = testCase();
    Visit visit;
    QStringList texts = visitTexts(QStringLiteral("V-1"));
    // Only the element under test is replaced. The rest keep the usable texts of visitTexts, so a
    // failure points at this one column.
    texts[c.element] = c.passed;
    // Copied before the call. QStringList shares its data until written to, so a change made to
    // texts by the call would detach it and leave this copy as it was, and the comparison would
    // show the difference.
    const QStringList passed = texts;

    ASSERT_TRUE(visit.CheckInVisitor(texts, 0, dateOnly(QDate(2026, 12, 17)), timeOnly(QTime(9, 0))));

    EXPECT_EQ(texts, passed); // the caller's array keeps what it passed
    EXPECT_EQ(prompt.count(), 0);
    TestDatabase db(folder.path());
    EXPECT_EQ(db.count(QStringLiteral("tblVisitor")), 1);
    // The row is found by its identifier, and the case for element 16 changes just that: the visit
    // is then stored as V-17, and looking for V-1 would find no row.
    const QString id = c.element == 16 ? c.stored : QStringLiteral("V-1");
    EXPECT_EQ(db.value(id, QLatin1String(c.column)).toString(), c.stored);
}

// The cases fix which column gets which treatment. State, Zip and Badge become upper case and
// Email lower case, beyond ASCII too (québec to QUÉBEC), while Country, LName and FullName keep
// their case. Outer spaces go ("  Joe's Diner " to "Joe's Diner") but a trailing tab stays, and a
// NUL inside the text is taken out. Quotes and SQL come back character for character, neither
// doubled nor cut short.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckInStoresTest,
    ::testing::Combine(
        allEngines(),
        ::testing::Values(
            StoredCase{"ApostropheStoredOnce", 3, "LName", QStringLiteral("O'NEIL"),
                       QStringLiteral("O'NEIL")},
            StoredCase{"TwoApostrophesStayTwo", 1, "FName", QStringLiteral("''"), QStringLiteral("''")},
            StoredCase{"CompanyTrimmed", 0, "Company", QStringLiteral("  Joe's Diner "),
                       QStringLiteral("Joe's Diner")},
            StoredCase{"NulRemoved", 2, "MName", QStringLiteral("J") + QChar(u'\0') + QStringLiteral("R"),
                       QStringLiteral("JR")},
            StoredCase{"TabKept", 6, "City", QStringLiteral("Kingston\t"), QStringLiteral("Kingston\t")},
            StoredCase{"StateUpperCased", 7, "State", QStringLiteral("ontario"), QStringLiteral("ONTARIO")},
            StoredCase{"StateUpperCasedBeyondAscii", 7, "State", QStringLiteral("québec"),
                       QStringLiteral("QUÉBEC")},
            StoredCase{"ZipUpperCased", 8, "Zip", QStringLiteral("k7l 3n6"), QStringLiteral("K7L 3N6")},
            StoredCase{"BadgeUpperCased", 14, "Badge", QStringLiteral("b-12"), QStringLiteral("B-12")},
            StoredCase{"EmailLowerCased", 11, "Email", QStringLiteral("Anne.O'Hara@Example.COM"),
                       QStringLiteral("anne.o'hara@example.com")},
            StoredCase{"EmailLowerCasedBeyondAscii", 11, "Email", QStringLiteral("ÉLODIE@ÉCOLE.FR"),
                       QStringLiteral("élodie@école.fr")},
            StoredCase{"CountryNotCasedByTheLibrary", 9, "Country", QStringLiteral("Österreich"),
                       QStringLiteral("Österreich")},
            StoredCase{"SqlFragmentStoredAsText", 3, "LName",
                       QStringLiteral("x'); DROP TABLE tblVisitor; --"),
                       QStringLiteral("x'); DROP TABLE tblVisitor; --")},
            StoredCase{"LongTextStoredWhole", 12, "Reason", QString(10000, QLatin1Char('r')),
                       QString(10000, QLatin1Char('r'))},
            StoredCase{"VisitorIdExactly", 16, "VisitorID", QStringLiteral("V-17"), QStringLiteral("V-17")},
            StoredCase{"FullNameAsBuilt", 15, "FullName", QStringLiteral("O'NEIL, Anne K"),
                       QStringLiteral("O'NEIL, Anne K")})),
    EngineCaseName());

// ---- Check-in: miles, dates and the default of CheckedOut --------------------------------------------

class CheckInMilesTest : public RegisterCaseTest<qint16> {};

TEST_P(CheckInMilesTest, StoresTheMilesAsPassed) {
    Visit visit;
    // The miles go in as qint16 and are compared as int, so a value that was wrapped or read as
    // unsigned would show: -1 has to come back as -1, not as 65535.
    ASSERT_TRUE(visit.CheckInVisitor(visitTexts(QStringLiteral("V-1")), testCase(),
                                     dateOnly(QDate(2026, 1, 2)), timeOnly(QTime(8, 0))));
    TestDatabase db(folder.path());
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("Miles")).toInt(), testCase());
}

// Zero, a negative, an everyday value and both ends of qint16. The negative values are stored as
// passed: check-in sets no lower limit on the miles.
INSTANTIATE_TEST_SUITE_P(Values, CheckInMilesTest,
                         ::testing::Combine(allEngines(), ::testing::Values(qint16(0), qint16(-1), qint16(12),
                                                                            qint16(32767), qint16(-32768))),
                         EngineCaseName());

TEST_P(RegisterTest, CheckInDatesAndTimesComeBackExactly) {
    struct DateCase {
        QDateTime date;
        QDateTime time;
        // Marks a case whose date also carries a time of day and whose time also carries a date.
        // It changes the expected value on PostgreSQL only.
        bool bothParts = false;
    };
    // The 250 and 999 milliseconds catch a store that rounds to whole seconds, and 23:59:59.999
    // would even turn into the next day if it were rounded up.
    const DateCase cases[] = {
        {dateOnly(QDate(2026, 12, 17)), timeOnly(QTime(9, 15, 30, 250))},
        {dateOnly(QDate(1999, 2, 28)), timeOnly(QTime(0, 0))},
        {dateOnly(QDate(2026, 6, 30)), timeOnly(QTime(23, 59, 59, 999))},
        // Values that carry both parts are stored as passed in the file. The server's CheckInDate is a date
        // column and its CheckInTime a time column: there each keeps its own part only. The program passes
        // only a date and a time; a caller that passes more loses the rest on the server, silently.
        {tb::JetDate::naive(QDate(2026, 3, 1), QTime(7, 5)),
         tb::JetDate::naive(QDate(2026, 3, 1), QTime(7, 5)), true},
        // A local-time value is taken by its wall-clock fields.
        {QDateTime(QDate(2026, 3, 29), QTime(0, 0), Qt::LocalTime),
         QDateTime(QDate(1899, 12, 30), QTime(2, 30))},
    };
    Visit visit;
    TestDatabase db(folder.path());
    int n = 0;
    for (const DateCase& c : cases) {
        // Each case gets its own visit, V-1 to V-5, so the value read back cannot be left over
        // from the case before.
        const QString id = QStringLiteral("V-%1").arg(++n);
        ASSERT_TRUE(visit.CheckInVisitor(visitTexts(id), 1, c.date, c.time)) << n;
        // For 1 March 2026 07:05 passed as both values, the file returns both parts in both
        // columns, whereas the server is expected to return 1 March without the time and 07:05
        // without the day.
        const bool partsOnly = c.bothParts && engine == Engine::PostgreSQL;
        const QDateTime date = partsOnly ? dateOnly(c.date.date()) : c.date;
        const QDateTime time = partsOnly ? timeOnly(c.time.time()) : c.time;
        const QDateTime storedDate = db.value(id, QStringLiteral("CheckInDate")).toDateTime();
        const QDateTime storedTime = db.value(id, QStringLiteral("CheckInTime")).toDateTime();
        // Date and time of day are compared apart because two QDateTime values are equal when they
        // name the same instant. A local-time value and a stored one with the same clock fields
        // could differ as instants, and here the clock fields are what counts.
        EXPECT_EQ(storedDate.date(), date.date()) << n;
        EXPECT_EQ(storedDate.time(), date.time()) << n;
        EXPECT_EQ(storedTime.date(), time.date()) << n;
        EXPECT_EQ(storedTime.time(), time.time()) << n;
    }
}

TEST_P(RegisterTest, NewVisitIsPresentAndListedAmongCurrentVisitors) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    TestDatabase db(folder.path());
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("CheckedOut")).toString(), QStringLiteral("NO"));
    // The check-out columns have to be null and not hold a filler date, because a visitor who is
    // still present has no check-out to compare or count.
    EXPECT_TRUE(db.value(QStringLiteral("V-1"), QStringLiteral("CheckOutDate")).isNull());
    EXPECT_TRUE(db.value(QStringLiteral("V-1"), QStringLiteral("CheckOutTime")).isNull());
    // The returned set is a temporary that lives until the end of this statement. That is long
    // enough, since visitorIds copies the identifiers out before it goes.
    EXPECT_EQ(visitorIds(visit.LoadCurrentVisitors().get()), QStringList{QStringLiteral("V-1")});
    EXPECT_EQ(visitorIds(visit.RefreshFiles(1).get()), QStringList{QStringLiteral("V-1")});
}

TEST_P(RegisterTest, SqlFragmentInEveryTextChangesNoOtherRow) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    TestDatabase db(folder.path());
    const QStringList before = db.snapshot();
    QStringList texts;
    // Elements 0 to 15 all carry the fragment and element 16 is the identifier, added last so that
    // the new row stays a proper visit of its own.
    for (int i = 0; i < 16; ++i)
        texts << QStringLiteral("x'); DELETE FROM tblVisitor; --");
    texts << QStringLiteral("V-2");
    ASSERT_TRUE(visit.CheckInVisitor(texts, 0, dateOnly(QDate(2026, 12, 17)), timeOnly(QTime(9, 0))));
    const QStringList after = db.snapshot();
    // One more row and not a changed one. The size is asserted first; then the old snapshot has to
    // be the unchanged beginning of the new one, which shows that V-1 is still there with the same
    // values.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.mid(0, before.size()), before);
}

// ---- Check-out -------------------------------------------------------------------------------------

TEST_P(RegisterTest, CheckOutMarksOnlyTheGivenVisit) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    // A second visitor who stays is what tells an update of one visit from an update of the whole
    // table.
    checkIn(visit, QStringLiteral("V-2"));
    // CheckOutVisitor takes the time before the date, the other way round from CheckInVisitor.
    // Both are QDateTime, so the compiler accepts them swapped.
    ASSERT_TRUE(visit.CheckOutVisitor(QStringLiteral("V-1"), timeOnly(QTime(16, 45, 10, 5)),
                                      dateOnly(QDate(2026, 12, 18))));
    TestDatabase db(folder.path());
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("YES"));
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("CheckOutDate")).toDateTime(),
              dateOnly(QDate(2026, 12, 18)));
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("CheckOutTime")).toDateTime(),
              timeOnly(QTime(16, 45, 10, 5)));
    EXPECT_EQ(db.value(QStringLiteral("V-2"), QStringLiteral("CheckedOut")).toString(), QStringLiteral("NO"));
    // The list of those present has to follow the stored mark: V-1 leaves it as soon as its
    // check-out is written.
    EXPECT_EQ(visitorIds(visit.LoadCurrentVisitors().get()), QStringList{QStringLiteral("V-2")});
}

TEST_P(RegisterTest, CheckOutOfAnUnknownOrHostileIdentifierChangesNothingAndSucceeds) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    TestDatabase db(folder.path());
    const QStringList before = db.snapshot();
    // The identifier is matched exactly: v-1 and " V-1" are not V-1, since neither case nor outer
    // spaces are evened out. The quoted fragments would match rows if they were put into the SQL
    // text, and the null string stands for no identifier at all.
    for (const QString& id : {QStringLiteral("V-99"), QStringLiteral("v-1"), QStringLiteral(" V-1"),
                              QStringLiteral("x' OR '1'='1"), QStringLiteral("V-1'; --"), QString()}) {
        // No matching row still counts as success and shows no box. A caller therefore cannot
        // learn from the result that the visit existed.
        EXPECT_TRUE(visit.CheckOutVisitor(id, timeOnly(QTime(17, 0)), dateOnly(QDate(2026, 12, 17))))
            << id.toStdString();
        EXPECT_EQ(db.snapshot(), before) << id.toStdString();
    }
    EXPECT_EQ(prompt.count(), 0);
}

// Another desk may have checked the visit out since this desk's list was filled: the visit keeps the date
// and time it was checked out with, and the clerk is told.
TEST_P(RegisterTest, CheckOutOfAVisitAlreadyCheckedOutIsRefusedAndKeepsItsDateAndTime) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    checkOut(visit, QStringLiteral("V-1"), QDate(2026, 12, 17));
    // Empties the record of boxes, so that the count of one below can only come from the second
    // check-out.
    prompt.clear();
    EXPECT_FALSE(
        visit.CheckOutVisitor(QStringLiteral("V-1"), timeOnly(QTime(18, 0)), dateOnly(QDate(2026, 12, 19))));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("This visitor was already checked out. "));
    TestDatabase db(folder.path());
    // The first check-out date, 17 December, has to stand. The refused call carried the 19th, so
    // overwriting would show here.
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("CheckOutDate")).toDateTime(),
              dateOnly(QDate(2026, 12, 17)));
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("YES"));
}

// ---- Purge one visit --------------------------------------------------------------------------------

// The question comes before the deletion: nothing is locked while the clerk reads it, so other programs
// on the file keep working.
TEST_P(RegisterTest, PurgeAsksBeforeAnyTransactionAndNoKeepsTheRow) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    TestDatabase db(folder.path());
    bool openWhileAsking = false;
    // Starts at a count no table can have. If the question were never asked, the handler would not
    // run and the check for 1 below would fail instead of passing by chance.
    int visibleToOthers = -1;
    // The handler runs while the question is being asked, which is the one moment when a
    // transaction held open too early can be seen. It counts through db and not through the Visit,
    // as another program on the register would.
    prompt.onAsk([&](const tb::PromptRequest&) {
        openWhileAsking = visit.conDataBase() && visit.conDataBase()->inTransaction();
        visibleToOthers = db.count(QStringLiteral("tblVisitor"));
    });
    // The answer has to be in place before the purge, because PurgeVisitors asks from inside the
    // call and returns only after it has been answered.
    prompt.answer(tb::PromptAnswer::No);

    EXPECT_FALSE(visit.PurgeVisitors(QStringLiteral("V-1")));

    ASSERT_EQ(prompt.count(), 1);
    const tb::PromptRequest& asked = prompt.last();
    EXPECT_EQ(asked.text,
              QStringLiteral("Delete this Visitor Record?\r\n\r\nOnce deleted it can't be recovered!"));
    EXPECT_EQ(asked.title, QStringLiteral("** WARNING **"));
    EXPECT_EQ(asked.icon, tb::PromptIcon::Question);
    EXPECT_EQ(asked.buttons, tb::PromptButtons::YesNo);
    // No is the default button, so pressing Enter without reading keeps the record.
    EXPECT_EQ(asked.defaultButton, tb::PromptAnswer::No);
    EXPECT_FALSE(openWhileAsking);
    EXPECT_EQ(visibleToOthers, 1); // nothing is deleted while the question is on screen
    EXPECT_EQ(db.count(QStringLiteral("tblVisitor")), 1);
    // The connection has to be closed on the declined path too. The Visit still holds its
    // connection object afterwards, only not open.
    EXPECT_FALSE(visit.conDataBase()->isOpen());
    EXPECT_TRUE(visit.strFunction().isEmpty()); // declining is no error
}

TEST_P(RegisterTest, PurgeAnsweredYesDeletesOnlyThatVisit) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    checkIn(visit, QStringLiteral("V-2"));
    prompt.answer(tb::PromptAnswer::Yes);
    EXPECT_TRUE(visit.PurgeVisitors(QStringLiteral("V-1")));
    // V-2 is left, so the deletion went by the identifier. The next line checks that the
    // connection is closed after a purge that was carried out as well.
    EXPECT_EQ(visitorIds(visit.LoadVisitors().get()), QStringList{QStringLiteral("V-2")});
    EXPECT_FALSE(visit.conDataBase()->isOpen());
}

TEST_P(RegisterTest, PurgeOfAHostileIdentifierDeletesNothing) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    checkIn(visit, QStringLiteral("V-2"));
    // The first two would widen a condition pasted into SQL text. The percent signs would match as
    // wildcards if the identifier were compared with LIKE: "V-%" would then take both visits.
    for (const QString& id : {QStringLiteral("x' OR '1'='1"), QStringLiteral("V-1' OR 'a'='a"),
                              QStringLiteral("%"), QStringLiteral("V-%")}) {
        prompt.answer(tb::PromptAnswer::Yes);
        // As with check-out, a purge that matches no row returns true. False comes from the
        // clerk's No, as in the test above.
        EXPECT_TRUE(visit.PurgeVisitors(id)) << id.toStdString();
    }
    EXPECT_EQ(prompt.count(), 4); // asked whether or not a row matched
    EXPECT_EQ(visit.LoadVisitors()->RecordCount(), 2);
}

// ---- Next number ------------------------------------------------------------------------------------

TEST_P(RegisterTest, FetchVisitorIdOnEmptyTableGivesOneNullRow) {
    Visit visit;
    // On an empty table the set still has one row, whose value is null, so a caller has to test
    // the value and not the number of rows. A null QVariant converts to 0, which makes 0 + 1 the
    // first number.
    const auto rs = visit.FetchVisitorID();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->fieldName(0), QStringLiteral("NewVisitorID"));
    EXPECT_TRUE(rs->field(QStringLiteral("NewVisitorID")).isNull());
    EXPECT_EQ(prompt.count(), 0);
}

TEST_P(RegisterTest, PurgedHighestVisitGivesItsIdentifierAgainAndIdentifiersStayUnique) {
    Visit visit;
    // Builds the next identifier as a caller would, from the highest number in the register plus
    // one. A set that could not be fetched and a null value both count as 0 and give V-1.
    const auto nextId = [&] {
        const auto rs = visit.FetchVisitorID();
        const qint64 max = rs ? rs->field(QStringLiteral("NewVisitorID")).toLongLong() : 0;
        return QStringLiteral("V-%1").arg(max + 1);
    };
    for (int i = 0; i < 3; ++i)
        checkIn(visit, nextId());
    // Three visits make the highest number 3, so the next is V-4. Once V-3 is purged the highest
    // is 2, and V-3 is offered again.
    EXPECT_EQ(nextId(), QStringLiteral("V-4"));
    prompt.answer(tb::PromptAnswer::Yes);
    ASSERT_TRUE(visit.PurgeVisitors(QStringLiteral("V-3")));
    EXPECT_EQ(nextId(), QStringLiteral("V-3"));
    checkIn(visit, nextId());

    const QStringList ids = visitorIds(visit.LoadVisitors().get());
    EXPECT_EQ(ids.size(), 3);
    // A set drops duplicates, so its size stays 3 only if no two visits share an identifier. The
    // list's own size, checked above, would not show that.
    EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), 3u);
}

// ---- Lists ------------------------------------------------------------------------------------------

TEST_P(RegisterTest, ListsAreOrderedByFullNameAndDetached) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"), QStringLiteral("WALSH"));
    checkIn(visit, QStringLiteral("V-2"), QStringLiteral("ABBOTT"));
    checkIn(visit, QStringLiteral("V-3"), QStringLiteral("MORGAN"));
    // MORGAN leaves before the lists are loaded, so the two lists have to differ by exactly this
    // visit.
    checkOut(visit, QStringLiteral("V-3"), QDate(2026, 12, 17));

    auto all = visit.LoadVisitors();
    auto current = visit.LoadCurrentVisitors();
    checkIn(visit, QStringLiteral("V-4"), QStringLiteral("BAKER")); // not seen by sets already fetched

    // By name the order is ABBOTT, MORGAN, WALSH, which is V-2, V-3, V-1 and not the order of
    // check-in. The list of those present is the same without V-3.
    EXPECT_EQ(visitorIds(all.get()),
              (QStringList{QStringLiteral("V-2"), QStringLiteral("V-3"), QStringLiteral("V-1")}));
    EXPECT_EQ(visitorIds(current.get()), (QStringList{QStringLiteral("V-2"), QStringLiteral("V-1")}));
    EXPECT_EQ(all->fieldCount(), 24);
    // The sets have just been read to the end although the connection is closed, which shows that
    // they hold their rows themselves.
    EXPECT_FALSE(visit.conDataBase()->isOpen());
}

TEST_P(RegisterTest, RefreshFilesSelectsEachKindOfVisit) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1")); // present
    checkIn(visit, QStringLiteral("V-2"));
    checkOut(visit, QStringLiteral("V-2"), QDate(2026, 12, 16)); // yesterday
    checkIn(visit, QStringLiteral("V-3"));
    checkOut(visit, QStringLiteral("V-3"), QDate(2026, 12, 18)); // before this time tomorrow
    checkIn(visit, QStringLiteral("V-4"));
    checkOut(visit, QStringLiteral("V-4"), QDate(2026, 12, 19)); // after it

    // A type number as RefreshFiles takes it, with the visits it has to give: 1 for those present,
    // 2 for all checked out, 3 for those checked out before this time tomorrow.
    struct Kind {
        quint8 type;
        QStringList ids;
    };
    const Kind kinds[] = {
        {1, {QStringLiteral("V-1")}},
        {2, {QStringLiteral("V-2"), QStringLiteral("V-3"), QStringLiteral("V-4")}},
        {3, {QStringLiteral("V-2"), QStringLiteral("V-3")}},
    };
    for (const Kind& k : kinds) {
        auto rs = visit.RefreshFiles(k.type);
        ASSERT_TRUE(rs) << int(k.type);
        EXPECT_EQ(rs->fieldCount(), 1);
        QStringList ids = visitorIds(rs.get());
        // Sorted here because this test is about which visits a kind holds and does not depend on
        // their order.
        ids.sort();
        EXPECT_EQ(ids, k.ids) << int(k.type);
        // AnyVisits has to agree with the list of the same kind, since a caller may ask it instead
        // of loading the rows.
        EXPECT_TRUE(visit.AnyVisits(k.type)) << int(k.type);
    }
    // The clock moves on: tomorrow V-4 falls before the following day.
    clock.set(QDateTime(QDate(2026, 12, 18), QTime(0, 0, 1)));
    // The limit is now 19 December 00:00:01, one second after the midnight at which V-4 was
    // checked out, so all three visits checked out so far are counted.
    EXPECT_EQ(visit.RefreshFiles(3)->RecordCount(), 3);
    // A kind with no visit: the check finds none of it while others remain.
    checkOut(visit, QStringLiteral("V-1"), QDate(2026, 12, 17));
    EXPECT_FALSE(visit.AnyVisits(1));
    EXPECT_TRUE(visit.AnyVisits(2));
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    // At 09:00 on 14 December the limit is the 15th at 09:00. The earliest check-out is on the
    // 16th, so kind 3 is empty while kind 2, which does not look at the clock, still has visits.
    EXPECT_FALSE(visit.AnyVisits(3));
    EXPECT_TRUE(visit.AnyVisits(2));
    EXPECT_EQ(prompt.count(), 0);
}

TEST_P(RegisterTest, RefreshFilesOfAnyOtherTypeGivesNothingAndShowsNothing) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    // The values just below and just above the known kinds, and the top of quint8. An unknown kind
    // gives a null set and not an empty one, so a caller has to test the pointer before reading.
    for (const quint8 type : {quint8(0), quint8(4), quint8(255)}) {
        EXPECT_EQ(visit.RefreshFiles(type), nullptr) << int(type);
        EXPECT_FALSE(visit.AnyVisits(type)) << int(type);
    }
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_TRUE(visit.strFunction().isEmpty());
}

// ---- Purge of visits checked out before a date ------------------------------------------------------

TEST_P(RegisterTest, PurgeBeforeADateTakesOnlyVisitsCheckedOutBeforeItsMidnight) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1")); // present: never taken
    checkIn(visit, QStringLiteral("V-2"));
    checkOut(visit, QStringLiteral("V-2"), QDate(2026, 11, 30));
    checkIn(visit, QStringLiteral("V-3"));
    // Checked out in the last millisecond of 30 November. It has to count as before 1 December,
    // while V-4, checked out at the midnight that begins that day, must not.
    ASSERT_TRUE(visit.CheckOutVisitor(QStringLiteral("V-3"), timeOnly(QTime(23, 59)),
                                      tb::JetDate::naive(QDate(2026, 11, 30), QTime(23, 59, 59, 999))));
    checkIn(visit, QStringLiteral("V-4"));
    checkOut(visit, QStringLiteral("V-4"), QDate(2026, 12, 1)); // on the date itself: kept
    checkIn(visit, QStringLiteral("V-5"));
    checkOut(visit, QStringLiteral("V-5"), QDate(2026, 12, 10));

    struct Case {
        QDate before;
        int count;
    };
    // The limit itself is excluded. Before 30 November there is nothing, since V-2 left at that
    // very midnight; before 1 December there are V-2 and V-3; a day later V-4 joins them; by 2030
    // V-5 does too. V-1 is still present and is in no count.
    const Case counts[] = {
        {QDate(2026, 11, 30), 0}, {QDate(2026, 12, 1), 2}, {QDate(2026, 12, 2), 3}, {QDate(2030, 1, 1), 4}};
    for (const Case& c : counts)
        EXPECT_EQ(visit.CountCheckedOutBefore(c.before), c.count) << c.before.toString().toStdString();
    // An invalid date gives -1, kept apart from 0, which means that the date was good and no visit
    // matched.
    EXPECT_EQ(visit.CountCheckedOutBefore(QDate()), -1);

    // The purge returns the number of visits it deleted, and it has to be the number the count
    // gave for the same date. Running it again finds nothing and returns 0, which is no error.
    EXPECT_EQ(visit.PurgeCheckedOutBefore(QDate(2026, 12, 1)), 2);
    QStringList left = visitorIds(visit.LoadVisitors().get());
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("V-1"), QStringLiteral("V-4"), QStringLiteral("V-5")}));
    EXPECT_EQ(visit.PurgeCheckedOutBefore(QDate(2026, 12, 1)), 0);
    EXPECT_EQ(prompt.count(), 0); // no question of its own
}

TEST_P(RegisterTest, PurgeBeforeAnInvalidDateReportsAndDeletesNothing) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    // Gives the purge a visit that a real date could have taken, so the row still being there at
    // the end means something.
    checkOut(visit, QStringLiteral("V-1"), QDate(2026, 1, 1));
    EXPECT_EQ(visit.PurgeCheckedOutBefore(QDate()), -1);
    ASSERT_EQ(prompt.count(), 1);
    // Only the end of the message is compared: it names the operation that failed, and the same
    // name stays readable in strFunction() afterwards.
    EXPECT_TRUE(prompt.last().text.endsWith(
        QStringLiteral("\r\nIn the Dynamic Link Library\r\nFunction: PurgeCheckedOutBefore")));
    EXPECT_EQ(visit.strFunction(), QStringLiteral("PurgeCheckedOutBefore"));
    EXPECT_EQ(visit.LoadVisitors()->RecordCount(), 1);
}

// The register keeps years 100 to 9999: a date outside them is refused with the type-mismatch error
// before anything is written, by every operation that writes a date; the edges themselves are stored.
TEST_P(RegisterTest, DatesOutsideTheRegistersYearsAreRefusedAsTypeMismatch) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    checkOut(visit, QStringLiteral("V-1"), QDate(2026, 1, 1));
    TestDatabase db(folder.path());
    const QStringList before = db.snapshot();
    const auto at = [](int year) { return dateOnly(QDate(year, 6, 1)); };
    const auto nine = timeOnly(QTime(9, 0));
    QString id;
    struct Case {
        const char* what;
        // Returns true when the operation went through, so the loop expects false from each case.
        // The lambdas hold the locals above by reference and must not outlive this test.
        std::function<bool()> run;
    };
    // Years 99 and 10000 lie just outside the two edges. In the third case the date is good and
    // only the time sits on a bad year, so both values have to be checked. The purge returns a
    // number, and >= 0 turns its -1 into false.
    const Case cases[] = {
        {"check-in on 1 June 99",
         [&] { return visit.CheckInVisitor(visitTexts(QStringLiteral("V-2")), 0, at(99), nine); }},
        {"check-in on 1 June 10000",
         [&] { return visit.CheckInVisitor(visitTexts(QStringLiteral("V-2")), 0, at(10000), nine); }},
        {"check-in, time on year -1",
         [&] { return visit.CheckInVisitor(visitTexts(QStringLiteral("V-2")), 0, at(2026), at(-1)); }},
        {"new check-in on 1 June 99",
         [&] { return visit.CheckInNewVisitor(visitTexts(QString()), 0, at(99), nine, &id); }},
        {"check-out on 1 June 10000",
         [&] { return visit.CheckOutVisitor(QStringLiteral("V-1"), nine, at(10000)); }},
        {"dated purge before 1 June 99", [&] { return visit.PurgeCheckedOutBefore(QDate(99, 6, 1)) >= 0; }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that exactly one box has to come from each refused operation.
        prompt.clear();
        EXPECT_FALSE(c.run()) << c.what;
        ASSERT_EQ(prompt.count(), 1) << c.what;
        EXPECT_TRUE(prompt.last().text.startsWith(QStringLiteral("ERROR # 13\r\n"))) << c.what;
    }
    EXPECT_EQ(visit.CountCheckedOutBefore(QDate(10000, 1, 1)), -1);
    // Covers all the refused operations at once: V-2 was never added and V-1 is neither changed
    // nor purged.
    EXPECT_EQ(db.snapshot(), before);

    prompt.clear();
    // Both edges are taken: the check-in is on the first day of year 100 and the check-out on the
    // last day of 9999, and neither shows a box.
    EXPECT_TRUE(visit.CheckInVisitor(visitTexts(QStringLiteral("V-2")), 0, dateOnly(QDate(100, 1, 1)), nine));
    EXPECT_TRUE(visit.CheckOutVisitor(QStringLiteral("V-2"), nine, dateOnly(QDate(9999, 12, 31))));
    EXPECT_EQ(db.value(QStringLiteral("V-2"), QStringLiteral("CheckInDate")).toDateTime().date(),
              QDate(100, 1, 1));
    EXPECT_EQ(prompt.count(), 0);
}

} // namespace

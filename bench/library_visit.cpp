// Visit's operations against registers of realistic size, each beside its floor: the same statements,
// in the same transactions, on one bare connection to the same encrypted file (key derived the same way,
// same durability). The register of each size is generated once per process.

#include "BenchMemory.h"
#include "TempProgramFolder.h"
#include "visit.h"

#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "data/Connection.h"
#include "data/KeyDerivation.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace {

// ---- The register -------------------------------------------------------------------------------------

const char* const kFirst[] = {"Anne",  "Brian", "Carla",  "David", "Elena", "Farid", "Grace", "Hiro",
                              "Ines",  "James", "Kofi",   "Laura", "Mateo", "Nadia", "Owen",  "Priya",
                              "Quinn", "Rosa",  "Samuel", "Tara",  "Umar",  "Vera",  "Wen",   "Yusuf"};
// Some names carry apostrophes or non-ASCII letters, so the rows exercise bound values and UTF-8.
// The e-mail built from a name drops the apostrophe: Anne O'NEIL becomes anne.oneil@ and then the
// domain.
const char* const kLast[] = {"SMITH",  "O'NEIL",   "GARCIA", "NGUYEN", "MÜLLER", "KOWALSKI", "BROWN",
                             "PATEL",  "MACLEOD",  "ROSSI",  "DUBOIS", "TANAKA", "OKAFOR",   "JOHANSSON",
                             "WALKER", "FERREIRA", "COHEN",  "HUGHES", "SILVA",  "D'ANGELO"};
// One entry in ten is empty, so about a tenth of the visits have no company and take the fallback
// mail domain in generate.
const char* const kCompany[] = {
    "Harbour Freight Ltd", "Joe's Diner",       "Northwind Traders", "Acme Plumbing",
    "City Council",        "Brightside Dental", "Ortega & Sons",     "",
    "Valley Print Shop",   "Summit Electrical"};
const char* const kStreet[] = {"Mill Road",  "High Street", "Elm Avenue",
                               "Station Rd", "King's Way",  "Oak Lane"};
// City, state and postcode stand together in one row and are picked by a single index, so they
// agree with each other. The country is drawn separately and need not fit the city.
const char* const kCity[][3] = {{"Kingston", "ON", "K7L 3N6"}, {"Burlington", "VT", "05401"},
                                {"Portland", "ME", "04101"},   {"Leeds", "W YORKS", "LS1 4AP"},
                                {"Montréal", "QC", "H2X 1Y4"}, {"Albany", "NY", "12207"}};
// The repeats are weights: USA fills three of the five places, so about 60 % of the rows get it.
const char* const kCountry[] = {"USA", "CANADA", "UK", "USA", "USA"};
const char* const kReason[] = {"Delivery",   "Event",          "Maintenance", "Meeting",     "Opening",
                               "Party",      "Personal Visit", "Pick Up",     "Promotional", "Review",
                               "Sales Call", "Service Call",   "Tour",        "Other"};
const char* const kVisiting[] = {"Accounts", "Mrs Patel", "Front Office", "Workshop", "Mr Hughes", "IT Dept"};

// The state kept for one size. An empty folder pointer means that the register is not generated
// yet; registerOf tests exactly that. The library and floor check-outs share present and
// nextPresent, so neither takes a visit the other has just used.
struct Register {
    std::unique_ptr<TempProgramFolder> folder;
    QStringList present;       // VisitorID of the visits not checked out
    qsizetype nextPresent = 0; // the next of them a check-out takes
    // Set once, after the generating commit; check-ins made by the benchmarks do not raise it.
    int rows = 0;
};

// Both ends of the distribution are included, hence size - 1; the list must hold at least one
// entry. The texts are decoded as UTF-8, which MÜLLER and Montréal need.
QString pick(std::mt19937& rng, const char* const* list, int size) {
    return QString::fromUtf8(list[std::uniform_int_distribution<int>(0, size - 1)(rng)]);
}
// std::size takes the length from the array type, so the argument must be an array itself, not a
// pointer to its first element.
#define PICK(rng, list) pick(rng, list, int(std::size(list)))

// Rows as a desk types them, in bulk: one transaction, many rows per statement, through the data layer.
void generate(Register& reg, int rows) {
    // The seed depends on the size alone, so the same build draws the same rows for a size on
    // every run and results can be compared between runs.
    std::mt19937 rng(20261217u + unsigned(rows));
    const QString password = tb::InstallSettings::databasePassword(reg.folder->path());
    tb::Connection con(tb::Connection::connectionString(reg.folder->databaseFile(), password));
    if (!con.Open() || !con.BeginTrans())
        qFatal("cannot open the benchmark register: %s", qPrintable(con.lastError().description));
    constexpr int kPerStatement = 40; // 23 values a row, within the engine's limit on bound values
    const QString columns =
        QStringLiteral("INSERT INTO tblVisitor (VisitorID,Company,FName,MName,LName,Add1,Add2,City,State,Zip,"
                       "Country,Phone1,Email,Miles,Reason,Badge,Visiting,CheckInDate,CheckInTime,FullName,"
                       "CheckedOut,CheckOutDate,CheckOutTime) VALUES ");
    // One placeholder for each of the 23 columns above. A full statement binds 40 * 23 = 920
    // values. A new column has to be added to the column list, here, to the reserve below and to
    // the values appended for a row.
    const QString row = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Checked-out visits fall number * 1095 / (rows + 1) days after this date. With 1000 rows,
    // visit 1 lands on day 1 and visit 1000 on day 1093, 14 December 2026. The quotient stays
    // below 1095, so none reaches 17 December 2026, the day given to those still present. The
    // product is taken in 64 bits because an int would overflow from about 1.96 million rows.
    const QDate first(2023, 12, 17);
    int done = 0;
    while (done < rows) {
        // The last statement takes what is left. 1000 rows make exactly 25 statements of 40; a
        // size of 1010 would end with one of 10.
        const int n = std::min(kPerStatement, rows - done);
        QString sql = columns;
        QVariantList params;
        params.reserve(n * 23);
        for (int i = 0; i < n; ++i) {
            // Counts from 1 across all statements, so the identifiers run from V-1 to V-rows
            // without a gap or a repeat, and it also moves the outer loop towards its end.
            const int number = ++done;
            const QString id = QStringLiteral("V-%1").arg(number);
            const QString fname = PICK(rng, kFirst);
            const QString lname = PICK(rng, kLast);
            const QString mname = QString(QChar(u'A' + std::uniform_int_distribution<int>(0, 25)(rng)));
            const QString company = PICK(rng, kCompany);
            const int city = std::uniform_int_distribution<int>(0, int(std::size(kCity)) - 1)(rng);
            // Three values of a hundred count as present, so about 30 visits of 1000 or 3000 of
            // 100,000, scattered over the whole range of identifiers. takePresent relies on there
            // being at least one.
            const bool stillHere = std::uniform_int_distribution<int>(0, 99)(rng) < 3;
            // Visits run forward through three years; the ones still present are the latest days.
            const QDate in =
                stillHere ? QDate(2026, 12, 17) : first.addDays(qint64(number) * 1095 / (rows + 1));
            const QTime inTime(std::uniform_int_distribution<int>(7, 17)(rng),
                               std::uniform_int_distribution<int>(0, 59)(rng));
            // The company name, lower-cased and stripped of all but a to z, becomes the domain:
            // "Joe's Diner" gives joesdiner.example.
            QString domain = company.isEmpty() ? QStringLiteral("mail.example") : company.toLower();
            domain.remove(QRegularExpression(QStringLiteral("[^a-z]"))).append(QStringLiteral(".example"));
            // The order must follow the column list, since the values are bound by position. These
            // are the first 20 of a row's 23 values; the branch below adds the last three.
            params << id << company << fname << mname << lname
                   << QStringLiteral("%1 %2")
                          .arg(std::uniform_int_distribution<int>(1, 400)(rng))
                          .arg(PICK(rng, kStreet))
                   << (number % 5 == 0 ? QStringLiteral("Unit 4") : QString())
                   << QString::fromUtf8(kCity[city][0]) << QString::fromUtf8(kCity[city][1])
                   << QString::fromUtf8(kCity[city][2]) << PICK(rng, kCountry)
                   << QStringLiteral("613-555-%1")
                          .arg(std::uniform_int_distribution<int>(0, 9999)(rng), 4, 10, QLatin1Char('0'))
                   << (fname + QLatin1Char('.') + lname).toLower().remove(QLatin1Char('\'')) +
                          QLatin1Char('@') + domain
                   << std::uniform_int_distribution<int>(0, 300)(rng) << PICK(rng, kReason)
                   << QStringLiteral("B-%1").arg(number % 500) << PICK(rng, kVisiting)
                   << tb::JetDate::fromDate(in) << tb::JetDate::fromTime(inTime)
                   << lname + QStringLiteral(", ") + fname + QLatin1Char(' ') + mname;
            // The identifier is remembered in the same branch that stores 'NO', so present names
            // exactly the rows without a check-out. The other rows leave on the day they came.
            if (stillHere) {
                reg.present << id;
                params << QStringLiteral("NO") << QVariant() << QVariant();
            } else {
                params << QStringLiteral("YES") << tb::JetDate::fromDate(in)
                       << tb::JetDate::fromTime(
                              inTime.addSecs(std::uniform_int_distribution<int>(600, 8 * 3600)(rng)));
            }
            // Commas go between the rows only: two rows give "VALUES (...),(...)".
            sql += i ? QLatin1Char(',') + row : row;
        }
        // The count of inserted rows must equal the rows sent. qFatal ends the process, so no
        // benchmark goes on to measure a partly filled register.
        if (con.ExecuteNonQuery(sql, params) != n)
            qFatal("cannot fill the benchmark register: %s", qPrintable(con.lastError().description));
    }
    if (!con.CommitTrans())
        qFatal("cannot commit the benchmark register: %s", qPrintable(con.lastError().description));
    reg.rows = rows;
}

// Generates the register on the first request for a size and returns the same one afterwards.
// Callers may keep the reference, because a std::map leaves its entries in place when other sizes
// are added. They call it ahead of their timing loop, so the generation is not measured.
Register& registerOf(int rows) {
    static std::map<int, Register> registers;
    Register& reg = registers[rows];
    if (!reg.folder) {
        reg.folder = std::make_unique<TempProgramFolder>();
        if (!reg.folder->isValid())
            qFatal("cannot lay down a program folder for the benchmark");
        generate(reg, rows);
    }
    // Set on every call, not just after generating: the path is shared by the process, and the
    // benchmark before may have used another size. Visit is given no path, so this has to come
    // before its use.
    tb::ProgramFolder::setPath(reg.folder->path());
    return reg;
}

// ---- The floor: one bare connection ---------------------------------------------------------------------

class BareConnection {
public:
    // `synchronous`: the durability of the commits; the library's own is EXTRA.
    explicit BareConnection(const Register& reg, const char* synchronous = "PRAGMA synchronous = EXTRA;") {
        const QString file = reg.folder->databaseFile();
        // SQLCipher keeps the salt in the first bytes of the database file, so it can be read
        // before the database is opened. The register must therefore exist on disk by now.
        QFile header(file);
        header.open(QIODevice::ReadOnly);
        const QByteArray salt = header.read(tb::KeyDerivation::kSaltBytes);
        const QByteArray key =
            tb::KeyDerivation::cachedKey(tb::InstallSettings::databasePassword(reg.folder->path()), salt);
        const QByteArray keyArgument = tb::KeyDerivation::rawKeySpec(key, salt);
        // The order matters: the key comes straight after opening, the page size before the first
        // page is read, and the durability before the first transaction, as it belongs to the
        // connection and not to the file. Without the create flag, a missing file is an error
        // instead of a new empty database. sqlite3_key does not test the key; a wrong one shows
        // when the file is first read.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            sqlite3_key(m_db, keyArgument.constData(), int(keyArgument.size())) != SQLITE_OK ||
            sqlite3_exec(m_db, "PRAGMA cipher_page_size = 4096;", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(m_db, synchronous, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("bare connection failed: %s", sqlite3_errmsg(m_db));
    }
    ~BareConnection() { sqlite3_close_v2(m_db); }

    // For statements without values or wanted results, here the transaction brackets around run.
    void exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("bare statement failed: %s", sqlite3_errmsg(m_db));
    }

    // Prepares, binds, steps through every row and reads every column; the number of bytes read.
    qint64 run(const char* sql, const QList<QVariant>& params = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("bare prepare failed: %s", sqlite3_errmsg(m_db));
        // Owns the UTF-8 texts until the statement is finalized. SQLITE_STATIC tells SQLite not to
        // copy them, so they must outlive the stepping. Growth of the list moves the QByteArray
        // handles but not the characters they point to.
        QList<QByteArray> keep;
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            // Null is tested first, then the stored type picks the binding; what is neither Double
            // nor Int goes as text. In Qt 6 a QVariant holding a null QString is not null itself,
            // so the blank second address line is bound as empty text. SQLite numbers its
            // parameters from 1, hence i + 1.
            if (v.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (v.metaType().id() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else if (v.metaType().id() == QMetaType::Int)
                sqlite3_bind_int64(st, i + 1, v.toInt());
            else {
                // The length passed on is in bytes, not characters: MÜLLER has 6 letters but 7
                // bytes.
                keep << v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, keep.last().constData(), int(keep.last().size()), SQLITE_STATIC);
            }
        }
        qint64 bytes = 0;
        const int columns = sqlite3_column_count(st);
        int rc;
        // An INSERT or UPDATE returns no row and leaves the loop at the first step. The loop also
        // ends on an error, so the check after it tells a finished statement from a failed one.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // Touches each value so that fetching it is part of the measured work. Text adds
                // its bytes plus one, so "Kingston" adds 9; other types add the lowest bit of
                // their integer value, so 45 adds 1 and NULL adds 0.
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) != nullptr);
                else
                    bytes += sqlite3_column_int64(st, c) & 1;
            }
        }
        if (rc != SQLITE_DONE)
            qFatal("bare step failed: %s", sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return bytes;
    }

private:
    sqlite3* m_db = nullptr;
};

// Twenty columns, to be matched in order by the values in checkInFloor. The check-out columns are
// left out and take the table's defaults.
const char* const kInsert = "INSERT INTO tblVisitor (VisitorID,Company,FName,MName,LName,Add1,Add2,"
                            "City,State,Zip,Country,Phone1,Email,Miles,Reason,Badge,"
                            "Visiting,CheckInDate,CheckInTime,FullName) VALUES "
                            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
const char* const kAll = "SELECT * FROM tblVisitor ORDER BY FullName;";
// On a freshly generated register this selects about 3 rows in 100, against all of them for kAll;
// both include the sort by name.
const char* const kCurrent = "SELECT * FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY FullName;";
// Takes the maximum of ID, not of VisitorID, which is text: compared as text, V-9 would come after
// V-10.
const char* const kMax = "SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor";
// The values are bound as time, date, identifier.
const char* const kCheckOut = "UPDATE tblVisitor SET CheckedOut = 'YES',CheckOutTime = ?,CheckOutdate = ? "
                              "WHERE VisitorID = ?;";

// The positions must agree with Visit's own indexes, as checkInFloor reads the list through them.
// State, postcode and badge are in lower case and the e-mail in mixed case, so the case changes of
// a check-in have work to do. These 17 texts plus miles, date and time make the 20 values of
// kInsert.
QStringList deskTexts(const QString& id) {
    return {QStringLiteral("Harbour Freight Ltd"),
            QStringLiteral("Anne"),
            QStringLiteral("K"),
            QStringLiteral("O'NEIL"),
            QStringLiteral("12 Mill Road"),
            QString(),
            QStringLiteral("Kingston"),
            QStringLiteral("on"),
            QStringLiteral("k7l 3n6"),
            QStringLiteral("CANADA"),
            QStringLiteral("613-555-0142"),
            QStringLiteral("Anne.ONeil@Harbour.example"),
            QStringLiteral("Meeting"),
            QStringLiteral("Accounts"),
            QStringLiteral("b-7"),
            QStringLiteral("O'NEIL, Anne K"),
            id};
}

// Reports the generated size, without the rows added by check-ins.
void finish(benchmark::State& state, const Register& reg) {
    state.counters["rows"] = reg.rows;
}

// ---- Check-in: the next number and the insert in one write transaction -------------------------------

void BM_CheckIn_Library(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Visit visit;
    const QDateTime date = tb::JetDate::dateOnly(QDate(2026, 12, 17));
    const QDateTime time = tb::JetDate::timeOnly(QTime(9, 15));
    QString id;
    for (auto _ : state) {
        if (!visit.CheckInNewVisitor(deskTexts(QString()), 12, date, time, &id))
            state.SkipWithError("check-in failed");
    }
    finish(state, reg);
}

// The same transaction on one bare connection; with synchronous FULL (range 1 = 1) it shows what the
// EXTRA durability costs per check-in.
void checkInFloor(benchmark::State& state, const char* synchronous) {
    Register& reg = registerOf(int(state.range(0)));
    BareConnection bare(reg, synchronous);
    static int floorVisits = 0; // the function runs more than once; identifiers stay unique
    for (auto _ : state) {
        // The F- prefix keeps these identifiers apart from the generated V- ones. The counter runs
        // on through both durability settings and all sizes.
        QStringList t = deskTexts(QStringLiteral("F-%1").arg(++floorVisits));
        // IMMEDIATE takes the write lock before the maximum is read, so no other writer can add a
        // visit between reading the number and inserting. A plain BEGIN would start as a reader
        // and could be refused when it turns to writing.
        bare.exec("BEGIN IMMEDIATE");
        benchmark::DoNotOptimize(bare.run(kMax));
        // The values follow the columns of kInsert, not the order of deskTexts. Upper-casing and
        // lower-casing are done here, inside the timing, as part of the floor.
        bare.run(kInsert, {t[Visit::VisitorID],
                           t[Visit::Company],
                           t[Visit::FName],
                           t[Visit::MName],
                           t[Visit::LName],
                           t[Visit::Add1],
                           t[Visit::Add2],
                           t[Visit::City],
                           t[Visit::State].toUpper(),
                           t[Visit::Zip].toUpper(),
                           t[Visit::Country],
                           t[Visit::Phone1],
                           t[Visit::Email].toLower(),
                           12,
                           t[Visit::Reason],
                           t[Visit::Badge].toUpper(),
                           t[Visit::Visiting],
                           tb::JetDate::fromDate(QDate(2026, 12, 17)),
                           tb::JetDate::fromTime(QTime(9, 15)),
                           t[Visit::FullName]});
        // The syncs that the synchronous setting asks for are paid here, which is where the two
        // floors differ.
        bare.exec("COMMIT");
    }
    finish(state, reg);
}

void BM_CheckIn_Floor(benchmark::State& state) {
    checkInFloor(state, "PRAGMA synchronous = EXTRA;");
}

void BM_CheckIn_FloorSyncFull(benchmark::State& state) {
    checkInFloor(state, "PRAGMA synchronous = FULL;");
}

// ---- Check-out of a visitor present -------------------------------------------------------------------

// The next visitor present, for one check-out each: a visit checked out already is refused (and its floor
// would write nothing). When every one has gone, they are made present again, outside the timing.
QString takePresent(benchmark::State& state, Register& reg) {
    // The position outlives a single call of a benchmark function. Google Benchmark may call it
    // several times to settle the iteration count, and each call goes on where the last one
    // stopped. With 1000 rows about 30 visits are present, so the list starts over after some 30
    // check-outs.
    if (reg.nextPresent == reg.present.size()) {
        state.PauseTiming();
        BareConnection bare(reg);
        // One transaction for the whole list, so thousands of updates share a single commit.
        bare.exec("BEGIN");
        for (const QString& id : reg.present)
            bare.run("UPDATE tblVisitor SET CheckedOut = 'NO', CheckOutDate = NULL, CheckOutTime = NULL "
                     "WHERE VisitorID = ?;",
                     {id});
        bare.exec("COMMIT");
        reg.nextPresent = 0;
        state.ResumeTiming();
    }
    return reg.present[reg.nextPresent++];
}

void BM_CheckOut_Library(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Visit visit;
    for (auto _ : state) {
        const QString id = takePresent(state, reg);
        if (!visit.CheckOutVisitor(id, tb::JetDate::timeOnly(QTime(16, 45)),
                                   tb::JetDate::dateOnly(QDate(2026, 12, 17))))
            state.SkipWithError("check-out failed");
    }
    finish(state, reg);
}

void BM_CheckOut_Floor(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    BareConnection bare(reg);
    for (auto _ : state) {
        // Must stay ahead of BEGIN: when the list is used up, takePresent writes through a
        // connection of its own, which could not get the write lock while this one held it.
        const QString id = takePresent(state, reg);
        bare.exec("BEGIN");
        bare.run(kCheckOut,
                 {tb::JetDate::fromTime(QTime(16, 45)), tb::JetDate::fromDate(QDate(2026, 12, 17)), id});
        bare.exec("COMMIT");
    }
    finish(state, reg);
}

// ---- Lists ----------------------------------------------------------------------------------------------

template <std::unique_ptr<tb::Recordset> (Visit::*Load)()> void loadLibrary(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Visit visit;
    // Read after registerOf, so memory still held from generating the register counts as the
    // starting level. The peak is reset at the same point to leave out the peak of the generation.
    const long before = statusKb("VmRSS:");
    resetPeak();
    qint64 count = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The set dies at the end of each pass, so its release is timed too and no two sets are
        // held at once. Its count and size are therefore copied out before that.
        const auto rs = (visit.*Load)();
        if (!rs) {
            state.SkipWithError("load failed");
            break;
        }
        count = rs->RecordCount();
        bytes = rs->memoryBytes();
    }
    state.counters["listed"] = double(count);
    // Bytes divided by 1024 * 1024. The process figures below are in kB and need a single division
    // by 1024.
    state.counters["set_MB"] = double(bytes) / (1024 * 1024);
    state.counters["peak_MB"] = double(statusKb("VmHWM:")) / 1024;
    state.counters["peak_over_start_MB"] = double(statusKb("VmHWM:") - before) / 1024;
    finish(state, reg);
}

// Rows are read and dropped, never collected, so the time and peak here stand for the engine's
// work alone. The gap to loadLibrary is what building and holding a Recordset costs.
void loadFloor(benchmark::State& state, const char* sql) {
    Register& reg = registerOf(int(state.range(0)));
    BareConnection bare(reg);
    resetPeak();
    for (auto _ : state) {
        bare.exec("BEGIN");
        benchmark::DoNotOptimize(bare.run(sql));
        bare.exec("COMMIT");
    }
    state.counters["peak_MB"] = double(statusKb("VmHWM:")) / 1024;
    finish(state, reg);
}

void BM_LoadVisitors_Library(benchmark::State& state) {
    loadLibrary<&Visit::LoadVisitors>(state);
}
void BM_LoadVisitors_Floor(benchmark::State& state) {
    loadFloor(state, kAll);
}
void BM_LoadCurrentVisitors_Library(benchmark::State& state) {
    loadLibrary<&Visit::LoadCurrentVisitors>(state);
}
void BM_LoadCurrentVisitors_Floor(benchmark::State& state) {
    loadFloor(state, kCurrent);
}

// Lists first, while the register is as generated; then the writes, each beside its floor.
void sizes(benchmark::internal::Benchmark* b) {
    // Wall-clock time is used because a commit spends much of its time waiting for the disk, which
    // processor time would not show.
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_LoadVisitors_Library)->Apply(sizes);
BENCHMARK(BM_LoadVisitors_Floor)->Apply(sizes);
BENCHMARK(BM_LoadCurrentVisitors_Library)->Apply(sizes);
BENCHMARK(BM_LoadCurrentVisitors_Floor)->Apply(sizes);
// Added visits stay in the register, so the floors start on one slightly larger than the library
// runs did, and the check-outs on a larger one again.
BENCHMARK(BM_CheckIn_Library)->Apply(sizes);
BENCHMARK(BM_CheckIn_Floor)->Apply(sizes);
BENCHMARK(BM_CheckIn_FloorSyncFull)->Apply(sizes);
BENCHMARK(BM_CheckOut_Library)->Apply(sizes);
BENCHMARK(BM_CheckOut_Floor)->Apply(sizes);

} // namespace

// Registers are generated on demand inside the benchmarks, so a run filtered to one size builds
// that register alone.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

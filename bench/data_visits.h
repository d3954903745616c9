#pragma once

#include "BenchMemory.h"
#include "TempProgramFolder.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "data/Connection.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QString>

#include <initializer_list>
#include <random>
#include <string>

// The connection string of a temporary program folder, as the library builds it.
inline QString connectionString(const TempProgramFolder& folder) {
    return "Provider=SQLCipher;" +
           tb::Connection::connectionString(folder.databaseFile(),
                                            tb::InstallSettings::databasePassword(folder.path())) +
           "User ID=;Persist Security Info=False;";
}

// The name of one of `people` visitors (numbered from 0) whose names are written in several scripts:
// Latin with accents, CJK, Hangul and Arabic, about 35 characters, so that many agree beyond a sort key's
// 24 bytes.
inline void nameInScripts(unsigned person, std::string* last, std::string* first) {
    static const char* const lasts[] = {"ÅSTRÖM-VILLANUEVA DE LA CRUZ", "欧阳慕容司马诸葛上官皇甫东方",
                                        "남궁선우독고황보제갈사공", "عبد الرحمن بن عبد العزيز",
                                        "O'NEILL-MACDONALD-WILLIAMSON"};
    static const char* const firsts[] = {"Zoë", "Łukasz", "美玲", "서연", "فاطمة", "Ana-María", "José"};
    *last = lasts[person % 5];
    *first = std::string(firsts[(person / 5) % 7]) + " " + std::to_string(person);
}

// Fills the register with `rows` plausible visits in one transaction, through the engine's own calls on
// the keyed handle, so a million rows take seconds rather than minutes. With `people`, the visits are
// those of that many visitors with names in several scripts (nameInScripts) and companies with "&".
inline bool fillVisits(const TempProgramFolder& folder, int rows, unsigned people = 0) {
    tb::Connection connection(connectionString(folder));
    if (!connection.Open() || !connection.BeginTrans())
        return false;
    sqlite3* db = connection.handle();
    // A larger page cache while filling keeps the index inserts from re-reading pages.
    sqlite3_exec(db, "PRAGMA cache_size = -65536;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const char* sql =
        "INSERT INTO tblVisitor (VisitorID,Company,FName,MName,LName,Add1,Add2,City,State,Zip,"
        "Country,Phone1,Email,Miles,Reason,Badge,Visiting,CheckInDate,CheckInTime,FullName,"
        "CheckedOut,CheckOutDate,CheckOutTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK)
        return false;
    static const char* first[] = {"Ann",   "Bo",  "Carla", "Dmitri", "Eve",
                                  "Farah", "Gus", "Hiro",  "Ines",   "Jonas"};
    static const char* last[] = {"ALDER", "BIRCH",  "CEDAR", "DOGWOOD", "ELM",
                                 "FIR",   "GINKGO", "HAZEL", "IVY",     "JUNIPER"};
    static const char* reasons[] = {"Meeting", "Delivery", "Interview", "Maintenance", "Tour", "Training"};
    static const char* companies[] = {"Marrowfen Supplies", "Northgate Logistics", "Oakridge Consulting",
                                      "Pinecrest Foods", "Quayside Printing"};
    std::mt19937 random(20261217);
    // Joins pieces without the "literal" + std::string form, which GCC 12 warns about wrongly.
    auto join = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const std::string& part : parts)
            out += part;
        return out;
    };
    auto num = [](unsigned long v) { return std::to_string(v); };
    auto text = [&](int column, const std::string& value) {
        sqlite3_bind_text(insert, column, value.data(), int(value.size()), SQLITE_TRANSIENT);
    };
    for (int i = 1; i <= rows; ++i) {
        std::string f = first[random() % 10], l = join({last[random() % 10], num(random() % 100000)});
        if (people > 0)
            nameInScripts(unsigned(random() % people), &l, &f);
        const std::string m = std::string(1, char('A' + random() % 26));
        const bool out = random() % 10 != 0;
        const double in = 45000 + random() % 1300;
        text(1, join({"V-", num(i)}));
        text(2,
             people > 0 ? join({companies[random() % 5], " & Sons"}) : std::string(companies[random() % 5]));
        text(3, f);
        text(4, m);
        text(5, l);
        text(6, join({num(random() % 9999), " Harbour Street"}));
        text(7, "");
        text(8, "Tallowbrook");
        text(9, "NY");
        text(10, num(10000 + random() % 89999));
        text(11, "USA");
        text(12, join({"555-", num(100 + random() % 900), "-", num(1000 + random() % 9000)}));
        text(13, join({f, ".", l, "@example.com"}));
        sqlite3_bind_int(insert, 14, int(random() % 500));
        text(15, reasons[random() % 6]);
        text(16, join({"B", num(random() % 10000)}));
        text(17, join({"Dept ", num(random() % 40)}));
        sqlite3_bind_double(insert, 18, in);
        sqlite3_bind_double(insert, 19, (random() % 86400) / 86400.0);
        text(20, join({l, ", ", f, " ", m}));
        text(21, out ? "YES" : "NO");
        if (out) {
            sqlite3_bind_double(insert, 22, in + random() % 3);
            sqlite3_bind_double(insert, 23, (random() % 86400) / 86400.0);
        } else {
            sqlite3_bind_null(insert, 22);
            sqlite3_bind_null(insert, 23);
        }
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return false;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return connection.CommitTrans();
}

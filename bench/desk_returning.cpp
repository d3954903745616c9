// The returning-visitor offer of the check-in form on a register of 1,000,000 visits made by about
// 200,000 people: from the keystroke in the last-name box to the offer shown, for the second and the
// fourth typed letter, and the memory it takes. The register is generated once per process.

#include "BenchMemory.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "data_visits.h"
#include "visit.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "desk/frmCheckInVisitor.h"

#include "core/ProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kVisits = 1'000'000;
constexpr int kPeople = 200'000;

struct Person {
    std::string last, first, company, city;
};

// Last names made of two or three syllables, so their first letters spread as real names do: a few
// beginnings are common, most are rare.
std::vector<Person> makePeople(std::mt19937& random) {
    static const char* syllables[] = {"MA",  "BER", "SCH", "AN", "KO", "LI", "WAL", "HAR", "GAR", "MC",
                                      "O'",  "DE",  "VAN", "RO", "SU", "TA", "NG",  "EL",  "FI",  "BRO",
                                      "STE", "PE",  "CHA", "NO", "DU", "WI", "ZH",  "KIM", "AB",  "YU"};
    static const char* firsts[] = {"Anne", "Bo",    "Carla", "Dmitri", "Eve",  "Farah", "Gus",
                                   "Hiro", "Ines",  "Jonas", "Kwame",  "Lena", "Marco", "Nia",
                                   "Omar", "Priya", "Quinn", "Rosa",   "Sven", "Tariq", "Uma",
                                   "Vera", "Wei",   "Xenia", "Yusuf",  "Zoe"};
    static const char* cities[] = {"Kingston", "Leeds", "Ottawa", "Bonn", "Lyon", "Osaka", "Perth", "York"};
    // A skew towards the first syllables, as common name beginnings are.
    std::discrete_distribution<int> syllable(
        {12, 9, 8, 7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1});
    std::vector<Person> people;
    people.reserve(kPeople);
    for (int i = 0; i < kPeople; ++i) {
        Person p;
        const int parts = 2 + int(random() % 2);
        for (int s = 0; s < parts; ++s)
            p.last += syllables[s == 0 ? syllable(random) : int(random() % 30)];
        p.first = firsts[random() % 26];
        p.company = random() % 5 == 0 ? std::string() : "Company " + std::to_string(random() % 20000);
        p.city = random() % 20 == 0 ? std::string() : cities[random() % 8];
        people.push_back(std::move(p));
    }
    return people;
}

// Visits in check-in order (ID and date rise together); some people come often, most a few times.
bool fill(const TempProgramFolder& folder) {
    tb::Connection connection(connectionString(folder));
    if (!connection.Open() || !connection.BeginTrans())
        return false;
    sqlite3* db = connection.handle();
    sqlite3_exec(db, "PRAGMA cache_size = -131072;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const char* sql = "INSERT INTO tblVisitor (VisitorID,Company,FName,MName,LName,Add1,City,State,Zip,"
                      "Country,Phone1,Email,Miles,Reason,Badge,Visiting,CheckInDate,CheckInTime,FullName,"
                      "CheckedOut,CheckOutDate,CheckOutTime) VALUES (?,?,?,'',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                      "'YES',?,?)";
    if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK)
        return false;
    std::mt19937 random(20261217);
    const std::vector<Person> people = makePeople(random);
    std::geometric_distribution<int> regular(0.00002);
    auto text = [&](int column, const std::string& value) {
        sqlite3_bind_text(insert, column, value.data(), int(value.size()), SQLITE_TRANSIENT);
    };
    for (int i = 1; i <= kVisits; ++i) {
        // Every person at least once, then the rest skewed towards the regulars.
        const Person& p = i <= kPeople ? people[size_t(i - 1)] : people[size_t(regular(random) % kPeople)];
        const double day = 45000 + double(i) * 1300 / kVisits;
        text(1, "V-" + std::to_string(i));
        text(2, p.company);
        text(3, p.first);
        text(4, p.last);
        text(5, std::to_string(random() % 900) + " Mill Road");
        text(6, p.city);
        text(7, "ON");
        text(8, "K7L 3N6");
        text(9, "CANADA");
        text(10, "613-555-0142");
        text(11, "visitor@example.com");
        sqlite3_bind_int(insert, 12, int(random() % 60));
        text(13, "Meeting");
        text(14, "B" + std::to_string(random() % 500));
        text(15, "Accounts");
        sqlite3_bind_double(insert, 16, double(int(day)));
        sqlite3_bind_double(insert, 17, day - int(day));
        text(18, p.last + ", " + p.first + " ");
        sqlite3_bind_double(insert, 19, double(int(day)));
        sqlite3_bind_double(insert, 20, day - int(day) + 0.01);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return false;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return connection.CommitTrans();
}

struct Register {
    TempProgramFolder folder;
    bool ok = false;
    // The beginnings that match the most visits (2 and 4 letters), and a 3-letter one with about 3,000
    // visits: too few among the newest visits, so the search goes through the index as well.
    QString commonest2, commonest4, middling3;
    long visits2 = 0, visits4 = 0, visits3 = 0;

    Register() {
        ok = folder.isValid() && fill(folder);
        if (!ok)
            return;
        tb::ProgramFolder::setPath(folder.path());
        tb::Connection con(connectionString(folder));
        struct Pick {
            int letters;
            const char* order;
            QString* word;
            long* visits;
        };
        for (const Pick& pick :
             {Pick{2, "2 DESC", &commonest2, &visits2}, Pick{4, "2 DESC", &commonest4, &visits4},
              Pick{3, "abs(COUNT(*) - 3000)", &middling3, &visits3}}) {
            con.Open();
            auto rs = con.Execute(QStringLiteral("SELECT substr(LName, 1, %1) AS b, COUNT(*) FROM tblVisitor "
                                                 "GROUP BY b ORDER BY %2 LIMIT 1")
                                      .arg(pick.letters)
                                      .arg(QString::fromLatin1(pick.order)));
            con.Close();
            if (!rs || rs->Eof()) {
                ok = false;
                return;
            }
            *pick.word = rs->text(0, 0);
            *pick.visits = rs->value(0, 1).toLongLong();
        }
    }
};

Register& TheRegister() {
    static Register reg;
    return reg;
}

// Types all but the last letter without timing, then times the last keystroke to the painted offer.
void BM_OfferOnKeystroke(benchmark::State& state) {
    Register& reg = TheRegister();
    if (!reg.ok) {
        state.SkipWithError("register not built");
        return;
    }
    const int letters = int(state.range(0));
    const QString word = letters == 2 ? reg.commonest2 : letters == 3 ? reg.middling3 : reg.commonest4;
    ScriptedPrompt prompt;
    frmCheckInVisitor form;
    form.show();
    QApplication::setActiveWindow(&form);
    auto* lastName = form.findChild<QLineEdit*>(QStringLiteral("txtBox3"));
    auto* offer = form.findChild<QTreeWidget*>(QStringLiteral("lstReturningVisitors"));
    lastName->setFocus();
    long baseKb = 0, peakKb = 0;
    double cpu = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        lastName->clear();
        QTest::keyClicks(lastName, word.left(word.size() - 1));
        QCoreApplication::processEvents();
        baseKb = statusKb("VmRSS:");
        resetPeak();
        const double cpuBefore = threadCpuSeconds();
        clock.start();
        QTest::keyClick(lastName, word.back().toLatin1());
        offer->viewport()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        cpu += threadCpuSeconds() - cpuBefore;
        peakKb = std::max(peakKb, statusKb("VmHWM:") - baseKb);
        if (!offer->isVisible() || offer->topLevelItemCount() == 0) {
            state.SkipWithError("no offer shown");
            return;
        }
    }
    state.SetLabel(word.toStdString());
    state.counters["lines"] = offer->topLevelItemCount();
    // The processor time of the keystroke alone, on the calling thread: what a quiet desk machine waits.
    state.counters["cpu_ms"] = cpu * 1000 / double(state.iterations());
    state.counters["matching_visits"] = double(letters == 2   ? reg.visits2
                                               : letters == 3 ? reg.visits3
                                                              : reg.visits4);
    state.counters["peak_growth_MiB"] = double(peakKb) / 1024.0;
}

// The check-in save on the same register, from the click on Save to the success question: with the
// returning-visitor index (arg 1) and without it (arg 0), to show what the index costs each check-in.
void BM_CheckInSave(benchmark::State& state) {
    Register& reg = TheRegister();
    if (!reg.ok) {
        state.SkipWithError("register not built");
        return;
    }
    if (state.range(0) == 0) {
        tb::Connection con(connectionString(reg.folder));
        if (!con.Open() ||
            con.ExecuteNonQuery(QStringLiteral("DROP INDEX IF EXISTS idxVisitorReturning;")) < 0) {
            state.SkipWithError("index not dropped");
            return;
        }
    }
    ScriptedPrompt prompt;
    QElapsedTimer clock;
    double seconds = 0;
    prompt.onAsk([&](const tb::PromptRequest& request) {
        if (request.title == QStringLiteral("Record Saved Successfully"))
            seconds = double(clock.nsecsElapsed()) / 1e9;
    });
    frmCheckInVisitor form;
    form.show();
    auto box = [&](int i) { return form.findChild<QLineEdit*>(QStringLiteral("txtBox%1").arg(i)); };
    QWidget* save = form.findChild<QWidget*>(QStringLiteral("cmdSave"));
    for (auto _ : state) {
        box(1)->setText(QStringLiteral("Pat"));
        box(3)->setText(QStringLiteral("o'brien"));
        box(6)->setText(QStringLiteral("Springfield"));
        box(7)->setText(QStringLiteral("il"));
        box(13)->setText(QStringLiteral("Accounts"));
        prompt.answer(tb::PromptAnswer::Yes); // another visitor: the form stays
        prompt.answer(tb::PromptAnswer::No);  // no profile
        seconds = -1;
        clock.start();
        QTest::mouseClick(save, Qt::LeftButton);
        if (seconds < 0) {
            state.SkipWithError("no success question");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_OfferOnKeystroke)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// After the offer: its variant without the index leaves the register without it.
BENCHMARK(BM_CheckInSave)->Arg(1)->Arg(0)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseRecordset();
    objVisit.reset();
    return 0;
}

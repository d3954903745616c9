#pragma once

#include "MockClock.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "TestDatabase.h"
#include "visit.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>

// A check-in array of 17 texts for a visitor, as the check-in form fills it.
QStringList visitTexts(const QString& visitorId, const QString& lastName = QStringLiteral("SMITH"));
// A company profile array of 11 texts.
QStringList profileTexts(const QString& company = QStringLiteral("Marsh Lane School"));

// Where a test's register is kept: the encrypted file below the program folder, or the binary's private
// PostgreSQL server (PrivateServerEnvironment, which a binary with server tests adds; see RegisterTest.cpp).
enum class Engine { File, PostgreSQL };
std::string engineName(Engine engine);
inline void PrintTo(Engine engine, std::ostream* os) {
    *os << engineName(engine);
}

// A fresh program folder with its empty register, a fixed clock and scripted message boxes. The register
// is the file unless a test asks for the server (RegisterTest).
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { makeRegister(Engine::File); }

    // Lays down the program folder's empty register on `engine`, as the setup tool does: the setting and
    // the file; or, on the server, the register's tables made afresh (those of the test before dropped)
    // and a setting that names them.
    void makeRegister(Engine engine);
    // The register goes while the program runs: the file is removed, or the server's tables are dropped.
    void loseRegister();
    // The engine refuses to insert (`event` "INSERT") or delete ("DELETE") the visit `visitorId`, with the
    // error text `reason`: a trigger written in the engine's own terms.
    void refuseVisit(const char* event, const QString& visitorId, const QString& reason);

    // Checks a visitor in at a fixed date and time; the visitor is present afterwards.
    void checkIn(Visit& visit, const QString& visitorId, const QString& lastName = QStringLiteral("SMITH"));
    void checkOut(Visit& visit, const QString& visitorId, const QDate& date);

    Engine engine = Engine::File;
    TempProgramFolder folder{false};
    MockClock clock{QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0))};
    ScriptedPrompt prompt;
};

// What the library does with the register is tested once and run on both engines: a test of this fixture
// runs once with the file and once with the server (instantiated in RegisterTest.cpp).
class RegisterTest : public LibraryTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override { makeRegister(GetParam()); }
};

// The same for a table of cases: each case runs on both engines. Instantiate with
// ::testing::Combine(allEngines(), ::testing::Values(...)) and EngineCaseName.
template <typename Case>
class RegisterCaseTest : public LibraryTest, public ::testing::WithParamInterface<std::tuple<Engine, Case>> {
protected:
    void SetUp() override { makeRegister(std::get<0>(this->GetParam())); }
    const Case& testCase() const { return std::get<1>(this->GetParam()); }
};

// The one table of engines.
inline auto allEngines() {
    return ::testing::Values(Engine::File, Engine::PostgreSQL);
}

// Test names: the engine, and the case's name where it has one.
struct EngineName {
    std::string operator()(const ::testing::TestParamInfo<Engine>& info) const {
        return engineName(info.param);
    }
};
struct EngineCaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Engine, Case>>& info) const {
        const Case& c = std::get<1>(info.param);
        if constexpr (requires { c.name; })
            return std::string(c.name) + '_' + engineName(std::get<0>(info.param));
        else
            return "Case" + std::to_string(info.index) + '_' + engineName(std::get<0>(info.param));
    }
};

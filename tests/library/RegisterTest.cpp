// The library's tests run on both engines from one table. Every test of what the library does with the
// register (check-in and check-out, the records stored, the profile, the lists and their order, the
// purges, returning visitors, the failures of an engine and the messages they give) is a RegisterTest (or
// a fixture derived from it, or a RegisterCaseTest) and runs once on the file and once on the private
// server; where the file has a check of its own beside (its integrity, its query plans) the test adds it
// for the file. The tests that stay LibraryTest, on the file only, are about the file itself (its
// password and key, its corruption, its locks, its catalogue, the engine's plans, a file that must not be
// created), about the installation setting, or about input the library refuses before it reaches any
// engine: the server has nothing of the first kind, and the others would only run the same code twice.
#include "LibraryTestSupport.h"
#include "PrivateServerEnvironment.h"

namespace {

// One server for the whole binary, with the database the server's registers are made in.
const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment({QStringLiteral("library")}));

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, RegisterTest, allEngines(), EngineName());

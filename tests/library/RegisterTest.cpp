// The library's tests run on both engines from one table. Every test of what the library does with the
// register (check-in and check-out, the records stored, the profile, the lists and their order, the
// purges, returning visitors, the failures of an engine) is a RegisterTest or a RegisterCaseTest and runs
// once on the file and once on the private server. The tests that stay LibraryTest are about the file
// itself (its key and password, its corruption, its locks, its catalogue, its indexes and the engine's
// plans), about the installation setting, or about input the library refuses before it reaches any
// engine: the server has none of the first kind, and the others would only run the same code twice.
#include "LibraryTestSupport.h"
#include "PrivateServerEnvironment.h"

namespace {

// One server for the whole binary, with the database the server's registers are made in.
const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment({QStringLiteral("library")}));

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, RegisterTest, allEngines(), EngineName());

// Tests of the loader for libraries used at first use: every function found keeps the library
// loaded; a missing function or a library that cannot be opened names itself on standard error
// and leaves nothing loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/shared_library.h"

namespace kx::platform {
namespace {

const char* const kFixture = KX_LOADER_FIXTURE;

// Whether the fixture library is loaded in this process, asked without loading it.
bool fixtureLoaded() {
  void* lib = dlopen(kFixture, RTLD_NOW | RTLD_NOLOAD);
  if (lib) dlclose(lib);  // gives back the reference RTLD_NOLOAD took
  return lib != nullptr;
}

struct FixtureApi {
  int (*kx_fixture_answer)() = nullptr;
  int (*kx_fixture_double)(int) = nullptr;
  int (*kx_fixture_absent)() = nullptr;
};

TEST(SharedLibrariesTest, EveryFunctionFoundKeepsTheLibrary) {
  ASSERT_FALSE(fixtureLoaded());
  FixtureApi api;
  {
    SharedLibraries libs("the fixture");
    void* lib = libs.open(kFixture);
    ASSERT_NE(lib, nullptr);
    libs.find(lib, "kx_fixture_answer", api.kx_fixture_answer);
    libs.find(lib, "kx_fixture_double", api.kx_fixture_double);
    EXPECT_TRUE(libs.missing().empty());
    EXPECT_TRUE(libs.keep());
  }
  ASSERT_TRUE(fixtureLoaded());
  EXPECT_EQ(api.kx_fixture_answer(), 42);
  EXPECT_EQ(api.kx_fixture_double(21), 42);
  // Gives the kept library back, so the other tests start with it unloaded.
  void* lib = dlopen(kFixture, RTLD_NOW | RTLD_NOLOAD);
  dlclose(lib);
  dlclose(lib);
  EXPECT_FALSE(fixtureLoaded());
}

TEST(SharedLibrariesTest, MissingFunctionsAreNamedAndTheLibraryClosed) {
  ASSERT_FALSE(fixtureLoaded());
  FixtureApi api;
  SharedLibraries libs("the fixture");
  void* lib = libs.open(kFixture);
  ASSERT_NE(lib, nullptr);
  libs.find(lib, "kx_fixture_answer", api.kx_fixture_answer);
  libs.find(lib, "kx_fixture_absent", api.kx_fixture_absent);
  libs.find(lib, "kx_fixture_gone", api.kx_fixture_absent);
  EXPECT_EQ(api.kx_fixture_absent, nullptr);
  EXPECT_EQ(libs.missing(), (std::vector<std::string>{"kx_fixture_absent", "kx_fixture_gone"}));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(libs.keep());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the fixture: kx_fixture_absent, kx_fixture_gone"), std::string::npos)
      << said;
  EXPECT_FALSE(fixtureLoaded());
}

TEST(SharedLibrariesTest, ALibraryThatCannotBeOpenedClosesTheOnesBefore) {
  ASSERT_FALSE(fixtureLoaded());
  SharedLibraries libs("the fixture and a missing library");
  ASSERT_NE(libs.open(kFixture), nullptr);
  EXPECT_TRUE(fixtureLoaded());
  testing::internal::CaptureStderr();
  EXPECT_EQ(libs.open("libkx-no-such-library.so.1"), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("libkx-no-such-library.so.1 cannot be loaded"), std::string::npos) << said;
  EXPECT_FALSE(fixtureLoaded());
  EXPECT_FALSE(libs.keep());
}

TEST(SharedLibrariesTest, LibrariesNotKeptCloseWhenTheLoaderGoes) {
  ASSERT_FALSE(fixtureLoaded());
  {
    SharedLibraries libs("the fixture");
    ASSERT_NE(libs.open(kFixture), nullptr);
    EXPECT_TRUE(fixtureLoaded());
  }
  EXPECT_FALSE(fixtureLoaded());
}

}  // namespace
}  // namespace kx::platform

// Tests of where the X library is told to keep its parsed compose table: the user's own
// setting wins, then the XDG cache directory, then ~/.cache; the directory is made private to
// the user, and nothing is set or made without an X display or a usable place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/video/compose_cache.h"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

// Sets the variables the cache depends on for one case and puts the former values back.
class Environment {
 public:
  Environment() {
    for (const char* name : kNames)
      if (const char* v = std::getenv(name)) saved_[index(name)] = v;
  }
  ~Environment() {
    for (const char* name : kNames) {
      const auto& v = saved_[index(name)];
      if (v)
        setenv(name, v->c_str(), 1);
      else
        unsetenv(name);
    }
  }
  void set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

 private:
  static constexpr const char* kNames[] = {"XCOMPOSECACHE", "DISPLAY", "XDG_CACHE_HOME", "HOME"};
  static size_t index(const char* name) {
    for (size_t i = 0; i < 4; ++i)
      if (std::string(kNames[i]) == name) return i;
    return 0;
  }
  std::optional<std::string> saved_[4];
};

class ComposeCache : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kx_compose_" + std::to_string(::getpid()));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string path(const std::string& rel) const { return (root_ / rel).string(); }

  fs::path root_;
};

TEST_F(ComposeCache, ChoosesTheUsersPlaceAndMakesItPrivate) {
  struct Case {
    const char* name;
    const char* xdg;       // relative to the scratch directory unless it starts with '!'
    const char* home;      // the same
    const char* expected;  // the directory made and set, relative; null: none
  };
  const Case cases[] = {
      {"XDG cache directory first", "xdg", "home", "xdg/kestrix/compose"},
      {"trailing slashes trimmed", "xdg//", "home", "xdg/kestrix/compose"},
      {"home's .cache without XDG", nullptr, "home", "home/.cache/kestrix/compose"},
      {"a relative XDG directory is ignored", "!relative/dir", "home",
       "home/.cache/kestrix/compose"},
      {"no home and no XDG", nullptr, nullptr, nullptr},
      {"a relative home", nullptr, "!relative", nullptr},
      {"home is a file", nullptr, "file", nullptr},
  };
  std::ofstream(path("file")) << "not a directory";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Environment env;
    auto place = [&](const char* v) -> std::string {
      if (!v) return {};
      return v[0] == '!' ? std::string(v + 1) : path(v);
    };
    std::string xdg = place(c.xdg), home = place(c.home);
    env.set("XCOMPOSECACHE", nullptr);
    env.set("DISPLAY", ":99");
    env.set("XDG_CACHE_HOME", c.xdg ? xdg.c_str() : nullptr);
    env.set("HOME", c.home ? home.c_str() : nullptr);

    std::string dir = useComposeCache();
    const char* set = std::getenv("XCOMPOSECACHE");
    if (!c.expected) {
      EXPECT_EQ(dir, "");
      EXPECT_EQ(set, nullptr);
      continue;
    }
    EXPECT_EQ(dir, path(c.expected));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::string(set), path(c.expected));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
  }
}

TEST_F(ComposeCache, LeavesTheUsersOwnSettingAndRunsWithoutXAlone) {
  {
    Environment env;
    env.set("XCOMPOSECACHE", "/somewhere/of/the/users");
    env.set("DISPLAY", ":99");
    env.set("HOME", path("home").c_str());
    EXPECT_EQ(useComposeCache(), "/somewhere/of/the/users");
    EXPECT_STREQ(std::getenv("XCOMPOSECACHE"), "/somewhere/of/the/users");
  }
  {
    Environment env;
    env.set("XCOMPOSECACHE", nullptr);
    env.set("DISPLAY", nullptr);
    env.set("HOME", path("home").c_str());
    EXPECT_EQ(useComposeCache(), "");
    EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);
  }
  EXPECT_FALSE(fs::exists(path("home")));
}

}  // namespace
}  // namespace kx::platform

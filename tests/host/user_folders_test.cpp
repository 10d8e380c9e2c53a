// Where the per-user folders are on Linux: the screenshots folder (never beside a drive
// folder), each issue's drive C:, the shared one of earlier versions and the settings file, from
// the XDG variables and HOME.

#include "host/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace mirl::host {
namespace {

// Sets the variables for one case and puts the old values back afterwards.
class Environment {
 public:
  Environment() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v != nullptr ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~Environment() {
    for (size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                           "XDG_PICTURES_DIR"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(UserFolders, FromTheXdgVariablesOrHome) {
  using Value = std::optional<std::string>;
  struct Case {
    const char* what;
    Value data, config, pictures;
    std::string screenshots, data_folder, settings;
  };
  const Case cases[] = {
      {"nothing set",
       {},
       {},
       {},
       "/home/u/.local/share/mirlcd/screenshots",
       "/home/u/.local/share/mirlcd",
       "/home/u/.config/mirlcd/mirlcd.conf"},
      {"data and config folders",
       "/d",
       "/cfg",
       {},
       "/d/mirlcd/screenshots",
       "/d/mirlcd",
       "/cfg/mirlcd/mirlcd.conf"},
      {"a pictures folder",
       "/d",
       {},
       "/pics",
       "/pics/mirlcd",
       "/d/mirlcd",
       "/home/u/.config/mirlcd/mirlcd.conf"},
      // Relative or empty values do not count (the XDG rules): the defaults stand in.
      {"relative values", "data", "cfg", "pics", "/home/u/.local/share/mirlcd/screenshots",
       "/home/u/.local/share/mirlcd", "/home/u/.config/mirlcd/mirlcd.conf"},
      {"empty values", "", "", "", "/home/u/.local/share/mirlcd/screenshots",
       "/home/u/.local/share/mirlcd", "/home/u/.config/mirlcd/mirlcd.conf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment keep;
    Environment::Set("HOME", std::string("/home/u"));
    Environment::Set("XDG_DATA_HOME", c.data);
    Environment::Set("XDG_CONFIG_HOME", c.config);
    Environment::Set("XDG_PICTURES_DIR", c.pictures);
    EXPECT_EQ(ScreenshotFolder().string(), c.screenshots);
    // Each issue's own drive C: under "issues", beside the one drive all issues once shared.
    EXPECT_EQ(DefaultDriveC("mirl-cd-1995-3").string(), c.data_folder + "/issues/mirl-cd-1995-3/C");
    EXPECT_EQ(SharedDriveC().string(), c.data_folder + "/C");
    EXPECT_EQ(SettingsFile().string(), c.settings);
  }
}

}  // namespace
}  // namespace mirl::host

// Where the per-user folders are on Linux: the screenshots folder (never beside a drive
// folder), drive C: and the settings file, from the XDG variables and HOME.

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
    std::string screenshots, drive_c, settings;
  };
  const Case cases[] = {
      {"nothing set",
       {},
       {},
       {},
       "/home/u/.local/share/mirlcd/screenshots",
       "/home/u/.local/share/mirlcd/C",
       "/home/u/.config/mirlcd/mirlcd.conf"},
      {"data and config folders",
       "/d",
       "/cfg",
       {},
       "/d/mirlcd/screenshots",
       "/d/mirlcd/C",
       "/cfg/mirlcd/mirlcd.conf"},
      {"a pictures folder",
       "/d",
       {},
       "/pics",
       "/pics/mirlcd",
       "/d/mirlcd/C",
       "/home/u/.config/mirlcd/mirlcd.conf"},
      // Relative or empty values do not count (the XDG rules): the defaults stand in.
      {"relative values", "data", "cfg", "pics", "/home/u/.local/share/mirlcd/screenshots",
       "/home/u/.local/share/mirlcd/C", "/home/u/.config/mirlcd/mirlcd.conf"},
      {"empty values", "", "", "", "/home/u/.local/share/mirlcd/screenshots",
       "/home/u/.local/share/mirlcd/C", "/home/u/.config/mirlcd/mirlcd.conf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment keep;
    Environment::Set("HOME", std::string("/home/u"));
    Environment::Set("XDG_DATA_HOME", c.data);
    Environment::Set("XDG_CONFIG_HOME", c.config);
    Environment::Set("XDG_PICTURES_DIR", c.pictures);
    EXPECT_EQ(ScreenshotFolder().string(), c.screenshots);
    EXPECT_EQ(DefaultDriveC().string(), c.drive_c);
    EXPECT_EQ(SettingsFile().string(), c.settings);
  }
}

}  // namespace
}  // namespace mirl::host

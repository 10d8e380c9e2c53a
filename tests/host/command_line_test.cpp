// The host command line: options first, "--" ends them, the rest is the DOS command tail.

#include "host/command_line.h"

#include <gtest/gtest.h>

namespace mirl::host {
namespace {

TEST(CommandLine, TailIsTheArgumentsJoinedBehindOneBlank) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"M"}, " M"},
      {{"--headless", "M"}, " M"},
      {{"--", "--headless"}, " --headless"},
      {{"a", "b"}, " a b"},
      {{"--headless", "--", "MM"}, " MM"},
  };
  for (const auto& c : cases) {
    const auto r = ParseCommandLine(c.args);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.options.command_tail, c.tail);
  }
  // Options after the first tail argument belong to the tail.
  const auto r = ParseCommandLine({"M", "--headless"});
  EXPECT_FALSE(r.options.headless);
  EXPECT_EQ(r.options.command_tail, " M --headless");
}

TEST(CommandLine, OptionsAndTheirValues) {
  const auto r = ParseCommandLine({"--headless", "--script", "s.txt", "--drive-c", "/tmp/c",
                                   "--adapter", "s3", "--vesa", "readonly", "--gus", "240",
                                   "--no-mouse", "--no-xms", "--xms-kb", "100", "--clock",
                                   "12:00:57.90", "--audio-wav", "o.wav"});
  ASSERT_EQ(r.error, "");
  const HostOptions& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.drive_c->string(), "/tmp/c");
  EXPECT_EQ(o.adapter, "s3");
  EXPECT_EQ(o.vesa, platform::VesaSupport::kWindowNotReadable);
  EXPECT_EQ(o.gus_port, 0x240);
  EXPECT_FALSE(o.mouse);
  EXPECT_FALSE(o.xms);
  EXPECT_EQ(o.xms_kb, 100u);
  EXPECT_EQ(o.clock_hundredths, ((12u * 60 + 0) * 60 + 57) * 100 + 90);
  EXPECT_EQ(o.audio_wav, "o.wav");
  EXPECT_EQ(ParseCommandLine({"--gus", "none"}).options.gus_port, 0);
}

TEST(CommandLine, BadOptionsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string message_part;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--adapter", "cga"}, "unknown adapter 'cga'"},
      {{"--vesa", "maybe"}, "--vesa"},
      {{"--gus", "21"}, "--gus"},
      {{"--gus", "xyz"}, "--gus"},
      {{"--xms-kb", "-1"}, "--xms-kb"},
      {{"--clock", "25:00:00.00"}, "--clock"},
      {{"--clock", "12:00"}, "--clock"},
      {{"--scale", "0"}, "--scale"},
      {{"--script"}, "needs a value"},
      {{"--script", "x"}, "--script needs --headless"},
  };
  for (const auto& c : cases) {
    const auto r = ParseCommandLine(c.args);
    EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace mirl::host

// The host command line: options first, "--" ends them, the rest is the DOS command tail.

#include "host/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/temp_folders.h"

namespace mirl::host {
namespace {

// Each word of the tail brings a blank in front of it, so no words give an empty tail and {"a",
// "b"} gives " a b". A "--" ends the options and is itself dropped: {"--", "--headless"} leaves "
// --headless" as plain tail text.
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
  // "M" has already begun the tail, so the known option behind it is kept as text and must not
  // switch the headless host on.
  EXPECT_FALSE(r.options.headless);
  EXPECT_EQ(r.options.command_tail, " M --headless");
}

// A value may be a word of its own ("--adapter", "s3") or stand behind an equals sign
// ("--issue-number=1995/3"). Both spellings must reach the same fields.
TEST(CommandLine, OptionsAndTheirValues) {
  const auto r =
      ParseCommandLine({"--headless", "--script", "s.txt", "--drive-c", "/tmp/c", "--adapter", "s3",
                        "--vesa", "readonly", "--gus", "240", "--no-mouse", "--no-xms", "--xms-kb",
                        "100", "--clock", "12:00:57.90", "--audio-wav", "o.wav"});
  // An ASSERT, because the checks below dereference drive_c, an optional that may be empty if
  // parsing stopped at an error.
  ASSERT_EQ(r.error, "");
  const HostOptions& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.drive_c->string(), "/tmp/c");
  EXPECT_EQ(o.adapter, "s3");
  EXPECT_EQ(o.vesa, platform::VesaSupport::kWindowNotReadable);
  // The port's digits are read as hexadecimal without a prefix: "240" becomes 0x240, which is 576,
  // not 240.
  EXPECT_EQ(o.gus_port, 0x240);
  EXPECT_FALSE(o.mouse);
  EXPECT_FALSE(o.xms);
  EXPECT_EQ(o.xms_kb, 100u);
  // The clock is held in hundredths of a second since midnight: 12:00:57 is 43257 seconds, so with
  // the .90 the value is 4325790.
  EXPECT_EQ(o.clock_hundredths, ((12u * 60 + 0) * 60 + 57) * 100 + 90);
  EXPECT_EQ(o.audio_wav, "o.wav");
  // The word "none" is stored as port 0, so the field needs no separate on/off flag beside it.
  EXPECT_EQ(ParseCommandLine({"--gus", "none"}).options.gus_port, 0);
  // The issue's file, and a name and number for one that has none.
  const auto issue = ParseCommandLine(
      {"--issue", "disc/mirl.exe", "--issue-name", "Mirl CD", "--issue-number=1995/3"});
  ASSERT_EQ(issue.error, "");
  EXPECT_EQ(issue.options.issue->string(), "disc/mirl.exe");
  EXPECT_EQ(issue.options.issue_name, "Mirl CD");
  EXPECT_EQ(issue.options.issue_number, "1995/3");
  // Without --issue the optional stays empty, which keeps "not given" apart from an empty path.
  EXPECT_FALSE(ParseCommandLine({}).options.issue.has_value());
}

TEST(CommandLine, BadOptionsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string message_part;
  };
  // The rows cover several kinds of mistake. --no-adapter fails because adapter takes a value and
  // has no "no" form; -1 must not wrap round to a huge unsigned size; a clock needs all its parts,
  // so 12:00 is refused. The last row breaks a rule between two options: --script is well formed
  // by itself but needs --headless.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-"}, "unknown option -"},
      {{"--no-adapter"}, "unknown option --no-adapter"},
      {{"--headless=maybe"}, "--headless takes yes or no"},
      {{"--scale", "big"}, "--scale takes fit or a whole number"},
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
    // Looking for a part leaves the rest of the wording free. A command line wrongly accepted
    // fails here too, since an empty error contains none of the parts.
    EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
  }
}

TEST(CommandLine, TheTailBeginsAtTheFirstWordWithoutADash) {
  // An option-like word is never taken as the start of the tail.
  EXPECT_NE(ParseCommandLine({"--headless", "-M"}).error, "");
  // The same word passes once "--" stands in front of it, so a tail that begins with a dash can
  // still be given.
  const auto r = ParseCommandLine({"--headless", "--", "-M"});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.options.command_tail, " -M");
}

// The requests are fields of the parse result and not of its options, so they never mix with the
// settings that a file or a base can supply.
TEST(CommandLine, HelpVersionAndPrintConfigAreRequestsNotOptions) {
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  EXPECT_TRUE(ParseCommandLine({"--print-config"}).print_config);
  EXPECT_NE(VersionText().find("mirlcd"), std::string::npos);
  EXPECT_NE(UsageText().find("--scale fit|N"), std::string::npos);
}

TEST(CommandLine, FlagsTakeYesOrNoAndTheNoForm) {
  struct Case {
    std::vector<std::string> args;
    bool mouse, fullscreen, mute, setup;
  };
  // The empty row pins the defaults: the mouse is on, the other three are off. A bare name means
  // yes, the "no-" form means no, and "=yes" or "=no" says it outright.
  const Case cases[] = {
      {{}, true, false, false, false},
      {{"--no-mouse", "--fullscreen", "--mute", "--setup"}, false, true, true, true},
      {{"--mouse=no", "--fullscreen=yes"}, false, true, false, false},
      {{"--no-fullscreen"}, true, false, false, false},
  };
  for (const auto& c : cases) {
    const auto r = ParseCommandLine(c.args);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.mouse, c.mouse);
    EXPECT_EQ(r.options.fullscreen, c.fullscreen);
    EXPECT_EQ(r.options.mute, c.mute);
    EXPECT_EQ(r.options.setup, c.setup);
  }
  // "fit" is stored as scale 0. That is why the number 0 is refused as a value: it would be taken
  // for "fit".
  EXPECT_EQ(ParseCommandLine({"--scale", "fit"}).options.scale, 0);
  EXPECT_EQ(ParseCommandLine({"--scale=3"}).options.scale, 3);
  EXPECT_EQ(ParseCommandLine({"--adapter=trident"}).options.adapter, "trident");
}

// The same names and checks serve the browser's query string: no argv needed.
TEST(HostOption, OneOptionByNameAndValue) {
  // One object takes all the calls, so the checks after them also show that a later option leaves
  // the earlier ones alone.
  HostOptions o;
  EXPECT_EQ(ApplyHostOption(o, "adapter", "trident"), "");
  EXPECT_EQ(ApplyHostOption(o, "gus", "none"), "");
  EXPECT_EQ(ApplyHostOption(o, "mouse", "no"), "");
  EXPECT_EQ(ApplyHostOption(o, "xms-kb", "512"), "");
  EXPECT_EQ(o.adapter, "trident");
  EXPECT_EQ(o.gus_port, 0);
  EXPECT_FALSE(o.mouse);
  EXPECT_EQ(o.xms_kb, 512u);
  // The message comes back without the option's name, which leaves the caller to put its own
  // wording or position in front.
  EXPECT_EQ(ApplyHostOption(o, "colour", "red"), "is not an option");
  EXPECT_NE(ApplyHostOption(o, "adapter", "cga").find("unknown adapter 'cga'"), std::string::npos);
  // A refused value must leave the field as it was: still "trident" from the first call, not empty
  // and not "cga".
  EXPECT_EQ(o.adapter, "trident");
  EXPECT_TRUE(IsSettingsFileOption("scale"));
  EXPECT_FALSE(IsSettingsFileOption("script"));
  EXPECT_TRUE(IsHostFlag("setup"));
}

TEST(SettingsFile, ValuesCommentsAndBlankLines) {
  HostOptions o;
  // The lines differ in form on purpose: blanks around the name and value or none, a comment, an
  // empty line, and one CR LF line end, whose CR must not become part of "s3".
  const std::string text =
      "# my reader\n"
      "\n"
      "scale = 3\n"
      "  fullscreen=yes  \n"
      "adapter = s3\r\n"
      "vesa = readonly\n"
      "gus = 240\n"
      "mouse = no\n"
      "xms = no\n"
      "xms-kb = 1024\n"
      "mute = yes\n"
      "drive-c = /srv/dos/c\n";
  // The last argument names the file for messages and gives the folder for a relative drive-c. The
  // drive here is a full path, so that folder plays no part.
  ASSERT_EQ(ApplySettingsText(o, text, "/home/u/.config/mirlcd/mirlcd.conf"), "");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.adapter, "s3");
  EXPECT_EQ(o.vesa, platform::VesaSupport::kWindowNotReadable);
  EXPECT_EQ(o.gus_port, 0x240);
  EXPECT_FALSE(o.mouse);
  EXPECT_FALSE(o.xms);
  EXPECT_EQ(o.xms_kb, 1024u);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.drive_c->string(), "/srv/dos/c");
  // What --print-config prints reads back to the same settings.
  HostOptions again;
  // The printed text is read into a fresh object and printed again. The two texts can differ only
  // if a setting is lost or changed on the way, so a setting added to one side needs its
  // counterpart on the other.
  ASSERT_EQ(ApplySettingsText(again, FormatSettings(o, "/unused"), "printed"), "");
  EXPECT_EQ(FormatSettings(again, "/unused"), FormatSettings(o, "/unused"));
  // With no drive chosen, the second argument is printed as the drive folder. Scale 0 is printed
  // as "fit", since a printed 0 would be refused when read back.
  EXPECT_NE(FormatSettings(HostOptions{}, "/d/C").find("drive-c = /d/C\n"), std::string::npos);
  EXPECT_NE(FormatSettings(HostOptions{}, "/d/C").find("scale = fit\n"), std::string::npos);
  // A folder name's control bytes are printed escaped.
  EXPECT_NE(FormatSettings(HostOptions{}, "/d/\x1B[31m").find("drive-c = /d/\\x1B[31m\n"),
            std::string::npos);
}

TEST(SettingsFile, ARelativeDriveIsTakenFromTheFilesFolder) {
  HostOptions o;
  ASSERT_EQ(ApplySettingsText(o, "drive-c = dos/c\n", "/home/u/.config/mirlcd/mirlcd.conf"), "");
  // The base is the folder of the settings file and not the working directory, so the drive stays
  // the same wherever the program is started from.
  EXPECT_EQ(o.drive_c->string(), "/home/u/.config/mirlcd/dos/c");
}

// The file is applied first and its result handed to the parser as the base. Options on the
// command line overwrite their fields there, and the others keep the file's values.
TEST(SettingsFile, TheCommandLineWins) {
  HostOptions base;
  ASSERT_EQ(ApplySettingsText(base, "adapter = trident\nmouse = no\nscale = 2\n", "f"), "");
  const auto r = ParseCommandLine({"--adapter", "s3", "--mouse=yes"}, base);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.adapter, "s3");
  EXPECT_TRUE(r.options.mouse);
  EXPECT_EQ(r.options.scale, 2);  // not on the command line: the file's
}

TEST(SettingsFile, AMalformedLineNamesFileLineAndProblem) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"scale = 2\nscale 3\n", "f.conf:2: expected 'name = value', not 'scale 3'"},
      {"colour = red\n", "f.conf:1: unknown setting 'colour'"},
      {"# c\nscript = s.txt\n", "f.conf:2: 'script' is for the command line only"},
      {"issue = mirl.exe\n", "f.conf:1: 'issue' is for the command line only"},
      {"adapter = cga\n", "f.conf:1: adapter unknown adapter 'cga'"},
      {"\n\nmouse = perhaps\n", "f.conf:3: mouse takes yes or no, not 'perhaps'"},
      {"xms-kb =\n", "f.conf:1: xms-kb needs a value"},
      {" = 3\n", "f.conf:1: a setting's name is missing"},
      {"scale = 17\n", "f.conf:1: scale takes fit or a whole number from 1 to 16, not '17'"},
      // Control bytes of a crafted file are shown escaped, NUL included.
      {"colour\x1B[31m = red\n", "f.conf:1: unknown setting 'colour\\x1B[31m'"},
      {std::string("scale \0 3\n", 10), "f.conf:1: expected 'name = value', not 'scale \\x00 3'"},
      {"adapter = \x1B]0;x\x07\n", "f.conf:1: adapter unknown adapter '\\x1B]0;x\\x07'"},
      {"drive-c = ~bob/c\n", "f.conf:1: drive-c '~bob/c': only '~' alone or '~/' is expanded"},
      // No file name holds a NUL: the folder is not cut short at it.
      {std::string("drive-c = /d/c\0x\n", 17),
       "f.conf:1: drive-c holds a NUL byte, which no file name can: '/d/c\\x00x'"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    const std::string e = ApplySettingsText(o, c.text, "f.conf");
    // rfind from position 0 asks whether the error begins with the message; further explanation
    // may follow it.
    EXPECT_EQ(e.rfind(c.message, 0), 0u) << e;
  }
}

// A byte-order mark at the start of the file (as some editors write UTF-8) is no part of
// the first setting's name.
TEST(SettingsFile, AByteOrderMarkIsSkipped) {
  HostOptions o;
  ASSERT_EQ(ApplySettingsText(o, "\xEF\xBB\xBFscale = 2\nmute = yes\n", "f.conf"), "");
  EXPECT_EQ(o.scale, 2);
  EXPECT_TRUE(o.mute);
  // Only at the very start: elsewhere it stays part of the text and is refused, escaped.
  EXPECT_EQ(ApplySettingsText(o, "mute = yes\n\xEF\xBB\xBFscale = 2\n", "f.conf"),
            "f.conf:2: unknown setting '\xEF\xBB\xBFscale'");
}

// drive-c = ~/folder: '~' is HOME; '~user' and a missing HOME are refused with the reason.
TEST(SettingsFile, ATildeInTheDriveFolderIsHome) {
  struct Case {
    const char* value;
    const char* home;
    const char* folder;  // nullptr: refused
    const char* error;
  };
  // A slash at the end of HOME must not be doubled: "/home/u/" gives "/home/u/mirl-c" and "/"
  // gives "/c". A '~' further inside the path is an ordinary character. A nullptr home stands for
  // an unset variable.
  const Case cases[] = {
      {"~/mirl-c", "/home/u", "/home/u/mirl-c", ""},
      {"~", "/home/u", "/home/u", ""},
      {"~/mirl-c", "/home/u/", "/home/u/mirl-c", ""},
      {"~/c", "/", "/c", ""},
      {"/srv/~/c", "/home/u", "/srv/~/c", ""},
      {"~bob/c", "/home/u", nullptr, "'~bob/c': only '~' alone or '~/' is expanded"},
      {"~/c", nullptr, nullptr, "'~/c': HOME is not set to a full path"},
      {"~/c", "relative", nullptr, "'~/c': HOME is not set to a full path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error;
    const auto folder = ExpandHome(c.value, c.home, error);
    if (c.folder != nullptr) {
      ASSERT_TRUE(folder.has_value()) << error;
      EXPECT_EQ(folder->string(), c.folder);
    } else {
      EXPECT_FALSE(folder.has_value());
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

TEST(SettingsFile, ReadFromTheFileItself) {
  const auto dir = test::FreshFolder("settings-file");
  struct Case {
    const char* what;
    std::filesystem::path file;
    std::string error;  // empty: taken
  };
  test::WriteHostFile(dir / "good.conf", "adapter = trident\n");
  // The file is 70003 bytes, above the 65536 allowed. Its text is one valid comment, so nothing
  // but the size can be the reason for refusing it.
  test::WriteHostFile(dir / "huge.conf", "# " + std::string(70000, 'x') + "\n");
  std::filesystem::create_directories(dir / "folder.conf");
  const Case cases[] = {
      {"missing: no error, nothing changes", dir / "missing.conf", ""},
      {"a good file", dir / "good.conf", ""},
      {"a folder", dir / "folder.conf", (dir / "folder.conf").string() + ": not a regular file"},
      {"over 64 KB", dir / "huge.conf",
       (dir / "huge.conf").string() + ": larger than 64 KB, not a settings file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostOptions o;
    EXPECT_EQ(ApplySettingsFile(o, c.file), c.error);
  }
  // The loop compares errors alone. This second reading into fresh options shows that the good
  // file's value really arrives.
  HostOptions o;
  ASSERT_EQ(ApplySettingsFile(o, dir / "good.conf"), "");
  EXPECT_EQ(o.adapter, "trident");
}

}  // namespace
}  // namespace mirl::host

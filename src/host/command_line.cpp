/*
 * Turns command-line words and settings-file lines into one HostOptions. Both paths end in
 * ApplyHostOption, so a value meets the same checks wherever it was written, and the kOptions
 * table decides which names exist, which are flags and which a settings file may hold.
 * ParseCommandLine starts from a base HostOptions, so settings applied to that base first are
 * overridden by the command line. Errors travel back as text, with an empty string for success.
 * The finished options then become a PcConfig through MakePcConfig, or settings lines again
 * through FormatSettings.
 */
#include "host/command_line.h"

#include <charconv>
#include <cstdlib>
#include <iterator>

#include "files/host_files.h"
#include "files/shown_text.h"

namespace mirl::host {

namespace {

// Succeeds only when the whole text is a number in the given base: a sign, a blank or a "0x"
// prefix makes it fail. The output may be written even on failure: "12x" stores 12 and returns
// false, so callers must not use it then.
bool ParseUnsigned(std::string_view text, int base, uint32_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out, base);
  return ec == std::errc() && ptr == end;
}

// A value as the user wrote it, its control bytes shown escaped (a crafted settings file may
// hold terminal escapes, a NUL).
std::string Quoted(std::string_view v) {
  std::string out = "'";
  out += files::ShownText(v);
  out += '\'';
  return out;
}

// The words are matched in lower case only, so "YES" yields nullopt and the caller reports it.
std::optional<bool> ParseYesNo(std::string_view v) {
  if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
  if (v == "no" || v == "false" || v == "off" || v == "0") return false;
  return std::nullopt;
}

// The options: their names, whether they are flags, whether the settings file may hold them.
struct OptionInfo {
  std::string_view name;
  // A flag takes yes or no and may stand on the command line without a value; any other option
  // must have one.
  bool flag;
  bool lasting;
};
// Names stand here without their dashes. --help, --version and --print-config are absent because
// ParseCommandLine handles them itself, so a settings file that holds one of them gets "unknown
// setting". A new entry also needs a branch in ApplyHostOption, or its value is accepted and
// dropped.
constexpr OptionInfo kOptions[] = {
    {"headless", true, false},    {"script", false, false},
    {"drive-c", false, true},     {"adapter", false, true},
    {"vesa", false, true},        {"gus", false, true},
    {"mouse", true, true},        {"xms", true, true},
    {"xms-kb", false, true},      {"clock", false, false},
    {"audio-wav", false, false},  {"scale", false, true},
    {"fullscreen", true, true},   {"mute", true, true},
    {"setup", true, false},       {"demo", true, false},
    {"place", false, false},      {"issue", false, false},
    {"issue-name", false, false}, {"issue-number", false, false},
};

const OptionInfo* FindOption(std::string_view name) {
  for (const auto& o : kOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// The result is a view into the same characters, so it lives no longer than the text passed in. A
// carriage return is cut only at the end, which lets files with CRLF line ends parse like those
// with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

// Replaces a leading '~' with home and leaves other values as they are. With home "/home/u", "~/c"
// gives "/home/u/c", while "~bob/c" is refused because no other user's folder is looked up. On
// nullopt the error text is set; home may be null.
std::optional<std::filesystem::path> ExpandHome(std::string_view value, const char* home,
                                                std::string& error) {
  if (value.empty() || value[0] != '~') return std::filesystem::path(value);
  if (value.size() > 1 && value[1] != '/') {
    error = Quoted(value) +
            ": only '~' alone or '~/' is expanded (from HOME); give the folder "
            "in full";
    return std::nullopt;
  }
  if (home == nullptr || home[0] != '/') {
    error = Quoted(value) +
            ": HOME is not set to a full path, so '~' cannot be expanded; give "
            "the folder in full";
    return std::nullopt;
  }
  std::string folder = home;
  const std::string_view rest = value.substr(1);
  // Here folder is known to begin with '/', so back() is valid. For '~' alone nothing is removed,
  // and a home of "/" stays "/" instead of becoming empty.
  if (!rest.empty() && folder.back() == '/') folder.pop_back();  // "/" + "/c" is "/c"
  folder += rest;
  return std::filesystem::path(folder);
}

// Gives the time of day in hundredths of a second: "12:00:00.00" is 12 * 60 * 60 * 100 = 4320000.
// The largest result, for 23:59:59.99, is 8639999, far inside 32 bits.
std::optional<uint32_t> ParseClock(std::string_view text) {
  // HH:MM:SS.hh, every field two digits.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return {};
  uint32_t h = 0, m = 0, s = 0, c = 0;
  if (!ParseUnsigned(text.substr(0, 2), 10, h) || !ParseUnsigned(text.substr(3, 2), 10, m) ||
      !ParseUnsigned(text.substr(6, 2), 10, s) || !ParseUnsigned(text.substr(9, 2), 10, c))
    return {};
  // The hundredths need no check, since two decimal digits cannot exceed 99.
  if (h > 23 || m > 59 || s > 59) return {};
  return ((h * 60 + m) * 60 + s) * 100 + c;
}

platform::PcConfig MakePcConfig(const HostOptions& options, const std::filesystem::path& drive_c,
                                const std::filesystem::path& program) {
  platform::PcConfig c;
  // The dereference needs a known adapter name. ApplyHostOption keeps to this by storing a name
  // only after AdapterFamilyFromName has accepted it; options filled in another way must do the
  // same.
  c.adapter = *platform::AdapterFamilyFromName(options.adapter);
  c.vesa = options.vesa;
  c.gus_port = options.gus_port;
  c.mouse = options.mouse;
  c.xms = options.xms;
  c.xms_free_kb = options.xms_kb;
  c.clock_start_hundredths = options.clock_hundredths;
  // The folder comes from the parameter, not from options.drive_c, which may be unset; the caller
  // settles which folder is used.
  c.drive_c = drive_c;
  c.program_file = program;
  c.command_tail = options.command_tail;
  return c;
}

bool IsHostOption(std::string_view name) { return FindOption(name) != nullptr; }

bool IsHostFlag(std::string_view name) {
  const OptionInfo* o = FindOption(name);
  return o != nullptr && o->flag;
}

bool IsSettingsFileOption(std::string_view name) {
  const OptionInfo* o = FindOption(name);
  return o != nullptr && o->lasting;
}

// Returns an empty string on success, otherwise the end of a sentence such as "needs a value". The
// callers put the option's name in front, and for a settings file its path and line number too.
std::string ApplyHostOption(HostOptions& o, std::string_view name, std::string_view v) {
  const OptionInfo* info = FindOption(name);
  if (info == nullptr) return "is not an option";
  if (info->flag) {
    const auto yes = ParseYesNo(v);
    if (!yes) return "takes yes or no, not " + Quoted(v);
    if (name == "headless") o.headless = *yes;
    else if (name == "mouse") o.mouse = *yes;
    else if (name == "xms") o.xms = *yes;
    else if (name == "fullscreen") o.fullscreen = *yes;
    else if (name == "mute") o.mute = *yes;
    else if (name == "setup") o.setup = *yes;
    else if (name == "demo") o.demo = *yes;
    return {};
  }
  // Flags have returned by now, so an empty value is refused here for all the other options, and
  // the branches below can count on at least one character.
  if (v.empty()) return "needs a value";
  // A name is cut at a NUL by the system: refused, so that no other file or folder is used.
  const bool names_a_file = name == "script" || name == "place" || name == "drive-c" ||
                            name == "audio-wav" || name == "issue";
  if (names_a_file && v.find('\0') != std::string_view::npos) {
    return "holds a NUL byte, which no file name can: " + Quoted(v);
  }
  if (name == "script") {
    o.script = v;
  } else if (name == "issue") {
    o.issue = std::filesystem::path(v);
  } else if (name == "issue-name") {
    o.issue_name = v;
  } else if (name == "issue-number") {
    o.issue_number = v;
  } else if (name == "place") {
    o.place = std::filesystem::path(v);
  } else if (name == "drive-c") {
    std::string error;
    const std::optional<std::filesystem::path> folder = ExpandHome(v, std::getenv("HOME"), error);
    if (!folder) return error;
    o.drive_c = *folder;
  } else if (name == "adapter") {
    if (!platform::AdapterFamilyFromName(v)) {
      return "unknown adapter " + Quoted(v) + " (see --help for the names)";
    }
    o.adapter = v;
  } else if (name == "vesa") {
    // This is no flag, because it has a third state; the other spellings of yes and no, such as
    // "on" or "1", are refused.
    if (v == "yes") o.vesa = platform::VesaSupport::kReadWrite;
    else if (v == "no") o.vesa = platform::VesaSupport::kAbsent;
    else if (v == "readonly") o.vesa = platform::VesaSupport::kWindowNotReadable;
    else return "takes yes, no or readonly, not " + Quoted(v);
  } else if (name == "gus") {
    uint32_t port = 0;
    if (v == "none") {
      // Port 0 stands for no card, and FormatSettings turns it back into "none".
      o.gus_port = 0;
    } else if (ParseUnsigned(v, 16, port) && port >= 0x200 && port <= 0x2F0 && port % 0x10 == 0) {
      o.gus_port = static_cast<uint16_t>(port);
    } else {
      return "takes a hexadecimal port such as 220, or none; not " + Quoted(v);
    }
  } else if (name == "xms-kb") {
    if (!ParseUnsigned(v, 10, o.xms_kb) || o.xms_kb > 65535) {
      // The number was parsed straight into the option, so a refused value such as 70000 is
      // already stored; the default replaces it before the error is returned.
      o.xms_kb = HostOptions{}.xms_kb;
      return "takes a number of KB from 0 to 65535, not " + Quoted(v);
    }
  } else if (name == "clock") {
    const auto c = ParseClock(v);
    if (!c) return "takes HH:MM:SS.hh, not " + Quoted(v);
    o.clock_hundredths = *c;
  } else if (name == "audio-wav") {
    o.audio_wav = v;
  } else if (name == "scale") {
    uint32_t s = 0;
    if (v == "fit") {
      // Scale 0 means fit, which is why the number itself must start at 1.
      o.scale = 0;
    } else if (ParseUnsigned(v, 10, s) && s >= 1 && s <= 16) {
      o.scale = static_cast<int>(s);
    } else {
      return "takes fit or a whole number from 1 to 16, not " + Quoted(v);
    }
  }
  return {};
}

// Options are read up to "--" or the first word without a leading '-', and the rest becomes the
// DOS command tail. The first error ends the parse, with the options before it already applied to
// the result. Help and version requests only set a marker, so a later bad option is still
// reported.
ParseResult ParseCommandLine(const std::vector<std::string>& args, const HostOptions& base) {
  ParseResult result;
  result.options = base;
  HostOptions& o = result.options;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.empty() || a[0] != '-') break;
    if (a == "-h" || a == "--help") {
      result.help = true;
      continue;
    }
    if (a == "--version") {
      result.version = true;
      continue;
    }
    if (a == "--print-config") {
      result.print_config = true;
      continue;
    }
    std::string_view word(a);
    if (word.substr(0, 2) != "--") {
      result.error = "unknown option " + a + " (see --help)";
      return result;
    }
    word.remove_prefix(2);
    std::string_view name = word;
    std::optional<std::string> value;
    if (const size_t eq = word.find('='); eq != std::string_view::npos) {
      name = word.substr(0, eq);
      value = std::string(word.substr(eq + 1));
    }
    // "--no-mouse" becomes the name "mouse" with the value "no". The form is for flags without
    // '=': "--no-scale" and "--no-mouse=yes" both end as unknown options.
    if (!IsHostOption(name) && name.substr(0, 3) == "no-" && IsHostFlag(name.substr(3)) && !value) {
      name.remove_prefix(3);
      value = "no";
    }
    if (!IsHostOption(name)) {
      result.error = "unknown option " + a + " (see --help)";
      return result;
    }
    const std::string shown = "--" + std::string(name);
    if (!value) {
      if (IsHostFlag(name)) {
        value = "yes";
      } else if (i + 1 < args.size()) {
        // The next word is taken as it stands, even with a leading '-', so that "--script -" can
        // name standard input.
        value = args[++i];
      } else {
        result.error = shown + " needs a value";
        return result;
      }
    }
    if (const std::string e = ApplyHostOption(o, name, *value); !e.empty()) {
      result.error = shown + " " + e;
      return result;
    }
  }
  // Each word gets a blank in front, the first one too: the words M and X give " M X". These
  // blanks count toward the limit of 126, which is what DOS's 128-byte tail area leaves beside its
  // length byte and closing carriage return.
  for (; i < args.size(); ++i) o.command_tail += " " + args[i];
  if (o.command_tail.size() > 126) {
    result.error = "the DOS command tail is longer than 126 characters";
    return result;
  }
  // Checked only after all options are read, so --script may come before --headless.
  if (!o.script.empty() && !o.headless) {
    result.error = "--script needs --headless";
    return result;
  }
  return result;
}

// Applies the lines in order, so a later line for the same name wins. It stops at the first bad
// line and returns its message; the lines before it stay applied.
std::string ApplySettingsText(HostOptions& options, std::string_view text,
                              const std::filesystem::path& file) {
  // Editors may begin a UTF-8 file with a byte-order mark: it is no part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A '#' starts a comment only at the beginning of a line. "scale = 2 # big" has the value "2 #
    // big" and is refused.
    if (line.empty() || line[0] == '#') continue;
    const std::string where =
        files::ShownText(file.string()) + ":" + std::to_string(line_number) + ": ";
    // The line is split at its first '=', so a value may itself contain one.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      return where + "expected 'name = value', not " + Quoted(line);
    }
    const std::string_view name = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (name.empty()) return where + "a setting's name is missing before '='";
    if (!IsSettingsFileOption(name)) {
      return where + (IsHostOption(name)
                          ? std::string("'").append(name).append("' is for the command line only")
                          : "unknown setting " + Quoted(name));
    }
    if (value.empty()) return where + std::string(name) + " needs a value";
    if (const std::string e = ApplyHostOption(options, name, value); !e.empty()) {
      return where + std::string(name) + " " + e;
    }
    // A relative folder in a settings file counts from that file's own folder: "drive-c = c" in
    // /cfg/mirlcd.conf means /cfg/c. From the command line it is left as given. The dereference
    // holds because a successful drive-c always sets the option.
    if (name == "drive-c" && options.drive_c->is_relative()) {
      options.drive_c = file.parent_path() / *options.drive_c;
    }
  }
  return {};
}

std::string ApplySettingsFile(HostOptions& options, const std::filesystem::path& file) {
  std::error_code ec;
  const std::string shown = files::ShownText(file.string());
  // A file that is not there is no error; the options simply stay as they were.
  if (!std::filesystem::exists(file, ec)) return {};
  // Opened without waiting on a FIFO or a device put in its place.
  files::Descriptor in;
  uint64_t size = 0;
  if (const int e = files::OpenForReading(file, in, size); e != 0) {
    return shown + (e == files::kNotRegular ? ": not a regular file"
                                            : ": cannot be read: " + files::ErrorText(e));
  }
  // A settings file is a few lines; anything much larger is not one.
  constexpr size_t kMaxBytes = 64 * 1024;
  // The size is checked before the buffer is allocated; exactly 65536 bytes still pass.
  if (size > kMaxBytes) return shown + ": larger than 64 KB, not a settings file";
  std::string text(static_cast<size_t>(size), '\0');
  // An empty file skips the read and goes on as empty text, which sets nothing.
  if (const int error = size > 0 ? files::ReadFully(in.get(), text.data(), text.size()) : 0;
      error != 0) {
    return shown + ": cannot be read: " + files::ErrorText(error);
  }
  return ApplySettingsText(options, text, file);
}

// Writes one line for each option marked lasting in kOptions, so a new lasting option needs a line
// here as well. The drive_c argument is shown only when the options hold no folder of their own.
std::string FormatSettings(const HostOptions& o, const std::filesystem::path& drive_c) {
  auto yes_no = [](bool b) { return b ? "yes" : "no"; };
  auto hex = [](unsigned v) {
    // Eight digits are enough for any 32-bit value. No "0x" is added, because the gus option would
    // refuse it when reading the line.
    char buffer[8];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
    (void)ec;
    return std::string(buffer, end);
  };
  std::string s;
  s += "scale = " + (o.scale == 0 ? std::string("fit") : std::to_string(o.scale)) + "\n";
  s += std::string("fullscreen = ") + yes_no(o.fullscreen) + "\n";
  s += "adapter = " + o.adapter + "\n";
  s += std::string("vesa = ") +
       (o.vesa == platform::VesaSupport::kReadWrite ? "yes"
        : o.vesa == platform::VesaSupport::kAbsent  ? "no"
                                                    : "readonly") +
       "\n";
  s += "gus = " + (o.gus_port == 0 ? std::string("none") : hex(o.gus_port)) + "\n";
  s += std::string("mouse = ") + yes_no(o.mouse) + "\n";
  s += std::string("xms = ") + yes_no(o.xms) + "\n";
  s += "xms-kb = " + std::to_string(o.xms_kb) + "\n";
  s += std::string("mute = ") + yes_no(o.mute) + "\n";
  s += "drive-c = " + files::ShownText((o.drive_c ? *o.drive_c : drive_c).string()) + "\n";
  return s;
}

std::string VersionText() {
#ifdef MIRL_VERSION
  return std::string("MIRL#CD.EXE (mirlcd) ") + MIRL_VERSION + "\n";
#else
  return "MIRL#CD.EXE (mirlcd)\n";
#endif
}

// The defaults and adapter names are plain text here, so a change to either in the code must be
// repeated by hand.
std::string UsageText() {
  return "usage: MIRL#CD.EXE [HOST OPTIONS] [--] [DOS COMMAND TAIL]\n"
         "The Mirl CD-ROM magazine reader on a virtual PC. Host options may also be set in\n"
         "$XDG_CONFIG_HOME/mirlcd/mirlcd.conf (name = value lines); the command line wins.\n"
         "\n"
         "  --setup               ask the first-run questions again (music, display card);\n"
         "                        the old choices stay until the new ones are complete\n"
         "  --scale fit|N         window: fill the window, sharp, aspect kept (default), or\n"
         "                        exactly N times the screen's size\n"
         "  --fullscreen          window: start in full screen\n"
         "  --mute                window: start with the sound off (Ctrl+F8 switches it)\n"
         "  --issue FILE          read the issue from FILE: a program file of an issue, or the\n"
         "                        DOS program MIRL#CD.EXE as it came on the disc\n"
         "  --issue-name NAME, --issue-number N  the issue's name and number for a file\n"
         "                        without them (a disc file): they name its own drive C:\n"
         "  --drive-c DIR         host folder that is drive C: (settings and exported files)\n"
         "  --adapter NAME        emulated SuperVGA family (default et4000): paradise vesa\n"
         "                        trident et4000 video7 ati ahead-a ahead-b speedstar24 stb\n"
         "                        ncr et3000 everex oak ct-old realtek s3 cirrus mx68010\n"
         "                        primus avance compaq mx86010\n"
         "  --vesa yes|no|readonly  VESA BIOS present (default), absent, or window A not readable\n"
         "  --gus PORT|none       Gravis UltraSound at base port PORT (hex, default 220)\n"
         "  --no-mouse, --no-xms  no mouse driver, no XMS driver\n"
         "  --xms-kb N            free extended memory in KB (default 16384)\n"
         "  --headless            no window and no sound device; virtual time\n"
         "  --script FILE         headless input script ('-' reads standard input)\n"
         "  --clock HH:MM:SS.hh   headless: time of day at start (default 12:00:00.00)\n"
         "  --audio-wav FILE      headless: write the sound output as a 48 kHz 16-bit stereo WAV\n"
         "  --demo                run the host's demonstration program instead of the reader\n"
         "  --place FILE          keep the reader's place in FILE and start where it was\n"
         "  --print-config        print the settings in effect, in the settings file's format\n"
         "  --version, -h/--help  print the version or this help\n"
         "\n"
         "A flag also takes --NAME=yes|no and --no-NAME. The DOS command tail begins after\n"
         "\"--\" or at the first word that does not begin with '-' (\"MIRL#CD.EXE M\" unpacks\n"
         "the music module only).\n";
}

}  // namespace mirl::host

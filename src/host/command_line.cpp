#include "host/command_line.h"

#include <charconv>

namespace mirl::host {

namespace {

bool ParseUnsigned(const std::string& text, int base, uint32_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out, base);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<uint32_t> ParseClock(const std::string& text) {
  // HH:MM:SS.hh, every field two digits.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return {};
  uint32_t h = 0, m = 0, s = 0, c = 0;
  if (!ParseUnsigned(text.substr(0, 2), 10, h) || !ParseUnsigned(text.substr(3, 2), 10, m) ||
      !ParseUnsigned(text.substr(6, 2), 10, s) || !ParseUnsigned(text.substr(9, 2), 10, c))
    return {};
  if (h > 23 || m > 59 || s > 59) return {};
  return ((h * 60 + m) * 60 + s) * 100 + c;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  HostOptions& o = result.options;
  size_t i = 0;
  auto value = [&](const std::string& name, std::string& out) {
    if (i + 1 >= args.size()) {
      result.error = name + " needs a value";
      return false;
    }
    out = args[++i];
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.rfind("--", 0) != 0) break;
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      if (!value(a, o.script)) return result;
    } else if (a == "--drive-c") {
      if (!value(a, v)) return result;
      o.drive_c = std::filesystem::path(v);
    } else if (a == "--adapter") {
      if (!value(a, v)) return result;
      if (!platform::AdapterFamilyFromName(v)) {
        result.error = "unknown adapter '" + v + "' (see --help for the names)";
        return result;
      }
      o.adapter = v;
    } else if (a == "--vesa") {
      if (!value(a, v)) return result;
      if (v == "yes") o.vesa = platform::VesaSupport::kReadWrite;
      else if (v == "no") o.vesa = platform::VesaSupport::kAbsent;
      else if (v == "readonly") o.vesa = platform::VesaSupport::kWindowNotReadable;
      else {
        result.error = "--vesa takes yes, no or readonly, not '" + v + "'";
        return result;
      }
    } else if (a == "--gus") {
      if (!value(a, v)) return result;
      uint32_t port = 0;
      if (v == "none") {
        o.gus_port = 0;
      } else if (ParseUnsigned(v, 16, port) && port >= 0x200 && port <= 0x2F0 && port % 0x10 == 0) {
        o.gus_port = static_cast<uint16_t>(port);
      } else {
        result.error = "--gus takes a hexadecimal port such as 220, or none; not '" + v + "'";
        return result;
      }
    } else if (a == "--no-mouse") {
      o.mouse = false;
    } else if (a == "--no-xms") {
      o.xms = false;
    } else if (a == "--xms-kb") {
      if (!value(a, v)) return result;
      if (!ParseUnsigned(v, 10, o.xms_kb) || o.xms_kb > 65535) {
        result.error = "--xms-kb takes a number of KB from 0 to 65535, not '" + v + "'";
        return result;
      }
    } else if (a == "--clock") {
      if (!value(a, v)) return result;
      auto c = ParseClock(v);
      if (!c) {
        result.error = "--clock takes HH:MM:SS.hh, not '" + v + "'";
        return result;
      }
      o.clock_hundredths = *c;
    } else if (a == "--audio-wav") {
      if (!value(a, v)) return result;
      o.audio_wav = v;
    } else if (a == "--scale") {
      if (!value(a, v)) return result;
      uint32_t s = 0;
      if (!ParseUnsigned(v, 10, s) || s < 1 || s > 16) {
        result.error = "--scale takes a whole number from 1 to 16, not '" + v + "'";
        return result;
      }
      o.scale = static_cast<int>(s);
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--help") {
      o.help = true;
    } else {
      result.error = "unknown option " + a + " (see --help)";
      return result;
    }
  }
  for (; i < args.size(); ++i) o.command_tail += " " + args[i];
  if (o.command_tail.size() > 126) {
    result.error = "the DOS command tail is longer than 126 characters";
    return result;
  }
  if (!o.script.empty() && !o.headless) {
    result.error = "--script needs --headless";
    return result;
  }
  return result;
}

std::string UsageText() {
  return "usage: MIRL#CD.EXE [HOST OPTIONS] [--] [DOS COMMAND TAIL]\n"
         "\n"
         "  --headless            no window and no sound device; virtual time\n"
         "  --script FILE         headless input script ('-' reads standard input)\n"
         "  --drive-c DIR         host folder that is drive C:\n"
         "  --adapter NAME        emulated SuperVGA family (default et4000): paradise vesa\n"
         "                        trident et4000 video7 ati ahead-a ahead-b speedstar24 stb\n"
         "                        ncr et3000 everex oak ct-old realtek s3 cirrus mx68010\n"
         "                        primus avance compaq mx86010\n"
         "  --vesa yes|no|readonly  VESA BIOS present (default), absent, or window A not readable\n"
         "  --gus PORT|none       Gravis UltraSound at base port PORT (hex, default 220)\n"
         "  --no-mouse, --no-xms  no mouse driver, no XMS driver\n"
         "  --xms-kb N            free extended memory in KB (default 16384)\n"
         "  --clock HH:MM:SS.hh   headless: time of day at start (default 12:00:00.00)\n"
         "  --audio-wav FILE      headless: write the sound output as a 48 kHz 16-bit stereo WAV\n"
         "  --scale N             window: integer scale\n"
         "  --fullscreen          window: start in full screen\n"
         "  --demo                run the host's demonstration program instead of the reader\n";
}

}  // namespace mirl::host

// Every way out of the running program, run in-process on the sample issue with the
// headless host: the machine is left in text mode 3 with the extended memory given back
// and the exit code 0.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "control/startup.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "platform/pc.h"
#include "state/program.h"
#include "support/run_program.h"

namespace mirl::scenario {
namespace {

namespace fs = std::filesystem;

struct Ending {
  int code = -1;
  bool ended_by_program = false;  // not by the host's close at the script's end
  platform::VideoMode mode{};
  uint32_t free_kb_during = 0;  // total free extended memory in the menu
  uint32_t free_kb_after = 0;
  uint16_t shot_width = 0, shot_height = 0;
};

Ending RunUntilTheEnd(const std::string& name, const std::string& script) {
  const fs::path c = test::FreshFolder("scenario-quit-" + name);
  fs::create_directories(c / "MIRL#CD");
  std::ofstream(c / "MIRL#CD" / "MIRL#CD.CFG", std::ios::binary).write("\x03\x00\x2e\x00", 4);
  std::istringstream in("frames 2\nkey Space\nframes 10\nmove 620 20\nframes 3\n" + script);
  auto parsed = host::ParseScript(in);
  EXPECT_TRUE(parsed.error.empty()) << parsed.error;
  host::HeadlessHost host(std::move(parsed));
  platform::PcConfig config;
  config.drive_c = c;
  config.program_file = test::BinaryDir() / "MIRL#CD.EXE";  // the sample issue's MIRL#CD.EXE
  Ending e;
  // Watch the free memory while the menu runs: the first frame after the title.
  struct Probe : platform::HostPort {
    explicit Probe(host::HeadlessHost& h) : inner(h) {}
    uint64_t NowUs() override { return inner.NowUs(); }
    void WaitUntil(platform::Pc& p, uint64_t deadline, platform::WaitReason r) override {
      inner.WaitUntil(p, deadline, r);
      if (inner.frame() == 14 && free_kb == 0) free_kb = p.xms.QueryFree().dx;
    }
    void ConsoleOutput(std::string_view utf8) override { inner.ConsoleOutput(utf8); }
    host::HeadlessHost& inner;
    uint32_t free_kb = 0;
  } probe(host);
  auto pc = std::make_unique<platform::Pc>(config, probe);
  host.Start(*pc);
  try {
    RunProgram(*pc);
  } catch (const platform::ProgramExit& x) {
    e.code = x.code;
  }
  e.ended_by_program = !pc->close_requested();
  e.mode = pc->vga.mode();
  e.free_kb_during = probe.free_kb;
  e.free_kb_after = pc->xms.QueryFree().dx;
  auto frame = std::make_unique<platform::Frame>();
  pc->vga.Render(*frame);
  e.shot_width = frame->width;
  e.shot_height = frame->height;
  return e;
}

struct QuitCase {
  const char* name;
  const char* script;
};

class QuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitTest, EndsInTextModeWithTheExtendedMemoryFreed) {
  const Ending e = RunUntilTheEnd(GetParam().name, GetParam().script);
  EXPECT_TRUE(e.ended_by_program) << "the program did not end by itself";
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.mode, platform::VideoMode::kText80x25);
  EXPECT_EQ(e.shot_width, 640);
  EXPECT_EQ(e.shot_height, 400);
  EXPECT_GT(e.free_kb_during, 0u);
  EXPECT_LT(e.free_kb_during, 16384u) << "the screen store should hold extended memory in the menu";
  EXPECT_EQ(e.free_kb_after, 16384u);
}

// The quit button is at x 469 to 516, the export button at 380 to 427, on y 428 to 475.
INSTANTIATE_TEST_SUITE_P(
    SampleIssue, QuitTest,
    ::testing::Values(
        QuitCase{"EscInTheMenu", "key Esc\nframes 5\n"},
        QuitCase{"QuitButtonInTheMenu", "click 490 450\nframes 5\n"},
        QuitCase{"EscInExportMode", "click 403 450\nframes 3\nkey Esc\nframes 5\n"},
        QuitCase{"QuitButtonInExportMode", "click 403 450\nframes 3\nclick 490 450\nframes 5\n"},
        QuitCase{"QuitButtonInTheReader",
                 "key Enter\nframes 3\nkey Right\nframes 3\nclick 490 450\nframes 5\n"}),
    [](const ::testing::TestParamInfo<QuitCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace mirl::scenario

// The menu's pointer limits, run in-process with the headless host on the sample issue's
// tables with two more entries: slots 38 and 39, the last two rows of the first page's
// right column (empty lines of the sample), open the article of slot 27. The hover reaches
// rows 0 to 18 only (y < 400), a click rows 0 to 19 (y <= 415): the program always had
// the two disagree, and so does the reader.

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

// Runs the menu with `script` after the title and returns CurrentSlot at the end.
uint16_t SlotAfter(const std::string& name, const std::string& script) {
  auto tables = std::make_unique<data::IssueTables>(data::kIssueTables);
  for (uint32_t slot : {38u, 39u}) {
    tables->toc_slot_kinds[slot] = data::kArticleEntry;
    tables->toc_slot_offsets[slot] = tables->toc_slot_offsets[27];
  }
  const fs::path c = test::FreshFolder("scenario-limits-" + name);
  fs::create_directories(c / "MIRL#CD");
  std::ofstream(c / "MIRL#CD" / "MIRL#CD.CFG", std::ios::binary).write("\x03\x00\x2e\x00", 4);
  std::istringstream in("frames 2\nkey Space\nframes 10\nmove 620 20\nframes 3\n" + script +
                        "frames 10\n");
  auto parsed = host::ParseScript(in);
  EXPECT_TRUE(parsed.error.empty()) << parsed.error;
  host::HeadlessHost host(std::move(parsed));
  platform::PcConfig config;
  config.drive_c = c;
  config.program_file = test::BinaryDir() / "MIRL#CD.EXE";  // the sample issue, with its archive
  auto pc = std::make_unique<platform::Pc>(config, host);
  auto program = std::make_unique<Program>(*pc, *tables);
  host.Start(*pc);
  try {
    RunProgram(*program);
  } catch (const platform::ProgramExit&) {
  }
  return program->control.CurrentSlot;
}

struct LimitCase {
  const char* name;
  const char* script;
  uint16_t slot;  // CurrentSlot afterwards; 27 is the first entry, where the bar starts
};

class MenuLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MenuLimits, HoverStopsAboveRow19AndAClickReachesIt) {
  EXPECT_EQ(SlotAfter(GetParam().name, GetParam().script), GetParam().slot);
}

// Row 18 spans y 388 to 403, row 19 y 404 to 419.
INSTANTIATE_TEST_SUITE_P(Menu, MenuLimits,
                         ::testing::Values(LimitCase{"hover_row18", "move 400 399\n", 38},
                                           LimitCase{"hover_row18_below_400", "move 400 400\n", 27},
                                           LimitCase{"hover_row19", "move 400 410\n", 27},
                                           LimitCase{"click_row19", "click 400 410\n", 39},
                                           LimitCase{"click_y415", "click 400 415\n", 39},
                                           LimitCase{"click_y416", "click 400 416\n", 27}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace mirl::scenario

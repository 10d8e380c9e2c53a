// What the packer takes as an issue's module is heard: a table of crafted modules, each
// published into a program file with the sample issue or refused by the packer. A published
// one plays in the reader (the desktop's engine, through the virtual Gravis UltraSound, into
// a WAV); the packer's check is the engines' own (libopenmpt, which the browser's music
// worklet runs too), so a refused one is one that an edition would not have played.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "music/mod_builder.h"
#include "music/scenario.h"
#include "support/files.h"

namespace mirl::test {
namespace {

namespace fs = std::filesystem;

ModLayout Sounding() {
  ModLayout layout;
  layout.samples = {SquareSample(512, 32, true)};
  layout.notes = {{0, 0, 0, 1, 428, 0, 0}, {0, 32, 1, 1, 214, 0, 0}};
  return layout;
}

// Sets byte `at` (24 finetune, 25 volume, 26 and 27 the loop start) of every sample header.
std::vector<uint8_t> EverySample(std::vector<uint8_t> mod, size_t at, uint8_t value) {
  for (size_t i = 0; i < 31; ++i) mod[20 + 30 * i + at] = value;
  return mod;
}

TEST(ModuleHearing, AModuleThePackerTakesIsHeardOneItRefusesWouldNotBe) {
  enum class Outcome { kHeard, kRefused, kEither };
  ModLayout empty_sample = Sounding();
  empty_sample.samples = {ModSample{}};
  ModLayout zeros = Sounding();
  zeros.samples[0].data.assign(512, 0);
  ModLayout no_sample = Sounding();
  for (ModNote& n : no_sample.notes) n.sample = 0;
  ModLayout muted = Sounding();
  for (ModNote& n : muted.notes) n.effect = 0xC;  // volume 0 with every note
  ModLayout high = Sounding();
  for (ModNote& n : high.notes) n.period = 1;
  ModLayout faint = Sounding();
  faint.samples = {SquareSample(512, 32, true, 1)};  // a wave of +-1 ...
  const std::vector<uint8_t> sounding = BuildMod(Sounding());
  const struct Case {
    const char* what;
    std::vector<uint8_t> module;
    Outcome outcome;
  } cases[] = {
      {"a sample that sounds", sounding, Outcome::kHeard},
      {"every sample's finetune and volume FFh",
       EverySample(EverySample(sounding, 24, 0xFF), 25, 0xFF), Outcome::kRefused},
      {"every sample's volume FFh", EverySample(sounding, 25, 0xFF), Outcome::kEither},
      {"every sample's loop start far beyond it",
       EverySample(EverySample(sounding, 26, 0xFF), 27, 0xFF), Outcome::kEither},
      {"one sample's finetune and volume FFh",
       [&] {
         auto m = sounding;
         m[20 + 24] = m[20 + 25] = 0xFF;
         return m;
       }(),
       Outcome::kEither},
      {"notes of an empty sample", BuildMod(empty_sample), Outcome::kRefused},
      {"a sample of zeros", BuildMod(zeros), Outcome::kRefused},
      {"notes without a sample", BuildMod(no_sample), Outcome::kRefused},
      {"every note at volume 0", BuildMod(muted), Outcome::kRefused},
      {"notes at period 1", BuildMod(high), Outcome::kEither},
      // ... at volume 1: the engine's output is never more than 2 of 32767 (-84 dB).
      {"a faint sample at volume 1", EverySample(BuildMod(faint), 25, 1), Outcome::kRefused},
  };
  const fs::path work = FreshFolder("module-hearing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path issue = work / "issue";
    fs::remove_all(issue);
    fs::copy(SourceDir() / "issue", issue, fs::copy_options::recursive);
    WriteHostFile(issue / "music" / "mirl.mod", std::string(c.module.begin(), c.module.end()));
    const fs::path program = work / "MIRL#CD.EXE";
    fs::remove(program);
    const auto published = RunProgram(BinaryDir() / "mirlpack",
                                      {"publish", issue.string(), program.string(), "--reader",
                                       (BinaryDir() / "MIRL#CD.EXE").string()},
                                      work);
    if (published.exit_code != 0) {
      EXPECT_NE(c.outcome, Outcome::kHeard) << published.errors;
      EXPECT_NE(published.errors.find("music/mirl.mod: "), std::string::npos) << published.errors;
      EXPECT_FALSE(fs::exists(program));
      continue;
    }
    EXPECT_NE(c.outcome, Outcome::kRefused) << "published";
    // Music on (the settings of a first run that said yes), the title, then the menu.
    const fs::path c_drive = work / "c";
    fs::remove_all(c_drive);
    WriteHostFile(c_drive / "MIRL#CD" / "MIRL#CD.CFG", std::string("\x03\x01\x2E\x00", 4));
    WriteHostFile(work / "script.txt", "frames 480\n");
    const auto run = RunProgram(program,
                                {"--headless", "--drive-c", c_drive.string(), "--script",
                                 "script.txt", "--gus", "220", "--audio-wav", "out.wav"},
                                work);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const auto wav = Scenario::WavSamples(work / "out.wav");
    EXPECT_TRUE(std::any_of(wav.begin(), wav.end(), [](int16_t s) { return s != 0; }))
        << "published, but silent in the reader";
  }
}

}  // namespace
}  // namespace mirl::test

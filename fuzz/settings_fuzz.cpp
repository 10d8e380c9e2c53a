// The settings file C:\MIRL#CD\MIRL#CD.CFG through PrepareSettings (and so SetVideoMode),
// then a bank switch and a picture drawn with the adapter it chose. The settings file is
// never rewritten, no temporary file is left, a module is unpacked exactly when music is
// on, and an AdapterId of 23 or more switches no bank. Input: the emulated card, the file.

#include "content/cel_pictures.h"
#include "control/startup.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "text/glyphs.h"

namespace mirl::fuzz::settings {

void FuzzOne(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t card = static_cast<uint8_t>(in.U8() % platform::kAdapterFamilyCount);
  const std::vector<uint8_t> cfg = in.Rest();

  platform::PcConfig config;
  config.adapter = static_cast<platform::AdapterFamily>(card);
  test::ReaderFixture f(config);
  std::vector<uint8_t> module(5000);
  for (size_t i = 0; i < module.size(); ++i) module[i] = static_cast<uint8_t>(i / 3);
  f.builder.Module(module);
  f.builder.StartPictureSection();
  f.builder.Picture("A", SmallCel(20, 10));
  SolidFont(f.builder.tables());
  const auto cfg_path = f.t.config_.drive_c / "MIRL#CD" / "MIRL#CD.CFG";
  test::WriteHostFile(cfg_path, std::string(cfg.begin(), cfg.end()));
  Program& p = f.Start();

  PrepareSettings(p);
  const auto& c = p.control;
  if (cfg.size() >= 1 && c.AdapterId != cfg[0]) Broken("AdapterId is not the file's first byte");
  if (ReadBytes(cfg_path) != cfg) Broken("the settings file changed");
  for (const auto& e : std::filesystem::directory_iterator(f.t.config_.drive_c / "MIRL#CD")) {
    if (e.path().extension() == ".$$$") Broken("temporary file left");
  }
  const auto mod_path = f.t.config_.drive_c / "MIRL#CD" / "MIRL#CD.MOD";
  if (std::filesystem::exists(mod_path) != (p.music.MusicEnabled != 0))
    Broken("module file and music setting disagree");
  if (p.music.MusicEnabled != 0 && ReadBytes(mod_path) != module) Broken("module file differs");

  const uint32_t base = p.pc.vga.WindowBase();
  SelectBank(p, 3);
  if (c.AdapterId >= platform::kAdapterFamilyCount && p.pc.vga.WindowBase() != base)
    Broken("AdapterId 23 or more switched the bank");
  ClearScreen(p);
  DrawArchivePicture(p, 630, 470, 0);
  DrawGlyph(p, 'M', 4, 636, 476);
}

}  // namespace mirl::fuzz::settings

MIRL_FUZZ_ENTRY(settings)

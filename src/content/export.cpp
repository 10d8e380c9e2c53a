#include "content/export.h"

#include <array>
#include <cstring>
#include <string>

#include "content/archive.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {

constexpr auto kTemporaryFolder = data::JoinText("C:\\", data::kProgramFolder, "\\");

// Three decimal digits of `number` at `digits`.
void PutDigits(char* digits, uint16_t number) {
  digits[0] = static_cast<char>('0' + number / 100 % 10);
  digits[1] = static_cast<char>('0' + (number % 100) / 10);
  digits[2] = static_cast<char>('0' + number % 10);
}

// An export's stored name with the slot's digits put in: "C:\MIRL#CD\CIKK.nnn" and
// "C:\MIRL#CD\MIRL0nnn.PCX" both have them at 16.
constexpr size_t kSlotDigitsAt = 16;
static_assert(kArticleFileNameTemplate[kSlotDigitsAt - 1] == '.' &&
              kPictureFileNameTemplate[kSlotDigitsAt - 1] == '0');
template <size_t N>
const char* PutSlot(std::array<char, N>& name, uint16_t slot) {
  PutDigits(name.data() + kSlotDigitsAt, slot);
  return name.data();
}

// The unpack procedure with a file sink, into `final_name` by way of the temporary file.
void UnpackToFile(Program& p, const char* final_name, uint32_t offset, dcl::ExplodeSink sink) {
  auto& dos = p.pc.dos;
  // Create (DOS function 3Ch, archive attribute): an existing file is truncated.
  const auto created = CreateTemporaryFile(p);
  // No message exists for a file that cannot be created: the save is given up quietly
  // (also when "C:\MIRL#CD" does not exist yet, as with the option "M" before the first
  // ordinary start).
  if (!created.ok()) return;
  p.content.output_handle = static_cast<uint16_t>(created.value);
  p.content.output_failed = false;
  const bool unpacked = UnpackItem(p, offset, 0, sink);
  const bool closed = dos.Close(p.content.output_handle) == platform::DosError::kNone;
  FinishTemporaryFile(p, final_name, unpacked && closed && !p.content.output_failed);
}

}  // namespace

platform::DosResult CreateTemporaryFile(Program& p) {
  auto& name = p.content.TemporaryFileName;
  name.fill(0);
  std::memcpy(name.data(), kTemporaryFolder.data(), kTemporaryFolder.size());
  return p.pc.dos.CreateUniqueFile(name.data(), name.size(), 0x20);
}

void FinishTemporaryFile(Program& p, const char* final_name, bool complete) {
  auto& dos = p.pc.dos;
  const char* temporary = p.content.TemporaryFileName.data();
  if (complete) {
    // The new file replaces an existing one. Another reader on the same drive may put its
    // copy there between the two steps; then that one stays and this one goes.
    dos.Delete(final_name);
    if (dos.Rename(temporary, final_name) == platform::DosError::kNone) return;
  }
  dos.Delete(temporary);
}

void UnpackModuleToDisk(Program& p) {
  UnpackToFile(p, kModuleFile, p.issue.archive_index.moduleOffset, &ProgressFileSink);
}

void ExportArticle(Program& p, uint16_t slot) {
  const char* name = PutSlot(p.content.ArticleFileName, p.control.CurrentSlot);
  UnpackToFile(p, name, p.issue.toc_slot_offsets[slot], &FileSink);
}

void ExportPicture(Program& p, uint16_t slot) {
  const char* name = PutSlot(p.content.PictureFileName, p.control.CurrentSlot);
  UnpackToFile(p, name, p.issue.toc_slot_offsets[slot], &FileSink);
}

std::string ExportFileName(uint16_t slot, bool picture) {
  auto article = kArticleFileNameTemplate;
  auto shot = kPictureFileNameTemplate;
  const char* path = picture ? PutSlot(shot, slot) : PutSlot(article, slot);
  return path + kTemporaryFolder.size() - 1;  // after "C:\MIRL#CD\"
}

}  // namespace mirl

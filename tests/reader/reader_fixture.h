#pragma once
// A reader on a fresh virtual PC with an issue built in the test: items are imploded into
// an archive appended to a stand-in program file on drive D:, and the tables that point
// into it are filled in as the packer would fill them.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dcl/implode.h"
#include "fake_host.h"
#include "state/program.h"

namespace mirl::test {

class IssueBuilder {
 public:
  IssueBuilder() : tables_(std::make_unique<data::IssueTables>()) {
    std::memcpy(tables_->signature, data::kIssueTablesSignature, 16);
    tables_->record_bytes = sizeof(data::IssueTables);
    archive_ = {'T', 'N'};
  }

  // Items in archive order: articles (and full-screen pictures), the backdrop, the picture
  // section, the title, the module.
  // The items carry the format's six headers in turn (binary or coded literals; 1, 2, 4 KB),
  // as the streams of a packed issue may.
  uint32_t Add(const std::vector<uint8_t>& item) {
    const auto offset = static_cast<uint32_t>(archive_.size());
    const unsigned header = items_added_++ % 6;
    const auto packed = dcl::Implode(
        item,
        {header < 3 ? dcl::LiteralMode::kBinary : dcl::LiteralMode::kAscii, 1u << (header % 3)});
    archive_.insert(archive_.end(), packed.begin(), packed.end());
    return offset;
  }
  void Article(uint16_t slot, const std::vector<uint8_t>& text, uint8_t kind = 1) {
    EnsureSlots(slot + 1u);
    tables_->toc_slot_offsets[slot] = Add(text);
    tables_->toc_slot_kinds[slot] = kind;
  }
  void Backdrop(const std::vector<uint8_t>& pcx) {
    tables_->archive_index.menuPictureOffset = Add(pcx);
  }
  void StartPictureSection() {
    section_ = static_cast<uint32_t>(archive_.size());
    tables_->archive_index.pictureSectionOffset = section_;
    archive_.push_back('T');
    archive_.push_back('N');
  }
  void Picture(const std::string& name, const std::vector<uint8_t>& cel) {
    auto& e = tables_->picture_directory[tables_->picture_count++];
    std::memset(e.name, ' ', 8);
    std::memcpy(e.name, name.data(), name.size());
    std::memcpy(e.name + 8, ".CEL", 4);
    e.offset = Add(cel) - section_;
  }
  void Title(const std::vector<uint8_t>& pcx) {
    tables_->archive_index.titlePictureOffset = Add(pcx);
  }
  void Module(const std::vector<uint8_t>& mod) { tables_->archive_index.moduleOffset = Add(mod); }
  void Toc(const std::vector<std::string>& lines) {
    std::string text;
    for (auto line : lines) {
      line.resize(31, ' ');
      text += line + "\r\n";
    }
    EnsureSlots(static_cast<uint32_t>(lines.size()));
    std::memcpy(tables_->toc_text, text.data(), text.size());
    tables_->toc_text[text.size()] = 0;
    tables_->toc_text_bytes = static_cast<uint32_t>(text.size() + 1);
  }
  data::IssueTables& tables() { return *tables_; }

  // Writes `folder`/MIRL#CD.EXE: some bytes standing for the executable image, then the
  // archive; sets negatedSize.
  std::unique_ptr<data::IssueTables> Finish(const std::filesystem::path& folder) {
    tables_->archive_index.negatedSize = -static_cast<int32_t>(archive_.size());
    std::ofstream f(folder / "MIRL#CD.EXE", std::ios::binary);
    const std::string image(1000, 'X');
    f.write(image.data(), static_cast<std::streamsize>(image.size()));
    f.write(reinterpret_cast<const char*>(archive_.data()),
            static_cast<std::streamsize>(archive_.size()));
    return std::move(tables_);
  }

 private:
  void EnsureSlots(uint32_t n) { tables_->toc_lines = std::max(tables_->toc_lines, n); }
  std::unique_ptr<data::IssueTables> tables_;
  std::vector<uint8_t> archive_;
  uint32_t section_ = 0;
  unsigned items_added_ = 0;
};

// A PCX item as the reader takes it: 128-byte header with the horizontal resolution at
// byte 12, run-length data, 0Ch and a 768-byte palette.
inline std::vector<uint8_t> MakePcx(const std::vector<uint8_t>& rle,
                                    const std::vector<uint8_t>& palette, uint16_t hres = 640) {
  // Made at its full size and filled in place (GCC 12 at -O3 warns falsely when such a
  // vector grows from its header).
  std::vector<uint8_t> pcx(128 + rle.size() + 1 + palette.size(), 0);
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[12] = static_cast<uint8_t>(hres);
  pcx[13] = static_cast<uint8_t>(hres >> 8);
  std::copy(rle.begin(), rle.end(), pcx.begin() + 128);
  pcx[128 + rle.size()] = 0x0C;
  std::copy(palette.begin(), palette.end(), pcx.begin() + 128 + static_cast<long>(rle.size()) + 1);
  return pcx;
}

// A CEL item: 800-byte header (width, height, x, y), then the pixels.
inline std::vector<uint8_t> MakeCel(uint16_t w, uint16_t h, const std::vector<uint8_t>& pixels,
                                    uint16_t header_x = 0, uint16_t header_y = 0) {
  std::vector<uint8_t> cel(800 + pixels.size(), 0);  // at its full size, as the PCX above
  cel[0] = 0x19;
  cel[1] = 0x91;
  cel[2] = static_cast<uint8_t>(w);
  cel[3] = static_cast<uint8_t>(w >> 8);
  cel[4] = static_cast<uint8_t>(h);
  cel[5] = static_cast<uint8_t>(h >> 8);
  cel[6] = static_cast<uint8_t>(header_x);
  cel[8] = static_cast<uint8_t>(header_y);
  cel[10] = 8;
  std::copy(pixels.begin(), pixels.end(), cel.begin() + 800);
  return cel;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A program on a fresh PC: build the issue with `builder`, then Start().
struct ReaderFixture {
  explicit ReaderFixture(platform::PcConfig config = {}) : t(std::move(config)) {}
  Program& Start() {
    tables = builder.Finish(t.config_.program_file.parent_path());
    program = std::make_unique<Program>(t.pc, *tables);
    return *program;
  }
  // Screen byte at (x, y) of the 640x480x256 screen.
  uint8_t Pixel(int x, int y) const { return t.pc.vga.video_memory()[640 * y + x]; }

  TestPc t;
  IssueBuilder builder;
  std::unique_ptr<data::IssueTables> tables;
  std::unique_ptr<Program> program;
};

}  // namespace mirl::test

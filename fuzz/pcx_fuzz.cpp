// A PCX item on the screen: first through ShowPcxItem (the item imploded into the archive
// of a program file on drive D:), then straight into PcxScreenSink in chunks of fuzzed
// lengths. Input: adapter id, chunk pattern, the item.

#include "content/pcx_pictures.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace mirl::fuzz::pcx {

void FuzzOne(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t adapter_id = static_cast<uint8_t>(in.U8() % 26);
  const uint8_t pattern = in.U8();
  const std::vector<uint8_t> item = in.Rest();

  test::ReaderFixture f(ConfigForAdapter(adapter_id));
  const uint32_t offset = f.builder.Add(item);
  Program& p = f.Start();
  UseAdapter(p, adapter_id);
  ShowPcxItem(p, offset);

  // The same bytes as the sink receives them, split differently; prepared as ShowPcxItem
  // prepares the sink.
  UseAdapter(p, adapter_id);
  p.content.pcx = PcxSinkState{};
  p.content.pcx.header_pending = 1;
  p.content.pcx.bank_selected_last = 0;
  p.display.LowResPictureFlag = 0;
  SelectBank(p, 0);
  FeedInChunks(p, item, pattern, &PcxScreenSink);
  if (p.content.pcx.video_bytes_written > (1u << 20)) Broken("PCX decoded past video memory");
}

}  // namespace mirl::fuzz::pcx

MIRL_FUZZ_ENTRY(pcx)

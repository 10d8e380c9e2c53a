#pragma once
// The fuzz targets' entry functions. Each fuzz_NAME program calls NAME's FuzzOne for every
// input; the regression test runs the kept inputs through the same functions.

#include <cstddef>
#include <cstdint>

namespace mirl::fuzz {
using FuzzFunction = void (*)(const uint8_t* data, size_t size);
namespace explode {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace pcx {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace cel {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace article {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace toc {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace program {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace settings {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace pack_list {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace pack_sources {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace dos_names {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace script {
void FuzzOne(const uint8_t* data, size_t size);
}
namespace disc {
void FuzzOne(const uint8_t* data, size_t size);
}
}  // namespace mirl::fuzz

// The libFuzzer entry of a target: one line at the end of its source. The regression test
// builds the sources with MIRL_FUZZ_NO_MAIN.
#ifdef MIRL_FUZZ_NO_MAIN
#define MIRL_FUZZ_ENTRY(ns)
#else
#define MIRL_FUZZ_ENTRY(ns)                                                 \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    ::mirl::fuzz::ns::FuzzOne(data, size);                                  \
    return 0;                                                               \
  }
#endif

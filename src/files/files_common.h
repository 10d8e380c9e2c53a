#pragma once
// The layer's own helpers that every system's file uses (files_common.cpp); not for callers
// of the layer.

#include <cstdint>
#include <string>
#include <vector>

namespace mirl::files {

// The names of a relative path between its '/', empty ones left out.
std::vector<std::string> Components(const std::string& relative);
// Eight hex digits that differ between calls and between processes.
std::string UniqueDigits();
// The running process's number, from each system's file.
uint64_t ProcessNumber();

}  // namespace mirl::files

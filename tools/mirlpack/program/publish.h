#pragma once
// `mirlpack publish`: a built issue and a built reader make a runnable program file,
// with no compiler involved. The reader's own archive is dropped, the issue's tables are
// written over the fixed-capacity tables record inside the reader's data (the record
// found by its signature), and the issue's archive is appended.

#include <filesystem>
#include <string>
#include <vector>

#include "base/io.h"
#include "program/build.h"

namespace mirl::pack {

// The reader program file without the archive appended to it, and where its tables record
// lies. A reader image without an archive (as the build links it) is taken as it is.
struct ReaderImage {
  Bytes image;
  size_t record_offset = 0;
  size_t record_bytes = 0;  // the reader's record length (shorter for readers before the identity)
};
ReaderImage ReaderImageOf(const Bytes& reader, const std::string& shown_name);

// The program file of `issue` made from the reader file `reader` (a published or built
// program file of any issue, or a reader image). Throws PackError naming `reader_name`
// when the reader holds no usable tables record.
Bytes PublishProgram(const BuiltIssue& issue, const Bytes& reader, const std::string& reader_name);

// Where `publish` looks for the reader when no --reader is given, in this order, for a
// packer at `packer` (its own executable): beside it (the build tree), then
// ../lib/mirlcd and ../share/mirlcd (installed layouts), each as MIRL#CD.EXE.
std::vector<std::filesystem::path> ReaderCandidates(const std::filesystem::path& packer);

// The first candidate that exists, for the running packer; throws PackError listing the
// places looked at when there is none.
std::filesystem::path DefaultReader();

// Writes a program file at `out` through a temporary file and a rename, executable.
void WriteProgramFile(const std::filesystem::path& out, const Bytes& program);

}  // namespace mirl::pack

/*
 * Loads an issue's tables from a program file and lets the user's name and number be put into
 * them. IssueFromFile reads the whole file into memory and passes it to IssueFromBytes, which has
 * data::ReadIssueFile fill the tables, lending it an unpacker built on dcl::Explode. Failures come
 * back as text with the tables left null. NameIssue works afterwards, on tables already loaded.
 */
#include "host/issue_source.h"

#include <cstring>
#include <memory>

#include "data/issue_file.h"
#include "dcl/explode.h"
#include "files/host_files.h"

namespace mirl::host {

namespace {

// A program file larger than this is no issue of the magazine (a disc holds 650 MB, an
// issue's file a few MB).
constexpr uint64_t kMaxIssueFileBytes = uint64_t{1} << 30;

struct LimitedSink {
  std::vector<uint8_t>* out;
  size_t limit;
};

// Refuses a chunk whole when it would pass the limit: with 90 bytes held and a limit of 100, 10
// more are kept, but 20 more add nothing.
int KeepBytes(void* context, const uint8_t* data, unsigned length) {
  auto* sink = static_cast<LimitedSink*>(context);
  if (sink->out->size() + length > sink->limit) return 1;
  sink->out->insert(sink->out->end(), data, data + length);
  return 0;
}

}  // namespace

IssueSource IssueFromBytes(const std::vector<uint8_t>& file) {
  IssueSource out;
  auto tables = std::make_unique<data::IssueTables>();
  const data::StreamUnpacker unpack = [](const uint8_t* stream, size_t bytes, size_t limit,
                                         std::vector<uint8_t>& out_bytes) {
    auto work = std::make_unique<dcl::ExplodeWorkArea>();
    dcl::MemorySource source{stream, bytes};
    LimitedSink sink{&out_bytes, limit};
    // KeepBytes counts what the vector already holds against the limit, so leftovers would use it
    // up.
    out_bytes.clear();
    return dcl::Explode(dcl::ReadMemory, &source, KeepBytes, &sink, *work).status ==
           dcl::ExplodeStatus::kOk;
  };
  const data::IssueFile read = data::ReadIssueFile(file.data(), file.size(), unpack, *tables);
  // Set before the check below, so that a refused file still carries its kind and notes.
  out.disc = read.kind == data::IssueFileKind::kDisc;
  out.notes = read.notes;
  if (!read.ok) {
    out.error = read.error;
    return out;
  }
  out.tables = std::move(tables);
  return out;
}

IssueSource IssueFromFile(const std::filesystem::path& path) {
  IssueSource out;
  files::Descriptor file;
  uint64_t size = 0;
  if (const int error = files::OpenForReading(path, file, size); error != 0) {
    out.error = path.string() + ": cannot be read: " + files::ErrorText(error);
    return out;
  }
  if (size > kMaxIssueFileBytes) {
    out.error = path.string() + ": " + std::to_string(size) +
                " bytes, larger than any program file of an issue";
    return out;
  }
  // The size check above comes first, so the file's size cannot ask for more than 1 GiB here, and
  // the cast loses nothing.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (const int error = files::ReadFully(file.get(), bytes.data(), bytes.size()); error != 0) {
    out.error = path.string() + ": cannot be read: " + files::ErrorText(error);
    return out;
  }
  out = IssueFromBytes(bytes);
  // An empty error means success, so the path is put only before a real one.
  if (!out.error.empty()) out.error = path.string() + ": " + out.error;
  for (std::string& note : out.notes) note = path.string() + ": " + note;
  return out;
}

std::string NameIssue(data::IssueTables& tables, const std::string& name,
                      const std::string& number) {
  // A length equal to the field's size is refused too, which leaves room for a closing zero. Both
  // lengths are checked before anything is written, so a refusal changes neither field.
  if (name.size() >= data::kIssueNameBytes) {
    return "the issue's name is longer than " + std::to_string(data::kIssueNameBytes - 1) +
           " bytes";
  }
  if (number.size() >= data::kIssueNumberBytes) {
    return "the issue's number is longer than " + std::to_string(data::kIssueNumberBytes - 1) +
           " bytes";
  }
  // Clearing first ends the new text with zeros and leaves no tail of a longer old one; an empty
  // argument empties its field.
  std::memset(tables.identity.name, 0, sizeof tables.identity.name);
  std::memset(tables.identity.number, 0, sizeof tables.identity.number);
  std::memcpy(tables.identity.name, name.data(), name.size());
  std::memcpy(tables.identity.number, number.data(), number.size());
  return {};
}

}  // namespace mirl::host

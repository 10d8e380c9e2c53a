// dcl: packs a file into one implode stream or unpacks one.
//   dcl implode [--ascii|--binary] [--dict 1|2|4] [--level N] IN OUT
//   dcl explode IN OUT
// "-" names standard input or output. A file OUT is written under a unique temporary name in
// the same folder and renamed when complete (files::ReplacingFile), so a failed run leaves
// no OUT behind and nothing is written through a link. A FIFO or a character device at OUT
// (or a link to one) is written as a stream, never replaced; a FIFO without a reader is
// refused.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "dcl/explode.h"
#include "dcl/implode.h"
#include "files/host_files.h"

namespace {

namespace fs = std::filesystem;
using mirl::dcl::ExplodeStatus;

// The output: a stream (standard output, a FIFO, a device) or a temporary file that becomes
// OUT on Commit.
class Output {
 public:
  explicit Output(const std::string& name) {
    error_ = out_.Begin(name, mirl::files::Destination::kFileOrStream);
    if (!error_.empty()) return;
    file_ = out_.Stream();
    if (file_ == nullptr) error_ = name + ": " + mirl::files::ErrorText(errno);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool ok() const { return file_ != nullptr; }
  // What went wrong: why the output could not be made, or why a write failed.
  const std::string& error() const { return error_; }

  bool Write(const uint8_t* data, size_t length) {
    if (length == 0 || std::fwrite(data, 1, length, file_) == length) return true;
    out_.Fail(errno != 0 ? errno : EIO);  // a full disk or a file-size limit: EFBIG
    return false;
  }

  // "" when OUT is complete, else the message ("...: cannot be written: the disk is full").
  std::string Commit() {
    file_ = nullptr;
    return out_.Commit();
  }

  void Discard() {
    out_.Abandon();
    file_ = nullptr;
  }

 private:
  mirl::files::ReplacingFile out_;  // removes the temporary file unless committed
  std::FILE* file_ = nullptr;       // out_'s stream
  std::string error_;
};

// The input: standard input or the file IN, closed on every way out.
class Input {
 public:
  explicit Input(const std::string& name)
      : file_(name == "-" ? stdin : std::fopen(name.c_str(), "rb")), error_(errno) {}
  ~Input() {
    if (file_ != nullptr && file_ != stdin) std::fclose(file_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  bool ok() const { return file_ != nullptr; }
  std::FILE* file() const { return file_; }
  // Why the file did not open.
  std::string error() const { return std::strerror(error_); }

 private:
  std::FILE* file_;
  int error_;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "dcl: %s\n", message.c_str());
  return 1;
}

int RunImplode(const std::string& in_name, const std::string& out_name,
               const mirl::dcl::ImplodeOptions& options) {
  Input in(in_name);
  if (!in.ok()) return Fail(in_name + ": " + in.error());
  Output out(out_name);
  if (!out.ok()) return Fail(out.error());
  std::vector<uint8_t> packed;
  mirl::dcl::Imploder imploder(options, packed);
  std::vector<uint8_t> buffer(1 << 16);
  bool read_failed = false;
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in.file());
    if (got > 0) imploder.Write({buffer.data(), got});
    if (got < buffer.size()) {
      read_failed = std::ferror(in.file()) != 0;
      break;
    }
    if (packed.size() >= (1 << 16)) {
      if (!out.Write(packed.data(), packed.size())) return Fail(out.Commit());
      packed.clear();
    }
  }
  if (read_failed) {
    out.Discard();
    return Fail(in_name + ": read failed");
  }
  imploder.Finish();
  out.Write(packed.data(), packed.size());
  if (std::string e = out.Commit(); !e.empty()) return Fail(e);
  return 0;
}

int ReadSource(void* context, uint8_t* buffer, unsigned requested) {
  auto* file = static_cast<std::FILE*>(context);
  const size_t got = std::fread(buffer, 1, requested, file);
  if (got == 0 && std::ferror(file) != 0) return -1;
  return static_cast<int>(got);
}

int WriteSink(void* context, const uint8_t* data, unsigned length) {
  return static_cast<Output*>(context)->Write(data, length) ? 0 : 1;
}

int RunExplode(const std::string& in_name, const std::string& out_name) {
  Input in(in_name);
  if (!in.ok()) return Fail(in_name + ": " + in.error());
  Output out(out_name);
  if (!out.ok()) return Fail(out.error());
  static mirl::dcl::ExplodeWorkArea work;
  const auto result = mirl::dcl::Explode(ReadSource, in.file(), WriteSink, &out, work);
  if (result.status == ExplodeStatus::kSinkFailed) return Fail(out.Commit());
  if (result.status != ExplodeStatus::kOk) {
    out.Discard();
    return Fail(in_name + ": " + mirl::dcl::ExplodeStatusText(result.status) + " at input offset " +
                std::to_string(result.input_offset));
  }
  if (std::string e = out.Commit(); !e.empty()) return Fail(e);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  mirl::files::IgnoreFileSizeSignal();
  mirl::files::Utf8Arguments utf8(argc, argv);
  argc = utf8.argc();
  argv = utf8.argv();
  CLI::App app{"Packs and unpacks raw streams of the implode format.", "dcl"};
  app.allow_windows_style_options(false);  // on Windows too, "/x" is a path, not an option
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("dcl (mirlcd) ") + MIRL_VERSION);

  std::string in_name;
  std::string out_name;
  bool ascii = false;
  bool binary = false;
  unsigned dictionary_kb = 4;
  int level = mirl::dcl::ImplodeOptions{}.level;

  CLI::App* implode = app.add_subcommand("implode", "pack IN into the stream OUT");
  CLI::Option* ascii_option = implode->add_flag(
      "--ascii", ascii,
      "code literals with the fixed literal code (for text); without --ascii or --binary the "
      "best level chooses, the others take binary");
  implode->add_flag("--binary", binary, "store literals as plain bytes")->excludes(ascii_option);
  CLI::Option* dict_option =
      implode
          ->add_option("--dict", dictionary_kb,
                       "dictionary size in KB; without it the best level chooses, the others "
                       "take 4")
          ->check(CLI::IsMember({1u, 2u, 4u}));
  implode
      ->add_option("--level", level,
                   "how hard to look for matches (default 2): 0 fastest (each longest match "
                   "taken at once); 1 and 2 put a match off by a byte when the next is longer "
                   "(2 searching more); 3 and 4 choose the shortest coding of every block over "
                   "the matches their chains find (slower, smaller); 5 to 9 the fewest bits "
                   "there are, every match considered, and choose the header (smallest)")
      ->check(CLI::Range(0, 9));
  implode->add_option("IN", in_name, "input file, - for standard input")->required();
  implode->add_option("OUT", out_name, "output file, - for standard output")->required();

  CLI::App* explode = app.add_subcommand("explode", "unpack the stream IN into OUT");
  explode->add_option("IN", in_name, "input stream, - for standard input")->required();
  explode->add_option("OUT", out_name, "output file, - for standard output")->required();

  // Without arguments, or with a mistake: the usage and exit status 2; --help and
  // --version print and exit 0.
  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  if (implode->parsed()) {
    mirl::dcl::ImplodeOptions options;
    options.literals = ascii ? mirl::dcl::LiteralMode::kAscii : mirl::dcl::LiteralMode::kBinary;
    options.dictionary_kb = dictionary_kb;
    options.level = level;
    options.choose_literals = !ascii && !binary;
    options.choose_dictionary = dict_option->count() == 0;
    return RunImplode(in_name, out_name, options);
  }
  return RunExplode(in_name, out_name);
}

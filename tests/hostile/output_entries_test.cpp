// Entries that are no regular file at the name a program writes: a FIFO, a device, a link
// to one. None is ever replaced; writers of a stream (dcl, the sound capture) write to it,
// the others refuse it with a message, and nothing waits on a FIFO without a reader.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "hostile_support.h"

namespace mirl::hostile {
namespace {

// A device is reached through a link, because creating a device node needs privileges and linking
// to /dev/null does not.
enum class Entry { kFifo, kLinkToNull, kLinkToFifo };

const char* EntryName(Entry entry) {
  switch (entry) {
    case Entry::kFifo: return "a FIFO";
    case Entry::kLinkToNull: return "a link to the null device";
    case Entry::kLinkToFifo: return "a link to a FIFO";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new entry lacks a name.
  return "?";
}

// Puts `entry` at `path` (a FIFO without a reader; the null device is the system's).
void Plant(Entry entry, const fs::path& path) {
  // The writers' outputs lie in a subfolder such as out/, which a new workspace does not have yet.
  fs::create_directories(path.parent_path());
  switch (entry) {
    // ASSERT_* returns from the enclosing function, which must therefore be void. It ends Plant
    // only: the caller runs on.
    case Entry::kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Entry::kLinkToNull: fs::create_symlink("/dev/null", path); break;
    case Entry::kLinkToFifo:
      // The FIFO lies beside the link, for example out/packed.fifo for out/packed, so a writer
      // that follows the link meets a FIFO with no reader.
      ASSERT_EQ(::mkfifo((path.string() + ".fifo").c_str(), 0600), 0);
      fs::create_symlink(path.string() + ".fifo", path);
      break;
  }
}

// Whether `path` is still what Plant put there.
bool StillThere(Entry entry, const fs::path& path) {
  // symlink_status looks at the entry itself and does not follow a link. A plain status would
  // report a link's target and could not show that the link was replaced.
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) return false;
  switch (entry) {
    case Entry::kFifo: return status.type() == fs::file_type::fifo;
    // If a regular file has taken the link's place, read_symlink fails and returns an empty path,
    // so the comparison is false.
    case Entry::kLinkToNull: return fs::read_symlink(path, error) == "/dev/null";
    case Entry::kLinkToFifo:
      // Both halves are needed: the first fails if the link was replaced, the second if the FIFO
      // behind it was.
      return status.type() == fs::file_type::symlink &&
             fs::status(path, error).type() == fs::file_type::fifo;
  }
  return false;
}

// One row of the table below. `output` must be the name the program really writes: several runs
// pass only its parent folder, and the program picks the file name itself. A wrong name would
// plant the entry where nobody writes.
struct Writer {
  const char* name;
  // The output's path below the test folder, and the run that writes it.
  const char* output;
  std::function<test::RunResult(const fs::path& dir, const fs::path& output)> run;
  // Decides the expected result: a streaming writer succeeds on the null device and reports a FIFO
  // without a reader, while the others refuse both as not regular files.
  bool streams;  // writes a FIFO with a reader or a device as a stream
};

// Runs with `dir` as working folder, so a script may be named relative to it, as "s.txt" is. The
// caller creates the drive folder `c` beforehand.
test::RunResult RunReader(const fs::path& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--headless", "--drive-c", (dir / "c").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return test::RunProgram(Reader(), args, dir);
}

const Writer kWriters[] = {
    {"dcl", "out/packed",
     [](const fs::path& dir, const fs::path& out) {
       test::WriteHostFile(dir / "plain", std::string(5000, 'x'));
       return test::RunProgram(Dcl(), {"implode", "plain", out.string()}, dir);
     },
     true},
    {"the sound capture", "out/sound.wav",
     [](const fs::path& dir, const fs::path& out) {
       test::WriteHostFile(dir / "s.txt", "frames 2\n");
       return RunReader(dir, {"--script", "s.txt", "--audio-wav", out.string()});
     },
     true},
    {"a script's shot", "out/shot.png",
     [](const fs::path& dir, const fs::path& out) {
       // The output path travels inside the script, not on the command line, so the refusal comes
       // from running the shot command and must still reach the exit code.
       test::WriteHostFile(dir / "s.txt", "frames 2\nshot " + out.string() + "\n");
       return RunReader(dir, {"--script", "s.txt"});
     },
     false},
    {"mirlpack extract", "out/CIKK.027",
     [](const fs::path& dir, const fs::path& out) {
       // Extraction writes into a folder, so the planted entry blocks just one of the names it
       // uses.
       return test::RunProgram(Packer(), {"extract", Reader().string(), out.parent_path().string()},
                               dir);
     },
     false},
    {"mirlpack build", "out/archive.bin",
     [](const fs::path& dir, const fs::path& out) {
       return test::RunProgram(
           Packer(), {"build", (test::SourceDir() / "issue").string(), out.parent_path().string()},
           dir);
     },
     false},
    {"mirlpack publish", "out/MIRL#CD.EXE",
     [](const fs::path& dir, const fs::path& out) {
       return test::RunProgram(Packer(),
                               {"publish", (test::SourceDir() / "issue").string(), out.string(),
                                "--reader", Reader().string()},
                               dir);
     },
     false},
    {"mirlpack html", "out/index.html",
     [](const fs::path& dir, const fs::path& out) {
       return test::RunProgram(Packer(), {"html", Reader().string(), out.parent_path().string()},
                               dir);
     },
     false},
    {"mirlpack publish --web", "out/MIRL#CD.EXE",
     [](const fs::path& dir, const fs::path& out) {
       for (const char* name : {"index.html", "page.js", "reader.js", "reader.wasm"}) {
         test::WriteHostFile(dir / "assets" / name, std::string("asset ") + name);
       }
       return test::RunProgram(Packer(),
                               {"publish", "--web", Reader().string(), out.parent_path().string(),
                                "--site", (dir / "assets").string()},
                               dir);
     },
     false},
};

TEST(OutputEntries, NoWriterReplacesAFifoADeviceOrALinkToOne) {
  for (const Writer& writer : kWriters) {
    for (Entry entry : {Entry::kFifo, Entry::kLinkToNull, Entry::kLinkToFifo}) {
      SCOPED_TRACE(std::string(writer.name) + " onto " + EntryName(entry));
      // Each pair of writer and entry gets its own workspace, since mkfifo and create_symlink fail
      // on a name that exists.
      Workspace w("entries");
      const fs::path out = w.dir / writer.output;
      Plant(entry, out);
      fs::create_directories(w.dir / "c");
      const test::RunResult run = writer.run(w.dir, out);
      EXPECT_TRUE(StillThere(entry, out)) << "the entry was replaced";
      EXPECT_EQ(test::NamesEndingIn(out.parent_path(), ".part"), std::vector<std::string>{});
      // Of the three entries, only the null device can take a stream here, as no test opens a FIFO
      // for reading. So dcl and the sound capture succeed once each, and every other run must
      // fail.
      if (writer.streams && entry == Entry::kLinkToNull) {
        EXPECT_EQ(run.exit_code, 0) << "written as a stream: " << run.errors;
      } else {
        EXPECT_NE(run.exit_code, 0) << "refused";
        // A link to a FIFO counts as a FIFO. For dcl both give "is a FIFO without a reader"; for a
        // script's shot both give "is not a regular file".
        const bool fifo = entry != Entry::kLinkToNull;
        const char* said =
            writer.streams && fifo ? "is a FIFO without a reader" : "is not a regular file";
        EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(out.filename().string()), std::string::npos) << run.errors;
      }
    }
  }
}

// "-" names standard output for dcl: the stream is the one written to a file.
TEST(OutputEntries, DclWritesToStandardOutputForADash) {
  Workspace w("dash");
  test::WriteHostFile(w.dir / "plain", std::string(5000, 'x') + "end");
  const auto to_file = test::RunProgram(Dcl(), {"implode", "plain", "packed"}, w.dir);
  ASSERT_EQ(to_file.exit_code, 0) << to_file.errors;
  const auto to_output = test::RunProgram(Dcl(), {"implode", "plain", "-"}, w.dir);
  ASSERT_EQ(to_output.exit_code, 0) << to_output.errors;
  // The comparison is byte for byte, so any message dcl printed to standard output would break it.
  EXPECT_EQ(to_output.output, test::ReadHostFile(w.dir / "packed"));
  // The run's working folder is w.dir, so a dash taken as a file name would show up here.
  EXPECT_FALSE(fs::exists(w.dir / "-"));
}

}  // namespace
}  // namespace mirl::hostile

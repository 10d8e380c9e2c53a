#pragma once
// issue.txt, the manifest of an issue folder: which file is which part of the issue.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "data/issue_format.h"
#include "data/issue_identity.h"

namespace mirl::pack {

inline constexpr size_t kIconCount = data::kIconCount;

// A file named by the manifest, with the line that named it (for messages).
struct SourceFile {
  std::string path;      // as written, relative to the issue folder
  size_t line = 0;       // 1-based line of issue.txt (or of `named_in`)
  size_t column = 0;     // 1-based column of the path there
  std::string named_in;  // the file naming it when not issue.txt (toc.txt's {entry ...})
  bool dither = false;   // pictures: Floyd-Steinberg error diffusion
  bool given = false;
};

struct PaletteOverride {
  unsigned index = 0;
  uint8_t red = 0, green = 0, blue = 0;  // 6-bit
  size_t line = 0;
};

struct PictureSource {
  std::string name;  // 1 to 8 of A-Z 0-9
  SourceFile file;
};

enum class EntryKind : uint8_t { kArticle = data::kArticleEntry, kPicture = data::kPictureEntry };

struct EntrySource {
  unsigned slot = 0;
  EntryKind kind = EntryKind::kArticle;
  SourceFile file;
};

// The issue's name, number or date: the text after the directive, and its line (0: not
// given).
struct IdentityField {
  std::string text;
  size_t line = 0;
};

struct Manifest {
  IdentityField name, number, date;  // optional
  SourceFile palette, font, backdrop, title, module, toc;
  std::array<SourceFile, kIconCount> icons;
  std::vector<PaletteOverride> overrides;
  std::vector<PictureSource> pictures;  // directory order
  std::vector<EntrySource> entries;     // manifest order
};

// What a stored identity (a program file's) breaks of the rules issue.txt's name, number
// and date directives follow, one message each; empty when it keeps them.
std::vector<std::string> IdentityProblems(const data::IssueIdentity& identity);

// Parses issue.txt (its text and the name to show in messages). Checks each directive
// and that every required one is there; throws one PackError naming every problem, each
// with file and line. Entries may
// also be given in toc.txt; that there is at least one is checked by the build.
Manifest ParseManifest(const std::string& text, const std::string& shown_name);
// The same, every problem kept in `errors` (a line in error is left out of the manifest).
Manifest ParseManifest(const std::string& text, const std::string& shown_name, ErrorList& errors);

}  // namespace mirl::pack

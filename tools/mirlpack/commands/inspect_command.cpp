// `mirlpack list PROGRAM` and `mirlpack verify PROGRAM`: the items of a program file and
// the checks of its streams and tables.

#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "commands/commands.h"
#include "files/shown_text.h"
#include "program/program_file.h"

namespace mirl::pack {

namespace {

int RunList(const std::string& path) {
  const ProgramFile program = LoadProgram(path);
  for (const auto& note : program.name_notes) std::cerr << path << ": " << note << '\n';
  for (const auto& note : program.notes) std::cerr << path << ": " << note << '\n';
  int status = 0;
  // The issue's identity first, in the items' five fields: its name, number, date and key
  // (a crafted record's control bytes shown as \xHH, so that the line keeps its fields).
  const data::IssueIdentity& identity = program.tables->identity;
  std::cout << "issue\t" << files::ShownText(data::IssueName(identity)) << '\t'
            << files::ShownText(data::IssueNumber(identity)) << '\t'
            << files::ShownText(data::IssueDate(identity)) << '\t'
            << data::IssueKey(*program.tables) << '\n';
  for (const ListedItem& listed : ListProgram(program)) {
    const ArchiveItem& item = *listed.item;
    if (!listed.ok) {
      std::cerr << path << ": " << files::ShownLines(listed.problem) << '\n';
      status = 1;
      continue;
    }
    std::cout << ItemKindName(item.kind) << '\t' << item.name << '\t' << item.offset << '\t'
              << item.packed << '\t' << listed.unpacked << '\n';
  }
  return status;
}

int RunVerify(const std::string& path) {
  const ProgramFile program = LoadProgram(path);
  for (const auto& note : program.notes) std::cerr << path << ": " << note << '\n';
  const auto problems = VerifyProgram(program);
  for (const auto& problem : problems) {
    std::cout << path << ": " << files::ShownLines(problem) << '\n';
  }
  if (!problems.empty()) {
    std::cout << path << ": " << problems.size() << " problem(s)\n";
    return 1;
  }
  std::cout << "OK: " << program.items.size() << " items, archive of " << program.ArchiveSize()
            << " bytes at file offset " << program.archive_offset << "; issue key "
            << data::IssueKey(*program.tables) << '\n';
  return 0;
}

}  // namespace

void AddInspectCommands(CLI::App& app, int& status) {
  auto program = std::make_shared<std::string>();
  auto* list =
      app.add_subcommand("list", "one line per item: kind, name, offset, packed, unpacked");
  list->add_option("PROGRAM", *program)->required();
  list->callback([program, &status] { status = RunList(*program); });
  auto* verify = app.add_subcommand("verify", "checks every stream and table of a program file");
  verify->add_option("PROGRAM", *program)->required();
  verify->callback([program, &status] { status = RunVerify(*program); });
}

}  // namespace mirl::pack

#pragma once
// The subcommands of mirlpack. Each source file adds its own to the command line; the
// subcommand's callback runs it and leaves the exit status in `status`. Problems are
// thrown as PackError and printed by main.

#include <CLI/CLI.hpp>

namespace mirl::pack {

void AddBuildCommand(CLI::App& app, int& status);     // build, append (the compiler route)
void AddInspectCommands(CLI::App& app, int& status);  // list, verify
void AddExtractCommand(CLI::App& app, int& status);   // extract [--png] [--utf8] [--source]
void AddPublishCommand(CLI::App& app, int& status);   // publish
void AddPreviewCommand(CLI::App& app, int& status);   // preview [--watch]

}  // namespace mirl::pack

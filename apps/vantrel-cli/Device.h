#pragma once

#include "Cli.h"

#include <memory>

class AppState;
class VNA;

namespace cli {
// Adds --port; opens it and identifies the analyser as the program does when it connects.
// Exits 1 with one line when the port cannot be opened or answers nothing.
void addPortOption(CommandParser &parser);
std::shared_ptr<VNA> connectAnalyser(AppState &state, const CommandParser &parser,
                                     bool validateInput = true);
} // namespace cli

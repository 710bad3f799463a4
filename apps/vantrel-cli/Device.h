// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cli.h"

#include <memory>

class AppState;
class VNA;

namespace cli {
// Adds --port; opens it and identifies the analyser as the program does when it connects.
// Exits 1 with one line when the port cannot be opened, answers nothing, or an exchange fails
// (no prompt, a dropped line, bytes outside ASCII).
void addPortOption(CommandParser &parser);
std::shared_ptr<VNA> connectAnalyser(AppState &state, const CommandParser &parser,
                                     bool validateInput = true);
// Exits 1 with the last logged failure when an exchange failed since `errorsBefore`
// (loggedErrorCount() before the exchanges).
void checkExchanges(int errorsBefore, const QString &port);
} // namespace cli

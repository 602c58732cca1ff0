#pragma once

// The close of a run: summary lines, the run log logs.log, and the result window's text.

#include "engine.h"

#include <string>

namespace tarnwick {

// The closing line and the four summary lines in the status list.
void WriteRunSummary(Engine &engine, const std::string &useTime);
// Updates dataFolder + "logs.log" when the "log" setting is on. A log that cannot be
// written is reported (returns false) and never stops the run's closing steps.
bool WriteRunLog(Engine &engine, const std::string &dataFolder);
// The text of the "Results" box.
std::string runResultText(const Engine &engine, const std::string &useTime);
// Shows the result window through the host when the "showresult" setting is on.
void ShowRunResult(Engine &engine, const std::string &useTime);

} // namespace tarnwick

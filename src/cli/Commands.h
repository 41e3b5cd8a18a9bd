#pragma once
// The commands of orvantis-cli. Each takes the arguments after its name and returns the
// process exit status.

#include <string>
#include <vector>

int LinesCommand(const std::vector<std::string>& args);
int ToolpathCommand(const std::vector<std::string>& args);

extern const char* const linesUsage;
extern const char* const toolpathUsage;

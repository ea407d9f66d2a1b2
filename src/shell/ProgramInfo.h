// The options every program answers before it does anything else: --version and --help.
#pragma once

#include <string>
#include <vector>

namespace brimtal {

enum class InfoOption { None, Version, Help };

// The first "--version" or "--help" among the arguments (without the program name).
InfoOption FindInfoOption(const std::vector<std::string>& args);

// The program's name, a blank and the version: "brimtal 1.1.0".
std::string VersionLine(const std::string& program);

}  // namespace brimtal

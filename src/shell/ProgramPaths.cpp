// The program's folders.
#include "shell/ProgramPaths.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace brimtal {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing; such a path simply
  // counts as not a folder.
  return fs::is_directory(path, ec);
}

std::string Joined(const std::string& folder, const std::string& name) {
  // A slash is added only when the folder lacks one; for example, "/" and "brimtal" give
  // "/brimtal".
  return folder + (folder.ends_with('/') ? "" : "/") + name;
}

}  // namespace

ProgramPaths ProgramPaths::ForExecutable(const std::string& executablePath) {
  ProgramPaths paths;
  const fs::path exe(executablePath);
  // A bare file name has an empty parent path, so programDir can be empty; trailing slashes are
  // then stripped, but a lone "/" is kept.
  paths.programDir = exe.parent_path().string();
  while (paths.programDir.size() > 1 && paths.programDir.back() == '/') paths.programDir.pop_back();
  // stem drops only the last extension of the file name.
  paths.executableName = exe.stem().string();
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // Without HOME, homeDir is empty and the fallbacks become "/.config" and "/Brimtal".
  const std::string homeDir = home != nullptr ? home : "";
  // XDG_CONFIG_HOME is used only when it is an absolute path; an empty or relative value falls
  // back to HOME plus "/.config".
  if (xdg != nullptr && *xdg == '/') {
    paths.configHome = xdg;
  } else {
    paths.configHome = homeDir + "/.config";
  }
  paths.userFilesDir = homeDir + "/Brimtal";
  return paths;
}

std::string ProgramPaths::ProgramPath() const {
  return Joined(programDir, executableName);
}

std::string ProgramPaths::UserConfigDir() const {
  return configHome + "/Brimtal";
}

bool ProgramPaths::Installed() const {
  // An empty programDir would resolve against the working directory, so it is ruled out as not
  // installed.
  return !programDir.empty() && IsFolder(fs::path(programDir) / ".." / "share" / "brimtal");
}

std::string ProgramPaths::ShareDir() const {
  if (!Installed()) return {};
  // lexically_normal folds the ".." away; for example, /usr/bin gives /usr/share/brimtal.
  return (fs::path(programDir) / ".." / "share" / "brimtal").lexically_normal().string();
}

std::string ProgramPaths::SettingsDir() const {
  if (Installed()) return UserConfigDir();
  bool writable = IsFolder(programDir);
#if defined(__unix__)
  // On Unix the folder must also pass access with W_OK; elsewhere, existing alone counts as
  // writable.
  writable = writable && ::access(programDir.c_str(), W_OK) == 0;
#endif
  return writable ? programDir : UserConfigDir();
}

std::string ProgramPaths::DataDir(const std::string& name) const {
  if (programDir.empty()) return {};
  const fs::path program(programDir);
  std::vector<fs::path> candidates;
  // The push order is the search order: the share folder first, then the program folder, its
  // parent and its grandparent; the first existing folder wins.
  if (Installed()) candidates.push_back(fs::path(ShareDir()) / name);
  for (const fs::path& folder : {program, program / "..", program / ".." / ".."}) {
    candidates.push_back(folder / name);
  }
  for (const fs::path& candidate : candidates) {
    if (IsFolder(candidate)) return candidate.lexically_normal().string();
  }
  return {};
}

}  // namespace brimtal

// Where the program lives, where its manual and examples lie, and where a user's own settings
// and files go: beside the program in a build tree or a portable folder, in the user's folders
// when the program is installed.
#pragma once

#include <string>

namespace brimtal {

struct ProgramPaths {
  std::string programDir;         // the running executable's directory, without a trailing "/"
  std::string executableName;     // its file name without extension
  std::string configHome;         // $XDG_CONFIG_HOME, else ~/.config
  std::string userFilesDir = {};  // the user's own folder for the program's files: ~/Brimtal

  // The paths of an executable; configHome and userFilesDir from the environment.
  static ProgramPaths ForExecutable(const std::string& executablePath);
  // The executable itself.
  std::string ProgramPath() const;
  // The per-user folder of the program: configHome + "/Brimtal".
  std::string UserConfigDir() const;
  // True when the program runs from an installation: its folder has a sibling share/brimtal
  // (/usr/bin beside /usr/share/brimtal, or the same under any other prefix).
  bool Installed() const;
  // The installation's data folder (prefix/share/brimtal); empty when not installed.
  std::string ShareDir() const;
  // Where the settings file lives: the per-user folder for an installed program (even when
  // its folder is writable, as /usr/bin is for root) or when the program folder is not
  // writable; else the program folder.
  std::string SettingsDir() const;
  // The first existing folder of that name among: the installation's data folder, the
  // program folder and the folders above it (a build tree keeps the manual and the examples
  // at its top). Empty when there is none. name: "manual", "examples".
  std::string DataDir(const std::string& name) const;
};

}  // namespace brimtal

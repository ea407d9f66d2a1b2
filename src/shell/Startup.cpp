// The start-up steps and the second-copy guard.
#include "shell/Startup.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "Version.h"
#include "shell/Host.h"
#include "shell/LogFile.h"
#include "shell/Settings.h"

#if defined(__unix__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brimtal {

namespace fs = std::filesystem;

LockFileInstanceGuard::LockFileInstanceGuard(std::string name, std::string folder)
    : name_(std::move(name)), folder_(std::move(folder)) {}

// fd_ holds a descriptor only while this guard owns the lock, because a failed flock closes it and
// puts -1 back. The destructor therefore releases a lock that was really taken. Copying is
// deleted, so exactly one object closes it.
LockFileInstanceGuard::~LockFileInstanceGuard() {
#if defined(__unix__)
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
#endif
}

// XDG_RUNTIME_DIR is used only when it is set and absolute. An empty or relative value falls
// through to the per-user /tmp folder, so uid 1000 gives "/tmp/brimtal-1000".
std::string LockFileInstanceGuard::DefaultFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') return runtime;
#if defined(__unix__)
  return "/tmp/brimtal-" + std::to_string(::getuid());
#else
  return ".";
#endif
}

bool LockFileInstanceGuard::AnotherInstanceRunning() {
  // The first answer is cached, so later calls neither reopen the file nor try the lock again.
  if (checked_) return otherRunning_;
  checked_ = true;
#if defined(__unix__)
  // A shared /tmp folder must be our own private one, never a link someone else planted.
  if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // lstat does not follow links, so a symbolic link at the folder's path fails S_ISDIR, and a
  // folder owned by another uid also fails. Each such case returns false, and the program starts
  // without a guard.
  if (::lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return false;
  }
  // O_NOFOLLOW refuses a link in place of the lock file itself. O_CLOEXEC keeps child processes
  // from inheriting the descriptor and, with it, the lock.
  fd_ = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return false;
  // LOCK_NB makes the attempt return at once. Only EWOULDBLOCK counts as another copy; any other
  // flock failure leaves otherRunning_ false. On success fd_ stays open for the guard's lifetime.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    otherRunning_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
  }
#endif
  return otherRunning_;
}

// Run uses this only to quote the arguments back in its error message. {"/e:a b", "x"} becomes
// "/e:a b" and "x", each in double quotes, with one blank between; quotes inside an argument are
// kept as they are.
std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) {
    if (!line.empty()) line += ' ';
    line += '"' + arg + '"';
  }
  return line;
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args,
                                   const std::function<void(const std::string&)>& log) {
  CommandLineResult result;
  for (const auto& arg : args) {
    std::size_t start = 0;
    // The test start <= size lets an argument that ends in a quote yield a final empty piece. For
    // example, /e:a.eqp"/t:b.tst splits into "/e:a.eqp" and "/t:b.tst". Empty pieces and pieces of
    // one to three characters match no branch and are skipped.
    while (start <= arg.size()) {
      const std::size_t quote = arg.find('"', start);
      const std::string piece =
          arg.substr(start, quote == std::string::npos ? std::string::npos : quote - start);
      if (piece.starts_with("/e:")) {
        result.equipPath = piece.substr(3);
        log("equip file loaded from command line");
      } else if (piece.starts_with("/t:")) {
        result.testPath = piece.substr(3);
        log("test file loaded from command line");
      } else if (piece.size() >= 4) {
        // The return is immediate, so paths read before the bad piece are also in the result, but
        // Run ignores them once error is set.
        result.error = true;
        return result;
      }
      if (quote == std::string::npos) break;
      start = quote + 1;
    }
  }
  return result;
}

Startup::Startup(Host& host, INISettings& settings, LogFile& log, InstanceGuard& guard,
                 const ProgramPaths& paths)
    : host_(host), settings_(settings), log_(log), guard_(guard), paths_(paths) {}

// Built from the version constants, so major 1 and minor 1 give "Brimtal 1.1". Run uses it for
// both the caption and the first label.
std::string Startup::Caption() {
  return "Brimtal " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
}

std::string Startup::HelpFilePath(const std::string& programDir) {
  // "/opt/brimtal" and "/opt/brimtal/" both give "/opt/brimtal/manual/brimtal". An empty
  // programDir gives "/manual/brimtal".
  return programDir + (programDir.ends_with('/') ? "" : "/") + kHelpName;
}

StartupOutcome Startup::Run(StartupDisplay& display, const std::vector<std::string>& args) {
  StartupOutcome outcome;
  display.SetCaption(Caption());
  display.SetLabel1(Caption() + "\r\nConducted RF Immunity");

  // The guard is checked before any hook, dialog or file load, so a second copy only sets its
  // texts. It returns with helpFilePath still empty.
  if (guard_.AnotherInstanceRunning()) {
    host_.MsgBox("This application is already running on this computer");
    outcome.endProgram = true;
    return outcome;
  }

  // An installed program keeps its manual in the installation's data folder.
  outcome.helpFilePath = HelpFilePath(paths_.Installed() ? paths_.ShareDir() : paths_.programDir);

  if (hooks.createScriptEngine) hooks.createScriptEngine();

  // With no arguments, parsing is skipped and both paths stay empty.
  if (!args.empty()) {
    const CommandLineResult line =
        ParseCommandLine(args, [this](const std::string& entry) { log_.WriteLog(entry); });
    if (line.error) {
      host_.MsgBox("Command line error, (" + JoinCommandLine(args) + ")");
      outcome.commandLineError = true;
      return outcome;
    }
    outcome.equipPath = line.equipPath;
    outcome.testPath = line.testPath;
  }

  // The default applies only when no /e: path was given, so a /t: path alone still loads the
  // default equipment. The log line is written even when both the setting and the offer come back
  // empty.
  if (outcome.equipPath.empty()) {
    outcome.equipPath = settings_.GetDefaultEquipFile();
    if (outcome.equipPath.empty()) outcome.equipPath = OfferExampleBench();
    log_.WriteLog("default equipment file loaded");
  }

  // A failed equipment load only shows a message; the test definition is still loaded afterwards.
  if (!outcome.equipPath.empty()) LoadEquipment(outcome.equipPath);
  if (!outcome.testPath.empty())
    outcome.testDefinitionOpened = LoadTestDefinition(outcome.testPath);
  return outcome;
}

namespace {

// A value the settings file can never give back (values are single lines): the key is missing.
constexpr const char* kMissing = "\n";

// Copies one file into place: written beside it and renamed, so a failed copy leaves no half
// file behind. The copy is the user's to change, whatever the mode of the original.
void CopyFileIntoPlace(const fs::path& from, const fs::path& to, std::error_code& ec) {
  // The temporary name sits beside the target, for example "bench.eqp.part", so the rename stays
  // within one folder.
  const fs::path part = to.string() + ".part";
  fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    // perm_options::add keeps whatever bits copy_file carried over and only adds owner read and
    // write.
    fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    ec);
  }
  if (!ec) fs::rename(part, to, ec);
  // Any failure, including the rename, removes the part file. Errors from that removal go to a
  // separate code, so ec keeps the first failure.
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
  }
}

// Copies the files under from into to, keeping the ones already there. failed names the file
// that could not be copied.
bool CopyMissingFiles(const fs::path& from, const fs::path& to, std::string& failed,
                      std::error_code& ec) {
  // failed starts as the source folder, so an error while opening the iterator names that folder.
  failed = from.string();
  // increment(ec) reports errors through ec instead of throwing, and the loop stops at the first
  // one.
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    // A source such as from/sub/a.frq maps to to/sub/a.frq.
    const fs::path target = to / fs::relative(it->path(), from, ec);
    failed = target.string();
    if (!ec && it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else if (!ec && !fs::exists(target, ec) && !ec) {
      CopyFileIntoPlace(it->path(), target, ec);
    }
    if (ec) return false;
  }
  return !ec;
}

}  // namespace

std::string Startup::OfferExampleBench() {
  if (!paths_.Installed() || paths_.userFilesDir.empty()) return {};
  // Any stored value, even an empty one, differs from kMissing, so only a key that is absent goes
  // on to the offer.
  if (settings_.Setting().GetSettingStr("Equip", "File", kMissing) != kMissing) return {};
  const std::string examples = paths_.DataDir("examples");
  if (examples.empty()) return {};
  const fs::path bench = fs::path(examples) / kExampleBench;
  std::error_code ec;
  // The bench is offered only when its equipment file exists as a regular file; otherwise no
  // question is asked.
  if (!fs::is_regular_file(bench / kExampleBenchFile, ec)) return {};

  const std::string folder = settings_.DefaultDir(SettingsDirectory::Equip);
  const MsgAnswer answer = host_.MsgBox(
      "No equipment file is set up yet.\r\n\r\nCopy the example bench (the simulated "
      "instruments with their definitions, factor files and frequency lists) to " +
          folder + " and start with it?",
      MsgButtons::YesNo, MsgIcon::Question);
  if (answer != MsgAnswer::Yes) {
    // Asked once: an empty default equipment file is a choice the settings keep.
    settings_.SetDefaultEquipFile("");
    return {};
  }
  std::string failed;
  // On failure, the default equipment file is not set here.
  if (!CopyMissingFiles(bench, folder, failed, ec)) {
    host_.MsgBox("The example bench could not be copied to " + folder + "\r\n" + failed + ": " +
                     ec.message(),
                 MsgButtons::OK, MsgIcon::Exclamation);
    return {};
  }
  // The returned path points at the user's copy, not at the installed examples.
  const std::string file = (fs::path(folder) / kExampleBenchFile).string();
  settings_.SetDefaultEquipFile(file);
  return file;
}

void Startup::LoadEquipment(const std::string& path) {
  if (!hooks.loadEquipment) return;
  // Only a return value of exactly 1 counts as success; any other value shows the message.
  if (hooks.loadEquipment(path) != 1) host_.MsgBox("Error loading equipment file " + path);
}

bool Startup::LoadTestDefinition(const std::string& path) {
  if (!hooks.loadTestDefinition) return false;
  if (!hooks.loadTestDefinition(path)) {
    host_.MsgBox("Error loading test setup file: " + path);
    return false;
  }
  // Without calInfoFileOfTest, an empty name is passed to loadCalInfo.
  const std::string calInfo = hooks.calInfoFileOfTest ? hooks.calInfoFileOfTest() : std::string();
  // Returns true only after the definition and the calibration info both load and the window
  // opens.
  if (hooks.loadCalInfo && hooks.loadCalInfo(calInfo)) {
    if (!hooks.openTestDefinition) return false;
    hooks.openTestDefinition();
    return true;
  }
  // A message is shown only when loadCalInfo exists and failed. Without that hook the result is
  // false with no message, and the window is never opened.
  if (hooks.loadCalInfo) host_.MsgBox("Error loading calinfo file: " + calInfo);
  return false;
}

}  // namespace brimtal

// The operator of a command-line run: messages go to the terminal, questions are asked there
// when someone sits at it, answered Yes/OK with --yes where that is safe, and otherwise refused
// (the run then stops: nobody can answer). Waits sleep on the signal descriptor, so Ctrl-C
// (SIGINT, SIGTERM) halts a run like the Halt button; with a virtual clock they take no time.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "shell/Host.h"
#include "shell/Printer.h"

namespace brimtal {

class VirtualClock;

class TerminalHost final : public Host {
 public:
  struct Options {
    bool assumeYes = false;    // --yes
    bool interactive = false;  // someone at the terminal answers
    VirtualClock* virtualClock = nullptr;
    int signalFd = -1;  // signalfd of SIGINT and SIGTERM, -1 for none
    std::FILE* out = stderr;
    int inFd = 0;  // where answers are read
  };

  // haltFlag: the run's halt flag, set by a signal or an unanswerable question (SetHaltFlag
  // when the flag is made after the host).
  explicit TerminalHost(Options options, bool* haltFlag = nullptr);
  void SetHaltFlag(bool* haltFlag) { haltFlag_ = haltFlag; }

  // A question the run's own program answers (the save question of a runner that saves by
  // itself, say): given the text and buttons, an answer or nothing to ask as usual.
  using Policy = std::function<std::optional<MsgAnswer>(const std::string& text, MsgButtons)>;
  void SetPolicy(Policy policy) { policy_ = std::move(policy); }

  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                   const std::string& title) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) override;
  void DoEvents(int maxWaitMs) override;
  void SetBusy(bool) override {}
  void StartTone(int, int) override {}
  void Beep() override {}
  std::string FileDialog(const FileDialogRequest& request) override;
  std::string PickDirectory(const std::string&, const std::string&) override { return {}; }
  std::unique_ptr<Printer> PrinterDialog(const PrinterDialogRequest&) override { return nullptr; }
  std::string AppTitle() const override { return "brimtal-run"; }

  // A signal arrived (the run was interrupted).
  bool Interrupted() const { return interrupted_; }
  // A question came that nobody could answer; its text.
  const std::string& Unanswered() const { return unanswered_; }
  // Writes a line to the terminal (ends a progress line first).
  void Say(const std::string& text);
  // The progress line: rewritten in place on a terminal, else left out.
  void Progress(const std::string& text);

 private:
  // Waits up to timeoutMs for a signal; true when one arrived (the halt flag is then set).
  bool WaitForSignal(int timeoutMs);
  // A line typed by the operator, or nothing when a signal came first or input ended.
  std::optional<std::string> ReadAnswer();
  void EndProgress();

  Options options_;
  bool* haltFlag_;
  Policy policy_;
  bool interrupted_ = false;
  std::string unanswered_;
  bool progressShown_ = false;
  bool progressToTerminal_ = false;
};

}  // namespace brimtal

// The operator of a command-line run.
#include "runner/TerminalHost.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "shell/Clock.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

// The key hint printed after a question; each hint names exactly the keys AnswerOf accepts for
// those buttons, and an unknown button value gets no hint.
const char* ButtonsHint(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK: return "[Enter]";
    case MsgButtons::OKCancel: return "[Enter = OK, c = Cancel]";
    case MsgButtons::YesNo: return "[y/n]";
    case MsgButtons::YesNoCancel: return "[y/n/c]";
    case MsgButtons::RetryCancel: return "[r = Retry, c = Cancel]";
  }
  return "";
}

// The answer a typed line gives, or nothing when it fits none of the buttons.
std::optional<MsgAnswer> AnswerOf(const std::string& typed, MsgButtons buttons) {
  // Trimmed and lowered first, so " Yes", "Y" and "yes" all give the same answer.
  const std::string t = vbtext::ToLower(vbtext::Trim(typed));
  switch (buttons) {
    // With a single OK button any typed line answers OK, since there is nothing else it could
    // mean.
    case MsgButtons::OK: return MsgAnswer::OK;
    case MsgButtons::OKCancel:
      // A bare Enter gives OK, as the "[Enter = OK, ...]" hint promises.
      if (t.empty() || t == "o" || t == "ok") return MsgAnswer::OK;
      if (t == "c" || t == "cancel") return MsgAnswer::Cancel;
      return std::nullopt;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      if (t == "y" || t == "yes") return MsgAnswer::Yes;
      if (t == "n" || t == "no") return MsgAnswer::No;
      // "c" cancels only when a Cancel button exists; for YesNo it fits nothing and MsgBox asks
      // again.
      if (buttons == MsgButtons::YesNoCancel && (t == "c" || t == "cancel")) {
        return MsgAnswer::Cancel;
      }
      return std::nullopt;
    case MsgButtons::RetryCancel:
      if (t == "r" || t == "retry") return MsgAnswer::Retry;
      if (t == "c" || t == "cancel") return MsgAnswer::Cancel;
      return std::nullopt;
  }
  return std::nullopt;
}

// What --yes answers: the affirmative button.
MsgAnswer Affirmative(MsgButtons buttons) {
  // OK and OKCancel fall to the default and get OK.
  switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    default: return MsgAnswer::OK;
  }
}

// What a question nobody can answer gets: the answer that stops.
MsgAnswer Refusal(MsgButtons buttons) {
  // YesNoCancel, OKCancel and RetryCancel get Cancel; a lone OK button has nothing else to give,
  // so OK.
  switch (buttons) {
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::OK: return MsgAnswer::OK;
    default: return MsgAnswer::Cancel;
  }
}

// A message that only informs (an error or a warning): nobody needs to answer it.
bool OnlyInforms(MsgButtons buttons, MsgIcon icon) {
  // Only a plain OK box with an error or warning icon; an OK box with any other icon still goes
  // through the asking, --yes and refusal paths in MsgBox.
  return buttons == MsgButtons::OK && (icon == MsgIcon::Critical || icon == MsgIcon::Exclamation);
}

}  // namespace

// Progress lines are drawn only when out is a terminal, so redirected output gets no
// carriage-return clutter.
TerminalHost::TerminalHost(Options options, bool* haltFlag)
    : options_(options),
      haltFlag_(haltFlag),
      progressToTerminal_(options.out != nullptr && isatty(fileno(options.out)) == 1) {}

void TerminalHost::EndProgress() {
  // Ends a drawn progress line with a newline so the next text starts on its own line.
  if (progressShown_ && progressToTerminal_) std::fputs("\n", options_.out);
  progressShown_ = false;
}

void TerminalHost::Say(const std::string& text) {
  EndProgress();
  std::fprintf(options_.out, "%s\n", text.c_str());
  std::fflush(options_.out);
}

void TerminalHost::Progress(const std::string& text) {
  if (!progressToTerminal_) return;
  // "\r" returns to the line's start and the 100-column padding overwrites what a longer earlier
  // progress text left behind.
  std::fprintf(options_.out, "\r%-100s", text.c_str());
  std::fflush(options_.out);
  progressShown_ = true;
}

bool TerminalHost::WaitForSignal(int timeoutMs) {
  // Without a signal descriptor nothing can interrupt: a real wait sleeps by polling no
  // descriptors, a virtual clock wait takes no real time, and the result is always false.
  if (options_.signalFd < 0) {
    if (timeoutMs > 0 && options_.virtualClock == nullptr) {
      pollfd none{};
      poll(&none, 0, timeoutMs);
    }
    return false;
  }
  pollfd fd{options_.signalFd, POLLIN, 0};
  const int ready = poll(&fd, 1, timeoutMs);
  if (ready <= 0) return false;
  signalfd_siginfo info{};
  // Reads records until a read yields less than a whole one, so queued signals are consumed and
  // the same Ctrl-C is not reported again by the next poll.
  while (read(options_.signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  interrupted_ = true;
  if (haltFlag_ != nullptr) *haltFlag_ = true;
  return true;
}

void TerminalHost::DoEvents(int maxWaitMs) {
  // Checks for a pending signal without waiting, then moves virtual time by the offered slice: a
  // 20 ms pump advances 20 ms, and a 0 ms offer still advances 1 ms so a deadline loop ends.
  if (options_.virtualClock != nullptr) {
    WaitForSignal(0);
    // Virtual time moves by what the wait offers, at least a millisecond, so no wait stalls.
    options_.virtualClock->Advance(maxWaitMs > 0 ? maxWaitMs : 1);
    return;
  }
  WaitForSignal(maxWaitMs > 0 ? maxWaitMs : 0);
}

std::optional<std::string> TerminalHost::ReadAnswer() {
  std::string line;
  for (;;) {
    pollfd fds[2] = {{options_.inFd, POLLIN, 0}, {options_.signalFd, POLLIN, 0}};
    const int count = options_.signalFd >= 0 ? 2 : 1;
    // A question waits for its operator, but a signal still ends it.
    if (poll(fds, count, 500) < 0 && errno != EINTR) return std::nullopt;
    // A signal wins over typed input: WaitForSignal(0) consumes it and sets the halt flag, and the
    // question gets no answer.
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
      WaitForSignal(0);
      return std::nullopt;
    }
    // POLLHUP counts as readable so a closed input reaches read, which returns 0 and ends the
    // question instead of looping.
    if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
    char c = 0;
    // One byte at a time, so nothing after the newline is taken from the descriptor before the
    // next question.
    const ssize_t got = read(options_.inFd, &c, 1);
    // End of input or a read error; characters typed without a final newline are dropped and
    // MsgBox refuses.
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

MsgAnswer TerminalHost::MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                               const std::string& title) {
  std::string shown = text;
  // Each "\r\n" becomes a newline and two spaces so continuation lines are indented; the search
  // resumes at the replacement, which holds no "\r\n", so it cannot loop.
  for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) {
    shown.replace(at, 2, "\n  ");
  }
  const char* kind = icon == MsgIcon::Critical      ? "Error: "
                     : icon == MsgIcon::Exclamation ? "Warning: "
                                                    : "";
  const std::string heading = title.empty() ? std::string() : title + ": ";
  // The policy sees the original text, before anything is printed; an empty result falls through
  // to the usual handling.
  if (policy_) {
    if (const auto answer = policy_(text, buttons)) return *answer;
  }
  if (OnlyInforms(buttons, icon)) {
    Say(std::string(kind) + heading + shown);
    return MsgAnswer::OK;
  }
  if (options_.interactive) {
    // Repeats until a line fits: "maybe" to a y/n question asks again.
    for (;;) {
      Say(std::string(kind) + heading + shown + " " + ButtonsHint(buttons));
      const auto typed = ReadAnswer();
      if (!typed) return Refusal(buttons);
      if (const auto answer = AnswerOf(*typed, buttons)) return *answer;
    }
  }
  // --yes applies only when nobody is at the terminal.
  if (options_.assumeYes) {
    Say(std::string(kind) + heading + shown + " (answered by --yes)");
    return Affirmative(buttons);
  }
  Say(std::string(kind) + heading + shown);
  // Only the first unanswered question is kept for Unanswered, in its raw text.
  if (unanswered_.empty()) unanswered_ = text;
  // Nobody can answer: the run stops.
  if (haltFlag_ != nullptr) *haltFlag_ = true;
  return Refusal(buttons);
}

std::optional<std::string> TerminalHost::InputBox(const std::string& prompt,
                                                  const std::string& title,
                                                  const std::string& defaultText) {
  // Even with --yes an input box is not answered without an operator; unlike MsgBox this records
  // the prompt but leaves the halt flag alone.
  if (!options_.interactive) {
    if (unanswered_.empty()) unanswered_ = prompt;
    return std::nullopt;
  }
  Say((title.empty() ? std::string() : title + ": ") + prompt + " [" + defaultText + "]");
  auto typed = ReadAnswer();
  // A bare Enter takes the default; a signal or end of input gives nothing.
  if (typed && typed->empty()) return defaultText;
  return typed;
}

std::string TerminalHost::FileDialog(const FileDialogRequest& request) {
  // Files come from the command line; a run that would ask for one gets none.
  if (unanswered_.empty()) unanswered_ = request.title;
  return {};
}

}  // namespace brimtal

// Path shortening, the file-dialog filter choice, number prompts, the busy pointer and window
// placement.
#include "shell/BmGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shell/FileIo.h"
#include "shell/Host.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

// Keeps empty parts and always returns at least one: "a||b" gives "a", "", "b"; empty text gives
// one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string ShortenPath(std::string_view path) {
  if (path.empty()) return {};
  const auto parts = Split(path, kPathSeparator);
  // A leading separator makes an empty first part: "/home/u/docs/f.txt" has five parts and becomes
  // "/.../f.txt", while "/a/b" has three and stays unchanged.
  if (parts.size() < 4) return std::string(path);
  return parts.front() + kPathSeparator + "..." + kPathSeparator + parts.back();
}

std::string FileNameOfPath(std::string_view path) {
  const auto last = path.rfind(kPathSeparator);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

int ChooseFilterIndex(std::string_view filter, std::string_view preferredPattern) {
  if (preferredPattern.empty()) return 1;
  const auto parts = Split(filter, '|');
  // Patterns sit at odd indices; a trailing description without a pattern is dropped by the
  // division. For "Text|*.txt|All|*.*" and "*.*", parts[3] matches and the result is 2; no match
  // also gives the last pair, 2; an empty filter has no pairs and gives 1.
  const int pairs = static_cast<int>(parts.size() / 2);
  for (int i = 0; i < pairs; ++i) {
    if (parts[static_cast<std::size_t>(2 * i + 1)] == preferredPattern) return i + 1;
  }
  return pairs > 0 ? pairs : 1;
}

std::string PickFile(Host& host, bool save, const std::string& filter, const std::string& title,
                     const std::string& preferredPattern, const std::string& startDir,
                     const std::string& proposedName) {
  FileDialogRequest request;
  request.save = save;
  request.title = title;
  request.filter = filter;
  request.filterIndex = ChooseFilterIndex(filter, preferredPattern);
  request.startDir = startDir;
  request.proposedName = proposedName;
  request.confirmOverwrite = save;
  return host.FileDialog(request);
}

std::optional<double> AskNumber(Host& host, const std::string& prompt,
                                const std::string& defaultText) {
  const std::optional<std::string> answer = host.InputBox(prompt, {}, defaultText);
  // A cancel or a blank answer returns nothing without any message; only a non-number shows the
  // error box.
  if (!answer || vbtext::Trim(*answer).empty()) return std::nullopt;
  const std::optional<double> number = vbtext::ToNumber(*answer);
  if (!number) host.MsgBox(ErrorNumberText(MakeFileError(vberr::kTypeMismatch)));
  return number;
}

BusyPointer::BusyPointer(Host& host) : host_(host) {
  host_.SetBusy(true);
}

BusyPointer::~BusyPointer() {
  host_.SetBusy(false);
}

std::optional<ScreenPoint> PlaceWindowPosition(std::string_view position, int width, int height,
                                               const ScreenRect& screen) {
  if (position.size() <= 2) return std::nullopt;
  const auto comma = position.find(',');
  // Without a comma the whole text is the left coordinate and top is 0.
  const double left = vbtext::Val(position.substr(0, comma));
  const double top =
      comma == std::string_view::npos ? 0.0 : vbtext::Val(position.substr(comma + 1));
  // No screen is this large: such a position was never the window's, and is ignored as if none
  // were stored.
  if (!(std::fabs(left) <= kSanePositionLimit && std::fabs(top) <= kSanePositionLimit)) {
    return std::nullopt;
  }
  const ScreenPoint stored{static_cast<int>(vbtext::RoundHalfEven(left)),
                           static_cast<int>(vbtext::RoundHalfEven(top))};
  // In 64 bits, so that no sum of a position and a size can overflow.
  const std::int64_t x = stored.x;
  const std::int64_t y = stored.y;
  // Example: on a 1920x1080 screen at 0,0, an 800x600 window stored at 1500,100 ends at 2300 >
  // 1920, so it is centred at 560,240.
  const bool offScreen = x < screen.x || y < screen.y ||
                         x + width > std::int64_t{screen.x} + screen.width ||
                         y + height > std::int64_t{screen.y} + screen.height;
  if (!offScreen) return stored;
  // A window larger than the screen gets a centre before the screen's edge, i.e. a smaller or
  // negative coordinate.
  return ScreenPoint{screen.x + (screen.width - width) / 2,
                     screen.y + (screen.height - height) / 2};
}

ScreenRect KeepOnScreen(const ScreenRect& window, const ScreenRect& screen) {
  ScreenRect placed = window;
  // The upper bound is never below 0, so clamp's bounds stay ordered even for a negative screen
  // size; negative window sizes become 0.
  placed.width = std::clamp(window.width, 0, std::max(screen.width, 0));
  placed.height = std::clamp(window.height, 0, std::max(screen.height, 0));
  // Because the size was cut to the screen's, right is never left of screen.x: a 400-wide window
  // at x 1800 on a 1920-wide screen moves to 1520.
  const std::int64_t right = std::int64_t{screen.x} + screen.width - placed.width;
  const std::int64_t bottom = std::int64_t{screen.y} + screen.height - placed.height;
  placed.x = static_cast<int>(std::clamp<std::int64_t>(window.x, screen.x, right));
  placed.y = static_cast<int>(std::clamp<std::int64_t>(window.y, screen.y, bottom));
  return placed;
}

}  // namespace brimtal

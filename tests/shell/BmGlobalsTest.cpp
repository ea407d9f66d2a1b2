// Shared routines: comparisons, path shortening, the filter choice, number prompts, the busy
// pointer and window placement.
#include <gtest/gtest.h>

#include "shell/BmGlobals.h"
#include "shell/ScriptedHost.h"

namespace brimtal {
namespace {

TEST(BmGlobals, MinAndMaxOfEqualValues) {
  // Equal arguments give that value back, and mixed signs and doubles work too.
  EXPECT_EQ(MaxOf(3, 3), 3);
  EXPECT_EQ(MinOf(3, 3), 3);
  EXPECT_EQ(MinOf(2.5, -1.0), -1.0);
  EXPECT_EQ(MaxOf(2.5, -1.0), 2.5);
}

TEST(BmGlobals, ShortenPathKeepsFirstAndLastOfFourOrMoreParts) {
  // A leading "/" counts as an empty first part. "/home/lab/cal/x.cal" has five parts, so the
  // middle becomes "...". "/cal/x.cal" has three and stays as it is, like "a/b/c". "a/b/c/d" has
  // four and is shortened.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/lab/cal/x.cal", "/.../x.cal"},
      {"/cal/x.cal", "/cal/x.cal"},
      {"cal/x.cal", "cal/x.cal"},
      {"a/b/c/d", "a/.../d"},
      {"a/b/c", "a/b/c"},
      {"", ""},
  };
  for (auto [path, shortened] : cases) EXPECT_EQ(ShortenPath(path), shortened) << path;
}

TEST(BmGlobals, FileNameOfPath) {
  EXPECT_EQ(FileNameOfPath("/home/lab/x.cal"), "x.cal");
  EXPECT_EQ(FileNameOfPath("x.cal"), "x.cal");
  // A path ending in "/" has an empty file name.
  EXPECT_EQ(FileNameOfPath("/home/"), "");
}

// The filter is a list of description|pattern pairs, and the index is the 1-based number of a
// pair. Empty gives 1. "*.lev" is the fourth pair. An unknown pattern gives the last pair, here 5.
// A lone "*.*" counts as one pair.
TEST(BmGlobals, FilterIndexFollowsThePreferredPattern) {
  const std::string filter =
      "Amp Power File (*.pwr)|*.pwr|Cable Loss File (*.los)|*.los|Factor File (*.fac)|*.fac|"
      "Test Level File (*.lev)|*.lev|All Files (*.*)|*.*";
  EXPECT_EQ(ChooseFilterIndex(filter, ""), 1);
  EXPECT_EQ(ChooseFilterIndex(filter, "*.lev"), 4);
  EXPECT_EQ(ChooseFilterIndex(filter, "*.xyz"), 5);
  EXPECT_EQ(ChooseFilterIndex("*.*", "*.lev"), 1);
}

TEST(BmGlobals, PickFileAsksTheHostWithTheChosenFilter) {
  ScriptedHost host;
  // The queued answers are used in order, and an empty answer makes PickFile return "".
  host.QueueFile("/lab/a.eqp");
  host.QueueFile("");
  EXPECT_EQ(PickFile(host, true, "Equipment Setup Files (*.eqp)|*.eqp|All Files|*.*",
                     "Select equipment file", "*.eqp", "/lab"),
            "/lab/a.eqp");
  EXPECT_EQ(PickFile(host, false, "A|*.a|B|*.b", "t", "*.z"), "");
  ASSERT_EQ(host.FileRequests().size(), 2u);
  // A save request must also confirm overwriting. "*.eqp" is the first pair, so the index is 1.
  EXPECT_TRUE(host.FileRequests()[0].save);
  EXPECT_TRUE(host.FileRequests()[0].confirmOverwrite);
  EXPECT_EQ(host.FileRequests()[0].filterIndex, 1);
  EXPECT_EQ(host.FileRequests()[0].startDir, "/lab");
  EXPECT_FALSE(host.FileRequests()[1].save);
  // "*.z" is in neither pair, so the last pair of two, index 2, is chosen.
  EXPECT_EQ(host.FileRequests()[1].filterIndex, 2);
}

TEST(BmGlobals, AskNumberEndsQuietlyOnCancelOrBlanksAndTellsWhatIsNoNumber) {
  struct Case {
    std::optional<std::string> answer;
    std::optional<double> number;
    std::vector<std::string> messages;
  };
  // The answer is trimmed, so " 1E3 " reads as 1000. Cancel, an empty answer and blanks give no
  // number and no message. Text after the number gives no number and one "Type mismatch" message.
  const Case cases[] = {
      {"80", 80.0, {}},
      {" 1E3 ", 1000.0, {}},
      {std::nullopt, std::nullopt, {}},
      {"", std::nullopt, {}},
      {"   ", std::nullopt, {}},
      {"80 MHz", std::nullopt, {"Error # 13\rType mismatch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancelled)"));
    // Each case has its own host, so the requests and messages of one case do not reach the next.
    ScriptedHost host;
    host.QueueInput(c.answer);
    EXPECT_EQ(AskNumber(host, "Enter Frequency in MHZ", "80"), c.number);
    EXPECT_EQ(host.MessageTexts(), c.messages);
    ASSERT_EQ(host.InputRequests().size(), 1u);
    EXPECT_EQ(host.InputRequests()[0].prompt, "Enter Frequency in MHZ");
    EXPECT_EQ(host.InputRequests()[0].title, "");
    EXPECT_EQ(host.InputRequests()[0].defaultText, "80");
  }
}

TEST(BmGlobals, BusyPointerLastsAsLongAsItsScope) {
  ScriptedHost host;
  {
    // The pointer is busy only while the BusyPointer exists and is cleared when it goes out of
    // scope.
    const BusyPointer busy(host);
    EXPECT_TRUE(host.Busy());
  }
  EXPECT_FALSE(host.Busy());
}

TEST(BmGlobals, PlaceWindowStaysPutCentresOrMoves) {
  const ScreenRect screen{0, 0, 1920, 1080};
  // An empty or malformed saved position gives no position.
  EXPECT_FALSE(PlaceWindowPosition("", 400, 300, screen).has_value());
  EXPECT_FALSE(PlaceWindowPosition("1,", 400, 300, screen).has_value());
  auto moved = PlaceWindowPosition("100,200", 400, 300, screen);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->x, 100);
  EXPECT_EQ(moved->y, 200);
  // Each of these puts the 400×300 window partly off the 1920×1080 screen: x < 0, y < 0, 1700 +
  // 400 > 1920, 900 + 300 > 1080. The window is then centred: (1920 − 400) / 2 = 760 and (1080 −
  // 300) / 2 = 390.
  for (const char* offScreen : {"-5,200", "100,-1", "1700,200", "100,900"}) {
    auto centred = PlaceWindowPosition(offScreen, 400, 300, screen);
    ASSERT_TRUE(centred.has_value()) << offScreen;
    EXPECT_EQ(centred->x, 760) << offScreen;
    EXPECT_EQ(centred->y, 390) << offScreen;
  }
  // Coordinates no screen has are no position at all; near the integer limits a position plus
  // the window's size must not overflow into a place on the screen.
  for (const char* insane :
       {"1e19,0", "2147483000,0", "0,2147483000", "-2147483000,10", "1000001,0"}) {
    EXPECT_FALSE(PlaceWindowPosition(insane, 400, 300, screen).has_value()) << insane;
  }
  // The screen reaches from −2000 to 1998000, so 999000 + 400 fits and keeps its place.
  const ScreenRect wide{-2000, 0, 2000000, 1080};
  auto far = PlaceWindowPosition("999000,10", 400, 300, wide);
  ASSERT_TRUE(far.has_value());
  EXPECT_EQ(far->x, 999000);
}

TEST(BmGlobals, KeepOnScreenMovesAndCutsAsLittleAsNeeded) {
  // The screen spans x 100 to 1100 and y 50 to 850.
  const ScreenRect screen{100, 50, 1000, 800};
  const struct {
    ScreenRect window;
    ScreenRect placed;
  } cases[] = {
      {{300, 200, 400, 300}, {300, 200, 400, 300}},  // already on the screen
      {{300, -120, 400, 300}, {300, 50, 400, 300}},  // above the top: moved down
      {{20, 700, 400, 300}, {100, 550, 400, 300}},   // left of and below the screen
      {{900, 200, 400, 300}, {700, 200, 400, 300}},  // past the right edge
      {{0, 0, 1200, 900}, {100, 50, 1000, 800}},     // larger than the screen: cut to it
      {{2147483000, -2147483000, 400, 300}, {700, 50, 400, 300}},
  };
  for (const auto& c : cases) {
    const ScreenRect placed = KeepOnScreen(c.window, screen);
    EXPECT_EQ(placed.x, c.placed.x) << c.window.x << "," << c.window.y;
    EXPECT_EQ(placed.y, c.placed.y) << c.window.x << "," << c.window.y;
    EXPECT_EQ(placed.width, c.placed.width);
    EXPECT_EQ(placed.height, c.placed.height);
  }
}

}  // namespace
}  // namespace brimtal

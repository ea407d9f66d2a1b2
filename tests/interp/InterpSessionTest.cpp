// The interp program's commands without windows: files, interpolation, decimal places,
// the table listing, saving and printing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interp/InterpSession.h"
#include "shell/Host.h"
#include "shell/Printer.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

const std::string kCoupler = test::DataFile("interp/coupler.fac");
const std::string kCable = test::DataFile("interp/cable.los");

class InterpSessionTest : public ::testing::Test {
 protected:
  void LoadCoupler() {
    host_.QueueFile(kCoupler);
    ASSERT_TRUE(session_.New());
  }
  // Both choices default to true, the same as the option buttons the windows start with
  // (logarithmic, emission), so a bare At("x") is what the window would show for x.
  std::optional<std::string> At(const std::string& freq, bool logarithmic = true,
                                bool emission = true) {
    return session_.Interpolate(freq, logarithmic, emission);
  }

  test::TempDir dir_;
  // Its second argument is the title the session shows as its caption before any file is loaded
  // and puts on its message boxes as their title.
  ScriptedHost host_{nullptr, "Interp"};
  // Declared after host_ because members are built in declaration order and the session is handed
  // host_ at construction.
  InterpSession session_{host_};
};

TEST_F(InterpSessionTest, StartsWithoutATable) {
  EXPECT_FALSE(session_.HasTable());
  EXPECT_EQ(session_.Caption(), "Interp");
  EXPECT_EQ(session_.FromText(), "");
  EXPECT_EQ(session_.DecimalPlaces(), 2);
  // No table: the class says so, then the result reads N/A.
  EXPECT_EQ(At("10"), "N/A");
  // The message comes from the empty table, and the session still answers "N/A" rather than
  // nullopt, so a missing table is treated like a frequency out of range.
  EXPECT_EQ(host_.MessageTexts(), std::vector<std::string>{"No calibration points in interp file"});
}

TEST_F(InterpSessionTest, NewShowsTheFileNameAndTheRange) {
  LoadCoupler();
  ASSERT_EQ(host_.FileRequests().size(), 1u);
  const FileDialogRequest& request = host_.FileRequests()[0];
  EXPECT_EQ(request.title, "Select interpolation file");
  EXPECT_EQ(request.filter, "*.*");
  EXPECT_EQ(request.filterIndex, 1);
  EXPECT_FALSE(request.save);
  EXPECT_TRUE(session_.HasTable());
  EXPECT_EQ(session_.Caption(), "coupler.fac");
  EXPECT_EQ(session_.FromText(), "0.15");
  EXPECT_EQ(session_.ToText(), "80");
  EXPECT_EQ(session_.LastPath(), kCoupler);
}

TEST_F(InterpSessionTest, NewThatFailsLeavesTheTableItsCaptionAndItsRange) {
  LoadCoupler();
  const std::string bad = dir_.File("bad.fac");
  // A title line with no points after it is too short to load, which makes New fail partway
  // through reading.
  test::WriteFileBytes(bad, "only a title\r\n");
  host_.QueueFile(bad);
  EXPECT_FALSE(session_.New());
  EXPECT_TRUE(session_.HasTable());
  EXPECT_EQ(session_.Caption(), "coupler.fac");
  EXPECT_EQ(session_.FromText(), "0.15");
  EXPECT_EQ(session_.ToText(), "80");
  // The old table still answers, so a failed read must not replace or clear the loaded points.
  EXPECT_EQ(session_.Interpolate("80", true, true), std::optional<std::string>("1.75"));
  EXPECT_EQ(host_.MessageTexts(), std::vector<std::string>{"Unexpected end of file in " + bad});
}

TEST_F(InterpSessionTest, CancelledDialogsChangeNothing) {
  LoadCoupler();
  // Three empty answers cancel New, Include and SaveAs in turn, and the null printer stands for a
  // cancelled print dialog; AllAnswersUsed then shows that each call did reach its dialog.
  for (int i = 0; i < 3; ++i) host_.QueueFile("");
  host_.QueuePrinter(nullptr);
  EXPECT_FALSE(session_.New());
  EXPECT_FALSE(session_.Include());
  EXPECT_FALSE(session_.SaveAs());
  session_.Print();
  EXPECT_TRUE(session_.HasTable());
  EXPECT_EQ(session_.Caption(), "coupler.fac");
  EXPECT_TRUE(host_.Messages().empty());
  EXPECT_TRUE(host_.AllAnswersUsed());
}

TEST_F(InterpSessionTest, IncludeNarrowsTheRangeAndExtendsTheCaption) {
  LoadCoupler();
  host_.QueueFile(kCable);
  ASSERT_TRUE(session_.Include());
  EXPECT_EQ(session_.Caption(), "coupler.fac-cable.los");
  // The range becomes the overlap of both tables: the coupler's 0.15 to 80 and the cable's ends
  // give max(0.15, 1) = 1 and min(80, 50) = 50.
  EXPECT_EQ(session_.FromText(), "1");
  EXPECT_EQ(session_.ToText(), "50");
}

TEST_F(InterpSessionTest, IncludeOutsideTheRangeIsRefused) {
  LoadCoupler();
  const std::string far = dir_.File("far.fac");
  // A table from 100 to 200 does not overlap 0.15 to 80 at all, so there is no range to narrow to.
  test::WriteFileBytes(far, "100, 1\r\n200, 2\r\n");
  host_.QueueFile(far);
  EXPECT_FALSE(session_.Include());
  EXPECT_EQ(session_.Caption(), "coupler.fac");
  EXPECT_EQ(session_.ToText(), "80");
  EXPECT_EQ(host_.MessageTexts(),
            std::vector<std::string>{"Data in file " + far +
                                     " does not coincide with previous cal data."});
}

TEST_F(InterpSessionTest, InterpolateTextsAndChoices) {
  LoadCoupler();
  // Each case gives the text typed, the two choices and the expected text; "N/A" means out of
  // range, not refused.
  const struct {
    const char* freq;
    bool logarithmic;
    bool emission;
    std::optional<std::string> result;
  } cases[] = {
      {"0.15", true, true, "-3.2"},  // the first point itself
      {"80", true, true, "1.75"},    // the last point itself
      {"0.149999", true, true, "N/A"}, {"80.000001", true, true, "N/A"},
      {"30", true, true, "0.5"},      // emission: the lower value at the step
      {"30", true, false, "2."},      // immunity: the higher
      {"5.5", false, true, "-0.63"},  // linear between (1, -1.5) and (10, 0.25): -0.625
      {"5.5", true, true, "-0.2"},    // logarithmic
      {" 1E1 ", true, true, "0.25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(At(c.freq, c.logarithmic, c.emission), c.result) << c.freq;
  }
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(InterpSessionTest, RefusedFrequencyTexts) {
  LoadCoupler();
  // Refused input gives nullopt, unlike "N/A": an empty box and text that is not wholly a number
  // each get their own prompt.
  EXPECT_EQ(At(""), std::nullopt);
  EXPECT_EQ(At("ten"), std::nullopt);
  EXPECT_EQ(At("10 MHz"), std::nullopt);
  EXPECT_EQ(host_.MessageTexts(),
            (std::vector<std::string>{"Try entering a frequency", "Try entering a number",
                                      "Try entering a number"}));
  EXPECT_EQ(host_.Messages()[0].icon, MsgIcon::None);
  // These prompts carry no icon and use the host's title.
  EXPECT_EQ(host_.Messages()[0].title, "Interp");
}

TEST_F(InterpSessionTest, DecimalPlacesAreAskedUntilTheAnswerIsANumber) {
  LoadCoupler();
  // A cancel, an empty answer and a word are each asked again; the fourth answer, 3.5, is
  // accepted, so exactly four requests are made.
  host_.QueueInput(std::nullopt);
  host_.QueueInput("");
  host_.QueueInput("three");
  host_.QueueInput("3.5");
  session_.AskDecimalPlaces();
  EXPECT_EQ(session_.DecimalPlaces(), 4);  // halves go to the even neighbour
  ASSERT_EQ(host_.InputRequests().size(), 4u);
  for (const auto& request : host_.InputRequests()) {
    EXPECT_EQ(request.prompt, "Enter number of decimal places");
    EXPECT_EQ(request.title, "Decimal Places");
    // The default offered stays at the current setting of 2 on every retry.
    EXPECT_EQ(request.defaultText, "2");
  }
  // With four places the linear value -0.625 shows in full instead of "-0.63".
  EXPECT_EQ(At("5.5", false), "-0.625");
  // Negative answers end up as 0 and huge ones as 15, the same limit as the pattern below; 2.5
  // rounds to the even 2.
  const std::pair<const char*, int> answers[] = {{"0", 0}, {"-2", 0}, {"2.5", 2}, {"1E9", 15}};
  for (const auto& [answer, places] : answers) {
    host_.QueueInput(answer);
    session_.AskDecimalPlaces();
    EXPECT_EQ(session_.DecimalPlaces(), places) << answer;
  }
}

TEST(InterpPatterns, DecimalPlacesPattern) {
  // One '#' per place after "0.", so trailing zeros are not shown; the count is held between 0 and
  // 15.
  EXPECT_EQ(DecimalPlacesPattern(2), "0.##");
  EXPECT_EQ(DecimalPlacesPattern(0), "0.");
  EXPECT_EQ(DecimalPlacesPattern(-1), "0.");
  EXPECT_EQ(DecimalPlacesPattern(99), "0.###############");
}

TEST_F(InterpSessionTest, ZeroDecimalPlacesKeepThePoint) {
  const std::string path = dir_.File("level.lev");
  test::WriteFileBytes(path, "1, 3.7\r\n10, 3.14159\r\n100, 2.5\r\n");
  host_.QueueFile(path);
  ASSERT_TRUE(session_.New());
  EXPECT_EQ(At("10"), "3.14");
  EXPECT_EQ(At("100"), "2.5");
  host_.QueueInput("0");
  session_.AskDecimalPlaces();
  // 3.7 at zero places rounds to 4, and the point is kept, giving "4.".
  EXPECT_EQ(At("1"), "4.");
}

TEST_F(InterpSessionTest, TableListing) {
  ScriptedHost host;
  // A table with no points, on its own host, lists nothing, and the count still appears in the
  // caption.
  InterpClass empty(host);
  const TableListing none = ListTable(empty);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.caption, " 0 entries in table");
  LoadCoupler();
  const TableListing listing = ListTable(session_.Table());
  // The step at 30 MHz is stored as two points, which is how emission and immunity get different
  // values there; each row ends in CRLF.
  EXPECT_EQ(listing.text,
            " 0.15,   -3.2\r\n"
            " 1.0,   -1.5\r\n"
            " 10.0,   0.25\r\n"
            " 30.0,   0.5\r\n"
            " 30.0,   2.0\r\n"
            " 80.0,   1.75\r\n");
  EXPECT_EQ(listing.caption, " 6 entries in table");
}

TEST_F(InterpSessionTest, SaveAsProposesTheCaptionAndWritesTheTable) {
  LoadCoupler();
  const std::string path = dir_.File("merged.fac");
  host_.QueueFile(path);
  ASSERT_TRUE(session_.SaveAs());
  const FileDialogRequest& request = host_.FileRequests().back();
  EXPECT_EQ(request.title, "Select Filename");
  EXPECT_TRUE(request.save);
  EXPECT_TRUE(request.confirmOverwrite);
  // The save dialog proposes the current caption; after saving, the caption becomes the full path
  // chosen.
  EXPECT_EQ(request.proposedName, "coupler.fac");
  EXPECT_EQ(request.filter, "*.*");
  EXPECT_EQ(session_.Caption(), path);
  EXPECT_EQ(test::ReadFileBytes(path),
            "0.15, -3.2\r\n1, -1.5\r\n10, 0.25\r\n30, 0.5\r\n30, 2.0\r\n80, 1.75\r\n");
}

// The printer the dialog hands out is released after printing; this one prints onto a
// recording printer that the test keeps.
class PrinterInto final : public Printer {
 public:
  explicit PrinterInto(RecordingPrinter& target) : target_(target) {}
  void SetFont(const std::string& name, double size, bool bold) override {
    target_.SetFont(name, size, bold);
  }
  void PrintLine(const std::string& text) override { target_.PrintLine(text); }
  int CurrentY() const override { return target_.CurrentY(); }
  int PageHeight() const override { return target_.PageHeight(); }
  void NewPage() override { target_.NewPage(); }
  void EndDoc() override { target_.EndDoc(); }

 private:
  RecordingPrinter& target_;
};

TEST_F(InterpSessionTest, PrintsOnTheChosenPrinter) {
  LoadCoupler();
  RecordingPrinter pages;
  host_.QueuePrinter(std::make_unique<PrinterInto>(pages));
  session_.Print();
  ASSERT_EQ(pages.Pages().size(), 1u);
  // Four heading lines, then one line per point: six for the coupler table, so index 4 is the
  // first point and index 9 the last.
  ASSERT_EQ(pages.Pages()[0].size(), 4u + 6u);
  EXPECT_EQ(pages.Pages()[0][4], "               0.15         -3.2");
  EXPECT_EQ(pages.Pages()[0][9], "               80           1.75");
  EXPECT_TRUE(pages.Ended());
  EXPECT_TRUE(host_.Messages().empty());
}

// A host whose printer dialog fails; everything else is scripted.
class FailingPrinterDialogHost final : public Host {
 public:
  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                   const std::string& title) override {
    return scripted.MsgBox(text, buttons, icon, title);
  }
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) override {
    return scripted.InputBox(prompt, title, defaultText);
  }
  void DoEvents(int maxWaitMs) override { scripted.DoEvents(maxWaitMs); }
  void SetBusy(bool) override {}
  void StartTone(int, int) override {}
  void Beep() override {}
  std::string FileDialog(const FileDialogRequest& request) override {
    return scripted.FileDialog(request);
  }
  std::string PickDirectory(const std::string&, const std::string&) override { return {}; }
  std::unique_ptr<Printer> PrinterDialog(const PrinterDialogRequest&) override {
    throw PrinterError(482, "Printer error");
  }
  std::string AppTitle() const override { return "Interp"; }

  ScriptedHost scripted;
};

TEST(InterpSessionPrinting, PrinterDialogFailureNamesTheMenuAndTheFile) {
  FailingPrinterDialogHost host;
  InterpSession session(host);
  host.scripted.QueueFile(kCoupler);
  ASSERT_TRUE(session.New());
  session.Print();
  ASSERT_EQ(host.scripted.Messages().size(), 1u);
  // The error box joins the error number, its text, the menu item's name and the loaded file's
  // path with carriage returns.
  EXPECT_EQ(host.scripted.Messages()[0].text,
            "Error # 482\rPrinter error\rmnuFilePrint\r" + kCoupler);
  EXPECT_EQ(host.scripted.Messages()[0].icon, MsgIcon::Critical);
  EXPECT_EQ(host.scripted.Messages()[0].title, "Error");
}

}  // namespace
}  // namespace brimtal

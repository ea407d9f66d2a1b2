// Run data rows as texts and as the run data file.
#include "testing/RunData.h"

#include "shell/FileIo.h"
#include "shell/Printer.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

constexpr const char* kTitle = "                   Test Run Data";
constexpr const char* kNote =
    "Note: Data with asterisks indicates item first meeting leveling criteria.";
constexpr const char* kFullHeader =
    "Freq(MHz), SigGen(dBm), TestLev(dBuv), Probe(dBuA), FwdPwr(dBm), RevPwr(dBm)";
constexpr const char* kThresholdHeader = "Freq(MHz), Threshold, Comment";
constexpr const char* kSeparator = ", ";

// A missing value gives the mark alone, which is empty when there is no mark. Otherwise the mark
// follows the value, for example 12.34 with " **" gives "12.3 **".
std::string LevelCell(const std::optional<float>& value, const std::string& mark = {}) {
  if (!value) return mark;
  return vbtext::Format(*value, "##0.0") + mark;
}

// Only the first three cells are joined, since a threshold row's last three cells are empty.
std::string ThresholdLine(const std::array<std::string, kRunColumns>& cells) {
  return cells[0] + kSeparator + cells[1] + kSeparator + cells[2];
}

std::string StepLine(const std::array<std::string, kRunColumns>& cells) {
  std::string line = cells[0];
  for (std::size_t i = 1; i < cells.size(); ++i) line += kSeparator + cells[i];
  return line;
}

constexpr const char* kFont = "Courier New";
// The error number reported when printing fails with an exception other than PrinterError.
constexpr int kPrinterError = 482;
// The page's top margin and the line below which no row starts, in hundredths of its height.
constexpr int kTopMarginPercent = 5;
constexpr int kLastRowPercent = 90;
// Enough empty lines to reach the top margin on any page a printer can have.
constexpr int kMostMarginLines = 20;

// Empty lines are printed until CurrentY reaches 5% of the page height. The comparison is done by
// multiplying, so there is no rounding from integer division; on a page 1000 high the loop stops
// once y is 50 or more. The cap of kMostMarginLines ends the loop even if CurrentY does not
// advance.
void SkipTopMargin(Printer& printer) {
  for (int i = 0;
       i < kMostMarginLines && printer.CurrentY() * 100 < printer.PageHeight() * kTopMarginPercent;
       ++i) {
    printer.PrintLine("");
  }
}

}  // namespace

std::array<std::string, kRunColumns> RunCellTexts(const RunRow& row) {
  if (row.Threshold) {
    return {vbtext::GeneralText(row.Freq),
            "Threshold " + vbtext::Format(row.OffsetDb, "#0.0") + "dB",
            row.Comment,
            "",
            "",
            ""};
  }
  return {vbtext::Format(row.Freq, "#0.0#####"),
          LevelCell(row.SigGen, row.SigGenMark),
          LevelCell(row.TestLevel),
          LevelCell(row.Induced, row.InducedMark),
          LevelCell(row.FwdPower, row.PowerMark),
          LevelCell(row.RevPower)};
}

std::vector<std::string> RunFileLines(const RunData& rows, RunFileForm form) {
  std::vector<std::string> lines{kTitle};
  if (form == RunFileForm::Full) {
    lines.emplace_back(kNote);
    lines.emplace_back(kFullHeader);
  } else {
    lines.emplace_back(kThresholdHeader);
  }
  for (const RunRow& row : rows) {
    // The threshold form drops step rows. The full form keeps threshold rows in their place among
    // the steps, each as a three-cell line.
    if (form == RunFileForm::Threshold && !row.Threshold) continue;
    const auto cells = RunCellTexts(row);
    lines.push_back(row.Threshold ? ThresholdLine(cells) : StepLine(cells));
  }
  return lines;
}

bool WriteRunFile(const std::string& path, const RunData& rows, RunFileForm form,
                  FileError& error) {
  return WriteTextLines(path, RunFileLines(rows, form), error);
}

bool PrintRunData(Host& host, Printer& printer, const RunData& rows, RunFileForm form) {
  const std::vector<std::string> lines = RunFileLines(rows, form);
  // The lines before the rows: the title, then the note and header or the threshold header.
  const std::size_t headerLines = form == RunFileForm::Full ? 3 : 2;
  try {
    // The title is printed in the large bold font, then the body font is set and a blank line
    // follows the title.
    SkipTopMargin(printer);
    printer.SetFont(kFont, 16, true);
    printer.PrintLine(lines[0]);
    printer.SetFont(kFont, 10, false);
    printer.PrintLine("");
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // Only row lines, from index headerLines on, can start a new page, so the note and header
      // are never split from the first row. Each new page gets its top margin again, but the
      // header is not repeated.
      if (i >= headerLines && printer.CurrentY() * 100 > printer.PageHeight() * kLastRowPercent) {
        printer.NewPage();
        SkipTopMargin(printer);
      }
      printer.PrintLine(lines[i]);
    }
    // EndDoc is reached only when every line printed.
    printer.EndDoc();
    return true;
  } catch (const PrinterError& e) {
    // A PrinterError keeps its own number and text. Any other exception is reported as
    // kPrinterError.
    ShowFileError(host, FileError{e.Number(), e.what()}, "frmRunTest.PrintRunData");
  } catch (const std::exception&) {
    ShowFileError(host, MakeFileError(kPrinterError), "frmRunTest.PrintRunData");
  }
  return false;
}

}  // namespace brimtal

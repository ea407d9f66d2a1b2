// Run data rows as texts and as the run data file.
#include "testing/RunData.h"

#include "shell/FileIo.h"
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

std::string LevelCell(const std::optional<float>& value, const std::string& mark = {}) {
  if (!value) return mark;
  return vbtext::Format(*value, "##0.0") + mark;
}

std::string ThresholdLine(const std::array<std::string, kRunColumns>& cells) {
  return cells[0] + kSeparator + cells[1] + kSeparator + cells[2];
}

std::string StepLine(const std::array<std::string, kRunColumns>& cells) {
  std::string line = cells[0];
  for (std::size_t i = 1; i < cells.size(); ++i) line += kSeparator + cells[i];
  return line;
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

}  // namespace brimtal

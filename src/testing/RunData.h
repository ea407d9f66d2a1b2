// The data of a test run: one row per frequency step as it was leveled, and one per threshold
// logged in manual mode, in the order they happened. The grid, the run data file (.run) and the
// printed reports are all made from these rows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace brimtal {

class Host;
class Printer;
struct FileError;

// The mark of the value that first met the leveling criteria, and of a forward power that
// reached the calibration's forward power + 2 dB.
inline constexpr const char* kReachedMark = " **";
inline constexpr const char* kPlus2Mark = " +2";

struct RunRow {
  bool Threshold = false;
  double Freq = 0;  // MHz
  // Step rows: what was last shown at the step (dBm, dBuV, dBuA, dBm, dBm); nothing where the
  // quantity was not measured.
  std::optional<float> SigGen;
  std::optional<float> TestLevel;
  std::optional<float> Induced;
  std::optional<float> FwdPower;
  std::optional<float> RevPower;
  std::string SigGenMark;
  std::string InducedMark;
  std::string PowerMark;
  // Threshold rows: the manual level offset (dB) and the operator's comment.
  float OffsetDb = 0;
  std::string Comment;

  bool operator==(const RunRow&) const = default;
};

using RunData = std::vector<RunRow>;

inline constexpr int kRunColumns = 6;
// The grid's header texts, in column order.
inline constexpr std::array<const char*, kRunColumns> kRunColumnHeaders = {
    "Freq MHz", "SG,dBm", "Lev dBuv", "Meas dBuA", "FPwr dBm", "RPwr dBm"};

// The six cell texts of a row as the grid shows them: a step row's frequency "#0.0#####",
// levels "##0.0" with their marks; a threshold row's frequency in plain decimal form,
// "Threshold " + offset ("#0.0") + "dB" and the comment.
std::array<std::string, kRunColumns> RunCellTexts(const RunRow& row);

enum class RunFileForm { Full, Threshold };

// The lines of a run data file: the title, then in full form the note, the header and every
// row; in threshold form the threshold header and the threshold rows only.
std::vector<std::string> RunFileLines(const RunData& rows, RunFileForm form);

// Writes the run data file in one step, replacing any file of that name (a failed write
// leaves the old one).
bool WriteRunFile(const std::string& path, const RunData& rows, RunFileForm form, FileError& error);

// Prints the run data document: the title in bold 16 point "Courier New", then in 10 point the
// lines of the run data file below it, starting each page a twentieth of the page down and
// breaking the page before a row that would start in its last tenth. False after the message
// when the printer fails.
bool PrintRunData(Host& host, Printer& printer, const RunData& rows, RunFileForm form);

}  // namespace brimtal

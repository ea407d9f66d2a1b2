// The factor editor's texts and files.
#include "factors/FactorEditing.h"

#include "factors/FactorText.h"
#include "factors/InterpClass.h"
#include "shell/FileIo.h"
#include "shell/VbText.h"

namespace brimtal {

std::optional<std::string> FactorFilterPattern(int filterDefault) {
  switch (filterDefault) {
    case 0: return "*.fac";
    case 1: return "*.lev";
    case 2: return "*.los";
    case 3: return "*.txt";
    case 4: return "*.*";
    default: return std::nullopt;
  }
}

std::string GridRowLabel(int row) {
  return " " + std::to_string(row);
}

std::string GridColumnHeading(int column) {
  return "Col  " + std::to_string(column);
}

std::string GridCellCaption(const std::string& rowLabel, const std::string& columnHeading) {
  return " " + rowLabel + " : " + columnHeading + " ";
}

std::string DeleteRowQuestion(int row) {
  return "There is data in Row " + std::to_string(row) + " ! Delete anyway?";
}

std::string DeleteColumnQuestion(int column) {
  return "There is data in Col " + std::to_string(column) + " ! Delete anyway?";
}

// Trims first, takes one leading sign, then accepts digits and at most one point: "-.5" passes,
// while "+" and "." fail because no digit is seen, and "1.2.3" fails at the second point.
bool IsFactorNumber(std::string_view text) {
  const std::string trimmed = vbtext::Trim(text);
  std::size_t pos = 0;
  if (pos < trimmed.size() && (trimmed[pos] == '+' || trimmed[pos] == '-')) ++pos;
  bool digits = false;
  bool point = false;
  for (; pos < trimmed.size(); ++pos) {
    const char c = trimmed[pos];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // A blank or empty text ends here as false, since no digit was met.
  return digits;
}

std::vector<FactorCells> FactorTableCells(InterpClass& table) {
  std::vector<double> freqs;
  std::vector<float> values;
  table.GetTable(freqs, values);
  std::vector<FactorCells> cells;
  // The last element of both arrays only marks the end.
  for (std::size_t i = 0; i + 1 < freqs.size(); ++i) {
    cells.push_back({PlainGeneralText(freqs[i]), PlainGeneralText(values[i])});
  }
  return cells;
}

bool IsEmptyFactorRow(const FactorCells& row) {
  return vbtext::Trim(row.freq).empty() && vbtext::Trim(row.value).empty();
}

// Blank rows are not named; row index 0 is reported as row 1.
std::vector<int> RowsThatAreNotPoints(const std::vector<FactorCells>& rows) {
  std::vector<int> named;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!IsEmptyFactorRow(rows[i]) && !FactorGridLine(rows[i].freq, rows[i].value)) {
      named.push_back(static_cast<int>(i) + 1);
    }
  }
  return named;
}

std::string RowsNotSavedMessage(const std::vector<int>& rows) {
  constexpr std::size_t kNamed = 10;
  std::string list;
  for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i) {
    // " and " goes only before the last number, so {2, 5, 7} reads "2, 5 and 7"; with twelve rows
    // the first ten are all joined by commas and " and 2 more" follows.
    if (i > 0) list += i + 1 == rows.size() ? " and " : ", ";
    list += std::to_string(rows[i]);
  }
  if (rows.size() > kNamed) list += " and " + std::to_string(rows.size() - kNamed) + " more";
  const bool one = rows.size() == 1;
  // With an empty list the message sends Retry to row 0.
  return std::string("Nothing was saved: ") + (one ? "row " : "rows ") + list +
         (one ? " does" : " do") +
         " not hold two numbers, a frequency and a factor, and would be left out of the "
         "file.\r\rRetry goes to row " +
         std::to_string(rows.empty() ? 0 : rows.front()) +
         " to mend it; Cancel goes back to editing.";
}

// Only filled rows are compared, in order and as exact text, so adding or removing blank rows is
// no change but "1.0" against "1" is.
bool FactorRowsDiffer(const std::vector<FactorCells>& a, const std::vector<FactorCells>& b) {
  auto filled = [](const std::vector<FactorCells>& rows) {
    std::vector<std::pair<std::string, std::string>> kept;
    for (const FactorCells& row : rows) {
      if (!IsEmptyFactorRow(row)) kept.emplace_back(row.freq, row.value);
    }
    return kept;
  };
  return filled(a) != filled(b);
}

std::optional<std::string> FactorGridLine(std::string_view freqText, std::string_view valueText) {
  if (!IsFactorNumber(freqText) || !IsFactorNumber(valueText)) return std::nullopt;
  // The line keeps each text as given, including any blanks that IsFactorNumber trimmed away.
  return std::string(freqText) + ", " + std::string(valueText);
}

bool SaveFactorGrid(Host& host, const std::string& path, const std::vector<FactorCells>& rows) {
  AtomicFileWriter writer;
  FileError error;
  if (writer.Open(path, error)) {
    for (const FactorCells& row : rows) {
      // Rows that are not two numbers are passed over without notice here, so callers check
      // RowsThatAreNotPoints first.
      if (const auto line = FactorGridLine(row.freq, row.value)) writer.WriteLine(*line);
    }
    // Only a successful Commit returns true; a failed Open or Commit both reach the same error box
    // with the error they set.
    if (writer.Commit(error)) return true;
  }
  ShowFileError(host, error, "frmEditFactor.SaveGrid", path);
  return false;
}

}  // namespace brimtal

// The measurement uncertainty of the test level: a budget of contributions, each with its value
// and distribution, kept in a small text file the laboratory edits, and the combined standard
// and expanded uncertainty computed from it as the GUM describes (uncorrelated contributions in
// dB, sensitivity 1, root sum of squares).
//
// The file: one contribution per line, "name = value, distribution[, k]"; value in dB; the
// distribution one of
//   normal      value is an expanded uncertainty with coverage factor k (default 2): u = value/k
//   standard    value is a standard uncertainty: u = value
//   rectangular value is the half-width of the interval: u = value/sqrt(3)
//   triangular  value is the half-width: u = value/sqrt(6)
//   u-shaped    value is the half-width (mismatch): u = value/sqrt(2)
// Blank lines and lines starting with '#' are ignored; a line "coverage = k" sets the coverage
// factor of the expanded uncertainty (2 unless given).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brimtal {

enum class Distribution { Normal, Standard, Rectangular, Triangular, UShaped };

struct Contribution {
  std::string name;
  double value = 0;  // dB, as written
  Distribution distribution = Distribution::Normal;
  double k = 2;  // normal only
  // The standard uncertainty, dB.
  double Standard() const;
};

struct UncertaintyBudget {
  std::vector<Contribution> contributions;
  double coverage = 2;
  // Root sum of squares of the standard uncertainties, dB.
  double CombinedStandard() const;
  double Expanded() const { return coverage * CombinedStandard(); }
};

// The name a distribution has in the file.
std::string DistributionName(Distribution distribution);

// Reads a budget; on failure nothing, and error says which line and why.
std::optional<UncertaintyBudget> ReadUncertaintyBudget(const std::string& path, std::string& error);
std::optional<UncertaintyBudget> ParseUncertaintyBudget(const std::string& text,
                                                        std::string& error);

}  // namespace brimtal

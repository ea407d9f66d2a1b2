// The uncertainty budget of the test level.
#include "report/Uncertainty.h"

#include <cmath>
#include <sstream>

#include "shell/FileIo.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

struct Named {
  const char* name;
  Distribution distribution;
};
// Names used in the file; parsing matches them ignoring case and DistributionName reads them back.
constexpr Named kDistributions[] = {
    {"normal", Distribution::Normal},           {"standard", Distribution::Standard},
    {"rectangular", Distribution::Rectangular}, {"triangular", Distribution::Triangular},
    {"u-shaped", Distribution::UShaped},
};

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(vbtext::Trim(part));
  // getline yields no empty field after a final comma, so it is added here: "0.5," gives two parts
  // and fails as an unknown distribution instead of passing as one field.
  if (!text.empty() && text.back() == ',') parts.emplace_back();
  return parts;
}

// A finite number, or nothing.
std::optional<double> Number(const std::string& text) {
  // Refuses infinite and NaN results too.
  const auto value = vbtext::ToNumber(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

// Divides the written value by the distribution's divisor; e.g. 0.8 dB normal with k = 2 gives
// 0.4, and 1.0 dB rectangular gives 0.577.
double Contribution::Standard() const {
  switch (distribution) {
    case Distribution::Normal: return value / k;
    case Distribution::Standard: return value;
    case Distribution::Rectangular: return value / std::sqrt(3.0);
    case Distribution::Triangular: return value / std::sqrt(6.0);
    case Distribution::UShaped: return value / std::sqrt(2.0);
  }
  return value;
}

// e.g. 0.4 and 0.3 give sqrt(0.16 + 0.09) = 0.5 dB, and with coverage 2 an expanded 1.0 dB; an
// empty budget gives 0.
double UncertaintyBudget::CombinedStandard() const {
  double sum = 0;
  for (const Contribution& c : contributions) sum += c.Standard() * c.Standard();
  return std::sqrt(sum);
}

std::string DistributionName(Distribution distribution) {
  for (const Named& named : kDistributions) {
    if (named.distribution == distribution) return named.name;
  }
  return "normal";
}

std::optional<UncertaintyBudget> ParseUncertaintyBudget(const std::string& text,
                                                        std::string& error) {
  UncertaintyBudget budget;
  std::istringstream in(text);
  std::string raw;
  // Counts every physical line, blank and comment lines too, so an error's line number matches the
  // file.
  int number = 0;
  const auto fail = [&error, &number](const std::string& why) {
    error = "Line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = vbtext::Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return fail("expected \"name = value, distribution\"");
    const std::string name = vbtext::Trim(line.substr(0, equals));
    const std::vector<std::string> fields = SplitCommas(line.substr(equals + 1));
    if (name.empty()) return fail("the contribution has no name");
    // Ignoring case; the line takes exactly one field, may appear anywhere, and a later one
    // replaces an earlier.
    if (vbtext::EqualsNoCase(name, "coverage")) {
      const auto k = fields.size() == 1 ? Number(fields[0]) : std::nullopt;
      if (!k || *k <= 0) return fail("the coverage factor must be a number above 0");
      budget.coverage = *k;
      continue;
    }
    // A third field is the coverage factor of a normal value.
    if (fields.size() < 2 || fields.size() > 3) {
      return fail("expected a value and a distribution after \"=\"");
    }
    Contribution c;
    c.name = name;
    const auto value = Number(fields[0]);
    // A negative value is refused; 0 is allowed and adds nothing to the sum.
    if (!value || *value < 0) return fail("the value must be a number of dB, 0 or more");
    c.value = *value;
    bool known = false;
    for (const Named& named : kDistributions) {
      if (vbtext::EqualsNoCase(fields[1], named.name)) {
        c.distribution = named.distribution;
        known = true;
      }
    }
    if (!known) {
      return fail("unknown distribution \"" + fields[1] +
                  "\" (normal, standard, rectangular, triangular or u-shaped)");
    }
    if (fields.size() == 3) {
      if (c.distribution != Distribution::Normal) {
        return fail("only a normal distribution takes a coverage factor");
      }
      std::string kText = fields[2];
      // Accepts "k=2", "K= 2" or a bare "2"; with a space before "=" nothing is stripped and the
      // text fails as no number, as does a lone "k=".
      if (kText.size() > 2 && (kText[0] == 'k' || kText[0] == 'K') && kText[1] == '=') {
        kText = vbtext::Trim(kText.substr(2));
      }
      const auto k = Number(kText);
      if (!k || *k <= 0) return fail("the coverage factor must be a number above 0");
      c.k = *k;
    }
    budget.contributions.push_back(c);
  }
  // A file of only blanks, comments and coverage lines is refused; this error names no line.
  if (budget.contributions.empty()) {
    number = 0;
    error = "The budget holds no contribution";
    return std::nullopt;
  }
  return budget;
}

std::optional<UncertaintyBudget> ReadUncertaintyBudget(const std::string& path,
                                                       std::string& error) {
  TextFileReader reader;
  FileError fileError;
  if (!reader.Open(path, fileError)) {
    error = "Cannot read " + path + ": " + fileError.description;
    return std::nullopt;
  }
  std::string text;
  std::string line;
  while (reader.ReadLine(line, fileError)) text += line + "\n";
  return ParseUncertaintyBudget(text, error);
}

}  // namespace brimtal

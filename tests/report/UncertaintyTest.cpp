// The uncertainty budget: each distribution's standard uncertainty, the combination and the
// coverage factor, the file's errors by line, and the example budget of the bench.
#include <gtest/gtest.h>

#include <cmath>

#include "report/Uncertainty.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

TEST(Uncertainty, DistributionsCombineAsRootSumOfSquares) {
  std::string error;
  const auto budget = ParseUncertaintyBudget(
      "# a comment\n"
      "\n"
      "Receiver = 0.6, normal, k=3\n"
      "Standard one = 0.2, standard\n"
      "Window = 0.3, RECTANGULAR\n"
      "Triangle = 0.6, triangular\n"
      "Mismatch = 0.4, u-shaped\n"
      "Certificate = 0.5, normal\n",
      error);
  ASSERT_TRUE(budget) << error;
  // Each value divided by its distribution's divisor: normal with k=3 gives 0.6/3 = 0.2; standard
  // is taken as it is; rectangular (case does not matter) divides by √3; triangular by √6;
  // u-shaped by √2; normal with no k divides by 2, so 0.5 gives 0.25. The comment line and the
  // blank line add no contribution.
  const double expected[] = {
      0.2, 0.2, 0.3 / std::sqrt(3.0), 0.6 / std::sqrt(6.0), 0.4 / std::sqrt(2.0), 0.25};
  ASSERT_EQ(budget->contributions.size(), std::size(expected));
  double sum = 0;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_NEAR(budget->contributions[i].Standard(), expected[i], 1e-12) << i;
    sum += expected[i] * expected[i];
  }
  // The contributions are combined as the root of the sum of their squares, and with no coverage
  // line the expanded value is twice that.
  EXPECT_NEAR(budget->CombinedStandard(), std::sqrt(sum), 1e-12);
  EXPECT_NEAR(budget->Expanded(), 2 * std::sqrt(sum), 1e-12);
  EXPECT_EQ(budget->contributions[2].distribution, Distribution::Rectangular);

  // A "coverage" line sets the factor: 0.3 × 3 = 0.9.
  const auto wider = ParseUncertaintyBudget("coverage = 3\nA = 0.3, standard\n", error);
  ASSERT_TRUE(wider) << error;
  EXPECT_NEAR(wider->Expanded(), 0.9, 1e-12);
}

TEST(Uncertainty, BadLinesAreNamedByNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"A 0.3 normal\n", "Line 1: expected \"name = value, distribution\""},
      {"# c\n = 0.3, normal\n", "Line 2: the contribution has no name"},
      {"A = 0.3\n", "Line 1: expected a value and a distribution after \"=\""},
      {"A = x, normal\n", "Line 1: the value must be a number of dB, 0 or more"},
      {"A = -1, normal\n", "Line 1: the value must be a number of dB, 0 or more"},
      {"A = 1e999, normal\n", "Line 1: the value must be a number of dB, 0 or more"},
      {"A = 0.3, gaussian\n",
       "Line 1: unknown distribution \"gaussian\" (normal, standard, rectangular, triangular or "
       "u-shaped)"},
      {"A = 0.3, rectangular, k=2\n", "Line 1: only a normal distribution takes a coverage factor"},
      {"A = 0.3, normal, k=0\n", "Line 1: the coverage factor must be a number above 0"},
      {"coverage = two\nA = 1, standard\n", "Line 1: the coverage factor must be a number above 0"},
      {"# nothing\n", "The budget holds no contribution"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseUncertaintyBudget(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  EXPECT_FALSE(ReadUncertaintyBudget("/nonexistent/budget.unc", error));
  // rfind with position 0 checks only that the message starts with this text. What follows it is
  // left open.
  EXPECT_EQ(error.rfind("Cannot read /nonexistent/budget.unc", 0), 0u) << error;
}

TEST(Uncertainty, TheBenchExampleGivesAnExpandedUncertaintyOfAboutOneAndAHalfDb) {
  std::string error;
  const auto budget =
      ReadUncertaintyBudget(test::ExampleFile("bench/bench-uncertainty.unc"), error);
  ASSERT_TRUE(budget) << error;
  // The example file must parse to exactly nine contributions.
  EXPECT_EQ(budget->contributions.size(), 9u);
  // Laboratories report 1 to 2 dB for this test; the example lies there.
  EXPECT_GT(budget->Expanded(), 1.0);
  EXPECT_LT(budget->Expanded(), 2.0);
}

}  // namespace
}  // namespace brimtal

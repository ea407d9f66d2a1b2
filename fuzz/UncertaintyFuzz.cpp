// The uncertainty budget (ParseUncertaintyBudget). A budget read gives a finite combined and
// expanded uncertainty; a refused one says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "report/Uncertainty.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  std::string error;
  const auto budget = ParseUncertaintyBudget(std::string(AsText(data, size)), error);
  if (!budget) {
    Check(!error.empty());
    return 0;
  }
  Check(!budget->contributions.empty());
  for (const Contribution& c : budget->contributions) {
    Check(!c.name.empty() && std::isfinite(c.Standard()) && c.Standard() >= 0);
    DistributionName(c.distribution);
  }
  Check(std::isfinite(budget->CombinedStandard()) && std::isfinite(budget->Expanded()));
  return 0;
}

// Axes of the run windows' plots.
#include "shell/ui/PlotAxes.h"

#include <QLogValueAxis>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace brimtal {

QLogValueAxis* NewFrequencyAxis() {
  auto* axis = new QLogValueAxis;
  axis->setBase(10);
  axis->setLabelFormat("%g");
  axis->setTitleText(QObject::tr("Frequency, MHz"));
  axis->setMinorTickCount(8);
  return axis;
}

void SetFrequencyRange(QLogValueAxis* axis, double lowMhz, double highMhz) {
  // A log axis cannot show zero or less, so a non-positive low becomes 0.01 and a high not above
  // low becomes one decade above it. For 0.15..80 MHz the range is 0.1 x 0.999 = 0.0999 to 100 x
  // 1.001 = 100.1.
  const double low = lowMhz > 0 ? lowMhz : 0.01;
  const double high = highMhz > low ? highMhz : low * 10;
  axis->setRange(std::pow(10.0, std::floor(std::log10(low))) * 0.999,
                 std::pow(10.0, std::ceil(std::log10(high))) * 1.001);
}

std::pair<double, double> ValueRange(const QList<QPointF>& points,
                                     std::pair<double, double> fallback) {
  if (points.isEmpty()) return fallback;
  const auto [low, high] =
      std::minmax_element(points.begin(), points.end(),
                          [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  return {low->y(), high->y()};
}

std::pair<double, int> StepsAround(std::pair<double, double> range, double step) {
  // For range -3.2..7.1 and step 5: from -5, to 10, three steps. A range of 10..10 gives zero
  // steps, raised to two, so the axis spans 10..20.
  const double from = std::floor(range.first / step) * step;
  const double to = std::ceil(range.second / step) * step;
  return {from, std::max(2, static_cast<int>(std::lround((to - from) / step)))};
}

void SetSteps(QValueAxis* axis, double from, int steps, double step) {
  // Ticks are anchored at from, so they fall on every step of the span rather than on multiples
  // chosen by the axis.
  axis->setRange(from, from + steps * step);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(from);
  axis->setTickInterval(step);
}

}  // namespace brimtal

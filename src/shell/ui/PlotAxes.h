// What the run windows' plots share: a logarithmic frequency axis over whole decades and dB
// axes in whole steps.
#pragma once

#include <QList>
#include <QPointF>
#include <utility>

class QLogValueAxis;
class QValueAxis;

namespace brimtal {

// A base-10 frequency axis titled "Frequency, MHz".
QLogValueAxis* NewFrequencyAxis();
// The whole decades around low..high MHz, a hair wider so that both end labels are drawn.
void SetFrequencyRange(QLogValueAxis* axis, double lowMhz, double highMhz);

// The lowest and highest y of the points; fallback when there are none.
std::pair<double, double> ValueRange(const QList<QPointF>& points,
                                     std::pair<double, double> fallback);
// The whole steps that hold a range: the first step's value and how many steps (at least 2).
std::pair<double, int> StepsAround(std::pair<double, double> range, double step);
// The axis from `from` over `steps` steps, a tick at every step.
void SetSteps(QValueAxis* axis, double from, int steps, double step);

}  // namespace brimtal

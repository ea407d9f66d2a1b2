// The test run as it goes, against frequency on a logarithmic axis: the generator level beside
// its calibrated level, the induced current beside its limit and the forward power beside its
// target, each pair in one colour with the calibration's value dashed. The margin to the limit
// or target is seen at a glance.
#pragma once

#include <QChartView>
#include <array>
#include <vector>

#include "report/Report.h"

class QLineSeries;
class QLogValueAxis;
class QValueAxis;

namespace brimtal {

class RunPlot : public QChartView {
  Q_OBJECT

 public:
  explicit RunPlot(QWidget* parent = nullptr);

  // The frequency range of the test (MHz) and which quantities the run measures.
  void Prepare(double startMhz, double stopMhz, bool induced, bool forward);
  // The plots of RunPlots: generator, induced current, forward power, each with the run's
  // values and the calibration's.
  void ShowPlots(const std::vector<ReportPlot>& plots);

  // The points of one series: plot (as in RunPlots) and series (0 the run, 1 the calibration).
  int PointCount(std::size_t plot, std::size_t series) const;
  bool QuantityShown(std::size_t plot) const;

 private:
  static constexpr std::size_t kQuantities = 3;
  std::array<std::array<QLineSeries*, 2>, kQuantities> series_{};
  std::array<QValueAxis*, kQuantities> axes_{};
  std::array<bool, kQuantities> shown_{};
  QLogValueAxis* freqAxis_;
};

}  // namespace brimtal

// A cable's insertion loss against frequency on a logarithmic axis, drawn as the insert run
// measures it: a connector that is not tightened shows as a notch at once.
#pragma once

#include <QChartView>
#include <vector>

#include "calibration/CableCal.h"

class QLineSeries;
class QLogValueAxis;
class QValueAxis;

namespace brimtal {

class LossPlot : public QChartView {
  Q_OBJECT

 public:
  explicit LossPlot(QWidget* parent = nullptr);

  void SetRange(double startMhz, double stopMhz);
  void Clear();
  // A step with its loss measured; steps without a loss are left out.
  void AddStep(const CableStep& step);

  int PointCount() const;

 private:
  void FitLossAxis();

  QLineSeries* loss_;
  QLogValueAxis* freqAxis_;
  QValueAxis* lossAxis_;
};

}  // namespace brimtal

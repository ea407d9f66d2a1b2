// The calibration as it is measured: the generator level and, when recorded, the forward power
// against frequency on a logarithmic frequency axis. A bad coupler or a saturating amplifier
// shows as a kink in these curves long before anyone reads it in a column of numbers.
#pragma once

#include <QChartView>
#include <vector>

#include "calibration/clsCalFile.h"

class QLineSeries;
class QLogValueAxis;
class QValueAxis;

namespace brimtal {

class CalPlot : public QChartView {
  Q_OBJECT

 public:
  explicit CalPlot(QWidget* parent = nullptr);

  // The frequency range of the set-up (MHz) and whether forward power is recorded.
  void Prepare(double startMhz, double stopMhz, bool forwardPower);
  void ShowRows(const std::vector<CalPoint>& rows);

  int PointCount() const;

 private:
  QLineSeries* sigGen_;
  QLineSeries* forward_;
  QLogValueAxis* freqAxis_;
  QValueAxis* sigGenAxis_;
  QValueAxis* forwardAxis_;
};

}  // namespace brimtal

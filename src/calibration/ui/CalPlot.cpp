// The calibration plot.
#include "calibration/ui/CalPlot.h"

#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "calibration/ui/PlotAxes.h"

namespace brimtal {

namespace {

constexpr double kStepDb = 5;

}  // namespace

CalPlot::CalPlot(QWidget* parent)
    : QChartView(parent),
      sigGen_(new QLineSeries),
      forward_(new QLineSeries),
      freqAxis_(NewFrequencyAxis()),
      sigGenAxis_(new QValueAxis),
      forwardAxis_(new QValueAxis) {
  setObjectName("plotCalData");
  auto* chart = new QChart;
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->legend()->setAlignment(Qt::AlignBottom);
  sigGen_->setName(tr("Generator level, dBm"));
  forward_->setName(tr("Forward power, dBm"));
  sigGen_->setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 2));
  forward_->setPen(QPen(QColor(0xc0, 0x50, 0x10), 2));
  chart->addSeries(sigGen_);
  chart->addSeries(forward_);

  sigGenAxis_->setTitleText(tr("Generator, dBm"));
  sigGenAxis_->setLabelFormat("%.0f");
  forwardAxis_->setTitleText(tr("Forward, dBm"));
  forwardAxis_->setLabelFormat("%.0f");
  chart->addAxis(freqAxis_, Qt::AlignBottom);
  chart->addAxis(sigGenAxis_, Qt::AlignLeft);
  chart->addAxis(forwardAxis_, Qt::AlignRight);
  sigGen_->attachAxis(freqAxis_);
  sigGen_->attachAxis(sigGenAxis_);
  forward_->attachAxis(freqAxis_);
  forward_->attachAxis(forwardAxis_);
  // The view made a chart of its own; it is ours to delete once replaced.
  QChart* madeByView = this->chart();
  setChart(chart);
  delete madeByView;
  setRenderHint(QPainter::Antialiasing);
  Prepare(0.15, 80, true);
}

void CalPlot::Prepare(double startMhz, double stopMhz, bool forwardPower) {
  SetFrequencyRange(freqAxis_, startMhz, stopMhz);
  forward_->setVisible(forwardPower);
  forwardAxis_->setVisible(forwardPower);
  ShowRows({});
}

void CalPlot::ShowRows(const std::vector<CalPoint>& rows) {
  QList<QPointF> levels;
  QList<QPointF> forward;
  levels.reserve(static_cast<qsizetype>(rows.size()));
  forward.reserve(static_cast<qsizetype>(rows.size()));
  for (const CalPoint& row : rows) {
    if (row.F <= 0) continue;
    levels.append(QPointF(row.F, row.S));
    if (CalPowerRecorded(row.W)) forward.append(QPointF(row.F, row.W));
  }
  sigGen_->replace(levels);
  forward_->replace(forward);
  // Few points show as points too, so that the first one is seen before there is a line.
  const bool few = levels.size() < 60;
  sigGen_->setPointsVisible(few);
  forward_->setPointsVisible(few);
  // Both axes get the same number of 5 dB steps, so that the grid lines belong to both.
  const auto [levelFrom, levelSteps] = StepsAround(ValueRange(levels, {-30, -10}), kStepDb);
  const auto [forwardFrom, forwardSteps] = StepsAround(ValueRange(forward, {20, 40}), kStepDb);
  const int steps = std::max(levelSteps, forwardSteps);
  SetSteps(sigGenAxis_, levelFrom, steps, kStepDb);
  SetSteps(forwardAxis_, forwardFrom, steps, kStepDb);
}

int CalPlot::PointCount() const {
  return static_cast<int>(sigGen_->count());
}

}  // namespace brimtal

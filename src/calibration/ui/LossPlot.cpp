// The insertion-loss plot.
#include "calibration/ui/LossPlot.h"

#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>
#include <cmath>

#include "calibration/ui/PlotAxes.h"

namespace brimtal {

namespace {

// The loss axis is divided in 0.5 dB steps, finer than the 5 dB used for the calibration plot.
constexpr double kStepDb = 0.5;

}  // namespace

LossPlot::LossPlot(QWidget* parent)
    : QChartView(parent),
      loss_(new QLineSeries),
      freqAxis_(NewFrequencyAxis()),
      lossAxis_(new QValueAxis) {
  setObjectName("plotLoss");
  auto* chart = new QChart;
  chart->setMargins(QMargins(4, 4, 4, 4));
  // A single series needs no legend; the axis title names it.
  chart->legend()->hide();
  loss_->setName(tr("Insertion loss, dB"));
  loss_->setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 2));
  chart->addSeries(loss_);
  lossAxis_->setTitleText(tr("Insertion loss, dB"));
  lossAxis_->setLabelFormat("%.1f");
  chart->addAxis(freqAxis_, Qt::AlignBottom);
  chart->addAxis(lossAxis_, Qt::AlignLeft);
  loss_->attachAxis(freqAxis_);
  loss_->attachAxis(lossAxis_);
  // The view made a chart of its own; it is ours to delete once replaced.
  QChart* madeByView = this->chart();
  setChart(chart);
  delete madeByView;
  setRenderHint(QPainter::Antialiasing);
  // A default range until the run window calls SetRange.
  SetRange(1, 100);
}

void LossPlot::SetRange(double startMhz, double stopMhz) {
  SetFrequencyRange(freqAxis_, startMhz, stopMhz);
  FitLossAxis();
}

void LossPlot::Clear() {
  loss_->clear();
  FitLossAxis();
}

void LossPlot::AddStep(const CableStep& step) {
  // A loss at or below -998 counts as not measured. The negated test also rejects NaN. A frequency
  // of zero or less cannot be placed on the logarithmic axis.
  if (!(step.loss > -998) || step.freq <= 0) return;
  loss_->append(step.freq, step.loss);
  // Points are marked while there are fewer than 60, so a lone first step is visible.
  loss_->setPointsVisible(loss_->count() < 60);
  FitLossAxis();
}

void LossPlot::FitLossAxis() {
  // Refitted after every change, so the axis always spans the points in whole 0.5 dB steps.
  const auto [from, steps] = StepsAround(ValueRange(loss_->points(), {0, 1}), kStepDb);
  SetSteps(lossAxis_, from, steps, kStepDb);
}

int LossPlot::PointCount() const {
  return static_cast<int>(loss_->count());
}

}  // namespace brimtal

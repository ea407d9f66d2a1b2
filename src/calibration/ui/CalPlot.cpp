// The calibration plot.
#include "calibration/ui/CalPlot.h"

#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace brimtal {

namespace {

constexpr double kStepDb = 5;

// The whole steps of kStepDb that hold low..high: the first step's value and how many steps.
std::pair<double, int> StepsAround(std::pair<double, double> range) {
  const auto [low, high] = range;
  const double from = std::floor(low / kStepDb) * kStepDb;
  const double to = std::ceil(high / kStepDb) * kStepDb;
  return {from, std::max(2, static_cast<int>(std::lround((to - from) / kStepDb)))};
}

void SetSteps(QValueAxis* axis, double from, int steps) {
  axis->setRange(from, from + steps * kStepDb);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(from);
  axis->setTickInterval(kStepDb);
}

// The lowest and highest value of the points; fallback when there are none.
std::pair<double, double> ValueRange(const QList<QPointF>& points,
                                     std::pair<double, double> fallback) {
  if (points.isEmpty()) return fallback;
  const auto [low, high] =
      std::minmax_element(points.begin(), points.end(),
                          [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  return {low->y(), high->y()};
}

}  // namespace

CalPlot::CalPlot(QWidget* parent)
    : QChartView(parent),
      sigGen_(new QLineSeries),
      forward_(new QLineSeries),
      freqAxis_(new QLogValueAxis),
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

  freqAxis_->setBase(10);
  freqAxis_->setLabelFormat("%g");
  freqAxis_->setTitleText(tr("Frequency, MHz"));
  freqAxis_->setMinorTickCount(8);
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
  setChart(chart);
  setRenderHint(QPainter::Antialiasing);
  Prepare(0.15, 80, true);
}

void CalPlot::Prepare(double startMhz, double stopMhz, bool forwardPower) {
  const double low = startMhz > 0 ? startMhz : 0.01;
  const double high = stopMhz > low ? stopMhz : low * 10;
  // A hair beyond the decades, so that both end labels are drawn.
  freqAxis_->setRange(std::pow(10.0, std::floor(std::log10(low))) * 0.999,
                      std::pow(10.0, std::ceil(std::log10(high))) * 1.001);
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
  const auto [levelFrom, levelSteps] = StepsAround(ValueRange(levels, {-30, -10}));
  const auto [forwardFrom, forwardSteps] = StepsAround(ValueRange(forward, {20, 40}));
  const int steps = std::max(levelSteps, forwardSteps);
  SetSteps(sigGenAxis_, levelFrom, steps);
  SetSteps(forwardAxis_, forwardFrom, steps);
}

int CalPlot::PointCount() const {
  return static_cast<int>(sigGen_->count());
}

}  // namespace brimtal

// The test run plot.
#include "testing/ui/RunPlot.h"

#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>
#include <algorithm>

#include "shell/ui/PlotAxes.h"
#include "testing/RunPrintouts.h"

namespace brimtal {

namespace {

constexpr double kStepDb = 5;

struct Quantity {
  const char* axisTitle;
  const char* names[2];  // the run's series and the calibration's, short for the legend
  QColor colour;
  Qt::Alignment side;
  std::pair<double, double> fallback;  // the axis range before there are values
};

const Quantity kQuantity[] = {
    {"Generator, dBm",
     {"Generator", "calibrated"},
     QColor(0x1f, 0x5f, 0xbf),
     Qt::AlignLeft,
     {-30, -10}},
    {"Induced, dBuA", {"Induced", "limit"}, QColor(0x20, 0x90, 0x40), Qt::AlignRight, {70, 90}},
    {"Forward, dBm", {"Forward", "target"}, QColor(0xc0, 0x50, 0x10), Qt::AlignRight, {20, 40}},
};

QList<QPointF> Points(const ReportSeries& series) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(series.x.size()));
  for (std::size_t i = 0; i < series.x.size() && i < series.y.size(); ++i) {
    if (series.x[i] > 0) points.append(QPointF(series.x[i], series.y[i]));
  }
  return points;
}

}  // namespace

RunPlot::RunPlot(QWidget* parent) : QChartView(parent), freqAxis_(NewFrequencyAxis()) {
  setObjectName("plotTestRun");
  auto* chart = new QChart;
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->legend()->setAlignment(Qt::AlignBottom);
  // Each entry drawn as its line: solid for the run, dashed for the calibration.
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->addAxis(freqAxis_, Qt::AlignBottom);
  for (std::size_t q = 0; q < kQuantities; ++q) {
    auto* axis = new QValueAxis;
    axis->setTitleText(QString::fromUtf8(kQuantity[q].axisTitle));
    axis->setLabelFormat("%.0f");
    axis->setLinePenColor(kQuantity[q].colour);
    axis->setLabelsColor(kQuantity[q].colour.darker(120));
    // One set of grid lines: the generator's.
    axis->setGridLineVisible(q == kGeneratorPlot);
    chart->addAxis(axis, kQuantity[q].side);
    axes_[q] = axis;
    for (std::size_t s = 0; s < 2; ++s) {
      auto* series = new QLineSeries;
      series->setName(QString::fromUtf8(kQuantity[q].names[s]));
      QPen pen(s == 0 ? kQuantity[q].colour : kQuantity[q].colour.lighter(135), s == 0 ? 2 : 1.5);
      if (s == 1) pen.setStyle(Qt::DashLine);
      series->setPen(pen);
      chart->addSeries(series);
      series->attachAxis(freqAxis_);
      series->attachAxis(axis);
      series_[q][s] = series;
    }
  }
  setChart(chart);
  setRenderHint(QPainter::Antialiasing);
  Prepare(0.15, 80, true, true);
}

void RunPlot::Prepare(double startMhz, double stopMhz, bool induced, bool forward) {
  SetFrequencyRange(freqAxis_, startMhz, stopMhz);
  shown_ = {true, induced, forward};
  for (std::size_t q = 0; q < kQuantities; ++q) {
    axes_[q]->setVisible(shown_[q]);
    for (QLineSeries* series : series_[q]) {
      series->setVisible(shown_[q]);
      // A series that is not shown has no entry in the legend either.
      for (QLegendMarker* marker : chart()->legend()->markers(series)) {
        marker->setVisible(shown_[q]);
      }
    }
  }
  ShowPlots({});
}

void RunPlot::ShowPlots(const std::vector<ReportPlot>& plots) {
  int steps = 2;
  std::array<double, kQuantities> from{};
  for (std::size_t q = 0; q < kQuantities; ++q) {
    QList<QPointF> both;
    for (std::size_t s = 0; s < 2; ++s) {
      const QList<QPointF> points = q < plots.size() && s < plots[q].series.size()
                                        ? Points(plots[q].series[s])
                                        : QList<QPointF>{};
      series_[q][s]->replace(points);
      // Few points show as points too, so that the first one is seen before there is a line.
      series_[q][s]->setPointsVisible(points.size() < 60);
      both.append(points);
    }
    const auto [first, count] = StepsAround(ValueRange(both, kQuantity[q].fallback), kStepDb);
    from[q] = first;
    if (shown_[q]) steps = std::max(steps, count);
  }
  // Every axis gets the same number of 5 dB steps, so that the grid lines belong to all.
  for (std::size_t q = 0; q < kQuantities; ++q) SetSteps(axes_[q], from[q], steps, kStepDb);
}

int RunPlot::PointCount(std::size_t plot, std::size_t series) const {
  if (plot >= kQuantities || series >= 2) return 0;
  return static_cast<int>(series_[plot][series]->count());
}

bool RunPlot::QuantityShown(std::size_t plot) const {
  return plot < kQuantities && shown_[plot];
}

}  // namespace brimtal

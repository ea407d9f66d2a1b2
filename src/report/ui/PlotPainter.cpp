// Report plots on a painter.
#include "report/ui/PlotPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace brimtal {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Series take these colours by index, wrapping after four, so a fifth series draws like the first.
const QColor kSeriesColours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x50, 0x10),
                                 QColor(0x20, 0x90, 0x40), QColor(0x80, 0x30, 0xa0)};

// Nice steps for a linear axis: 1, 2 or 5 times a power of ten, about five of them.
double NiceStep(double span) {
  // The span divided by five, rounded up to 1, 2 or 5 times a power of ten; e.g. 23 gives 4.6 and
  // step 5, 0.7 gives 0.14 and step 0.2. A span of 0 or less, or NaN, gives 1.
  if (!(span > 0)) return 1;
  const double raw = span / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (raw <= m * power) return m * power;
  }
  return 10 * power;
}

QString TickText(double value) {
  // Six significant digits, so accumulated steps such as 0.30000000000000004 print as 0.3.
  return QString::number(value, 'g', 6);
}

}  // namespace

// The style hint lets Qt pick another sans-serif face when DejaVu Sans is not available.
QFont ReportSansFont(double points, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

void DrawPlot(QPainter& p, const ReportPlot& plot, const QRectF& box, double pt) {
  p.setRenderHint(QPainter::Antialiasing);
  const QFont titleFont = ReportSansFont(9.5, true);
  const QFont labelFont = ReportSansFont(7.5);
  p.setFont(titleFont);
  p.drawText(QRectF(box.left(), box.top(), box.width(), 14 * pt), Qt::AlignHCenter, Q(plot.title));
  // The data's range; a log axis over whole decades.
  double xMin = std::numeric_limits<double>::max();
  double xMax = std::numeric_limits<double>::lowest();
  double yMin = xMin;
  double yMax = xMax;
  for (const ReportSeries& s : plot.series) {
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      // Points a log axis cannot show and non-finite y values are left out of the range, as they
      // are left out of the drawing.
      if (plot.logX && s.x[i] <= 0) continue;
      if (!std::isfinite(s.y[i])) continue;
      xMin = std::min(xMin, s.x[i]);
      xMax = std::max(xMax, s.x[i]);
      yMin = std::min(yMin, s.y[i]);
      yMax = std::max(yMax, s.y[i]);
    }
  }
  // With no usable point the axes fall back to fixed ranges, so the frame and grid are still
  // drawn.
  if (xMin > xMax) {
    xMin = plot.logX ? 0.1 : 0;
    xMax = plot.logX ? 100 : 1;
    yMin = 0;
    yMax = 1;
  }
  if (plot.logX) {
    // Widens to whole decades; e.g. 0.15 to 80 MHz gives 0.1 to 100. The 1e-9 nudges keep a value
    // already on a decade, such as 10, from widening, and a single frequency of 10 becomes 10 to
    // 100.
    xMin = std::pow(10.0, std::floor(std::log10(xMin) + 1e-9));
    xMax = std::pow(10.0, std::ceil(std::log10(xMax) - 1e-9));
    if (xMax <= xMin) xMax = xMin * 10;
  } else if (xMax <= xMin) {
    xMax = xMin + 1;
  }
  double step = NiceStep(yMax - yMin);
  if (yMax - yMin < 1e-9) step = 1;
  // Rounds the y range out to whole steps; e.g. -3.2 to 19.7 gives step 5 and -5 to 20, while a
  // flat series at 7 uses step 1 and becomes 7 to 8.
  yMin = std::floor(yMin / step) * step;
  yMax = std::ceil(yMax / step) * step;
  if (yMax <= yMin) yMax = yMin + step;

  // Leaves room for y ticks at the left, the title at the top, and x ticks, x label and legend
  // below, in points scaled by pt.
  const QRectF area(box.left() + 52 * pt, box.top() + 20 * pt, box.width() - 62 * pt,
                    box.height() - 20 * pt - 58 * pt);
  const auto X = [&](double x) {
    const double t =
        plot.logX ? (std::log10(x) - std::log10(xMin)) / (std::log10(xMax) - std::log10(xMin))
                  : (x - xMin) / (xMax - xMin);
    return area.left() + t * area.width();
  };
  const auto Y = [&](double y) {
    return area.bottom() - (y - yMin) / (yMax - yMin) * area.height();
  };
  // Grid and ticks.
  p.setFont(labelFont);
  const QPen grid(QColor(0xd8, 0xd8, 0xd8), 0.5 * pt);
  const QPen minor(QColor(0xee, 0xee, 0xee), 0.4 * pt);
  if (plot.logX) {
    // The 1.0001 tolerance keeps the last decade despite rounding in the repeated multiply; lines
    // at 2 to 9 times each decade use the lighter minor pen, and only decades are labelled.
    for (double decade = xMin; decade <= xMax * 1.0001; decade *= 10) {
      for (int m = 1; m <= 9; ++m) {
        const double x = decade * m;
        if (x > xMax * 1.0001) break;
        p.setPen(m == 1 ? grid : minor);
        p.drawLine(QPointF(X(x), area.top()), QPointF(X(x), area.bottom()));
      }
      p.setPen(Qt::black);
      p.drawText(QRectF(X(decade) - 30 * pt, area.bottom() + 3 * pt, 60 * pt, 10 * pt),
                 Qt::AlignHCenter | Qt::AlignTop, TickText(decade));
    }
  } else {
    const double xStep = NiceStep(xMax - xMin);
    for (double x = std::ceil(xMin / xStep) * xStep; x <= xMax + 1e-9; x += xStep) {
      p.setPen(grid);
      p.drawLine(QPointF(X(x), area.top()), QPointF(X(x), area.bottom()));
      p.setPen(Qt::black);
      p.drawText(QRectF(X(x) - 30 * pt, area.bottom() + 3 * pt, 60 * pt, 10 * pt),
                 Qt::AlignHCenter | Qt::AlignTop, TickText(x));
    }
  }
  // The tolerance keeps the top tick despite rounding in the repeated additions; a value within a
  // billionth of a step of zero prints as 0, not as a tiny residue.
  for (double y = yMin; y <= yMax + step * 1e-6; y += step) {
    p.setPen(grid);
    p.drawLine(QPointF(area.left(), Y(y)), QPointF(area.right(), Y(y)));
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left(), Y(y) - 5 * pt, 48 * pt, 10 * pt),
               Qt::AlignRight | Qt::AlignVCenter, TickText(std::abs(y) < step * 1e-9 ? 0 : y));
  }
  p.setPen(QPen(Qt::black, 0.8 * pt));
  p.drawRect(area);
  p.drawText(QRectF(area.left(), area.bottom() + 14 * pt, area.width(), 11 * pt), Qt::AlignHCenter,
             Q(plot.xLabel));
  p.save();
  p.translate(box.left() + 8 * pt, area.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-area.height() / 2, -8 * pt, area.height(), 11 * pt), Qt::AlignHCenter,
             Q(plot.yLabel));
  p.restore();

  // The series, clipped to the plot area, and the legend below it.
  p.save();
  // The clip is one point wider than the frame so lines along its edge are not cut in half.
  p.setClipRect(area.adjusted(-pt, -pt, pt, pt));
  for (std::size_t k = 0; k < plot.series.size(); ++k) {
    const ReportSeries& s = plot.series[k];
    QPen pen(kSeriesColours[k % std::size(kSeriesColours)], 1.1 * pt);
    if (s.style == ReportSeries::Style::Dashed) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    QPainterPath path;
    bool started = false;
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      // An unusable point ends the current stroke, so the line breaks there and resumes at the
      // next good point.
      if ((plot.logX && s.x[i] <= 0) || !std::isfinite(s.y[i])) {
        started = false;
        continue;
      }
      const QPointF point(X(s.x[i]), Y(s.y[i]));
      if (s.style == ReportSeries::Style::Points) {
        p.setBrush(pen.color());
        p.drawEllipse(point, 1.6 * pt, 1.6 * pt);
        continue;
      }
      if (started) {
        path.lineTo(point);
      } else {
        path.moveTo(point);
        started = true;
      }
    }
    // The brush is cleared so the path is not filled with the colour a Points series left set.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
  p.restore();
  // Legend entries run left to right from the frame's left edge, each spaced by its name's
  // measured width.
  double x = area.left();
  const double legendY = area.bottom() + 30 * pt;
  for (std::size_t k = 0; k < plot.series.size(); ++k) {
    QPen pen(kSeriesColours[k % std::size(kSeriesColours)], 1.6 * pt);
    if (plot.series[k].style == ReportSeries::Style::Dashed) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLine(QPointF(x, legendY + 5 * pt), QPointF(x + 18 * pt, legendY + 5 * pt));
    p.setPen(Qt::black);
    const QString name = Q(plot.series[k].name);
    const double width = QFontMetricsF(labelFont, p.device()).horizontalAdvance(name);
    p.drawText(QRectF(x + 22 * pt, legendY, width + 4 * pt, 11 * pt), Qt::AlignLeft, name);
    x += 22 * pt + width + 16 * pt;
  }
}

}  // namespace brimtal

// Reports on A4 pages.
#include "report/ui/ReportPdf.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/PrintFooter.h"
#include "shell/ui/PageSet.h"

namespace brimtal {

namespace {

// MonoFont is used for preformatted lines and table cells so their columns line up.
QFont SansFont(double points, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont MonoFont(double points) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(points);
  return font;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

const QColor kSeriesColours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x50, 0x10),
                                 QColor(0x20, 0x90, 0x40), QColor(0x80, 0x30, 0xa0)};

// Nice steps for a linear axis: 1, 2 or 5 times a power of ten, about five of them.
double NiceStep(double span) {
  if (!(span > 0)) return 1;
  const double raw = span / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (raw <= m * power) return m * power;
  }
  return 10 * power;
}

QString TickText(double value) {
  return QString::number(value, 'g', 6);
}

// Lays the blocks out top to bottom on pages. Each method measures its block with the writer's
// font metrics, calls Need to start a new page when it does not fit, and hands PageSet a closure
// that paints it; the closures capture fonts, boxes and texts by value, so they stay valid after
// the method returns. y_ is the next free position, in device units from the top of the page area.
class Layout {
 public:
  Layout(QPdfWriter& writer, PageSet& pages) : writer_(writer), pages_(pages) {}

  // The title takes 1.4 times the font's line spacing, leaving a gap below it.
  void Title(const std::string& text) {
    const QFont font = SansFont(15, true);
    const double height = Metrics(font).lineSpacing() * 1.4;
    Need(height);
    const QRectF box(0, y_, Width(), height);
    const QString title = Q(text);
    pages_.Add([font, box, title](QPainter& p) {
      p.setFont(font);
      p.drawText(box, Qt::AlignLeft | Qt::AlignTop, title);
    });
    y_ += height;
  }

  // The height a plot takes on the page.
  double PlotHeight() const { return pages_.Points(235); }

  // keepWith: the height of what follows, which the heading stays on a page with.
  void Heading(const std::string& text, double keepWith) {
    // Need asks for the heading, 12 pt more and keepWith; e.g. before a plot keepWith is the
    // plot's 235 pt, so heading and plot move to the next page together.
    const QFont font = SansFont(11.5, true);
    const double height = Metrics(font).lineSpacing() * 1.2;
    // A heading never stands alone at the foot of a page.
    Need(height + pages_.Points(12) + keepWith);
    // 6 pt of space above; the grey rule lies 2 pt above the bottom of the heading's line, across
    // the full width.
    y_ += pages_.Points(6);
    const QRectF box(0, y_, Width(), height);
    const QString heading = Q(text);
    const double rule = y_ + height - pages_.Points(2);
    const double width = Width();
    const double pen = pages_.Points(0.6);
    pages_.Add([font, box, heading, rule, width, pen](QPainter& p) {
      p.setFont(font);
      p.drawText(box, Qt::AlignLeft | Qt::AlignTop, heading);
      p.setPen(QPen(Qt::gray, pen));
      p.drawLine(QPointF(0, rule), QPointF(width, rule));
    });
    y_ += height + pages_.Points(3);
  }

  void Paragraph(const std::string& text) {
    const QFont font = SansFont(9.5);
    const QString body = Q(text);
    // Measures the wrapped height in a box a million units tall, so the height is unbounded; the
    // paragraph is never split and moves whole to the next page when it does not fit.
    const QRectF bound =
        Metrics(font).boundingRect(QRectF(0, 0, Width(), 1e6), Qt::TextWordWrap, body);
    Need(bound.height());
    const QRectF box(0, y_, Width(), bound.height());
    pages_.Add([font, box, body](QPainter& p) {
      p.setFont(font);
      p.drawText(box, Qt::TextWordWrap, body);
    });
    y_ += bound.height() + pages_.Points(4);
  }

  void Preformatted(const std::string& text) {
    const QFont font = MonoFont(8);
    const double line = Metrics(font).lineSpacing();
    const double ascent = Metrics(font).ascent();
    // Each line is placed on its own, so a long sheet breaks across pages between lines; a
    // trailing LF gives a final empty line, and empty text one empty line.
    for (const QString& row : Q(text).split(QChar('\n'))) {
      Need(line);
      // drawText at a point takes the baseline, so the ascent is added to y_.
      const QPointF at(0, y_ + ascent);
      pages_.Add([font, at, row](QPainter& p) {
        p.setFont(font);
        p.drawText(at, row);
      });
      y_ += line;
    }
    y_ += pages_.Points(4);
  }

  void Fields(const std::vector<std::pair<std::string, std::string>>& fields) {
    const QFont nameFont = SansFont(9, true);
    const QFont valueFont = SansFont(9);
    double nameWidth = 0;
    for (const auto& [name, value] : fields) {
      nameWidth = std::max(nameWidth, Metrics(nameFont).horizontalAdvance(Q(name)));
    }
    // The name column is the widest bold name plus 10 pt, capped at 45 % of the width, so longer
    // names wrap; 6 pt of it separates name from value.
    nameWidth = std::min(nameWidth + pages_.Points(10), Width() * 0.45);
    for (const auto& [name, value] : fields) {
      const QString n = Q(name);
      const QString v = Q(value);
      const double valueWidth = Width() - nameWidth;
      // A row is as tall as the taller of its wrapped name and value, and moves to a new page as a
      // whole.
      const double height = std::max(
          Metrics(nameFont)
              .boundingRect(QRectF(0, 0, nameWidth - pages_.Points(6), 1e6), Qt::TextWordWrap, n)
              .height(),
          Metrics(valueFont)
              .boundingRect(QRectF(0, 0, valueWidth, 1e6), Qt::TextWordWrap, v)
              .height());
      Need(height);
      const QRectF nameBox(0, y_, nameWidth - pages_.Points(6), height);
      const QRectF valueBox(nameWidth, y_, valueWidth, height);
      pages_.Add([nameFont, valueFont, nameBox, valueBox, n, v](QPainter& p) {
        p.setFont(nameFont);
        p.drawText(nameBox, Qt::TextWordWrap, n);
        p.setFont(valueFont);
        p.drawText(valueBox, Qt::TextWordWrap, v);
      });
      y_ += height + pages_.Points(1.5);
    }
    y_ += pages_.Points(4);
  }

  void Plot(const ReportPlot& plot) {
    const double height = PlotHeight();
    Need(height);
    const QRectF box(0, y_, Width(), height);
    const double pt = pages_.Points(1);
    // The plot is copied into the closure and drawn when the page is painted.
    pages_.Add([plot, box, pt](QPainter& p) { DrawPlot(p, plot, box, pt); });
    y_ += height + pages_.Points(8);
  }

  void Table(const ReportTable& table) {
    const QFont font = MonoFont(7.5);
    const QFont headFont = SansFont(7.5, true);
    const QFontMetricsF metrics = Metrics(font);
    const std::size_t columns = table.headings.size();
    std::vector<double> widths(columns, 0);
    // Each column is as wide as its widest text, heading in bold sans and cells in mono, plus 10
    // pt; cells beyond the headings are ignored.
    for (std::size_t c = 0; c < columns; ++c) {
      widths[c] = Metrics(headFont).horizontalAdvance(Q(table.headings[c]));
      for (const auto& row : table.rows) {
        if (c < row.size()) widths[c] = std::max(widths[c], metrics.horizontalAdvance(Q(row[c])));
      }
      widths[c] += pages_.Points(10);
    }
    double total = 0;
    for (double w : widths) total += w;
    // Wider than the page: every column shrinks in proportion.
    if (total > Width()) {
      // e.g. columns summing to 600 units on a width of 500 are each scaled by 5/6.
      for (double& w : widths) w *= Width() / total;
      total = Width();
    }
    const double rowHeight = metrics.lineSpacing() + pages_.Points(2);
    // Columns are right-aligned unless textColumns marks them as text; columns past its end stay
    // right.
    std::vector<Qt::Alignment> aligns(columns, Qt::AlignRight);
    for (std::size_t c = 0; c < columns && c < table.textColumns.size(); ++c) {
      if (table.textColumns[c]) aligns[c] = Qt::AlignLeft;
    }
    // Paints the header band at y_ and advances it; each cell box is 4 pt narrower than its column
    // so neighbours keep a gap.
    const auto header = [&] {
      const QRectF band(0, y_, total, rowHeight);
      std::vector<QRectF> cells;
      double x = 0;
      for (double w : widths) {
        cells.emplace_back(x, y_, w - pages_.Points(4), rowHeight);
        x += w;
      }
      std::vector<QString> texts;
      for (const auto& h : table.headings) texts.push_back(Q(h));
      pages_.Add([headFont, band, cells, texts, aligns](QPainter& p) {
        p.fillRect(band, QColor(0xdd, 0xe4, 0xf0));
        p.setFont(headFont);
        for (std::size_t i = 0; i < cells.size(); ++i) {
          p.drawText(cells[i], aligns[i] | Qt::AlignVCenter, texts[i]);
        }
      });
      y_ += rowHeight;
    };
    // Starts a new page unless the header and two rows fit, so a header never ends a page alone.
    Need(rowHeight * 3);
    header();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      // A row that would pass the page foot starts a new page and repeats the header there.
      if (y_ + rowHeight > Bottom()) {
        NewPage();
        header();
      }
      std::vector<QRectF> cells;
      std::vector<QString> texts;
      double x = 0;
      for (std::size_t c = 0; c < columns; ++c) {
        cells.emplace_back(x, y_, widths[c] - pages_.Points(4), rowHeight);
        texts.push_back(c < table.rows[r].size() ? Q(table.rows[r][c]) : QString());
        x += widths[c];
      }
      // Every second row is shaded, counted from the first data row, not from each page.
      const bool shaded = r % 2 == 1;
      const QRectF band(0, y_, total, rowHeight);
      pages_.Add([font, band, cells, texts, shaded, aligns](QPainter& p) {
        if (shaded) p.fillRect(band, QColor(0xf3, 0xf5, 0xf8));
        p.setFont(font);
        for (std::size_t i = 0; i < cells.size(); ++i) {
          p.drawText(cells[i], aligns[i] | Qt::AlignVCenter, texts[i]);
        }
      });
      y_ += rowHeight;
    }
    y_ += pages_.Points(6);
  }

 private:
  // Measures against the writer so text sizes match the 600 dpi output rather than a screen.
  QFontMetricsF Metrics(const QFont& font) const { return QFontMetricsF(font, &writer_); }
  // Width and Bottom are the page area's size; y_ counts from the area's top, so Bottom is the
  // largest y_ a block may reach.
  double Width() const { return pages_.Area().width(); }
  double Bottom() const { return pages_.Area().height(); }
  void NewPage() {
    pages_.NewPage();
    y_ = 0;
  }
  // Starts a new page unless height still fits on this one.
  void Need(double height) {
    // At the top of a page nothing moves, so a block taller than a page is placed there rather
    // than starting page after empty page.
    if (y_ > 0 && y_ + height > Bottom()) NewPage();
  }

  // A static member, so the call in Plot resolves to this one; pt is the device units of one
  // point.
  static void DrawPlot(QPainter& p, const ReportPlot& plot, const QRectF& box, double pt) {
    p.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = SansFont(9.5, true);
    const QFont labelFont = SansFont(7.5);
    p.setFont(titleFont);
    p.drawText(QRectF(box.left(), box.top(), box.width(), 14 * pt), Qt::AlignHCenter,
               Q(plot.title));
    // The data's range; a log axis over whole decades.
    double xMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    double yMin = xMin;
    double yMax = xMax;
    // Points at or below 0 on a log axis and non-finite y values are left out of the range, as
    // they are of the drawing.
    for (const ReportSeries& s : plot.series) {
      for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
        if (plot.logX && s.x[i] <= 0) continue;
        if (!std::isfinite(s.y[i])) continue;
        xMin = std::min(xMin, s.x[i]);
        xMax = std::max(xMax, s.x[i]);
        yMin = std::min(yMin, s.y[i]);
        yMax = std::max(yMax, s.y[i]);
      }
    }
    // Without a usable point the ranges default to 0.1 to 100 (log) or 0 to 1, and 0 to 1 in y.
    if (xMin > xMax) {
      xMin = plot.logX ? 0.1 : 0;
      xMax = plot.logX ? 100 : 1;
      yMin = 0;
      yMax = 1;
    }
    if (plot.logX) {
      // Rounds out to whole decades, e.g. 0.15 to 80 MHz gives 0.1 to 100; the 1e-9 nudges keep an
      // exact decade such as 10 from widening.
      xMin = std::pow(10.0, std::floor(std::log10(xMin) + 1e-9));
      xMax = std::pow(10.0, std::ceil(std::log10(xMax) - 1e-9));
      if (xMax <= xMin) xMax = xMin * 10;
    } else if (xMax <= xMin) {
      xMax = xMin + 1;
    }
    double step = NiceStep(yMax - yMin);
    if (yMax - yMin < 1e-9) step = 1;
    // e.g. y from -3.2 to 19.7: span 22.9, step 5, range -5 to 20; a flat series at 7 gets step 1
    // and 7 to 8.
    yMin = std::floor(yMin / step) * step;
    yMax = std::ceil(yMax / step) * step;
    if (yMax <= yMin) yMax = yMin + step;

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
      // 1.0001 keeps the last decade despite rounding in the repeated multiply; lines at 2 to 9
      // times a decade use the lighter minor pen.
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
    // The tolerance keeps the top tick; a value within a billionth of a step of zero prints as 0,
    // not as a tiny rounding residue.
    for (double y = yMin; y <= yMax + step * 1e-6; y += step) {
      p.setPen(grid);
      p.drawLine(QPointF(area.left(), Y(y)), QPointF(area.right(), Y(y)));
      p.setPen(Qt::black);
      p.drawText(QRectF(box.left(), Y(y) - 5 * pt, 48 * pt, 10 * pt),
                 Qt::AlignRight | Qt::AlignVCenter, TickText(std::abs(y) < step * 1e-9 ? 0 : y));
    }
    p.setPen(QPen(Qt::black, 0.8 * pt));
    p.drawRect(area);
    p.drawText(QRectF(area.left(), area.bottom() + 14 * pt, area.width(), 11 * pt),
               Qt::AlignHCenter, Q(plot.xLabel));
    p.save();
    p.translate(box.left() + 8 * pt, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-area.height() / 2, -8 * pt, area.height(), 11 * pt), Qt::AlignHCenter,
               Q(plot.yLabel));
    p.restore();

    // The series, clipped to the plot area, and the legend below it.
    p.save();
    // One point outside the frame so a line along its edge is not cut in half.
    p.setClipRect(area.adjusted(-pt, -pt, pt, pt));
    for (std::size_t k = 0; k < plot.series.size(); ++k) {
      const ReportSeries& s = plot.series[k];
      QPen pen(kSeriesColours[k % std::size(kSeriesColours)], 1.1 * pt);
      if (s.style == ReportSeries::Style::Dashed) pen.setStyle(Qt::DashLine);
      p.setPen(pen);
      QPainterPath path;
      bool started = false;
      for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
        // An unusable point ends the stroke, so the line resumes at the next good point; Points
        // series draw dots and add nothing to the path.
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
      // Cleared so the path is not filled with the dot colour a Points series set.
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    }
    p.restore();
    double x = area.left();
    // Legend entries run left to right below the x label; the fifth series reuses the first
    // colour.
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

  QPdfWriter& writer_;
  PageSet& pages_;
  double y_ = 0;
};

}  // namespace

bool WriteReportPdf(const ReportDocument& report, const std::string& path, std::string& error,
                    const std::string& program) {
  QPdfWriter writer(QString::fromStdString(path));
  // At 600 dpi one point is 600/72, about 8.33 device units.
  writer.setResolution(600);
  writer.setTitle(Q(report.title));
  writer.setCreator(Q(program.empty() ? ProgramVersionText() : program));
  // A4 portrait with margins, in millimetres, of 18 left, 15 top, 15 right and 12 bottom.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(18, 15, 15, 12), QPageLayout::Millimeter));
  PageSet pages(writer);
  Layout layout(writer, pages);
  layout.Title(report.title);
  for (std::size_t i = 0; i < report.blocks.size(); ++i) {
    const ReportBlock& block = report.blocks[i];
    switch (block.kind) {
      case ReportBlock::Kind::Heading: {
        // A heading keeps a plot that follows it on its page, else a few lines.
        const bool plotNext =
            i + 1 < report.blocks.size() && report.blocks[i + 1].kind == ReportBlock::Kind::Plot;
        layout.Heading(block.text, plotNext ? layout.PlotHeight() : 0);
        break;
      }
      case ReportBlock::Kind::Paragraph: layout.Paragraph(block.text); break;
      case ReportBlock::Kind::Preformatted: layout.Preformatted(block.text); break;
      case ReportBlock::Kind::Fields: layout.Fields(block.fields); break;
      case ReportBlock::Kind::Plot: layout.Plot(block.plot); break;
      case ReportBlock::Kind::Table: layout.Table(block.table); break;
    }
  }
  // The footer is filled after layout and passed to Paint, whose false result is the only failure
  // this function reports.
  PrintFooter footer;
  footer.printedAt =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
  footer.program = program.empty() ? ProgramVersionText() : program;
  footer.document = report.sourceFile;
  footer.simulated = report.simulated;
  if (!pages.Paint(footer)) {
    error = "The report cannot be written to " + path;
    return false;
  }
  return true;
}

}  // namespace brimtal

// Reports on A4 pages.
#include "report/ui/ReportPdf.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "report/ui/PlotPainter.h"
#include "shell/PrintFooter.h"
#include "shell/ui/PageSet.h"

namespace brimtal {

namespace {

QFont MonoFont(double points) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(points);
  return font;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

class Layout {
 public:
  Layout(QPdfWriter& writer, PageSet& pages) : writer_(writer), pages_(pages) {}

  void Title(const std::string& text) {
    const QFont font = ReportSansFont(15, true);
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
    const QFont font = ReportSansFont(11.5, true);
    const double height = Metrics(font).lineSpacing() * 1.2;
    // A heading never stands alone at the foot of a page.
    Need(height + pages_.Points(12) + keepWith);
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
    const QFont font = ReportSansFont(9.5);
    const QString body = Q(text);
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
    for (const QString& row : Q(text).split(QChar('\n'))) {
      Need(line);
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
    const QFont nameFont = ReportSansFont(9, true);
    const QFont valueFont = ReportSansFont(9);
    double nameWidth = 0;
    for (const auto& [name, value] : fields) {
      nameWidth = std::max(nameWidth, Metrics(nameFont).horizontalAdvance(Q(name)));
    }
    nameWidth = std::min(nameWidth + pages_.Points(10), Width() * 0.45);
    for (const auto& [name, value] : fields) {
      const QString n = Q(name);
      const QString v = Q(value);
      const double valueWidth = Width() - nameWidth;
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
    pages_.Add([plot, box, pt](QPainter& p) { DrawPlot(p, plot, box, pt); });
    y_ += height + pages_.Points(8);
  }

  void Table(const ReportTable& table) {
    const QFont font = MonoFont(7.5);
    const QFont headFont = ReportSansFont(7.5, true);
    const QFontMetricsF metrics = Metrics(font);
    const std::size_t columns = table.headings.size();
    std::vector<double> widths(columns, 0);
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
      for (double& w : widths) w *= Width() / total;
      total = Width();
    }
    const double rowHeight = metrics.lineSpacing() + pages_.Points(2);
    std::vector<Qt::Alignment> aligns(columns, Qt::AlignRight);
    for (std::size_t c = 0; c < columns && c < table.textColumns.size(); ++c) {
      if (table.textColumns[c]) aligns[c] = Qt::AlignLeft;
    }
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
    Need(rowHeight * 3);
    header();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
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
  QFontMetricsF Metrics(const QFont& font) const { return QFontMetricsF(font, &writer_); }
  double Width() const { return pages_.Area().width(); }
  double Bottom() const { return pages_.Area().height(); }
  void NewPage() {
    pages_.NewPage();
    y_ = 0;
  }
  // Starts a new page unless height still fits on this one.
  void Need(double height) {
    if (y_ > 0 && y_ + height > Bottom()) NewPage();
  }

  QPdfWriter& writer_;
  PageSet& pages_;
  double y_ = 0;
};

}  // namespace

bool WriteReportPdf(const ReportDocument& report, const std::string& path, std::string& error,
                    const std::string& program) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setResolution(600);
  writer.setTitle(Q(report.title));
  writer.setCreator(Q(program.empty() ? ProgramVersionText() : program));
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

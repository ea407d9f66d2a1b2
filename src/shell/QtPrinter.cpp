// Lines of text on printer pages.
#include "shell/QtPrinter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "report/ui/PlotPainter.h"
#include "shell/FileIo.h"
#include "shell/ui/PageSet.h"

namespace brimtal {

namespace {
// The error number given to PrinterError and looked up through ErrorDescription when the pages
// cannot be painted.
constexpr int kPrinterError = 482;
}

// pages_ is built from *printer_, which works because printer_ is declared, and so initialised,
// before pages_.
QtPrinter::QtPrinter(std::unique_ptr<QPrinter> printer, PrintFooter footer)
    : printer_(std::move(printer)),
      pages_(std::make_unique<PageSet>(*printer_)),
      footer_(std::move(footer)) {
  // The TypeWriter hint asks for a fixed-width substitute, so ZonedLine columns stay aligned when
  // Courier New is missing.
  font_.setStyleHint(QFont::TypeWriter);
  // An empty program name is filled from the application name plus the version, or from "Brimtal"
  // when the application has no name.
  if (footer_.program.empty()) {
    footer_.program = ProgramVersionText(QCoreApplication::applicationName().isEmpty()
                                             ? std::string("Brimtal")
                                             : QCoreApplication::applicationName().toStdString());
  }
}

std::unique_ptr<QtPrinter> QtPrinter::ToPdf(const std::string& path, PrintFooter footer) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(path));
  return std::make_unique<QtPrinter>(std::move(printer), std::move(footer));
}

QtPrinter::~QtPrinter() = default;

int QtPrinter::ToTwips(double deviceUnits) const {
  // Device units become twips, truncated; for example, 600 units at 1200 dpi is half an inch,
  // which is 720 twips.
  return static_cast<int>(deviceUnits * kTwipsPerInch / pages_->Resolution());
}

void QtPrinter::SetFont(const std::string& name, double sizePoints, bool bold) {
  // The whole font is replaced, so the hint must be set again.
  font_ = QFont(QString::fromStdString(name));
  font_.setStyleHint(QFont::TypeWriter);
  font_.setPointSizeF(sizePoints);
  font_.setBold(bold);
}

void QtPrinter::PrintLine(const std::string& text) {
  // Metrics are taken against the printer device, so ascent and line spacing match its resolution.
  const QFontMetricsF metrics(font_, printer_.get());
  // drawText places text by its baseline, so the line's top at y_ is moved down by the ascent.
  const QPointF at(0, y_ + metrics.ascent());
  const QFont font = font_;
  const QString line = QString::fromStdString(text);
  // The drawing is kept as a closure holding copies of the font, position and text; nothing is
  // painted until EndDoc.
  pages_->Add([font, at, line](QPainter& painter) {
    painter.setFont(font);
    painter.drawText(at, line);
  });
  y_ += metrics.lineSpacing();
}

void QtPrinter::PrintPlot(const ReportPlot& plot) {
  const QRectF area = pages_->Area();
  const double gap = pages_->Points(10);
  // The height is a third of the area less the gap, capped at 0.6 of the area's width.
  const double height = std::min(area.height() / 3 - gap, area.width() * 0.6);
  // A plot at the top of a page is placed even when it does not fit, so it never forces a page
  // break on an empty page.
  if (y_ > 0 && y_ + height > area.height()) NewPage();
  // Half the gap goes above the plot; the rest is added below it when y_ moves on by height plus
  // gap.
  const QRectF box(0, y_ + gap / 2, area.width(), height);
  // One point in device units, passed to DrawPlot so its lines scale with the printer's
  // resolution.
  const double pt = pages_->Points(1);
  pages_->Add([plot, box, pt](QPainter& painter) { DrawPlot(painter, plot, box, pt); });
  y_ += height + gap;
}

int QtPrinter::CurrentY() const {
  return ToTwips(y_);
}

// The page less the footer's band, so that printouts break their pages above the footer.
int QtPrinter::PageHeight() const {
  return ToTwips(pages_->Area().height());
}

void QtPrinter::NewPage() {
  pages_->NewPage();
  y_ = 0;
}

void QtPrinter::EndDoc() {
  // A second EndDoc does nothing, so the pages are painted only once.
  if (ended_) return;
  ended_ = true;
  // When no time was given, it is taken now, at the end of the document.
  if (footer_.printedAt.empty()) {
    footer_.printedAt =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
  }
  // If painting the kept pages fails, a PrinterError is thrown with the fixed number.
  if (!pages_->Paint(footer_)) throw PrinterError(kPrinterError, ErrorDescription(kPrinterError));
}

}  // namespace brimtal

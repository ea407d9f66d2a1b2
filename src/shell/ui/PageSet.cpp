// Pages kept as drawing steps.
#include "shell/ui/PageSet.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace brimtal {

namespace {

// The footer's band at the foot of the page, points.
constexpr double kFooterBandPoints = 22;

}  // namespace

PageSet::PageSet(QPagedPaintDevice& device)
    : device_(device), resolution_(device.logicalDpiY() > 0 ? device.logicalDpiY() : 1200) {
  const QRect page = device.pageLayout().paintRectPixels(static_cast<int>(resolution_));
  area_ = QRectF(0, 0, page.width(), page.height() - Points(kFooterBandPoints));
}

void PageSet::Add(Step step) {
  // pages_ starts with one empty page and only grows, so back() always has a page to add to.
  pages_.back().push_back(std::move(step));
}

void PageSet::NewPage() {
  pages_.emplace_back();
}

bool PageSet::Paint(const PrintFooter& footer) {
  QPainter painter;
  if (!painter.begin(&device_)) return false;
  const int pages = PageCount();
  for (int page = 0; page < pages; ++page) {
    if (page > 0 && !device_.newPage()) {
      // The painter is ended before returning false, so the device is not left open for painting.
      painter.end();
      return false;
    }
    for (const Step& step : pages_[static_cast<std::size_t>(page)]) {
      // Each step runs between save and restore, so its pen, font or transform changes do not
      // reach the next step or the footer.
      painter.save();
      step(painter);
      painter.restore();
    }
    // The footer: a thin rule, then the line in a small sans-serif font.
    painter.save();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(7.5);
    painter.setFont(font);
    painter.setPen(QPen(Qt::darkGray, Points(0.5)));
    // The rule sits 8 pt below the drawing area and the 12 pt text box starts 2 pt under it, so 8
    // + 2 + 12 fills the 22 pt band exactly.
    const double top = area_.bottom() + Points(8);
    painter.drawLine(QPointF(0, top), QPointF(area_.width(), top));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, top + Points(2), area_.width(), Points(12)),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(FooterText(footer, page + 1, pages)));
    painter.restore();
  }
  return painter.end();
}

}  // namespace brimtal

// Pages drawn for a printer or a PDF file, kept as drawing steps until the document ends, so
// that every page can carry the footer with "page n of m". The printouts and the reports draw
// through it.
#pragma once

#include <QRectF>
#include <functional>
#include <vector>

#include "shell/PrintFooter.h"

class QPainter;
class QPagedPaintDevice;

namespace brimtal {

class PageSet {
 public:
  using Step = std::function<void(QPainter&)>;

  // The device the pages will be painted on: its page size and resolution give the area.
  explicit PageSet(QPagedPaintDevice& device);

  // The area the steps draw in, in device units: the printable page less the footer's band.
  QRectF Area() const { return area_; }
  double Resolution() const { return resolution_; }
  // Device units of a length in points.
  double Points(double points) const { return points * resolution_ / 72.0; }

  void Add(Step step);
  void NewPage();
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Paints every page, each with its footer at the foot of the page. False when the device
  // cannot be painted on or refuses a new page.
  bool Paint(const PrintFooter& footer);

 private:
  QPagedPaintDevice& device_;
  double resolution_;
  QRectF area_;
  std::vector<std::vector<Step>> pages_{1};
};

}  // namespace brimtal

// Print-zone layout and the recording printer.
#include "shell/Printer.h"

#include "report/Report.h"

namespace brimtal {

std::string ZonedLine(const std::vector<std::string>& items) {
  std::string line;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      // Pads to the next multiple of 14 strictly past the current length. A 5-character line pads
      // to 14, and a line of exactly 14 pads to 28, so two items never touch.
      const std::size_t next = (line.size() / kPrintZoneWidth + 1) * kPrintZoneWidth;
      line.append(next - line.size(), ' ');
    }
    line += items[i];
  }
  return line;
}

RecordingPrinter::RecordingPrinter(int pageHeightTwips, int lineHeightTwips)
    : pageHeight_(pageHeightTwips), lineHeight_(lineHeightTwips) {}

void RecordingPrinter::SetFont(const std::string& name, double sizePoints, bool bold) {
  fontName_ = name;
  fontSize_ = sizePoints;
  fontBold_ = bold;
}

void RecordingPrinter::PrintLine(const std::string& text) {
  // pages_ starts with one page and NewPage only adds pages, so back() always exists.
  pages_.back().push_back(text);
}

void RecordingPrinter::PrintPlot(const ReportPlot& plot) {
  // Each plot counts as a third of the page height, e.g. 4800 twips of the default 14400.
  const int height = pageHeight_ / 3;
  if (CurrentY() + height > pageHeight_) NewPage();
  // The page index is taken after any break, so it names the page the plot lands on, counting from
  // 0.
  plots_.push_back({pages_.size() - 1, plot.title, plot.series.size()});
  plotHeight_ += height;
}

int RecordingPrinter::CurrentY() const {
  // The position is the text line count times the line height, plus the height of the plots
  // already placed on this page.
  return static_cast<int>(pages_.back().size()) * lineHeight_ + plotHeight_;
}

void RecordingPrinter::NewPage() {
  pages_.emplace_back();
  // Clearing the plot height makes CurrentY start from zero on the new page.
  plotHeight_ = 0;
}

void RecordingPrinter::EndDoc() {
  ended_ = true;
}

}  // namespace brimtal

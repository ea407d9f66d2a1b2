// A printer for the printouts, drawing on a QPrinter: a real printer or a PDF file. The pages
// are kept until the document ends and then painted, each with the program's page footer.
#pragma once

#include <QFont>
#include <QPrinter>
#include <memory>

#include "shell/PrintFooter.h"
#include "shell/Printer.h"

namespace brimtal {

class PageSet;

class QtPrinter final : public Printer {
 public:
  // footer: what every page's footer says (its time is taken when the document ends, when
  // not given).
  explicit QtPrinter(std::unique_ptr<QPrinter> printer, PrintFooter footer = {});
  // A printer that writes a PDF file.
  static std::unique_ptr<QtPrinter> ToPdf(const std::string& path, PrintFooter footer = {});
  ~QtPrinter() override;

  void SetFont(const std::string& name, double sizePoints, bool bold) override;
  void PrintLine(const std::string& text) override;
  // Drawn as the reports draw their plots, a third of the page high at most.
  void PrintPlot(const ReportPlot& plot) override;
  int CurrentY() const override;
  int PageHeight() const override;
  void NewPage() override;
  void EndDoc() override;

 private:
  int ToTwips(double deviceUnits) const;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<PageSet> pages_;
  PrintFooter footer_;
  QFont font_{QStringLiteral("Courier New"), 10};
  double y_ = 0;
  bool ended_ = false;
};

}  // namespace brimtal

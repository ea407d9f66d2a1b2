// Printed pages: the footer's text, and a printout written as a PDF whose every page carries the
// footer with "page n of m" and breaks its pages above it.
#include <QtTest>
#include <cstdio>
#include <string>

#include "report/Report.h"
#include "shell/PrintFooter.h"
#include "shell/QtPrinter.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

// The text of a PDF file as pdftotext gives it, one string per page.
QStringList PdfPages(const std::string& path) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
  if (!process.waitForFinished(20000)) return {};
  QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  void footerTextLeavesOutWhatIsEmpty() {
    PrintFooter footer{"2026-12-13 11:50", "Brimtal 1.2.3", "/data/cdn.cal", true};
    QCOMPARE(
        FooterText(footer, 1, 3),
        std::string("Printed 2026-12-13 11:50 | Brimtal 1.2.3 | /data/cdn.cal | simulated bench | "
                    "page 1 of 3"));
    QCOMPARE(FooterText(PrintFooter{"", "Interp 1.0.0", "", false}, 2, 2),
             std::string("Interp 1.0.0 | page 2 of 2"));
    QVERIFY(ProgramVersionText().rfind("Brimtal ", 0) == 0);
  }

  void everyPageOfAPrintoutCarriesTheFooter() {
    test::TempDir dir;
    const std::string pdf = dir.File("printout.pdf");
    {
      auto printer = QtPrinter::ToPdf(pdf, PrintFooter{"", "Brimtal 9.8.7", "setup.sg", true});
      printer->SetFont("Courier New", 10, false);
      // More lines than a page holds: the printout breaks where the page height says.
      int pages = 1;
      for (int line = 1; line <= 120; ++line) {
        if (printer->CurrentY() + 300 > printer->PageHeight()) {
          printer->NewPage();
          ++pages;
        }
        printer->PrintLine("Line " + std::to_string(line));
      }
      QVERIFY(pages >= 2);
      printer->EndDoc();
    }
    const QStringList pages = PdfPages(pdf);
    QVERIFY2(pages.size() >= 2, "pdftotext gave no pages");
    for (int page = 0; page < pages.size(); ++page) {
      const QString expected = QString("Brimtal 9.8.7 | setup.sg | simulated bench | page %1 of %2")
                                   .arg(page + 1)
                                   .arg(pages.size());
      QVERIFY2(pages[page].contains(expected), qPrintable(pages[page].right(200)));
      QVERIFY(pages[page].contains("Printed 20"));
    }
    QVERIFY(pages.front().contains("Line 1"));
    QVERIFY(pages.back().contains("Line 120"));
  }

  void plotsFollowTheLinesAndStartANewPageWhenTheyDoNotFit() {
    test::TempDir dir;
    const std::string pdf = dir.File("plots.pdf");
    {
      auto printer = QtPrinter::ToPdf(pdf);
      printer->SetFont("Courier New", 10, false);
      printer->PrintLine("Before the plots");
      for (int k = 1; k <= 4; ++k) {
        ReportPlot plot;
        plot.title = "Plot number " + std::to_string(k);
        plot.yLabel = "dBm";
        plot.series = {ReportSeries{"Measured", {0.15, 1, 10, 80}, {-20, -18, -15, -12}}};
        const int before = printer->CurrentY();
        printer->PrintPlot(plot);
        // A plot takes a good part of the page, never more than a third of it.
        const int height = printer->CurrentY() - (k == 3 ? 0 : before);
        QVERIFY(height > printer->PageHeight() / 5);
        QVERIFY(height <= printer->PageHeight() / 3 + 2);  // twips rounded
      }
      printer->PrintLine("After the plots");
      printer->EndDoc();
    }
    const QStringList pages = PdfPages(pdf);
    QCOMPARE(pages.size(), 2);
    // Two plots fit below the line; the third starts the next page.
    QVERIFY(pages[0].contains("Before the plots"));
    QVERIFY(pages[0].contains("Plot number 1") && pages[0].contains("Plot number 2"));
    QVERIFY(!pages[0].contains("Plot number 3"));
    QVERIFY(pages[1].contains("Plot number 3") && pages[1].contains("Plot number 4"));
    QVERIFY(pages[1].contains("After the plots"));
    // Drawn as the reports draw them: axis titles, decades and the legend.
    QVERIFY(pages[1].contains("Frequency, MHz"));
    QVERIFY(pages[1].contains("Measured"));
    QVERIFY(pages[1].contains("100"));
  }
};

}  // namespace
}  // namespace brimtal

QTEST_MAIN(brimtal::PrintTest)
#include "PrintTest.moc"

// Reports written as PDF files: the calibration report of the bench's example calibration, its
// text as pdftotext reads it, a footer on every page, and an unwritable path refused.
#include <QProcess>
#include <QtTest>

#include "calibration/CalSetup.h"
#include "calibration/clsCalFile.h"
#include "report/CalReport.h"
#include "report/ui/ReportPdf.h"
#include "shell/FileIo.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

// PdfPages runs pdftotext in layout mode with "-" as the output, so the text arrives on standard
// output and is split into pages at the form feeds. An empty list comes back when the tool does
// not finish within 20 seconds, which makes the page-count checks fail instead of hanging.
QStringList PdfPages(const std::string& path) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
  if (!process.waitForFinished(20000)) return {};
  QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
  // The last page also ends in a form feed, so the split leaves one empty piece at the end. For
  // example, "p1\fp2\f" gives three pieces; dropping the empty one leaves two pages.
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// The example calibration's rows, read from its data file.
std::vector<CalPoint> ExampleRows() {
  std::vector<CalPoint> rows;
  TextFileReader reader;
  FileError error;
  // A file that cannot be opened gives no rows, and the test's check for more than 600 rows then
  // fails. Lines for which ParseCalDataLine gives no point are skipped.
  if (!reader.Open(test::ExampleFile("bench/iec61000-4-6-cdn.cal"), error)) return rows;
  std::string line;
  while (reader.ReadLine(line, error)) {
    if (auto point = ParseCalDataLine(line)) rows.push_back(*point);
  }
  return rows;
}

class ReportPdfTest : public QObject {
  Q_OBJECT

 private slots:
  void calibrationReportOfTheExample() {
    ScriptedHost host;
    CalSetup setup(host);
    QCOMPARE(setup.LoadDef(test::ExampleFile("bench/iec61000-4-6-cdn.csu")), 1);
    CalReportInput input;
    input.setup = setup.Record();
    input.setupFile = "iec61000-4-6-cdn.csu";
    input.calFile = "iec61000-4-6-cdn.cal";
    input.rows = ExampleRows();
    QVERIFY(input.rows.size() > 600);
    // Setting frequencies to the row count makes the run a complete one. The second report further
    // down keeps 633 with only 100 rows.
    input.frequencies = static_cast<int>(input.rows.size());
    input.simulated = true;
    test::TempDir dir;
    const std::string pdf = dir.File("cal.pdf");
    std::string error;
    // The last argument is the version text that starts every page footer. The second call below
    // leaves it out.
    QVERIFY2(WriteReportPdf(CalibrationReport(input), pdf, error, "Brimtal 1.2.3"), error.c_str());
    const QStringList pages = PdfPages(pdf);
    QVERIFY(pages.size() >= 10);
    QVERIFY(pages[0].contains("Calibration report: IEC 61000-4-6 level 3, 150 ohm CDN"));
    QVERIFY(pages[0].contains("Complete: 633 frequencies from 0.15 MHz to 80 MHz"));
    QVERIFY(pages[0].contains("Simulated bench"));
    // Page numbers in the footer start at 1, and the total is the page count pdftotext found. For
    // example, index 0 of 12 pages must read "page 1 of 12".
    for (int page = 0; page < pages.size(); ++page) {
      QVERIFY(pages[page].contains(
          QString("Brimtal 1.2.3 | iec61000-4-6-cdn.cal | simulated bench | page %1 of %2")
              .arg(page + 1)
              .arg(pages.size())));
    }
    // The table's first and last rows, as in the data file.
    const QString all = pages.join("\n");
    // Field 1 of the first row, as CalFieldTexts formats it, must appear somewhere in the joined
    // text.
    QVERIFY(all.contains(QString::fromStdString(CalFieldTexts(input.rows.front())[1])));
    QVERIFY(all.contains("80.0"));
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    // The copy is made only when the environment variable is set, and its result is not checked.
    if (!folder.isEmpty()) QFile::copy(QString::fromStdString(pdf), QString(folder) + "/cal.pdf");

    // A report of a run that stopped says so.
    input.rows.resize(100);
    // Only 100 rows stay while 633 frequencies are expected, so the same path is rewritten as an
    // incomplete report.
    input.frequencies = 633;
    QVERIFY(WriteReportPdf(CalibrationReport(input), pdf, error));
    QVERIFY(PdfPages(pdf)[0].contains("INCOMPLETE: 100 of 633 frequencies"));
  }

  void anUnwritablePathIsRefused() {
    ReportDocument report;
    report.title = "Nothing";
    std::string error;
    // The folder does not exist, so the write fails, and the error text names the full path.
    QVERIFY(!WriteReportPdf(report, "/nonexistent-folder/r.pdf", error));
    QCOMPARE(error, std::string("The report cannot be written to /nonexistent-folder/r.pdf"));
  }
};

}  // namespace
}  // namespace brimtal

QTEST_MAIN(brimtal::ReportPdfTest)
#include "ReportPdfTest.moc"

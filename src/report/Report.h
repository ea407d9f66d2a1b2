// A report as data: a title, then blocks of text, fields, plots and tables, in order. The
// calibration and test reports are built here in core; a renderer lays them out on pages (a PDF
// file) with the program's page footer.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brimtal {

struct ReportSeries {
  enum class Style { Line, Dashed, Points };
  std::string name;
  std::vector<double> x;
  std::vector<double> y;
  Style style = Style::Line;
};

struct ReportPlot {
  std::string title;
  std::string xLabel = "Frequency, MHz";
  std::string yLabel;
  bool logX = true;
  std::vector<ReportSeries> series;
};

struct ReportTable {
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
  // Columns of text, aligned left (numbers are aligned right); missing entries are numbers.
  std::vector<bool> textColumns;
};

struct ReportBlock {
  enum class Kind { Heading, Paragraph, Preformatted, Fields, Plot, Table };
  Kind kind = Kind::Paragraph;
  std::string text;  // heading, paragraph or preformatted lines (LF between lines)
  std::vector<std::pair<std::string, std::string>> fields;
  ReportPlot plot;
  ReportTable table;
};

struct ReportDocument {
  std::string title;
  // The file the report shows, named in every page's footer.
  std::string sourceFile;
  bool simulated = false;
  std::vector<ReportBlock> blocks;

  void Heading(std::string text);
  void Paragraph(std::string text);
  void Preformatted(std::string text);
  void Fields(std::vector<std::pair<std::string, std::string>> fields);
  void Plot(ReportPlot plot);
  void Table(ReportTable table);
};

}  // namespace brimtal

// A report as data.
#include "report/Report.h"

namespace brimtal {

namespace {

ReportBlock Block(ReportBlock::Kind kind) {
  ReportBlock block;
  block.kind = kind;
  return block;
}

}  // namespace

void ReportDocument::Heading(std::string text) {
  ReportBlock block = Block(ReportBlock::Kind::Heading);
  block.text = std::move(text);
  blocks.push_back(std::move(block));
}

void ReportDocument::Paragraph(std::string text) {
  ReportBlock block = Block(ReportBlock::Kind::Paragraph);
  block.text = std::move(text);
  blocks.push_back(std::move(block));
}

void ReportDocument::Preformatted(std::string text) {
  ReportBlock block = Block(ReportBlock::Kind::Preformatted);
  block.text = std::move(text);
  blocks.push_back(std::move(block));
}

void ReportDocument::Fields(std::vector<std::pair<std::string, std::string>> fields) {
  ReportBlock block = Block(ReportBlock::Kind::Fields);
  block.fields = std::move(fields);
  blocks.push_back(std::move(block));
}

void ReportDocument::Plot(ReportPlot plot) {
  ReportBlock block = Block(ReportBlock::Kind::Plot);
  block.plot = std::move(plot);
  blocks.push_back(std::move(block));
}

void ReportDocument::Table(ReportTable table) {
  ReportBlock block = Block(ReportBlock::Kind::Table);
  block.table = std::move(table);
  blocks.push_back(std::move(block));
}

}  // namespace brimtal

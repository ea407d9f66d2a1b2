// A report laid out on A4 pages and written as a PDF file, every page with the program's
// footer.
#pragma once

#include <string>

#include "report/Report.h"

namespace brimtal {

// False with error set when the file cannot be written. program: "Brimtal 1.2.3" as the footer
// names it (the program's own when empty).
bool WriteReportPdf(const ReportDocument& report, const std::string& path, std::string& error,
                    const std::string& program = {});

}  // namespace brimtal

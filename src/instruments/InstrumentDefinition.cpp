// The command link of a defined instrument and the frame of its definition printout.
#include "instruments/InstrumentDefinition.h"

#include "instruments/Gpib.h"
#include "shell/BmGlobals.h"
#include "shell/FileIo.h"
#include "shell/Host.h"
#include "shell/Printer.h"
#include "shell/VbText.h"

namespace brimtal {

// Terminator and read end come from the same termination, so they change together or not at all.
void InstrumentLink::SetEos(int eos) {
  if (const auto termination = TerminationForEos(eos)) {
    terminator_ = termination->terminator;
    readTerm_ = termination->readEnd;
  }
}

std::string InstrumentLink::InitText(const std::string& initString) const {
  // An empty init string gives an empty text, not a bare terminator, so opening the device then
  // sends no initialisation at all.
  return initString.empty() ? std::string() : initString + terminator_;
}

std::string InstrumentLink::NumberCommand(const std::string& prefix, double value,
                                          std::string_view pattern, const std::string& suffix) {
  // The pattern's trailing blank is the only separator between the number and the suffix, so
  // prefix "FREQ" and suffix "MHZ" give "FREQ ", the formatted number, a blank and "MHZ".
  return prefix + " " + vbtext::Format(value, pattern) + suffix;
}

bool InstrumentLink::Open(std::int16_t address, const std::string& initString,
                          const std::string& deviceName) {
  return gpib_.GpibInitDevice(address, InitText(initString), deviceName);
}

bool InstrumentLink::Shutdown(std::int16_t address, const std::string& command,
                              const std::function<bool()>& reinit, const std::string& deviceName,
                              const std::string& failure) {
  // Without a shutdown command the reinit callback takes its place; a failure of either shows the
  // failure box before the device is closed.
  const bool offLine = command.empty() ? reinit() : Send(address, command);
  if (!offLine) ErrorBox(failure);
  // The close runs even after a failed off-line step, so the device goes back to local in every
  // case; the result is false if either step failed.
  const bool local = gpib_.GpibCloseDevice(address, deviceName);
  return offLine && local;
}

bool InstrumentLink::Send(std::int16_t address, const std::string& text) {
  // Callers pass the bare command; the current terminator is appended here for every command.
  return gpib_.GpibWrite(address, text + terminator_);
}

bool InstrumentLink::Receive(std::int16_t address, std::string& reply) {
  // Reads with the end mode SetEos chose and the default reply buffer size.
  return gpib_.GpibRead(address, readTerm_, reply);
}

void InstrumentLink::Flush(std::int16_t address) {
  gpib_.GpibFlush(address);
}

void InstrumentLink::ErrorBox(const std::string& message) {
  gpib_.GpibErrorBox(message);
}

void InstrumentLink::Message(const std::string& text) {
  gpib_.ShowDriverMessage(text);
}

std::string PickDefinitionFile(Host& host, const DefinitionFileKind& kind,
                               const std::string& startDir) {
  return PickFile(host, false, kind.filter, kind.loadTitle, kind.pattern, startDir);
}

namespace {

// Prints on the printer it wraps and starts a new page before a line that would not fit.
class PagedPrinter final : public Printer {
 public:
  explicit PagedPrinter(Printer& printer) : printer_(printer) {}

  void SetFont(const std::string& name, double sizePoints, bool bold) override {
    printer_.SetFont(name, sizePoints, bold);
  }
  void PrintLine(const std::string& text) override {
    // Before any line has been printed its height is unknown, so the first line never starts a
    // page. After that the last line's height stands in for the next: with 20-unit lines at
    // CurrentY 990 on a 1000-unit page, a new page starts first.
    if (lineHeight_ > 0 && printer_.CurrentY() + lineHeight_ > printer_.PageHeight()) NewPage();
    const int before = printer_.CurrentY();
    printer_.PrintLine(text);
    // The line's height is measured as how far this line moved the print position.
    lineHeight_ = printer_.CurrentY() - before;
  }
  int CurrentY() const override { return printer_.CurrentY(); }
  int PageHeight() const override { return printer_.PageHeight(); }
  void NewPage() override { printer_.NewPage(); }
  void EndDoc() override { printer_.EndDoc(); }

 private:
  Printer& printer_;
  int lineHeight_ = 0;  // of the last line printed
};

}  // namespace

bool PrintDefinition(Host& host, Printer& printer, const std::string& place,
                     const std::string& path, const std::function<void(Printer&)>& body) {
  // The error number reported for any failure that is not a PrinterError.
  constexpr int kPrinterError = 482;
  try {
    PagedPrinter paged(printer);
    paged.SetFont("Courier New", 10, false);
    // A top margin of six empty lines, paged like any other line.
    for (int i = 0; i < 6; ++i) paged.PrintLine("");
    body(paged);
    // Reached only when nothing threw, so a failed printout is never ended as a document.
    paged.EndDoc();
    return true;
  } catch (const PrinterError& e) {
    // A PrinterError brings its own number and text; other exceptions are reported with
    // kPrinterError.
    ShowFileError(host, FileError{e.Number(), e.what()}, place, path);
  } catch (const std::exception&) {
    ShowFileError(host, MakeFileError(kPrinterError), place, path);
  }
  return false;
}

void PrintWrapped(Printer& printer, const std::string& label, const std::string& text) {
  std::size_t start = 0;
  std::string lead = label;
  // The do-while prints at least one line, so the label appears even for an empty text. A
  // 130-character text gives lines of 60, 60 and 10 characters, and the later ones start with
  // blanks as wide as a label.
  do {
    printer.PrintLine(lead + text.substr(start, kPrintTextWidth));
    start += kPrintTextWidth;
    lead.assign(kPrintLabelWidth, ' ');
  } while (start < text.size());
}

std::string NumberLine(const std::string& label, int number, const std::string& legend) {
  // Shows the whole number through the general number text, then the legend.
  return label + vbtext::GeneralText(static_cast<double>(number)) + legend;
}

}  // namespace brimtal

// The bus transcript.
#include "instruments/bus/Transcript.h"

#include <chrono>
#include <ctime>

#include "shell/Clock.h"
#include "shell/FileIo.h"
#include "shell/VbText.h"

namespace brimtal::bus {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Joins the addresses with commas and writes kNoAddr as NOADDR, so {3, kNoAddr, 5} gives
// "3,NOADDR,5". An empty list gives an empty string.
std::string ListText(const std::vector<Address>& list) {
  std::string text;
  for (Address a : list) {
    if (!text.empty()) text += ",";
    text += a == kNoAddr ? std::string("NOADDR") : vbtext::GeneralText(static_cast<double>(a));
  }
  return text;
}

// Pads with spaces to the width but never cuts. Text longer than the width is kept whole, so that
// line's later columns shift right.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A value that matches no case gives an empty detail.
std::string ReadEndText(ReadEnd end) {
  switch (end) {
    case ReadEnd::EoiOnly: return "stop on EOI only";
    case ReadEnd::StopOnLf: return "stop on LF";
    case ReadEnd::StopOnCr: return "stop on CR";
  }
  return "";
}

}  // namespace

std::string EscapeBytes(std::string_view bytes) {
  std::string text;
  // Each byte maps to one visible form. Printable ASCII is kept as it is; anything else becomes \x
  // and two upper-case hex digits, so byte 0xFF gives "\xFF".
  for (char c : bytes) {
    // The unsigned copy keeps bytes above 0x7F from going negative, so u >> 4 and u & 0x0F always
    // index 0–15 of kHexDigits.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '\\': text += "\\\\"; break;
      case '"': text += "\\\""; break;
      default:
        if (u >= 0x20 && u < 0x7F) {
          text += c;
        } else {
          text += "\\x";
          text += kHexDigits[u >> 4];
          text += kHexDigits[u & 0x0F];
        }
    }
  }
  return text;
}

// Columns are the wall time, the operation padded to 8, and the address padded to 3 ("--" when
// negative). Only SEND and RECEIVE then add their quoted bytes, marked > or <. Detail, status
// word, error and count follow.
std::string TranscriptLine(const std::string& wallTime, const TranscriptEntry& entry) {
  std::string line = wallTime + "  " + Padded(entry.operation, 8) + " ";
  line +=
      Padded(entry.address < 0 ? "--" : vbtext::GeneralText(static_cast<double>(entry.address)), 3);
  if (entry.operation == "SEND" || entry.operation == "RECEIVE") {
    line += std::string(entry.operation == "SEND" ? " > " : " < ") + "\"" +
            EscapeBytes(entry.bytes) + "\"";
  }
  if (!entry.detail.empty()) line += " " + entry.detail;
  // Only the low 16 bits of ibsta are written, in hex after an &H prefix.
  line += "  ibsta=&H" + vbtext::Hex16(static_cast<std::int16_t>(entry.status.ibsta & 0xFFFF));
  // The error is named only on failure. An iberr with no known name is written as "iberr" and its
  // number.
  if (entry.status.Failed()) {
    const ErrorInfo info = ErrorInfoOf(entry.status.iberr);
    line += " " + (info.name.empty()
                       ? "iberr " + vbtext::GeneralText(static_cast<double>(entry.status.iberr))
                       : std::string(info.name));
  }
  line += " ibcnt=" + vbtext::GeneralText(static_cast<double>(entry.status.ibcnt));
  return line;
}

// localtime_r is the POSIX reentrant form, so the bus thread and the window thread can both stamp
// lines.
std::string LocalWallTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  // Milliseconds come from the same instant as the seconds. For example, 1234567 ms since the
  // epoch gives 567, which is formatted to three digits.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return std::string(text) + "." + vbtext::Format(static_cast<double>(ms), "000");
}

// An empty wallTime function falls back to LocalWallTime.
FileTranscript::FileTranscript(std::string path, std::function<std::string()> wallTime)
    : path_(std::move(path)), wallTime_(wallTime ? std::move(wallTime) : LocalWallTime) {}

void FileTranscript::Record(const TranscriptEntry& entry) {
  // failed_ is sticky: a later successful append does not clear it. Lines end in CR LF.
  if (!AppendToFile(path_, TranscriptLine(wallTime_(), entry) + "\r\n")) failed_ = true;
}

TranscriptBus::TranscriptBus(std::unique_ptr<Ni488> inner, TranscriptSink& sink, Clock& clock)
    : inner_(std::move(inner)), sink_(sink), clock_(clock) {}

// ownedSink_ is declared before sink_, so it is set before sink_ binds to what it owns.
TranscriptBus::TranscriptBus(std::unique_ptr<Ni488> inner, std::unique_ptr<TranscriptSink> sink,
                             Clock& clock)
    : inner_(std::move(inner)), ownedSink_(std::move(sink)), sink_(*ownedSink_), clock_(clock) {}

// Stamps the tick and the status after the inner call has returned. It hands the status back
// unchanged, so the caller sees exactly what the inner bus left.
Status TranscriptBus::Note(TranscriptEntry entry, Status status) {
  entry.tickMs = clock_.TickMs();
  entry.status = status;
  sink_.Record(entry);
  return status;
}

Status TranscriptBus::SendIFC() {
  // Every operation calls the inner bus first and records afterwards. Failed calls are recorded
  // too, with their status.
  const Status status = inner_->SendIFC();
  return Note({0, "IFC", -1, "", "", {}}, status);
}

Status TranscriptBus::FindLstn(const std::vector<Address>& padList, std::vector<Address>& results,
                               int limit) {
  const Status status = inner_->FindLstn(padList, results, limit);
  // results are listed as the inner search left them.
  return Note({0, "FINDLSTN", -1, "", ListText(padList) + " found " + ListText(results), {}},
              status);
}

Status TranscriptBus::SetRWLS(const std::vector<Address>& addressList) {
  const Status status = inner_->SetRWLS(addressList);
  return Note({0, "SETRWLS", -1, "", ListText(addressList), {}}, status);
}

Status TranscriptBus::EnableLocal(const std::vector<Address>& addressList) {
  const Status status = inner_->EnableLocal(addressList);
  return Note({0, "LOCAL", -1, "", ListText(addressList), {}}, status);
}

Status TranscriptBus::Send(Address address, std::string_view data, SendEnd end) {
  const Status status = inner_->Send(address, data, end);
  return Note(
      {0, "SEND", address, std::string(data), end == SendEnd::EoiWithLastByte ? "EOI" : "", {}},
      status);
}

Status TranscriptBus::Receive(Address address, std::string& data, std::size_t count, ReadEnd end) {
  const Status status = inner_->Receive(address, data, count, end);
  // Only the first ibcnt bytes are kept, and a negative count keeps none. substr clamps a count
  // past the end of data, so ibcnt 5 with 7 bytes received records 5 bytes.
  const std::size_t kept = status.ibcnt < 0 ? 0 : static_cast<std::size_t>(status.ibcnt);
  return Note({0, "RECEIVE", address, data.substr(0, kept), ReadEndText(end), {}}, status);
}

Status TranscriptBus::ibtmo(Timeout timeout) {
  const Status status = inner_->ibtmo(timeout);
  // Any timeout other than Ms30 is written as "10 s".
  return Note({0, "TIMEOUT", -1, "", timeout == Timeout::Ms30 ? "30 ms" : "10 s", {}}, status);
}

// Announcements return no Status, so they bypass Note and record an empty status with their own
// tick.
void TranscriptBus::AnnounceSetup(BenchSetup setup) {
  inner_->AnnounceSetup(setup);
  TranscriptEntry entry{0, "SETUP", -1, "", std::string(BenchSetupName(setup)), {}};
  entry.tickMs = clock_.TickMs();
  entry.status = {};
  sink_.Record(entry);
}

void TranscriptBus::AnnounceAmplifier(BenchAmplifier amplifier) {
  inner_->AnnounceAmplifier(amplifier);
  TranscriptEntry entry{0, "AMPLIFIER", -1, "", std::string(BenchAmplifierName(amplifier)), {}};
  entry.tickMs = clock_.TickMs();
  sink_.Record(entry);
}

}  // namespace brimtal::bus

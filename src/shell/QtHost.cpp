// Qt dialogs and sound behind the host seam.
#include "shell/QtHost.h"

#include <QApplication>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "shell/QtPrinter.h"
#include "shell/frmPickDir.h"

namespace brimtal {

// A sine tone played through the default sound output, one at a time.
class ToneOutput {
 public:
  // A null default output device means there is no sound output; StartTone then falls back to the
  // system beep.
  bool Available() const { return !QMediaDevices::defaultAudioOutput().isNull(); }

  void Play(int frequencyHz, int durationMs) {
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // The sample count follows from the duration; for example, 200 ms at 44100 Hz gives 8820
    // samples of two bytes each.
    const int samples = kRate * durationMs / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    // This is the phase advance per sample in radians, so sample i is sin(step * i).
    const double step = 2.0 * std::numbers::pi * frequencyHz / kRate;
    for (int i = 0; i < samples; ++i) {
      // A short fade at both ends keeps the tone free of clicks.
      const double envelope = std::min({1.0, i / 80.0, (samples - i) / 80.0});
      // The envelope ramps over 80 samples at each end, about 1.8 ms. The peak amplitude of 12000
      // stays well inside the 16-bit range.
      out[i] = static_cast<qint16>(12000.0 * envelope * std::sin(step * i));
    }
    // The old sink goes before its buffer is replaced, because the sink reads from that buffer; a
    // tone still playing is cut off, so only one tone sounds at a time.
    sink_.reset();
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(pcm);
    buffer_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    // start returns at once; the members keep the buffer and the sink alive after Play returns.
    sink_->start(buffer_.get());
  }

 private:
  static constexpr int kRate = 44100;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QAudioSink> sink_;
};

QString ToQt(const std::string& text) {
  QString s = QString::fromStdString(text);
  // CR LF is replaced first, then any lone CR, so "a\r\nb" gets one line break, not two.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

std::string FromQt(const QString& text) {
  return text.toStdString();
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QChar('|'));
  QStringList filters;
  const QRegularExpression kTrailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  auto pattern = [](QString p) {
    // Semicolon-separated patterns become Qt's space-separated form, and "*.*" becomes "*" so that
    // files without an extension match too.
    p.replace(QChar(';'), QChar(' '));
    p.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    return p;
  };
  // A filter without '|' serves as both pattern and description; for example, "*.cal" becomes
  // "*.cal (*.cal)".
  if (parts.size() == 1) return {parts[0] + " (" + pattern(parts[0]) + ")"};
  // Only whole pairs are taken; a trailing description without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // A parenthesised list at the end of a description is removed first, so "Cal files
    // (*.cal)|*.cal" gives "Cal files (*.cal)" without the patterns shown twice.
    description.remove(kTrailingPatterns);
    filters << description + " (" + pattern(parts[i + 1]) + ")";
  }
  return filters;
}

QWidget* DialogParent() {
  return QApplication::activeWindow();
}

QtHost::QtHost(std::string appTitle)
    : appTitle_(std::move(appTitle)), tone_(std::make_unique<ToneOutput>()) {}

// Pops every wait cursor that SetBusy left pushed, so Qt's override-cursor stack is not left
// holding them.
QtHost::~QtHost() {
  while (busyDepth_-- > 0) QApplication::restoreOverrideCursor();
}

MsgAnswer QtHost::MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                         const std::string& title) {
  QMessageBox box(DialogParent());
  box.setWindowTitle(ToQt(title.empty() ? appTitle_ : title));
  box.setText(ToQt(text));
  switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  QMessageBox::StandardButtons standard;
  // The escape button is the cautious answer: Cancel, or No for Yes/No, or Ok when Ok is the only
  // button.
  QMessageBox::StandardButton escape = QMessageBox::NoButton;
  switch (buttons) {
    case MsgButtons::OK:
      standard = QMessageBox::Ok;
      escape = QMessageBox::Ok;
      break;
    case MsgButtons::OKCancel:
      standard = QMessageBox::Ok | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
    case MsgButtons::YesNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      escape = QMessageBox::No;
      break;
    case MsgButtons::YesNoCancel:
      standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
    case MsgButtons::RetryCancel:
      standard = QMessageBox::Retry | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
  }
  box.setStandardButtons(standard);
  box.setEscapeButton(escape);
  // The first button is the default, so Enter confirms, as operators expect.
  if (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel)
    box.setDefaultButton(QMessageBox::Yes);
  if (buttons == MsgButtons::OKCancel) box.setDefaultButton(QMessageBox::Ok);
  if (buttons == MsgButtons::RetryCancel) box.setDefaultButton(QMessageBox::Retry);
  // An arrow cursor is pushed over any wait cursor while the operator answers, and popped right
  // after.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = box.exec();
  QApplication::restoreOverrideCursor();
  switch (result) {
    case QMessageBox::Ok: return MsgAnswer::OK;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    // Any other result, Cancel included, maps to Cancel.
    default: return MsgAnswer::Cancel;
  }
}

std::optional<std::string> QtHost::InputBox(const std::string& prompt, const std::string& title,
                                            const std::string& defaultText) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(DialogParent(), ToQt(title.empty() ? appTitle_ : title), ToQt(prompt),
                            QLineEdit::Normal, ToQt(defaultText), &ok);
  // ok is false only when the dialog is cancelled; an accepted empty entry returns an empty
  // string, not nullopt.
  if (!ok) return std::nullopt;
  return FromQt(text);
}

namespace {

// Ends a wait in the event loop once the operator has clicked or typed: what a click does (a
// Halt) is then looked at by the waiting run at once, not at the end of its slice.
class InputEndsWait final : public QObject {
 public:
  explicit InputEndsWait(QEventLoop& loop) : loop_(loop) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: loop_.quit(); break;
      default: break;
    }
    // The event is still passed on to its target; the filter only tells the loop to quit once it
    // has been handled.
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

void QtHost::DoEvents(int maxWaitMs) {
  // Sleeps in the event loop until the time is up or the operator has acted, handling whatever
  // arrives meanwhile.
  QEventLoop loop;
  InputEndsWait filter(loop);
  // The filter is installed on the application object, so input to any window ends the wait.
  QCoreApplication::instance()->installEventFilter(&filter);
  // A negative wait is clamped to zero. The loop is the timer's context object, so the timer is
  // dropped if the loop goes away first.
  QTimer::singleShot(std::max(maxWaitMs, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
  // The filter is removed before it goes out of scope, so the application never calls a destroyed
  // filter.
  QCoreApplication::instance()->removeEventFilter(&filter);
}

void QtHost::SetBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busyDepth_;
  } else {
    // SetBusy(false) pops every push at once, however many SetBusy(true) calls came before, so the
    // calls need not pair.
    while (busyDepth_ > 0) {
      QApplication::restoreOverrideCursor();
      --busyDepth_;
    }
  }
}

void QtHost::StartTone(int frequencyHz, int durationMs) {
  // A frequency of zero or below, or no output device, falls back to the system beep; either way
  // the call returns at once.
  if (tone_->Available() && frequencyHz > 0) {
    tone_->Play(frequencyHz, durationMs);
  } else {
    QApplication::beep();
  }
}

void QtHost::Beep() {
  QApplication::beep();
}

std::string QtHost::FileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(DialogParent(), ToQt(request.title), ToQt(request.startDir));
  const QStringList filters = QtNameFilters(request.filter);
  dialog.setNameFilters(filters);
  // A filterIndex below 1 selects the first filter, and one past the end selects the last.
  const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size()));
  if (!filters.isEmpty()) dialog.selectNameFilter(filters[index - 1]);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An open dialog accepts only an existing file; a save dialog accepts any name.
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Qt's overwrite prompt is shown only when the request asks for it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  if (!request.proposedName.empty()) dialog.selectFile(ToQt(request.proposedName));
  // Cancelling or having nothing selected gives empty text, as the Host contract says.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return FromQt(dialog.selectedFiles().constFirst());
}

std::string QtHost::PickDirectory(const std::string& title, const std::string& startDir) {
  frmPickDir picker(DialogParent());
  if (!title.empty()) picker.setWindowTitle(ToQt(title));
  picker.SetStartDir(ToQt(startDir));
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  picker.exec();
  QApplication::restoreOverrideCursor();
  return FromQt(picker.Result());
}

std::unique_ptr<Printer> QtHost::PrinterDialog(const PrinterDialogRequest& request) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), DialogParent());
  dialog.setWindowTitle(ToQt(request.title.empty() ? appTitle_ : request.title));
  // The dialog offers neither a page range nor a selection.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  // On cancel the QPrinter is freed with its unique_ptr and nothing is returned.
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  PrintFooter footer;
  footer.document = request.document;
  // The footer carries the flag from SetSimulatedBench; printedAt and program are left empty here
  // for QtPrinter to fill in.
  footer.simulated = simulated_;
  return std::make_unique<QtPrinter>(std::move(printer), footer);
}

}  // namespace brimtal

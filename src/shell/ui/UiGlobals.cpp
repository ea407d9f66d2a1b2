// Path labels, the number-entry warnings and window placement.
#include "shell/ui/UiGlobals.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "shell/BmGlobals.h"
#include "shell/Host.h"

namespace brimtal {

namespace {

// Returns kWarnNotShown without asking when the box is null or hidden. Otherwise the box gets
// focus with all its text selected, so after Retry the operator can type straight over the
// rejected value. Only a Retry answer gives kWarnRetry; every other answer gives kWarnCancel.
int Warn(QLineEdit* box, Host& host, const std::string& text) {
  if (box == nullptr || !box->isVisible()) return kWarnNotShown;
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  return host.MsgBox(text, MsgButtons::RetryCancel) == MsgAnswer::Retry ? kWarnRetry : kWarnCancel;
}

}  // namespace

void FitPathToLabel(const QString& path, QLabel* label) {
  if (label == nullptr) return;
  const QFontMetrics metrics(label->font());
  // The width the text may take is the contents width, less the margin on both sides and the
  // indent.
  const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
  auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; };
  QString shown = path;
  // Each shorter form is tried only when the one before it does not fit. The file name is shown
  // even when it is still too wide.
  if (!fits(shown)) shown = QString::fromStdString(ShortenPath(path.toStdString()));
  if (!fits(shown)) shown = QString::fromStdString(FileNameOfPath(path.toStdString()));
  label->setText(shown);
  // The full path is stored whichever form is shown, so LabelTag always gives back the path that
  // was passed in.
  label->setProperty("tag", path);
  // The tool tip is cleared when the full path is shown, so an earlier, longer path's tool tip
  // does not stay.
  label->setToolTip(shown == path ? QString() : path);
}

void FitPathToLabel(const std::string& path, QLabel* label) {
  FitPathToLabel(QString::fromStdString(path), label);
}

QString LabelTag(const QLabel* label) {
  return label == nullptr ? QString() : label->property("tag").toString();
}

int WarnNotNumber(QLineEdit* box, Host& host) {
  return Warn(box, host, "Value not a number, re-enter");
}

int WarnOutOfRange(QLineEdit* box, Host& host) {
  return Warn(box, host, "Number outside valid range, re-enter");
}

void PlaceWindow(const std::string& position, QWidget* window) {
  if (window == nullptr) return;
  // A window that is not yet on a screen is placed on the primary screen.
  QScreen* screen =
      window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  // The frame size, title bar included, is measured against the available area. An empty result
  // leaves the window where it is.
  const auto place = PlaceWindowPosition(position, size.width(), size.height(),
                                         {area.x(), area.y(), area.width(), area.height()});
  if (place) window->move(place->x, place->y);
}

void PlaceOnScreen(QWidget* window, const QRect& wanted, QScreen* screen) {
  if (window == nullptr) return;
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const ScreenRect placed = KeepOnScreen({wanted.x(), wanted.y(), wanted.width(), wanted.height()},
                                         {area.x(), area.y(), area.width(), area.height()});
  // The title bar and borders, once the window system has added them, count as the window's.
  const QSize borders = window->frameGeometry().size() - window->geometry().size();
  // resize takes the size without the frame, so the borders are taken off. For example, a wanted
  // 800×600 with 16×39 of borders resizes to 784×561.
  window->resize(placed.width - borders.width(), placed.height - borders.height());
  window->move(placed.x, placed.y);
}

std::string WindowPositionText(const QWidget* window) {
  if (window == nullptr) return {};
  // The result has the same "left,top" form that PlaceWindow reads, for example "120,45".
  return std::to_string(window->x()) + "," + std::to_string(window->y());
}

}  // namespace brimtal

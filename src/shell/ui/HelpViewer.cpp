// The help window and the three help calls.
#include "shell/ui/HelpViewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "shell/frmHelp.h"
#include "shell/ui/UiGlobals.h"
#include "ui_frmHelp.h"

namespace brimtal {

namespace {

QString ManualName(Manual manual) {
  // Any manual other than Manual::Brimtal gets the "interp" folder name.
  return manual == Manual::Brimtal ? QStringLiteral("brimtal") : QStringLiteral("interp");
}

QString ManualTitle(Manual manual) {
  return manual == Manual::Brimtal ? QStringLiteral("Brimtal Help") : QStringLiteral("Interp Help");
}

// The help window of a manual: the one already open, else a new one. It belongs to no other
// window, so it stays up while the window that asked for it hides, and it does not keep the
// program running once the main window has closed.
frmHelp* HelpWindow(Manual manual, QWidget* parent) {
  // At most one window per manual is kept: an open one is reused, and Reload rereads its folder,
  // clearing history and selection before the caller shows new content.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* help = qobject_cast<frmHelp*>(widget);
    if (help != nullptr && help->WhichManual() == manual) {
      help->Reload();
      return help;
    }
  }
  auto* help = new frmHelp(manual, ManualFolder(manual));
  // Closing deletes the window, so the next call finds none and builds a new one.
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->setAttribute(Qt::WA_QuitOnClose, false);
  if (parent != nullptr) {
    // Centred over its caller, but wholly on the caller's screen: a caller near an edge
    // would otherwise push the title bar off it.
    const QRect area = parent->window()->frameGeometry();
    // Before the window is shown its rect has no frame, so this is only a first placement that
    // Present corrects.
    QRect wanted = help->rect();
    wanted.moveCenter(area.center());
    PlaceOnScreen(help, wanted, parent->window()->screen());
  }
  return help;
}

void Present(frmHelp* help) {
  help->show();
  // Now that the window has its title bar and borders, it is kept wholly on its screen.
  PlaceOnScreen(help, help->frameGeometry());
  help->raise();
  help->activateWindow();
}

}  // namespace

QString ManualFolder(Manual manual) {
  // Candidates in order: beside the executable, up to three folders above it, an install "share"
  // folder, and the source tree when BRIMTAL_SOURCE_MANUAL is defined; the first existing folder
  // wins. For an executable in /opt/x/bin and the brimtal manual, cleanPath gives
  // "/opt/x/bin/manual/brimtal", then "/opt/x/manual/brimtal", and so on.
  const QString name = ManualName(manual);
  const QString appDir = QCoreApplication::applicationDirPath();
  std::vector<std::string> candidates;
  for (const QString& relative :
       {QStringLiteral("manual"), QStringLiteral("../manual"), QStringLiteral("../../manual"),
        QStringLiteral("../../../manual"), QStringLiteral("../share/brimtal/manual")}) {
    candidates.push_back(QDir::cleanPath(appDir + "/" + relative + "/" + name).toStdString());
  }
#ifdef BRIMTAL_SOURCE_MANUAL
  candidates.push_back(
      QDir::cleanPath(QStringLiteral(BRIMTAL_SOURCE_MANUAL) + "/" + name).toStdString());
#endif
  return QString::fromStdString(FirstExistingFolder(candidates));
}

frmHelp::frmHelp(Manual manual, const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::frmHelp>()),
      manual_(manual),
      folder_(folder) {
  ui_->setupUi(this);
  setWindowTitle(ManualTitle(manual));
  // With stretch factors 1 and 3 the page pane takes three quarters of any extra width; 260 and
  // 700 are the starting widths.
  ui_->splitHelp->setStretchFactor(0, 1);
  ui_->splitHelp->setStretchFactor(1, 3);
  ui_->splitHelp->setSizes({260, 700});
  connect(ui_->lstContents, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 comes from clearing the list; the check against current_ keeps a reselected row from
    // showing its section again and adding a history entry.
    if (row >= 0 && row != current_) ShowSection(static_cast<std::size_t>(row));
  });
  connect(ui_->txtSearch, &QLineEdit::textChanged, this, &frmHelp::FillIndex);
  connect(ui_->txtSearch, &QLineEdit::returnPressed, this, [this] {
    // Enter selects the first entry, which shows its section through currentItemChanged.
    if (ui_->lstIndex->count() > 0) ui_->lstIndex->setCurrentRow(0);
  });
  connect(ui_->lstIndex, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item == nullptr) return;
    const QVariant section = item->data(Qt::UserRole);
    // The heading of the section fallback carries no UserRole data and is skipped here.
    if (section.isValid()) ShowSection(section.toULongLong());
  });
  connect(ui_->txtPage, &QTextBrowser::anchorClicked, this, &frmHelp::FollowLink);
  connect(ui_->cmdBack, &QPushButton::clicked, this, &frmHelp::GoBack);
  connect(ui_->cmdForward, &QPushButton::clicked, this, &frmHelp::GoForward);
  // The constructor loads the manual so a new window has its lists filled before any Show call.
  Reload();
}

frmHelp::~frmHelp() = default;

void frmHelp::Reload() {
  // The index is loaded first because the contents list, the keyword list and the missing-manual
  // check all read it.
  index_ = ManualIndex::Load(folder_.toStdString());
  history_.clear();
  historyPos_ = 0;
  current_ = -1;
  FillContents();
  FillIndex(ui_->txtSearch->text());
  UpdateHistoryButtons();
  // With no sections the page names the folder searched, or "manual/" plus the manual's name when
  // no folder was found.
  if (index_.Empty()) {
    ui_->txtPage->setMarkdown(
        QStringLiteral("# The manual is missing\n\nNo manual sections were found in `%1`. "
                       "Reinstall the program to restore them.")
            .arg(folder_.isEmpty() ? QStringLiteral("manual/") + ManualName(manual_) : folder_));
  }
}

void frmHelp::FillContents() {
  // The blocker keeps clear and addItem from raising currentRowChanged, which would show sections
  // while the list is rebuilt.
  QSignalBlocker block(ui_->lstContents);
  ui_->lstContents->clear();
  for (const auto& section : index_.Sections()) {
    ui_->lstContents->addItem(QString::fromStdString(section.title));
  }
}

void frmHelp::FillIndex(const QString& text) {
  QSignalBlocker block(ui_->lstIndex);
  ui_->lstIndex->clear();
  const auto keywords = index_.Search(text.toStdString());
  for (const auto& entry : keywords) {
    auto* item = new QListWidgetItem(QString::fromStdString(entry.keyword), ui_->lstIndex);
    // Each entry keeps its section number as item data; ShowSection later rejects a number beyond
    // the sections.
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(entry.section));
    item->setToolTip(QString::fromStdString(index_.Sections()[entry.section].title));
  }
  // The section fallback is used only for non-blank text with no keyword match.
  if (!keywords.empty() || text.trimmed().isEmpty()) return;
  // No keyword matches: offer the sections whose text has the words.
  const auto sections = index_.SectionsContaining(text.toStdString());
  auto* heading = new QListWidgetItem(
      sections.empty() ? tr("No keyword or section matches") : tr("Sections mentioning it:"),
      ui_->lstIndex);
  // The heading has no flags, so it cannot be selected or focused.
  heading->setFlags(Qt::NoItemFlags);
  for (std::size_t section : sections) {
    auto* item = new QListWidgetItem(
        QStringLiteral("    ") + QString::fromStdString(index_.Sections()[section].title),
        ui_->lstIndex);
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(section));
  }
}

void frmHelp::ShowSection(std::size_t section, bool remember) {
  // A section number out of range is ignored and leaves the page as it was.
  if (section >= index_.Sections().size()) return;
  const ManualSection& s = index_.Sections()[section];
  current_ = static_cast<int>(section);
  ui_->txtPage->setMarkdown(QString::fromStdString("# " + s.title + "\n\n" + s.body));
  {
    QSignalBlocker block(ui_->lstContents);
    // Blocking signals here keeps the row change from calling ShowSection again.
    ui_->lstContents->setCurrentRow(current_);
  }
  if (remember) {
    // Showing a new section drops the forward entries, as a browser does: history 2, 5, 7 at
    // position 1 (section 5) then section 9 gives 2, 5, 9 at position 2; showing 5 again from 5
    // adds nothing.
    if (!history_.empty()) history_.resize(historyPos_ + 1);
    if (history_.empty() || history_.back() != section) history_.push_back(section);
    historyPos_ = history_.size() - 1;
  }
  UpdateHistoryButtons();
}

void frmHelp::ShowNotFound(const QString& text) {
  ui_->txtPage->setMarkdown(tr("# No help topic\n\nThe manual has no section for \"%1\". "
                               "The index on the left lists what it has.")
                                .arg(text));
}

void frmHelp::ShowKeyword(const QString& keyword) {
  if (const auto section = index_.FindKeyword(keyword.toStdString())) {
    ui_->tabNav->setCurrentWidget(ui_->tabContents);
    ShowSection(*section);
    return;
  }
  // An unknown keyword opens the search tab with the keyword filled in; ShowNotFound runs last so
  // its message replaces any page ShowSearch may have shown.
  ShowSearch(keyword);
  ShowNotFound(keyword);
}

void frmHelp::ShowContents() {
  ui_->tabNav->setCurrentWidget(ui_->tabContents);
  ui_->lstContents->setFocus();
  // The first section is shown only when nothing has been shown yet; otherwise the current page
  // stays.
  if (current_ < 0 && !index_.Empty()) ShowSection(0);
}

void frmHelp::ShowSearch(const QString& text) {
  ui_->tabNav->setCurrentWidget(ui_->tabIndex);
  ui_->txtSearch->setText(text);
  // Calling FillIndex directly makes the list match the text whether or not setText raised
  // textChanged.
  FillIndex(text);
  ui_->txtSearch->setFocus();
  ui_->txtSearch->selectAll();
  // Only an empty search with nothing shown yet opens the first section.
  if (current_ < 0 && !index_.Empty() && text.isEmpty()) ShowSection(0);
}

void frmHelp::FollowLink(const QUrl& url) {
  // Relative and local-file links are matched by file name alone, e.g. "../x/setup.md#levels"
  // looks up "setup.md" and then scrolls to "levels"; a bare "#levels" scrolls within the current
  // page.
  if (url.isRelative() || url.isLocalFile()) {
    const QString file = QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).fileName();
    if (const auto section = index_.FindFile(file.toStdString())) {
      ShowSection(*section);
      if (url.hasFragment()) ui_->txtPage->scrollToAnchor(url.fragment());
      return;
    }
    if (url.path().isEmpty() && url.hasFragment()) {
      ui_->txtPage->scrollToAnchor(url.fragment());
      return;
    }
  }
  // Only http and https links leave the window, opened by the desktop's browser; any other scheme
  // is ignored.
  if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
    QDesktopServices::openUrl(url);
  }
}

void frmHelp::GoBack() {
  if (historyPos_ == 0 || history_.empty()) return;
  --historyPos_;
  // remember is false, so only the position within the history moves and its entries stay.
  ShowSection(history_[historyPos_], false);
}

void frmHelp::GoForward() {
  if (historyPos_ + 1 >= history_.size()) return;
  ++historyPos_;
  ShowSection(history_[historyPos_], false);
}

void frmHelp::UpdateHistoryButtons() {
  ui_->cmdBack->setEnabled(!history_.empty() && historyPos_ > 0);
  ui_->cmdForward->setEnabled(historyPos_ + 1 < history_.size());
}

void ShowHelpKey(Manual manual, const QString& keyword, QWidget* parent) {
  // Each help call finds or builds the window, sets its content and then presents it, so the
  // window appears with the right page.
  frmHelp* help = HelpWindow(manual, parent);
  help->ShowKeyword(keyword);
  Present(help);
}

void ShowHelpTab(Manual manual, QWidget* parent) {
  frmHelp* help = HelpWindow(manual, parent);
  help->ShowContents();
  Present(help);
}

void ShowHelpSearch(Manual manual, QWidget* parent) {
  frmHelp* help = HelpWindow(manual, parent);
  help->ShowSearch();
  Present(help);
}

}  // namespace brimtal

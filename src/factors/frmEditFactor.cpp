// The factor editor window.
#include "factors/frmEditFactor.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <filesystem>

#include "factors/EditGrid.h"
#include "factors/FactorEditing.h"
#include "factors/InterpClass.h"
#include "shell/BmGlobals.h"
#include "shell/Host.h"
#include "shell/ui/HelpViewer.h"
#include "ui_frmEditFactor.h"

namespace brimtal {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A path inside a menu item's text, where "&" would mark a shortcut letter.
QString MenuPath(const std::string& path) {
  // Every ampersand is doubled so that the menu shows it as a plain character: a path such as
  // C:/A&B/x.fac becomes C:/A&&B/x.fac in the Save item.
  return Q(path).replace(QStringLiteral("&"), QStringLiteral("&&"));
}

}  // namespace

frmEditFactor::frmEditFactor(Host& host, std::string factorsDir, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::frmEditFactor>()),
      host_(host),
      factorsDir_(std::move(factorsDir)),
      grid_(std::make_unique<EditGrid>(host)) {
  ui_->setupUi(this);
  setWindowTitle(QStringLiteral("File: (none)"));
  auto* editor = new QLineEdit(this);
  editor->setObjectName(QStringLiteral("txtCellEdit"));
  grid_->SetupFlexGrid(ui_->grdFactors, editor, ui_->lblCell, QStringLiteral("Item#"),
                       {QString(), QStringLiteral("Freq"), QStringLiteral("Factor")});
  connect(ui_->mnuFileNew, &QAction::triggered, this, &frmEditFactor::New);
  connect(ui_->mnuFileLoad, &QAction::triggered, this, &frmEditFactor::LoadFile);
  connect(ui_->mnuFileSave, &QAction::triggered, this, &frmEditFactor::Save);
  connect(ui_->mnuFileSaveAs, &QAction::triggered, this, &frmEditFactor::SaveAs);
  // Exit goes through close(), so it meets the same unsaved-edits question in closeEvent as the
  // close box does.
  connect(ui_->mnuFileExit, &QAction::triggered, this, &QWidget::close);
  connect(ui_->cmdInsRow, &QPushButton::clicked, this, [this] { grid_->InsRow(); });
  connect(ui_->cmdDelRow, &QPushButton::clicked, this, [this] { grid_->ExtractRow(); });
  ui_->grdFactors->setFocus();
}

frmEditFactor::~frmEditFactor() = default;

frmEditFactor* frmEditFactor::ShowModeless(Host& host, std::string factorsDir, int filterDefault,
                                           QWidget* parent) {
  // WA_DeleteOnClose frees the window once a close is accepted, so the returned pointer must not
  // be used after that; Qt::Window keeps it a separate top-level window even with a parent.
  auto* window = new frmEditFactor(host, std::move(factorsDir), parent);
  window->setWindowFlag(Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->FilterDefault(filterDefault);
  window->show();
  return window;
}

void frmEditFactor::FilterDefault(int value) {
  if (const auto pattern = FactorFilterPattern(value)) preferredPattern_ = *pattern;
}

void frmEditFactor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ShowHelpKey(Manual::Brimtal, QStringLiteral("frmEditFactor"), this);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

std::string frmEditFactor::DialogFolder() {
  // Until a file has been loaded or named, dialogs open in the factors directory; after that they
  // open in that file's folder.
  if (dialogDir_.empty()) dialogDir_ = factorsDir_;
  return dialogDir_;
}

void frmEditFactor::SetFilePath(const std::string& path) {
  // For a bare name such as x.fac the parent folder is empty, and DialogFolder then falls back to
  // the factors directory.
  path_ = path;
  // The next dialog starts where this file is.
  dialogDir_ = std::filesystem::path(path).parent_path().string();
  setWindowTitle(Q("File: " + path));
  ui_->mnuFileSave->setText(QStringLiteral("&Save ") + MenuPath(path));
}

std::vector<FactorCells> frmEditFactor::GridRows() const {
  std::vector<FactorCells> rows;
  // Row 0 holds the headings and column 0 the item number, so reading starts at row 1 with columns
  // 1 and 2; element r - 1 is grid row r.
  for (int r = 1; r < grid_->Rows(); ++r) {
    rows.push_back({grid_->CellText(r, 1).toStdString(), grid_->CellText(r, 2).toStdString()});
  }
  return rows;
}

bool frmEditFactor::EditsMayBeDropped() {
  if (!FactorRowsDiffer(savedRows_, GridRows())) return true;
  switch (host_.MsgBox(kUnsavedFactorsQuestion, MsgButtons::YesNoCancel, MsgIcon::Question)) {
    // Yes counts only if the save succeeds; a cancelled name dialog or a failed write keeps the
    // grid as it is, and the pending action is abandoned, as it is for Cancel.
    case MsgAnswer::Yes: return Save();
    case MsgAnswer::No: return true;
    default: return false;
  }
}

void frmEditFactor::New() {
  if (!EditsMayBeDropped()) return;
  grid_->LoadRows({});
  savedRows_.clear();
  path_.clear();
  setWindowTitle(QStringLiteral("File: (none)"));
  ui_->mnuFileSave->setText(QStringLiteral("&Save"));
}

void frmEditFactor::LoadFile() {
  if (!EditsMayBeDropped()) return;
  const std::string path = PickFile(host_, false, kFactorFileFilter, "Select Factor File",
                                    preferredPattern_, DialogFolder());
  if (path.empty()) return;
  // Going through the table reader means the grid shows the points sorted by frequency, with inner
  // runs of equal values dropped, and a file with fewer than two points is refused.
  InterpClass table(host_);
  if (table.InitInterp(path) != 1) {
    host_.MsgBox("error loading factor file");
    return;
  }
  SetFilePath(path);
  QList<QStringList> rows;
  // savedRows_ is filled from the same cells the grid gets, so a freshly loaded file counts as
  // unchanged.
  savedRows_ = FactorTableCells(table);
  for (const FactorCells& point : savedRows_) rows.append({Q(point.freq), Q(point.value)});
  grid_->LoadRows(rows);
}

bool frmEditFactor::Save() {
  return path_.empty() ? SaveAs() : SaveGrid();
}

bool frmEditFactor::SaveAs() {
  // The rows are looked at before a name is asked for: nothing is written short.
  if (!RowsAreSavable()) return false;
  const std::string path = PickFile(host_, true, kFactorFileFilter, "Select filename",
                                    preferredPattern_, DialogFolder());
  if (path.empty()) return false;
  SetFilePath(path);
  return SaveGrid();
}

bool frmEditFactor::RowsAreSavable() {
  const std::vector<FactorCells> rows = GridRows();
  // The numbers are grid row numbers starting at 1: for grid row 3, rows[2] is examined and row 3
  // gets the cursor.
  const std::vector<int> named = RowsThatAreNotPoints(rows);
  if (named.empty()) return true;
  const MsgAnswer answer =
      host_.MsgBox(RowsNotSavedMessage(named), MsgButtons::RetryCancel, MsgIcon::Exclamation);
  if (answer == MsgAnswer::Retry) {
    // The first of them, on its first cell that is not a number.
    const FactorCells& row = rows[static_cast<std::size_t>(named.front() - 1)];
    // When the frequency cell is a number, the factor cell in column 2 is the bad one; otherwise
    // the cursor goes to column 1.
    grid_->SetCurrentCell(named.front(), IsFactorNumber(row.freq) ? 2 : 1);
    ui_->grdFactors->setFocus();
  }
  return false;
}

bool frmEditFactor::SaveGrid() {
  if (!RowsAreSavable()) return false;
  // savedRows_ changes only after a successful write, so a failed save leaves the grid counted as
  // unsaved.
  const std::vector<FactorCells> rows = GridRows();
  if (!SaveFactorGrid(host_, path_, rows)) return false;
  savedRows_ = rows;
  return true;
}

void frmEditFactor::closeEvent(QCloseEvent* event) {
  if (!EditsMayBeDropped()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace brimtal

// The factor editor: a factor file in a grid of frequency and factor texts, loaded through
// the factor table reader and saved exactly as typed.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "factors/FactorEditing.h"

namespace Ui {
class frmEditFactor;
}

namespace brimtal {

class EditGrid;
class Host;

class frmEditFactor : public QMainWindow {
  Q_OBJECT

 public:
  // factorsDir is where the file dialogs start the first time.
  frmEditFactor(Host& host, std::string factorsDir, QWidget* parent = nullptr);
  ~frmEditFactor() override;

  // A new editor window, shown modeless, that is discarded when it closes.
  static frmEditFactor* ShowModeless(Host& host, std::string factorsDir, int filterDefault,
                                     QWidget* parent = nullptr);

  // The preferred pattern of the Load and Save As dialogs: 0 "*.fac", 1 "*.lev", 2 "*.los",
  // 3 "*.txt", 4 "*.*"; other values leave it as it was.
  void FilterDefault(int value);

  const std::string& FilePath() const { return path_; }
  EditGrid& Grid() { return *grid_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Exit and the close box ask before edits that are not saved are dropped.
  void closeEvent(QCloseEvent* event) override;

 private:
  void New();
  void LoadFile();
  // True when the grid was written.
  bool Save();
  bool SaveAs();
  bool SaveGrid();
  // False after naming the rows that hold something but not two numbers (Retry goes to the
  // first of them); nothing is written then.
  bool RowsAreSavable();
  // True when the grid holds nothing that is not saved, or the operator chose to save it (and
  // it was saved) or to drop it.
  bool EditsMayBeDropped();
  std::vector<FactorCells> GridRows() const;
  void SetFilePath(const std::string& path);
  std::string DialogFolder();

  std::unique_ptr<Ui::frmEditFactor> ui_;
  Host& host_;
  std::string factorsDir_;
  std::string dialogDir_;
  std::string path_;
  std::string preferredPattern_;
  std::unique_ptr<EditGrid> grid_;
  // The rows as last loaded or saved, to tell edits that are not saved.
  std::vector<FactorCells> savedRows_;
};

}  // namespace brimtal

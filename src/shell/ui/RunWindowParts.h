// Pieces the run windows share: value boxes, named menu entries, number texts, and the status
// bar with its two panels and the progress bar.
#pragma once

#include <QString>
#include <initializer_list>

class QAction;
class QGroupBox;
class QPushButton;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QWidget;

namespace brimtal {

// A value shown by a run: a sunken white box, right-aligned, whose text greys while disabled.
QLabel* RunValueLabel(QWidget* parent, const char* objectName);
// A row of a group of values: its caption, the value box's object name, where the box goes and,
// when wanted, where its caption goes.
struct RunValueRow {
  const char* caption;
  const char* objectName;
  QLabel** value;
  QLabel** captionLabel = nullptr;
};
// A framed group of captioned value boxes, one row each.
QGroupBox* RunValueGroup(QWidget* parent, const QString& title, const char* objectName,
                         std::initializer_list<RunValueRow> rows);
// A button of a run window with its object name.
QPushButton* RunButton(QWidget* parent, const char* objectName, const QString& text);
// A menu entry with its object name.
QAction* NamedAction(QMenu* menu, const char* objectName, const char* text);
// A number in one of the program's format patterns.
QString FormattedNumber(double value, const char* pattern);

// The run's data beside its plot in a splitter, the plot taking the room that is left; each
// at least its minimum width.
QSplitter* DataBesidePlot(QWidget* parent, QWidget* data, int dataWidth, QWidget* plot,
                          int plotWidth);

struct RunStatusBar {
  QLabel* panel1;  // the run's state
  QLabel* panel2;  // the step number or the dwell countdown
  QProgressBar* progress;
};
// The status bar of a run window: "StatusBarPanel1", "StatusBarPanel2" and "ProgressBar1".
RunStatusBar AddRunStatusBar(QMainWindow* window);

}  // namespace brimtal

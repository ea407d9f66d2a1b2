// Pieces the run windows share: value boxes, named menu entries, number texts, and the status
// bar with its two panels and the progress bar.
#pragma once

#include <QString>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QWidget;

namespace brimtal {

// A value shown by a run: a sunken white box, right-aligned, whose text greys while disabled.
QLabel* RunValueLabel(QWidget* parent, const char* objectName);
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

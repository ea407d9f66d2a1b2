// Pieces the run windows share.
#include "shell/ui/RunWindowParts.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>

#include "shell/QtHost.h"
#include "shell/VbText.h"

namespace brimtal {

QLabel* RunValueLabel(QWidget* parent, const char* objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf8(objectName));
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setMinimumWidth(96);
  // Auto-fill is needed for the white Window colour of the palette to be painted behind the text.
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, Qt::white);
  label->setPalette(palette);
  return label;
}

QGroupBox* RunValueGroup(QWidget* parent, const QString& title, const char* objectName,
                         std::initializer_list<RunValueRow> rows) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QString::fromUtf8(objectName));
  auto* grid = new QGridLayout(box);
  int r = 0;
  for (const RunValueRow& row : rows) {
    auto* caption = new QLabel(QString::fromUtf8(row.caption), box);
    *row.value = RunValueLabel(box, row.objectName);
    if (row.captionLabel != nullptr) *row.captionLabel = caption;
    grid->addWidget(caption, r, 0);
    grid->addWidget(*row.value, r, 1);
    ++r;
  }
  return box;
}

QPushButton* RunButton(QWidget* parent, const char* objectName, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromUtf8(objectName));
  button->setMinimumHeight(32);
  return button;
}

QAction* NamedAction(QMenu* menu, const char* objectName, const char* text) {
  // The menu creates the action and owns it; the object name lets it be found by name later.
  QAction* action = menu->addAction(QString::fromUtf8(text));
  action->setObjectName(QString::fromUtf8(objectName));
  return action;
}

QString FormattedNumber(double value, const char* pattern) {
  // The pattern follows Format's rules, e.g. 3.14159 with "##0.0#" gives "3.14", rounded half away
  // from zero.
  return ToQt(vbtext::Format(value, pattern));
}

QSplitter* DataBesidePlot(QWidget* parent, QWidget* data, int dataWidth, QWidget* plot,
                          int plotWidth) {
  auto* splitter = new QSplitter(Qt::Horizontal, parent);
  data->setMinimumWidth(dataWidth);
  plot->setMinimumWidth(plotWidth);
  splitter->addWidget(data);
  splitter->addWidget(plot);
  // Only the plot has a stretch factor, so extra width goes to it while the data pane keeps its
  // width.
  splitter->setStretchFactor(1, 1);
  return splitter;
}

RunStatusBar AddRunStatusBar(QMainWindow* window) {
  RunStatusBar bar{new QLabel(window), new QLabel(window), new QProgressBar(window)};
  bar.panel1->setObjectName("StatusBarPanel1");
  bar.panel2->setObjectName("StatusBarPanel2");
  bar.panel2->setMinimumWidth(160);
  bar.progress->setObjectName("ProgressBar1");
  bar.progress->setRange(0, 100);
  bar.progress->setValue(0);
  bar.progress->setMaximumWidth(240);
  // The first panel takes the spare width with stretch 1, the second is at least 160 wide, and the
  // progress bar stays at the right end as a permanent widget; the fixed object names let other
  // code find them.
  window->statusBar()->addWidget(bar.panel1, 1);
  window->statusBar()->addWidget(bar.panel2);
  window->statusBar()->addPermanentWidget(bar.progress);
  return bar;
}

}  // namespace brimtal

// The About box and the system information dialog.
#include "shell/frmAbout.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QtGlobal>

#include "Version.h"
#include "instruments/script/ParseReply.h"
#include "shell/Brimtal.h"
#include "shell/Host.h"
#include "shell/QtHost.h"
#include "ui_frmAbout.h"
#include "ui_frmSysInfo.h"

// Resources of a static library are registered by name from outside any namespace.
static void InitShellResources() {
  Q_INIT_RESOURCE(shell);
}

namespace brimtal {

QPixmap ProductPicture() {
  // The resources are registered before the pixmap is loaded, so the ":/shell/" path resolves even
  // though it lives in a static library.
  InitShellResources();
  return QPixmap(QStringLiteral(":/shell/product.png"));
}

frmAbout::frmAbout(const AboutInfo& info, Host& host, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmAbout>()), host_(host) {
  ui_->setupUi(this);
  setWindowTitle(QStringLiteral("About ") + info.programTitle);
  QFont titleFont = ui_->lblTitle->font();
  // The title is one and a half times the form's own font size and bold, e.g. 10 pt becomes 15 pt.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  titleFont.setBold(true);
  ui_->lblTitle->setFont(titleFont);
  ui_->lblTitle->setText(info.title);
  ui_->lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                               .arg(kVersionMajor)
                               .arg(kVersionMinor)
                               .arg(kVersionRevision));
  ui_->lblDescription->setText(info.description);
  // An empty description hides its label, so no blank line is left in the box; the script version
  // label below follows the same rule.
  ui_->lblDescription->setVisible(!info.description.isEmpty());
  ui_->lblScriptVersion->setText(QStringLiteral("Script Engine Version ") + info.scriptVersion);
  ui_->lblScriptVersion->setVisible(!info.scriptVersion.isEmpty());
  // A null picture in AboutInfo falls back to the product picture, which is then fitted into 112 x
  // 112 with its proportions kept, e.g. 224 x 112 becomes 112 x 56.
  const QPixmap picture = info.picture.isNull() ? ProductPicture() : info.picture;
  ui_->picIcon->setPixmap(picture.scaled(112, 112, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::ShowSystemInfo);
}

frmAbout::~frmAbout() = default;

void frmAbout::ShowSystemInfo() {
  // The details come from sources_, which SetSystemInfoSources can replace before the button is
  // pressed; an empty list gets a message through the host instead of an empty table.
  std::vector<SystemInfoItem> items = GatherSystemInfo(sources_);
  if (items.empty()) {
    host_.MsgBox("System Information Is Unavailable At This Time");
    return;
  }
  // The Qt version is added only after the emptiness check, so on its own it never makes the
  // dialog appear.
  items.push_back({"Qt version", qVersion()});
  frmSysInfo dialog(items, this);
  dialog.exec();
}

frmSysInfo::frmSysInfo(const std::vector<SystemInfoItem>& items, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmSysInfo>()), items_(items) {
  ui_->setupUi(this);
  // The rows must exist before setItem can place items in them; the table takes ownership of every
  // item created here.
  ui_->grdInfo->setRowCount(static_cast<int>(items.size()));
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    const auto& item = items[static_cast<std::size_t>(row)];
    ui_->grdInfo->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(item.name)));
    ui_->grdInfo->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(item.value)));
  }
  // The name column fits its longest name and the value column takes the rest of the width.
  ui_->grdInfo->resizeColumnToContents(0);
  ui_->grdInfo->horizontalHeader()->setStretchLastSection(true);
  connect(ui_->cmdClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cmdCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(Text()); });
}

frmSysInfo::~frmSysInfo() = default;

QString frmSysInfo::Text() const {
  QString text;
  for (const auto& item : items_) {
    // Every item, the last included, ends with a line feed.
    text += QString::fromStdString(item.name + ": " + item.value) + QChar('\n');
  }
  return text;
}

void ShowBrimtalAbout(Brimtal& context, QWidget* parent) {
  // The fields follow AboutInfo's order: caption name, title, description, script version and a
  // null picture, which selects the product picture.
  frmAbout about({QStringLiteral("Brimtal"), QStringLiteral("Brimtal RF Immunity"),
                  QStringLiteral("Conducted RF immunity testing for the EMC laboratory"),
                  ToQt(ScriptEngineVersionText(context.script)), QPixmap()},
                 context.host, parent);
  // exec blocks until OK closes the box.
  about.exec();
}

}  // namespace brimtal

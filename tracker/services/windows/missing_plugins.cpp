/*
 * Collects the plug-ins a module lacks in a list and opens a web page for the one double-clicked.
 * AddPlugin fills the list, and ShowIfAny runs the dialog only if there is a row. Each row holds
 * all that pluginsDblClick needs: the unique id as item data and the file name as its text. Rows
 * stay until Clear, so that must come before the next module's plug-ins are added. PluginsForm
 * points to the first form created until that form is destroyed.
 */
#include "tracker/services/windows/missing_plugins.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <filesystem>

#include "platform/system/opener.h"
#include "tracker/services/windows/service_shell.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {

TPluginsForm* PluginsForm = nullptr;

namespace {
constexpr int kPluginImage = 38;
constexpr int kIdRole = Qt::UserRole;
// The constructor sets French texts, and these are their English forms. missl and closeb are
// spelled like the object names given there.
constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Missing plugins"},
    {"missl", "text", "To play this module, you need the following plugins:"},
    {"closeb", "text", "Close"},
};

// Makes a value fit for a query: "my synth.dll" becomes "my%20synth.dll", and an & can't start a
// new parameter.
std::string Encoded(const std::string& value) {
  return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}
}  // namespace

// The host goes in as it stands, and the id as an unsigned decimal number.
std::string PluginInfoAddress(const std::string& host, std::uint32_t unique_id,
                              const std::string& file_name) {
  return "https://" + host + "/plugins.php?type=vst&id=" + std::to_string(unique_id) +
         "&filename=" + Encoded(file_name) + "&title=" + Encoded("");
}

TPluginsForm::TPluginsForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("PluginsForm"));
  setWindowTitle(QStringLiteral("Plugins manquants"));
  setFixedSize(320, 256);
  missl =
      new QLabel(QStringLiteral("Pour jouer ce module, vous avez besoin des plugins suivants :"), Client());
  missl->setObjectName(QStringLiteral("missl"));
  missl->setGeometry(4, 4, 312, 14);
  plugins = new QListWidget(Client());
  plugins->setObjectName(QStringLiteral("plugins"));
  plugins->setGeometry(4, 20, 312, 204);
  plugins->setViewMode(QListView::ListMode);
  plugins->setFlow(QListView::TopToBottom);
  plugins->setWrapping(true);
  plugins->setIconSize(QSize(16, 16));
  closeb = new QPushButton(QStringLiteral("Fermer"), Client());
  closeb->setObjectName(QStringLiteral("closeb"));
  closeb->setGeometry(236, 232, 80, 20);
  closeb->setDefault(true);
  connect(closeb, &QPushButton::clicked, this, [this] {
    SetModalResult(kModalCancel);
    close();
  });
  connect(plugins, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { pluginsDblClick(plugins->row(item)); });
  if (PluginsForm == nullptr) PluginsForm = this;
}

TPluginsForm::~TPluginsForm() {
  if (PluginsForm == this) PluginsForm = nullptr;
}

std::span<const DesignText> TPluginsForm::EnglishTexts() const {
  return kEnglish;
}

void TPluginsForm::Clear() {
  plugins->clear();
}

int TPluginsForm::Count() const {
  return plugins->count();
}

void TPluginsForm::AddPlugin(std::uint32_t unique_id, const std::string& file_name) {
  // The id alone decides, so the file name of the first plug-in added with it is the one kept.
  for (int i = 0; i < plugins->count(); ++i) {
    if (plugins->item(i)->data(kIdRole).toUInt() == unique_id) return;
  }
  // Giving the list as parent inserts the item and makes the list its owner, so it is not deleted
  // here. Only the last part of the path is shown.
  auto* item = new QListWidgetItem(
      Services().ToolIcon(kPluginImage),
      QString::fromStdString(std::filesystem::path(file_name).filename().string()), plugins);
  item->setData(kIdRole, QVariant::fromValue<quint32>(unique_id));
}

bool TPluginsForm::ShowIfAny() {
  if (plugins->count() == 0) return false;
  // Returns once the dialog is closed, so true means that the user has already seen it.
  ShowModal();
  return true;
}

void TPluginsForm::pluginsDblClick(int row) {
  // Covers the -1 of an empty spot, for which item() would return a null pointer.
  if (row < 0 || row >= plugins->count()) return;
  const QListWidgetItem* item = plugins->item(row);
  OpenAddress(
      PluginInfoAddress(NetworkSettings.WebHost, item->data(kIdRole).toUInt(), item->text().toStdString()));
}

}  // namespace sorv

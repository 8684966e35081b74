// The missing plug-ins dialog TPluginsForm: the plug-ins a module needs that were not found when it was
// loaded, each looked up on the program's web site by a double click.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace sorv {

// The plug-in information page for a unique id and a file name, each value percent-encoded.
std::string PluginInfoAddress(const std::string& host, std::uint32_t unique_id, const std::string& file_name);

class TPluginsForm : public Form {
 public:
  explicit TPluginsForm(QWidget* parent = nullptr);
  ~TPluginsForm() override;

  void Clear();
  // A row per unique id: a second plug-in with the same id adds nothing.
  void AddPlugin(std::uint32_t unique_id, const std::string& file_name);
  // Shows the dialog modally when a plug-in is missing; answers whether it did.
  bool ShowIfAny();
  int Count() const;
  // A double click on `row` (-1: the empty part of the list).
  void pluginsDblClick(int row);

  QLabel* missl;
  QListWidget* plugins;
  QPushButton* closeb;

 protected:
  std::span<const DesignText> EnglishTexts() const override;
};

extern TPluginsForm* PluginsForm;

}  // namespace sorv

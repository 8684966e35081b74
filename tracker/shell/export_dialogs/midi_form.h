#pragma once
// The MIDI export dialog TMIDIForm: the used instruments with their export channels and programs, a preview
// pad, and the export of the song as a Standard MIDI File.
#include <QString>
#include <cstdint>

#include "platform/forms/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace sorv {

class UpDown;

class TMIDIForm : public Form {
 public:
  explicit TMIDIForm(QWidget* parent = nullptr);

  void linsSelectItem();
  void channeltChange();
  void programtChange();
  void ShowProgramList(bool drums, int index);
  void previewMouseDown(int x);
  void previewMouseUp();
  void bexportClick();
  // The instrument of the selected row, 0 when none.
  int SelectedInstrument() const;
  int ChannelPosition() const { return channel_; }
  void SetChannelPosition(int channel);

  QTreeWidget* lins;
  QLabel *channell, *programl;
  QLineEdit* channelt;
  UpDown* channels;
  QComboBox* programt;
  QWidget* preview;
  QPushButton *bclose, *bexport;

 protected:
  void FormCreate() override;
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;

 private:
  void ShowRow(QTreeWidgetItem* row, int instrument);
  int channel_ = 1;
  bool drums_shown_ = false;
  bool program_list_filled_ = false;
};

// The one dialog, made on first use.
TMIDIForm& MidiForm(QWidget* parent = nullptr);

}  // namespace sorv

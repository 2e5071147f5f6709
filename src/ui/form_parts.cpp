/*
 * Builds the pieces shared by the windows' forms: fixed-height buttons drawn from the icon list,
 * word-wrapped labels that grow to fit their text, path, labelled, password and command rows in
 * 41-pixel panels, and a status bar of side-by-side panels. The row builders return structs of raw
 * pointers to child widgets owned by their Qt parents, so callers wire up signals afterwards.
 * LoadChosenPicture and ShowCapacity link picture loading to the status panels, and
 * ConfirmInStatusBar briefly covers the panels with a message in the bar that holds them.
 */
#include "ui/form_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <algorithm>
#include <exception>
#include <utility>

#include "payload/capacity_text.h"
#include "payload/messages.h"
#include "picture/codec.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"
#include "settings/settings.h"
#include "ui/image_list.h"

namespace quarnel {

namespace {

constexpr int ButtonHeight = 35;
// Room between a button's edge and its picture or caption.
constexpr int ButtonPadding = 10;
// A 35-pixel button plus the 3-pixel top and bottom margins of RowLayout gives 41.
constexpr int RowHeight = 41;
constexpr int StatusHeight = 19;
constexpr int StatusTextMargin = 4;

QHBoxLayout* RowLayout(QWidget* panel) {
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 3, 0, 3);
  layout->setSpacing(3);
  return layout;
}

}  // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width, int glyph) {
  auto* button = new QPushButton(ImageList(glyph), caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(width, ButtonHeight);
  // With autoDefault off, pressing Enter in a dialog does not press whichever of these buttons has
  // focus.
  button->setAutoDefault(false);
  return button;
}

void KeepCaptionPadding(QPushButton* button) {
  // Content is the icon width, 4 pixels, and the caption's advance. For example, 16 + 4 + 80 = 100
  // needs 120 with 10 pixels of padding each side, so a 100-pixel button widens to 120 while a
  // 150-pixel one keeps its width.
  const int content = button->iconSize().width() + 4 + button->fontMetrics().horizontalAdvance(button->text());
  button->setFixedWidth(std::max(button->width(), content + 2 * ButtonPadding));
}

QLabel* MakeStaticText(QWidget* parent, const char* name, const QString& text, int textWidth, int designed) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Measures the wrapped text in a box textWidth wide and 1000 high. The designed height wins
  // unless the text needs more: designed 58 and needed 72 gives 72.
  const int needed = label->fontMetrics().boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text).height();
  label->setFixedHeight(std::max(designed, needed));
  return label;
}

PathRow MakePathRow(QWidget* parent, const char* editName, const char* buttonName) {
  PathRow row;
  row.panel = new QWidget(parent);
  row.panel->setFixedHeight(RowHeight);
  row.edit = new QLineEdit(row.panel);
  row.edit->setObjectName(QString::fromLatin1(editName));
  row.edit->setFixedHeight(21);
  row.button = MakeButton(row.panel, buttonName, QStringLiteral("Выбрать"), 100, 12);
  auto* layout = RowLayout(row.panel);
  layout->addWidget(row.edit, 1);
  layout->addWidget(row.button);
  return row;
}

LabelledRow MakeLabelledRow(QWidget* parent, const char* labelName, const QString& caption, int indent, int fieldLeft,
                            QWidget* field) {
  LabelledRow row;
  row.panel = new QWidget(parent);
  row.panel->setFixedHeight(RowHeight);
  row.layout = new QHBoxLayout(row.panel);
  row.layout->setContentsMargins(indent, 3, 3, 3);
  row.layout->setSpacing(0);
  auto* label = new QLabel(caption, row.panel);
  label->setObjectName(QString::fromLatin1(labelName));
  // Spacing is 0, so the label's fixed width puts the field exactly at fieldLeft: with indent 16
  // and fieldLeft 67 the label is 51 wide.
  label->setFixedWidth(fieldLeft - indent);
  label->setBuddy(field);
  // Reparents the field so the panel owns it even when it was created without a parent, as
  // MakePasswordRow's box is.
  field->setParent(row.panel);
  row.layout->addWidget(label);
  row.layout->addWidget(field);
  return row;
}

PasswordRow MakePasswordRow(QWidget* parent) {
  PasswordRow row;
  row.edit = new QLineEdit(ToQString(DefaultPasswordText));
  row.edit->setObjectName(QStringLiteral("passwordEdit"));
  row.edit->setFixedSize(166, 21);
  row.edit->setEchoMode(QLineEdit::Password);
  row.edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  const LabelledRow labelled = MakeLabelledRow(parent, "passwordLabel", QStringLiteral("Пароль"), 16, 67, row.edit);
  row.panel = labelled.panel;
  row.showCheck = new QCheckBox(QStringLiteral("показать"), row.panel);
  row.showCheck->setObjectName(QStringLiteral("showPasswordCheck"));
  row.showCheck->setFixedSize(81, 17);
  row.noPasswordButton = MakeButton(row.panel, "noPasswordButton", QStringLiteral("Без пароля"), 100, 5);
  // The check box starts 256 pixels in: 67 for the caption and 166 for the box leave 23 pixels of
  // space.
  labelled.layout->addSpacing(256 - 67 - 166);
  labelled.layout->addWidget(row.showCheck);
  labelled.layout->addStretch(1);
  labelled.layout->addWidget(row.noPasswordButton);

  QLineEdit* edit = row.edit;
  // The edit is the connection's context object, so the toggle stops with the edit's destruction.
  QObject::connect(row.showCheck, &QCheckBox::toggled, edit,
                   [edit](bool shown) { edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
  // Empties the box and does not restore the default password.
  QObject::connect(row.noPasswordButton, &QPushButton::clicked, edit, &QLineEdit::clear);
  return row;
}

QWidget* MakeCommandRow(QWidget* parent, const char* name, std::initializer_list<QPushButton*> buttons) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFixedHeight(RowHeight);
  auto* layout = RowLayout(panel);
  layout->addStretch(1);
  for (QPushButton* button : buttons) layout->addWidget(button);
  return panel;
}

StatusPanels::StatusPanels(QWidget* parent, std::initializer_list<int> widths, int centred)
    : QWidget(parent), widths_(widths) {
  setObjectName(QStringLiteral("statusPanels"));
  // One label per designed width; the number of widths fixes Count.
  for (size_t i = 0; i < widths_.size(); ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("statusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setContentsMargins(StatusTextMargin, 0, StatusTextMargin, 0);
    // Only indexes below centred are centred; with centred 0 every panel is left-aligned.
    if (static_cast<int>(i) < centred) panel->setAlignment(Qt::AlignCenter);
    panels_.push_back(panel);
  }
  Place();
}

QString StatusPanels::Text(int index) const { return Panel(index)->text(); }

void StatusPanels::SetText(int index, const QString& text) {
  Panel(index)->setText(text);
  // Placed again because the new text may widen this panel and shift every panel to its right.
  Place();
}

// The width of 0 lets the window be narrower than the panels together.
QSize StatusPanels::minimumSizeHint() const { return {0, StatusHeight}; }

QSize StatusPanels::sizeHint() const {
  int width = 0;
  for (size_t i = 0; i < panels_.size(); ++i) width += std::max(widths_[i], panels_[i]->sizeHint().width());
  return {width, StatusHeight};
}

void StatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void StatusPanels::Place() {
  int left = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    const int width = std::max(widths_[i], panels_[i]->sizeHint().width());
    // Panels sit edge to edge from the left, at least StatusHeight high; whatever passes the
    // widget's right edge is clipped.
    panels_[i]->setGeometry(left, 0, width, std::max(height(), StatusHeight));
    left += width;
  }
}

StatusPanels* MakeStatusBar(QWidget* window, std::initializer_list<int> widths, int centred) {
  auto* bar = new QStatusBar(window);
  bar->setObjectName(QStringLiteral("statusBar"));
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(StatusHeight);
  auto* panels = new StatusPanels(bar, widths, centred);
  bar->addWidget(panels, 1);
  // Only a box layout gets the bar added here; for any other layout the caller must place the bar
  // itself.
  if (auto* layout = qobject_cast<QBoxLayout*>(window->layout())) layout->addWidget(bar);
  return panels;
}

void ShowCapacity(StatusPanels& panels, int32_t width, int32_t height, int32_t capacity) {
  // Writes panels 0, 1 and 2 through Panel, whose at() throws std::out_of_range on a bar with
  // fewer panels.
  const CapacityTexts texts = DescribeCapacity(width, height, capacity);
  panels.SetText(0, ToQString(texts.size));
  panels.SetText(1, ToQString(texts.pixels));
  panels.SetText(2, ToQString(texts.capacity));
}

// Loads into a local bitmap, so picture keeps its old contents on every failure path.
bool LoadChosenPicture(QWidget* parent, const QString& path, Bitmap& picture) {
  Bitmap loaded;
  PictureLoadNotes notes;
  try {
    // A false return without an exception means the reader could not take the file. Whether the
    // file exists picks between the two program messages.
    if (!LoadPictureFile(loaded, ToText(path), &notes)) {
      ShowMessage(ToQString(FileExists(ToText(path)) ? msg::PictureFormatUnknown : msg::PictureMissing), parent);
      return false;
    }
  } catch (const std::exception& e) {
    // PictureError and FileError carry the reader's Russian text; anything else is shown as it is.
    ShowMessage(QString::fromUtf8(e.what()), parent);
    return false;
  }
  // Still usable, but the user should know before hiding in it or reading from it.
  if (notes.incomplete) ShowMessage(ToQString(msg::PictureIncomplete), parent);
  // The move happens only after every check has passed, including the incomplete-picture warning.
  picture = std::move(loaded);
  return true;
}

}  // namespace quarnel

#include <QVBoxLayout>

namespace quarnel {

// The holder has no parent; the layout it is added to takes ownership.
QLayout* WithMargins(QWidget* widget, int margin) {
  auto* holder = new QVBoxLayout;
  holder->setContentsMargins(margin, margin, margin, margin);
  holder->addWidget(widget);
  return holder;
}

}  // namespace quarnel

namespace quarnel {

void ConfirmInStatusBar(StatusPanels& panels, const QString& text) {
  constexpr int ShownMilliseconds = 10000;
  // Shows the message only when the panels' parent is a QStatusBar, as MakeStatusBar arranges;
  // otherwise nothing is shown.
  if (auto* bar = qobject_cast<QStatusBar*>(panels.parentWidget())) bar->showMessage(text, ShownMilliseconds);
}

}  // namespace quarnel

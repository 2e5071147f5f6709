#include "ui/add_secret_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <utility>

#include "payload/hide_command.h"
#include "payload/messages.h"
#include "platform/bitmap.h"
#include "platform/qt/application.h"
#include "platform/qt/qt_text.h"
#include "settings/settings.h"
#include "ui/form_parts.h"
#include "ui/picture_view.h"
#include "ui/program.h"
#include "ui/progress_dialog.h"

namespace quarnel {

AddSecretDialog* TheAddSecretDialog = nullptr;

namespace {

constexpr QSize DesignedSize(642, 732);
constexpr int SideWidth = 105;
constexpr int TextColumnWidth = 531;
// Enough preview to recognise the picture; below it the window would rather not shrink.
constexpr int SmallestPreviewHeight = 40;
// Room the window manager's title bar takes above the dialog, in the dialog's own pixels.
constexpr int TitleBarAllowance = 32;

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QHBoxLayout* Row(QWidget* panel, int left, int top, int right, int bottom) {
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(left, top, right, bottom);
  layout->setSpacing(3);
  return layout;
}

QVBoxLayout* GroupLayout(QGroupBox* group) {
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(5, 5, 5, 2);
  layout->setSpacing(0);
  return layout;
}

// Takes any number while it is typed and brings one outside the range to the nearer bound, where the
// stock box would refuse the third digit of 150 and then read the remaining 15 as the lower bound.
class QualitySpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

  QValidator::State validate(QString& input, int& pos) const override {
    bool number = false;
    const int value = input.trimmed().toInt(&number);
    if (!number || input.trimmed().startsWith(QLatin1Char('-')) || input.trimmed().startsWith(QLatin1Char('+')))
      return QSpinBox::validate(input, pos);
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
  }

  void fixup(QString& input) const override {
    bool number = false;
    const qlonglong value = input.trimmed().toLongLong(&number);
    if (number) input = QString::number(std::clamp<qlonglong>(value, minimum(), maximum()));
  }
};

}  // namespace

AddSecretDialog::AddSecretDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("addSecretDialog"));
  setWindowTitle(QStringLiteral("Добавление секрета"));
  setFont(FormFont());
  savePictureDialog_.Filter = QStringLiteral("Изображения JPEG (*.jpg *.jpeg)");

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  root->addLayout(body, 1);

  sidePicture_ = Named(new QLabel(this), "sidePicture");
  sidePicture_->setFixedWidth(SideWidth);
  sidePicture_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
  sidePicture_->setScaledContents(true);
  sidePicture_->setPixmap(RenderSvg(QStringLiteral(":/pictures/form2_side.svg"), QSize(SideWidth, 713)));
  body->addWidget(sidePicture_);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(3, 3, 3, 0);
  column->setSpacing(3);
  body->addLayout(column, 1);
  BuildIntroduction(column);
  column->addWidget(BuildSecretGroup());
  column->addWidget(BuildSourceGroup(), 1);
  saveButton_ = MakeButton(this, "saveButton", QStringLiteral("Сохранить изображение с секретом"), 230, 14);
  KeepCaptionPadding(saveButton_);
  saveButton_->setDefault(true);
  closeButton_ = MakeButton(this, "closeButton", QStringLiteral("Закрыть"), 100, 4);
  column->addWidget(MakeCommandRow(this, "commandRow", {saveButton_, closeButton_}));

  status_ = MakeStatusBar(this, {150, 130, 170, 170, 50}, 4);
  resize(DesignedSize);
  ConnectCommands();
}

void AddSecretDialog::BuildIntroduction(QVBoxLayout* column) {
  // The texts run across the 531-pixel column; a face wider than Tahoma may need one more line.
  column->addWidget(MakeStaticText(
      this, "introText",
      QStringLiteral("Вы можете добавить в итоговое JPEG изображение текст или произвольный файл небольшого размера. "
                     "Точный размер зависит от исходного изображения (максимальный размер показан в статусной "
                     "строке). "),
      TextColumnWidth, 38));
  column->addWidget(MakeStaticText(
      this, "adviceText",
      QStringLiteral("Точный размер контейнера зависит от исходного изображения (максимальный размер показан в "
                     "статусной строке). Если нужно разместить как можно больше текстовой информации, то лучше "
                     "сохранить текст в файле и сжать архиватором, а потом добавить файл. "),
      TextColumnWidth, 42));
}

QGroupBox* AddSecretDialog::BuildSecretGroup() {
  auto* group = Named(new QGroupBox(QStringLiteral("Данные"), this), "secretGroup");
  group->setFixedHeight(205);
  auto* layout = GroupLayout(group);

  secretPages_ = Named(new QTabWidget(group), "secretPages");
  secretPages_->addTab(BuildFilePage(), QStringLiteral("Файл"));
  secretPages_->addTab(BuildTextPage(), QStringLiteral("Текст"));
  secretPages_->setCurrentIndex(static_cast<int>(SecretPage::Text));
  layout->addWidget(secretPages_, 1);

  QLabel* hint = MakeStaticText(
      group, "passwordHint", QStringLiteral("Чтобы посторонние не могли прочесть ваши данные, используйте пароль."),
      TextColumnWidth - 10, 18);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(hint);
  layout->addWidget(BuildPasswordRow(group));
  return group;
}

QWidget* AddSecretDialog::BuildFilePage() {
  auto* page = Named(new QWidget, "filePage");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  const PathRow row = MakePathRow(page, "dataFileEdit", "chooseDataFileButton");
  dataFileEdit_ = row.edit;
  chooseDataFileButton_ = row.button;
  layout->addWidget(row.panel);
  layout->addStretch(1);
  return page;
}

QWidget* AddSecretDialog::BuildTextPage() {
  auto* page = Named(new QWidget, "textPage");
  auto* layout = Row(page, 4, 4, 0, 4);
  secretTextEdit_ = Named(new QPlainTextEdit(page), "secretTextEdit");
  secretTextEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  secretTextEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab leaves the memo, as in every other box; a tab character would silently grow the secret.
  secretTextEdit_->setTabChangesFocus(true);
  layout->addWidget(secretTextEdit_, 1);

  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(3, 0, 3, 0);
  buttons->setSpacing(3);
  pasteButton_ = MakeButton(page, "pasteButton", QStringLiteral("Вставить"), 100, 18);
  clearTextButton_ = MakeButton(page, "clearTextButton", QStringLiteral("Очистить"), 100, 5);
  buttons->addWidget(pasteButton_);
  buttons->addWidget(clearTextButton_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  return page;
}

QWidget* AddSecretDialog::BuildPasswordRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setFixedHeight(41);
  auto* layout = Row(row, 16, 3, 3, 3);
  layout->setSpacing(0);
  auto* label = Named(new QLabel(QStringLiteral("Пароль"), row), "passwordLabel");
  label->setFixedWidth(67 - 16);
  passwordEdit_ = Named(new QLineEdit(ToQString(DefaultPasswordText), row), "passwordEdit");
  passwordEdit_->setFixedSize(166, 21);
  passwordEdit_->setEchoMode(QLineEdit::Password);
  passwordEdit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  label->setBuddy(passwordEdit_);
  showPasswordCheck_ = Named(new QCheckBox(QStringLiteral("показать"), row), "showPasswordCheck");
  showPasswordCheck_->setFixedSize(81, 17);
  noPasswordButton_ = MakeButton(row, "noPasswordButton", QStringLiteral("Без пароля"), 100, 5);
  layout->addWidget(label);
  layout->addWidget(passwordEdit_);
  layout->addSpacing(256 - 67 - 166);
  layout->addWidget(showPasswordCheck_);
  layout->addStretch(1);
  layout->addWidget(noPasswordButton_);
  return row;
}

QGroupBox* AddSecretDialog::BuildSourceGroup() {
  auto* group = Named(new QGroupBox(QStringLiteral("Исходное изображение"), this), "sourceGroup");
  auto* layout = GroupLayout(group);
  const PathRow row = MakePathRow(group, "sourcePathEdit", "chooseSourceButton");
  sourcePathEdit_ = row.edit;
  chooseSourceButton_ = row.button;
  layout->addWidget(row.panel);
  preview_ = Named(new PictureView(group), "preview");
  preview_->setMinimumHeight(SmallestPreviewHeight);
  layout->addWidget(preview_, 1);
  layout->addWidget(BuildQualityRow(group));
  return group;
}

QWidget* AddSecretDialog::BuildQualityRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setFixedHeight(41);
  auto* layout = Row(row, 19, 3, 3, 3);
  layout->setSpacing(0);
  auto* label = Named(new QLabel(QStringLiteral("Качество JPEG"), row), "qualityLabel");
  label->setFixedWidth(120 - 19);
  label->setToolTip(QStringLiteral("Чем выше качество, тем больше размер файла"));
  qualitySpin_ = Named(new QualitySpinBox(row), "qualitySpin");
  qualitySpin_->setRange(MinJpegQuality, MaxJpegQuality);
  qualitySpin_->setValue(DefaultJpegQuality);
  qualitySpin_->setFixedSize(57, 22);
  qualitySpin_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  label->setBuddy(qualitySpin_);
  layout->addWidget(label);
  layout->addWidget(qualitySpin_);
  layout->addStretch(1);
  return row;
}

void AddSecretDialog::ConnectCommands() {
  // Connected last: building the pages must not count as a change.
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveWithSecret(); });
  connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
  connect(chooseSourceButton_, &QPushButton::clicked, this, [this] { ChooseSourcePicture(); });
  connect(chooseDataFileButton_, &QPushButton::clicked, this, [this] { ChooseDataFile(); });
  connect(pasteButton_, &QPushButton::clicked, this, [this] { PasteText(); });
  connect(clearTextButton_, &QPushButton::clicked, this, [this] { ClearText(); });
  connect(noPasswordButton_, &QPushButton::clicked, passwordEdit_, &QLineEdit::clear);
  connect(showPasswordCheck_, &QCheckBox::toggled, this, [this](bool shown) { ShowPassword(shown); });
  connect(secretTextEdit_, &QPlainTextEdit::textChanged, this, [this] { CountDataSize(); });
  connect(secretPages_, &QTabWidget::currentChanged, this, [this] { CountDataSize(); });
}

void AddSecretDialog::setVisible(bool visible) {
  if (visible && !isVisible()) {
    FitToScreen();
    // A window of its own beside the main window, not one that stays above it.
    create();
    if (QWindow* window = windowHandle()) window->setTransientParent(nullptr);
  }
  QDialog::setVisible(visible);
}

void AddSecretDialog::FitToScreen() {
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
  if (!screen) return;
  const QSize room = screen->availableGeometry().size() - QSize(0, TitleBarAllowance);
  const QSize smallest = minimumSizeHint();
  resize(std::max(smallest.width(), std::min(width(), room.width())),
         std::max(smallest.height(), std::min(height(), room.height())));
}

Text AddSecretDialog::SecretText() const {
  // Lines are joined by CR LF, as the container and the reveal side expect; a line separator inside a
  // paragraph (Shift+Enter) is a line break as well.
  QString text;
  const QTextDocument* document = secretTextEdit_->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block != document->begin()) text += QStringLiteral("\r\n");
    text += block.text();
  }
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return ToText(text);
}

int32_t AddSecretDialog::Quality() const {
  qualitySpin_->interpretText();
  return qualitySpin_->value();
}

void AddSecretDialog::SetDataSize(uint32_t size) {
  dataSize_ = size;
  status_->SetText(3, ToQString(u"Размер данных: " + GroupedNumberText(dataSize_)));
}

void AddSecretDialog::CountDataSize() {
  const auto page = static_cast<SecretPage>(secretPages_->currentIndex());
  SetDataSize(CalculateDataSize(page, SecretText(), ToText(dataFileEdit_->text())));
}

void AddSecretDialog::ChooseSourcePicture() {
  if (!sourcePictureDialog_.Execute(this)) return;
  const QString path = sourcePictureDialog_.FileName;
  Bitmap picture;
  if (!LoadChosenPicture(this, path, picture)) return;  // told; the previous picture stays
  // A cancelled run may still be in its last iteration on HideCarrier.
  WaitForFinishingWorker();
  try {
    HideCarrier->LoadBitmap(picture);
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()), this);
    return;
  }
  sourcePathEdit_->setText(path);
  sourceWidth_ = picture.Width();
  sourceHeight_ = picture.Height();
  carrierCapacity_ = HideCarrier->Capacity;
  preview_->SetPicture(std::move(picture));
  ShowCapacity(*status_, sourceWidth_, sourceHeight_, carrierCapacity_);
  sourceLoaded_ = true;
}

void AddSecretDialog::ChooseDataFile() {
  if (!dataFileDialog_.Execute(this)) return;
  dataFileEdit_->setText(dataFileDialog_.FileName);
  CountDataSize();
}

void AddSecretDialog::PasteText() {
  secretTextEdit_->selectAll();
  const QString pasted = QGuiApplication::clipboard()->text();
  if (!pasted.isEmpty()) secretTextEdit_->insertPlainText(pasted);
}

void AddSecretDialog::ClearText() {
  secretTextEdit_->clear();
  CountDataSize();
}

void AddSecretDialog::ShowPassword(bool shown) {
  passwordEdit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void AddSecretDialog::SaveWithSecret() {
  HideRequest request;
  request.sourceImageLoaded = sourceLoaded_;
  request.page = static_cast<SecretPage>(secretPages_->currentIndex());
  request.dataFilePath = ToText(dataFileEdit_->text());
  request.text = SecretText();
  request.password = ToText(passwordEdit_->text());
  request.quality = Quality();
  request.carrierCapacity = carrierCapacity_;
  request.keyFilePath = ProgramDir + u"/" + KeyFileName;

  try {
    uint32_t measured = dataSize_;
    const Text refusal = CheckHideRequest(request, measured);
    // The size is measured once the earlier checks have passed, whatever the size check says.
    if (refusal.empty() || refusal == msg::TooLarge) SetDataSize(measured);
    if (!refusal.empty()) {
      ShowMessage(ToQString(refusal), this);
      return;
    }
    if (!savePictureDialog_.Execute(this)) return;

    // A cancelled run may still be in its last iteration on HideCarrier.
    WaitForFinishingWorker();
    const Text failure = PrepareHide(request, dataSize_, ToText(savePictureDialog_.FileName), *MainKeyFile,
                                     *MainCryptor, *HideCarrier);
    if (!failure.empty()) {
      ShowMessage(ToQString(failure), this);
      return;
    }
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()), this);
    return;
  }
  ShowModal(*TheProgressDialog);
}

}  // namespace quarnel

#include "ui/add_secret_dialog.h"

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
#include "ui/file_drops.h"
#include "ui/form_parts.h"
#include "ui/key_in_use.h"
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
constexpr int SmallestPreviewHeight = 32;
// The secret group's height when there is room; on a small screen it gives way after the preview.
constexpr int SecretGroupHeight = 205;
// Room the window manager's title bar takes above the dialog, in the dialog's own pixels.
constexpr int TitleBarAllowance = 32;

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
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
    const QString digits = input.trimmed();
    if (!AllDigits(digits)) return QSpinBox::validate(input, pos);
    return InRange(digits) ? QValidator::Acceptable : QValidator::Intermediate;
  }

  void fixup(QString& input) const override {
    const QString digits = input.trimmed();
    if (!AllDigits(digits)) return;  // left to the box: no number reads as the lower bound
    const int value = digits.size() > 9 ? maximum() : std::clamp(digits.toInt(), minimum(), maximum());
    input = QString::number(value);
  }

 private:
  static bool AllDigits(const QString& text) {
    return !text.isEmpty() &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
  }
  bool InRange(const QString& digits) const {
    return digits.size() <= 9 && digits.toInt() >= minimum() && digits.toInt() <= maximum();
  }
};

// A group box that asks for a given height and can do with less.
class PreferredHeightGroup : public QGroupBox {
 public:
  PreferredHeightGroup(const QString& title, QWidget* parent, int height) : QGroupBox(title, parent), height_(height) {
    setMaximumHeight(height);
  }
  QSize sizeHint() const override { return {QGroupBox::sizeHint().width(), height_}; }

 private:
  int height_;
};

}  // namespace

// A normal window rather than a dialog: the window manager keeps dialogs above the windows of their
// program, and this one is worked in beside the main window for a long time.
AddSecretDialog::AddSecretDialog(QWidget* parent) : QDialog(parent, Qt::Window) {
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
  auto* group = Named(new PreferredHeightGroup(QStringLiteral("Данные"), this, SecretGroupHeight), "secretGroup");
  auto* layout = GroupLayout(group);

  secretPages_ = Named(new QTabWidget(group), "secretPages");
  secretPages_->addTab(BuildFilePage(), QStringLiteral("Файл"));
  secretPages_->addTab(BuildTextPage(), QStringLiteral("Текст"));
  secretPages_->setCurrentIndex(static_cast<int>(SecretPage::Text));
  layout->addWidget(secretPages_, 1);

  QLabel* hint = MakeStaticText(group, "passwordHint",
                                QStringLiteral("Чтобы посторонние не могли прочесть ваши данные, используйте пароль."),
                                TextColumnWidth - 10, 18);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(hint);
  const PasswordRow password = MakePasswordRow(group);
  passwordEdit_ = password.edit;
  layout->addWidget(password.panel);
  return group;
}

QWidget* AddSecretDialog::BuildFilePage() {
  auto* page = Named(new QWidget, "filePage");
  filePage_ = page;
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
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(4, 4, 0, 4);
  layout->setSpacing(3);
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
  qualitySpin_ = Named(new QualitySpinBox, "qualitySpin");
  qualitySpin_->setRange(MinJpegQuality, MaxJpegQuality);
  qualitySpin_->setValue(DefaultJpegQuality);
  qualitySpin_->setFixedSize(57, 22);
  qualitySpin_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  const LabelledRow row =
      MakeLabelledRow(parent, "qualityLabel", QStringLiteral("Качество JPEG"), 19, 120, qualitySpin_);
  row.panel->findChild<QLabel*>(QStringLiteral("qualityLabel"))
      ->setToolTip(QStringLiteral("Чем выше качество, тем больше размер файла"));
  row.layout->addStretch(1);
  return row.panel;
}

void AddSecretDialog::ConnectCommands() {
  // Connected last: building the pages must not count as a change.
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveWithSecret(); });
  connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
  connect(chooseSourceButton_, &QPushButton::clicked, this, [this] { ChooseSourcePicture(); });
  connect(chooseDataFileButton_, &QPushButton::clicked, this, [this] { ChooseDataFile(); });
  connect(pasteButton_, &QPushButton::clicked, this, [this] { PasteText(); });
  connect(clearTextButton_, &QPushButton::clicked, this, [this] { ClearText(); });
  connect(secretTextEdit_, &QPlainTextEdit::textChanged, this, [this] { CountDataSize(); });
  connect(secretPages_, &QTabWidget::currentChanged, this, [this] { CountDataSize(); });
  AcceptPictureDrops({preview_, sourcePathEdit_}, PictureKind::AnyPicture,
                     [this](const QString& path) { LoadSourcePicture(path); });
  for (QWidget* target : {filePage_, static_cast<QWidget*>(dataFileEdit_)})
    AcceptFileDrops(target, [this](const QString& path) { UseDataFile(path); });
}

void AddSecretDialog::setVisible(bool visible) {
  if (visible && !isVisible()) {
    FitToScreen();
    // Nor transient for the main window, which would keep it above that one as well.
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
  // The raw text keeps non-breaking spaces; a line separator inside a paragraph (Shift+Enter) is a line
  // break as well.
  QString text = secretTextEdit_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  return WithCrLf(ToText(text));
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
  if (sourcePictureDialog_.Execute(this)) LoadSourcePicture(sourcePictureDialog_.FileName);
}

void AddSecretDialog::LoadSourcePicture(const QString& path) {
  Bitmap picture;
  if (!LoadChosenPicture(this, path, picture)) return;  // told; the previous picture stays
  // A cancelled run may still be in its last iteration on HideCarrier.
  WaitForFinishingWorker();
  if (!LoadCarrier(picture)) return;
  sourcePathEdit_->setText(path);
  sourceWidth_ = picture.Width();
  sourceHeight_ = picture.Height();
  carrierCapacity_ = HideCarrier->Capacity;
  preview_->SetPicture(std::move(picture));
  ShowCapacity(*status_, sourceWidth_, sourceHeight_, carrierCapacity_);
  sourceLoaded_ = true;
}

bool AddSecretDialog::LoadCarrier(const Bitmap& picture) {
  try {
    HideCarrier->LoadBitmap(picture);
    return true;
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()), this);
  }
  // Out of memory half-way: the carrier must hold the picture the dialog shows, or none at all.
  try {
    HideCarrier->LoadBitmap(preview_->Picture());
  } catch (const std::exception&) {
    HideCarrier->LoadBitmap(Bitmap());
    preview_->SetPicture(Bitmap());
    carrierCapacity_ = 0;
    ShowCapacity(*status_, 0, 0, 0);
  }
  return false;
}

void AddSecretDialog::ChooseDataFile() {
  if (!dataFileDialog_.Execute(this)) return;
  dataFileEdit_->setText(dataFileDialog_.FileName);
  CountDataSize();
}

void AddSecretDialog::UseDataFile(const QString& path) {
  dataFileEdit_->setText(path);
  // Turning the page counts the data; on the file page already, the count is made here.
  if (secretPages_->currentWidget() == filePage_) {
    CountDataSize();
  } else {
    secretPages_->setCurrentWidget(filePage_);
  }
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

void AddSecretDialog::SaveWithSecret() {
  HideRequest request;
  request.sourceImageLoaded = sourceLoaded_;
  request.page = static_cast<SecretPage>(secretPages_->currentIndex());
  request.dataFilePath = ToText(dataFileEdit_->text());
  request.text = SecretText();
  request.password = ToText(passwordEdit_->text());
  request.quality = Quality();
  request.carrierCapacity = carrierCapacity_;
  request.keyFilePath = KeyInUse().path;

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
    const Text failure =
        PrepareHide(request, dataSize_, ToText(savePictureDialog_.FileName), *MainKeyFile, *MainCryptor, *HideCarrier);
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

/*
 * Lets the user pick a JPEG, through a file dialog or a drop, and shows it in a preview while
 * loading it into RevealCarrier. The user then enters the password and extracts. LoadSourcePicture
 * must have succeeded once to set sourceChosen_, which RevealSecret receives together with the
 * carrier, password, key path, key file and cryptor. RevealSecret's result either is refused with
 * a message, shows text in the secret viewer, or is saved as a file through a save dialog. On the
 * first show, FitScreen shrinks the window to the screen, hiding the banner if needed.
 */
#include "ui/extract_secret_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "payload/reveal_command.h"
#include "picture/codec.h"
#include "platform/file_io.h"
#include "platform/qt/application.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "settings/settings.h"
#include "ui/file_drops.h"
#include "ui/form_parts.h"
#include "ui/key_in_use.h"
#include "ui/picture_view.h"
#include "ui/program.h"
#include "ui/secret_viewer.h"

namespace quarnel {

ExtractSecretDialog* TheExtractSecretDialog = nullptr;

// Only .jpg and .jpeg names are offered; the filter pairs a description with its patterns.
JpegOpenDialog::JpegOpenDialog()
    : OpenPictureDialog(FilterFromPairs(QStringLiteral("JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg"))) {}

// Called on the underlying QFileDialog; clearing CaseSensitive keeps every other filter flag as it
// was.
void JpegOpenDialog::Customize(QFileDialog& dialog) {
  // Name filters follow the file system's letter case unless told otherwise: photo.JPG must be offered too.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

namespace {

constexpr int TextWidth = 478;  // the texts run across the whole dialog
constexpr QSize DesignedSize(484, 695);
// Subtracted from the screen's available height to leave room for the window frame's title bar.
constexpr int TitleBarAllowance = 30;
// The preview never shrinks below this, so FitScreen hides the banner before the picture becomes
// unusable.
constexpr int LeastPreviewHeight = 120;

}  // namespace

ExtractSecretDialog::ExtractSecretDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("extractSecretDialog"));
  setWindowTitle(QStringLiteral("Извлечение секрета"));
  setFont(FormFont());
  // The designed size is the starting point; FitScreen may lower the height when the dialog is
  // first shown.
  resize(DesignedSize);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  banner_ = new QLabel(this);
  banner_->setObjectName(QStringLiteral("banner"));
  banner_->setFixedHeight(137);
  banner_->setAlignment(Qt::AlignCenter);
  banner_->setPixmap(RenderSvg(QStringLiteral(":/pictures/form3_top.svg"), QSize(484, 137)));
  form->addWidget(banner_);
  form->addLayout(WithMargins(
      MakeStaticText(this, "guide",
                     QStringLiteral("Веберите JPEG изображение с секретом. Введите секретный пароль (тот, что был "
                                    "использован при сохранении). Нажмите на кнопку [Извлечь секрет из "
                                    "изображения]. "),
                     TextWidth, 37),
      3));
  // Stretch factor 1: the source group, and so the preview, takes any spare or missing height.
  form->addLayout(WithMargins(BuildSourceGroup(), 3), 1);
  form->addLayout(
      WithMargins(MakeStaticText(this, "passwordAdvice",
                                 QStringLiteral("Чтобы посторонние не могли прочесть ваши данные, используйте пароль."),
                                 TextWidth, 18),
                  3));
  form->addLayout(WithMargins(BuildPasswordRow(), 3));
  form->addWidget(BuildCommandRow());
  form->addLayout(WithMargins(
      MakeStaticText(this, "errorAdvice",
                     QStringLiteral("В случае ошибки, убедитесь в правильности введённого пароля, а также в том, что "
                                    "Вы используете ту же программу и версию."),
                     TextWidth, 36),
      3));
  // Four status panels; ShowCapacity and ConfirmInStatusBar write into them later.
  statusPanels_ = MakeStatusBar(this, {150, 130, 180, 50}, 3);
  // Enter anywhere but on another button reveals; Escape closes (QDialog's own reject hides it).
  extractButton_->setDefault(true);
}

QWidget* ExtractSecretDialog::BuildSourceGroup() {
  auto* group = new QGroupBox(QStringLiteral("Исходное изображение"), this);
  group->setObjectName(QStringLiteral("sourceGroup"));
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(2, 0, 2, 2);
  layout->setSpacing(0);

  const PathRow pathRow = MakePathRow(group, "sourcePathEdit", "chooseSourceButton");
  sourcePathEdit_ = pathRow.edit;
  chooseSourceButton_ = pathRow.button;
  layout->addLayout(WithMargins(pathRow.panel, 3));

  preview_ = new PictureView(group);
  preview_->setObjectName(QStringLiteral("preview"));
  preview_->setMinimumHeight(LeastPreviewHeight);
  layout->addWidget(preview_, 1);
  connect(chooseSourceButton_, &QPushButton::clicked, this, &ExtractSecretDialog::ChooseSourcePicture);
  // Unlike the file dialog, drops go straight to LoadSourcePicture, filtered to JPEG only.
  AcceptPictureDrops({preview_, sourcePathEdit_}, PictureKind::JpegOnly,
                     [this](const QString& path) { LoadSourcePicture(path); });
  return group;
}

QWidget* ExtractSecretDialog::BuildPasswordRow() {
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("passwordRow"));
  row->setFixedHeight(41);
  // The label, the box and the check box stand at fixed places; only the button follows the right edge.
  auto* label = new QLabel(QStringLiteral("Пароль"), row);
  label->setObjectName(QStringLiteral("passwordLabel"));
  label->move(16, 16);
  label->adjustSize();
  // Starts with DefaultPasswordText, so the box is not empty until the user clears it.
  passwordEdit_ = new QLineEdit(ToQString(DefaultPasswordText), row);
  passwordEdit_->setObjectName(QStringLiteral("passwordEdit"));
  passwordEdit_->setGeometry(72, 12, 145, 21);
  passwordEdit_->setEchoMode(QLineEdit::Password);
  passwordEdit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  label->setBuddy(passwordEdit_);
  showPasswordBox_ = new QCheckBox(QStringLiteral("показать"), row);
  showPasswordBox_->setObjectName(QStringLiteral("showPasswordBox"));
  showPasswordBox_->setGeometry(246, 16, 97, 17);
  noPasswordButton_ = MakeButton(row, "noPasswordButton", QStringLiteral("Без пароля"), 100, 5);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addStretch(1);
  layout->addWidget(noPasswordButton_);
  connect(showPasswordBox_, &QCheckBox::toggled, this, &ExtractSecretDialog::ShowPassword);
  connect(noPasswordButton_, &QPushButton::clicked, this, &ExtractSecretDialog::ClearPassword);
  return row;
}

QWidget* ExtractSecretDialog::BuildCommandRow() {
  extractButton_ = MakeButton(this, "extractButton", QStringLiteral("Извлечь секрет из изображения"), 230, 2);
  closeButton_ = MakeButton(this, "closeButton", QStringLiteral("Закрыть"), 100, 4);
  connect(extractButton_, &QPushButton::clicked, this, &ExtractSecretDialog::ExtractSecret);
  // Hiding keeps the dialog and its picture, password and carrier for the next time it is shown.
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::hide);
  QWidget* row = MakeCommandRow(this, "commandRow", {extractButton_, closeButton_});
  row->layout()->setContentsMargins(3, 3, 3, 3);  // the buttons keep off the window's edge as the rows above do
  return row;
}

// Fits only on the first show; later shows keep whatever size the user gave it.
void ExtractSecretDialog::showEvent(QShowEvent* event) {
  if (!fitted_) FitScreen();
  fitted_ = true;
  QDialog::showEvent(event);
}

void ExtractSecretDialog::FitScreen() {
  const QScreen* shownOn = screen();
  if (!shownOn) return;
  const int room = shownOn->availableGeometry().height() - TitleBarAllowance;
  // The preview gives way first, down to its least height; then the banner goes.
  banner_->show();
  // The layout is activated before minimumSizeHint is read, so the hint reflects whether the
  // banner is visible.
  layout()->activate();
  if (minimumSizeHint().height() > room) {
    banner_->hide();
    layout()->activate();
  }
  // The user cannot drag the window smaller than the layout allows with the chosen banner state.
  setMinimumSize(minimumSizeHint());
  // Example: available height 700 gives room 670, and with a minimum of 560 the height becomes
  // 670; on a 1040-pixel screen the room of 1010 is capped at 695.
  resize(DesignedSize.width(), std::clamp(room, minimumHeight(), DesignedSize.height()));
}

const Bitmap& ExtractSecretDialog::Picture() const { return preview_->Picture(); }

QString ExtractSecretDialog::PanelText(int index) const {
  // An index outside the panels gives an empty string rather than reaching into the status bar.
  return index >= 0 && index < statusPanels_->Count() ? statusPanels_->Text(index) : QString();
}

void ExtractSecretDialog::ChooseSourcePicture() {
  if (pictureDialog_.Execute(this)) LoadSourcePicture(pictureDialog_.FileName);
}

void ExtractSecretDialog::LoadSourcePicture(const QString& path) {
  // The path is shown before loading, so after a failed load the edit holds the new path while the
  // preview keeps the old picture.
  sourcePathEdit_->setText(path);
  // A file that does not load is reported; the previous picture stays shown and in use.
  Bitmap loaded;
  if (!LoadChosenPicture(this, path, loaded)) return;
  preview_->SetPicture(std::move(loaded));
  // The carrier is loaded from the preview's copy, because loaded has been moved into the preview.
  RevealCarrier->LoadBitmap(preview_->Picture());
  ShowCapacity(*statusPanels_, RevealCarrier->Width, RevealCarrier->Height, RevealCarrier->Capacity);
  // Set only after a successful load; RevealSecret gets this flag as its first argument.
  sourceChosen_ = true;
}

void ExtractSecretDialog::ShowPassword(bool shown) {
  passwordEdit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void ExtractSecretDialog::ClearPassword() { passwordEdit_->clear(); }

void ExtractSecretDialog::ExtractSecret() {
  try {
    // Any exception from the reveal, the viewer or the file save ends in the message below, not in
    // the caller.
    const RevealResult result = RevealSecret(sourceChosen_, *RevealCarrier, ToText(passwordEdit_->text()),
                                             KeyInUse().path, *MainKeyFile, *MainCryptor);
    switch (result.kind) {
      case RevealResult::Refused:
        ShowMessage(ToQString(result.message), this);
        return;
      case RevealResult::TextSecret:
        // The memo text is set before the viewer opens modally, so it shows the new secret at
        // once.
        TheSecretViewer->SetMemoText(result.text);
        ShowModal(*TheSecretViewer);
        return;
      case RevealResult::FileSecret:
        SaveRevealedFile(result);
        return;
    }
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()), this);
  }
}

void ExtractSecretDialog::SaveRevealedFile(const RevealResult& result) {
  // The name comes from the picture: it is only proposed, already without any folder part, and the
  // dialog asks before it replaces a file.
  revealedFileDialog_.FileName = ToQString(result.proposedName);
  // A cancelled save dialog writes nothing and leaves the status bar unchanged.
  if (!revealedFileDialog_.Execute(this)) return;
  WriteRevealedFile(ToText(revealedFileDialog_.FileName), result.data);
  // Only the file name, without its folder, goes into the status bar.
  ConfirmInStatusBar(*statusPanels_,
                     QStringLiteral("Файл сохранён: %1").arg(QFileInfo(revealedFileDialog_.FileName).fileName()));
}

}  // namespace quarnel

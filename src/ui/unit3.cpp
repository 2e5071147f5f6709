/*
 * Builds the fixed 484x695 extraction dialog and drives revealing a secret from a JPEG. BitBtn3
 * picks a file through a case-insensitive JPEG open dialog, shows it in Image1, fills the status
 * panels with size, pixel count and capacity, hands the picture to RevealCarrier and sets
 * SecretImageLoaded. BitBtn1 then passes that flag, the carrier, Edit1's password, the key file
 * path and the shared key file and cryptor to RevealSecret. It acts on the result: it shows a
 * refusal message, shows a text modally in Form5, or saves bytes through SaveDialog1. Closing only
 * hides the dialog, so the picture and password stay.
 */
#include "ui/unit3.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "payload/reveal_command.h"
#include "picture/codec.h"
#include "picture/file_io.h"
#include "picture/text.h"
#include "platform/qt/application.h"
#include "platform/qt/qt_text.h"
#include "settings/settings.h"
#include "ui/form_parts.h"
#include "ui/image_list.h"
#include "ui/program.h"
#include "ui/unit5.h"

namespace quarnel {

TForm3* Form3 = nullptr;


// The filter is given as description|patterns and converted by FilterFromPairs; both .jpg and
// .jpeg match.
JpegOpenDialog::JpegOpenDialog()
    : OpenPictureDialog(FilterFromPairs(QStringLiteral("JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg"))) {}

// Clears only the case-sensitivity bit; every other filter flag of the dialog stays as it was.
void JpegOpenDialog::Customize(QFileDialog& dialog) {
  // Name filters follow the file system's letter case unless told otherwise: photo.JPG must be offered too.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

namespace {


// The texts run across the whole 478-pixel dialog.
QLabel* MakeStaticTextAt478(QWidget* parent, const char* name, const QString& text, int designed) {
  // Example: the dialog is 484 pixels wide and WithMargins leaves 3 pixels on each side, so 484 -
  // 3 - 3 = 478.
  return MakeStaticText(parent, name, text, 478, designed);
}

// A widget inside a layout that keeps margin pixels around it.
QLayout* WithMargins(QWidget* widget, int margin) {
  // The returned layout has no parent yet; the caller's addLayout takes ownership of it.
  auto* holder = new QVBoxLayout;
  holder->setContentsMargins(margin, margin, margin, margin);
  holder->addWidget(widget);
  return holder;
}

}  // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Извлечение секрета"));
  setFont(FormFont());
  setFixedSize(484, 695);

  // A single column with no margins or spacing. Each row brings its own margins through
  // WithMargins, and only the picture group gets stretch.
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);

  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setFixedHeight(137);
  Image2->setAlignment(Qt::AlignCenter);
  // Rendered at the full dialog width and the label's fixed height, 484x137.
  Image2->setPixmap(RenderSvg(QStringLiteral(":/pictures/form3_top.svg"), QSize(484, 137)));
  form->addWidget(Image2);

  StaticText1 = MakeStaticTextAt478(this, "StaticText1",
                               QStringLiteral("Веберите JPEG изображение с секретом. Введите секретный пароль (тот, что "
                                              "был использован при сохранении). Нажмите на кнопку [Извлечь секрет из "
                                              "изображения]. "),
                               37);
  form->addLayout(WithMargins(StaticText1, 3));

  GroupBox2 = new QGroupBox(QStringLiteral("Исходное изображение"), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* group = new QVBoxLayout(GroupBox2);
  group->setContentsMargins(2, 0, 2, 2);
  group->setSpacing(0);

  Panel3 = new QWidget(GroupBox2);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setFixedHeight(41);
  auto* panel3 = new QHBoxLayout(Panel3);
  panel3->setContentsMargins(0, 0, 3, 0);
  panel3->setSpacing(3);
  Edit3 = new QLineEdit(Panel3);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  Edit3->setFixedHeight(21);
  BitBtn3 = MakeButton(Panel3, "BitBtn3", QStringLiteral("Выбрать"), 100, 12);
  // Edit3 takes the stretch while the 100-pixel button stays fixed at the right, both centred
  // vertically in the 41-pixel row.
  panel3->addWidget(Edit3, 1, Qt::AlignVCenter);
  panel3->addWidget(BitBtn3, 0, Qt::AlignVCenter);
  group->addLayout(WithMargins(Panel3, 3));

  Image1 = new PictureView(GroupBox2);
  Image1->setObjectName(QStringLiteral("Image1"));
  group->addWidget(Image1, 1);
  // Stretch factor 1 here and on Image1 gives the picture all the height the fixed rows leave.
  form->addLayout(WithMargins(GroupBox2, 3), 1);

  StaticText2 = MakeStaticTextAt478(
      this, "StaticText2", QStringLiteral("Чтобы посторонние не могли прочесть ваши данные, используйте пароль."), 18);
  form->addLayout(WithMargins(StaticText2, 3));

  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(41);
  // The label, the box and the check box stand at fixed places; only the button follows the right edge.
  Label1 = new QLabel(QStringLiteral("Пароль"), Panel2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(16, 16);
  Label1->adjustSize();
  // The box starts out holding DefaultPasswordText, masked.
  Edit1 = new QLineEdit(ToQString(DefaultPasswordText), Panel2);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // Placed by hand: Label1 at x 16, Edit1 from x 72 to 217 and CheckBox1 from x 246 to 343.
  // Widgets outside a layout keep these coordinates.
  Edit1->setGeometry(72, 12, 145, 21);
  Edit1->setEchoMode(QLineEdit::Password);
  Edit1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  CheckBox1 = new QCheckBox(QStringLiteral("показать"), Panel2);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(246, 16, 97, 17);
  BitBtn2 = MakeButton(Panel2, "BitBtn2", QStringLiteral("Без пароля"), 100, 5);
  // This layout holds only a stretch and BitBtn2, so the button is pushed to the right edge
  // without moving the hand-placed widgets.
  auto* panel2 = new QHBoxLayout(Panel2);
  panel2->setContentsMargins(3, 3, 3, 3);
  panel2->addStretch(1);
  panel2->addWidget(BitBtn2);
  form->addLayout(WithMargins(Panel2, 3));

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(41);
  auto* panel1 = new QHBoxLayout(Panel1);
  panel1->setContentsMargins(3, 3, 3, 3);
  panel1->setSpacing(3);
  panel1->addStretch(1);
  // Panel1 is added without WithMargins, so it is 484 wide: 3 + 230 + 3 + 100 + 3 = 339 pixels,
  // and the stretch puts the pair at the right.
  BitBtn1 = MakeButton(Panel1, "BitBtn1", QStringLiteral("Извлечь секрет из изображения"), 230, 2);
  BitBtn4 = MakeButton(Panel1, "BitBtn4", QStringLiteral("Закрыть"), 100, 4);
  panel1->addWidget(BitBtn1);
  panel1->addWidget(BitBtn4);
  form->addWidget(Panel1);

  StaticText3 = MakeStaticTextAt478(this, "StaticText3",
                               QStringLiteral("В случае ошибки, убедитесь в правильности введённого пароля, а также в "
                                              "том, что Вы используете ту же программу и версию."),
                               36);
  form->addLayout(WithMargins(StaticText3, 3));

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(19);
  // Panels of fixed widths side by side; together wider than the window, so the last one is clipped.
  auto* panels = new QWidget(StatusBar1);
  int left = 0;
  // Example: the panels start at x 0, 150, 280 and 460; the last one would reach 510 in a
  // 484-pixel dialog.
  const std::array<int, 4> widths = {150, 130, 180, 50};
  for (size_t i = 0; i < widths.size(); ++i) {
    auto* panel = new QLabel(panels);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setGeometry(left, 0, widths[i], 19);
    // Only the three panels that BitBtn3Click writes are centred; panel 3 keeps the default
    // alignment.
    if (i < 3) panel->setAlignment(Qt::AlignCenter);
    left += widths[i];
    // Kept by index so BitBtn3Click can write to the panels and PanelText can read them.
    StatusPanels[i] = panel;
  }
  panels->setMinimumSize(0, 19);
  StatusBar1->addWidget(panels, 1);
  form->addWidget(StatusBar1);

  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(BitBtn3); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(CheckBox1); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(BitBtn2); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(BitBtn4); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
}

// Out-of-range indices, negative ones included, give an empty string instead of touching the
// array.
QString TForm3::PanelText(int index) const {
  if (index < 0 || index >= static_cast<int>(StatusPanels.size())) return {};
  return StatusPanels[static_cast<size_t>(index)]->text();
}

void TForm3::BitBtn3Click(QObject*) {
  // Cancelling the dialog changes nothing.
  if (!OpenPictureDialog1.Execute(this)) return;
  Edit3->setText(OpenPictureDialog1.FileName);
  // Into a temporary first: a file the codec cannot read throws and must leave the shown picture alone.
  Bitmap loaded;
  if (LoadPictureFile(loaded, ToText(OpenPictureDialog1.FileName))) Image1->SetPicture(std::move(loaded));
  // A missing file or an unknown extension loads nothing: the previous picture is shown and used again.
  const Bitmap& picture = Image1->Picture();
  const int32_t width = picture.Width();
  const int32_t height = picture.Height();
  // Example: a 1920x1080 picture shows 1920x1080 here and a pixel count of 2073600 before
  // grouping.
  StatusPanels[0]->setText(QStringLiteral("Изображение: ") + ToQString(IntToText(width)) + QLatin1Char('x') +
                           ToQString(IntToText(height)));
  // The product is computed in 64 bits: 50000 x 50000 = 2,500,000,000 would overflow int32.
  StatusPanels[1]->setText(QStringLiteral("Пикселей: ") +
                           ToQString(GroupedNumberText(static_cast<int64_t>(width) * height)));
  // Capacity depends only on the dimensions here, through JPEG_STEG::CapacityOf.
  StatusPanels[2]->setText(QStringLiteral("Размер контейнера: ") +
                           ToQString(GroupedNumberText(JPEG_STEG::CapacityOf(width, height))));
  // The carrier gets the picture Image1 now holds, which is the previous one when nothing new was
  // loaded; the flag is set in both cases.
  RevealCarrier->LoadBitmap(picture);
  SecretImageLoaded = true;
}

void TForm3::CheckBox1Click(QObject*) {
  // The echo mode follows the box's current check state at each click.
  Edit1->setEchoMode(CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// The box stays empty until the user types, so RevealSecret then gets an empty password.
void TForm3::BitBtn2Click(QObject*) { Edit1->clear(); }

void TForm3::BitBtn4Click(QObject*) { hide(); }

void TForm3::BitBtn1Click(QObject*) {
  // The key file path is built next to the program: ProgramDir + "/" + KeyFileName. RevealCarrier,
  // MainKeyFile and MainCryptor are dereferenced here, so they must not be null.
  const RevealResult result = RevealSecret(SecretImageLoaded, *RevealCarrier, ToText(Edit1->text()),
                                           ProgramDir + u"/" + KeyFileName, *MainKeyFile, *MainCryptor);
  switch (result.kind) {
    case RevealResult::Refused:
      ShowMessage(ToQString(result.message), this);
      return;
    case RevealResult::TextSecret:
      // The text is set before ShowModal, so the memo's textChanged has already updated Form5's
      // character count when the window appears.
      Form5->SetMemoText(result.text);
      ShowModal(*Form5);
      return;
    case RevealResult::FileSecret:
      // The name comes from the picture: it is only proposed, already without any folder part, and the
      // dialog asks before it replaces a file.
      SaveDialog1.FileName = ToQString(result.proposedName);
      // Cancelling leaves the revealed bytes unsaved, with no message.
      if (!SaveDialog1.Execute(this)) return;
      try {
        WriteRevealedFile(ToText(SaveDialog1.FileName), result.data);
      } catch (const FileError& e) {
        ShowMessage(QString::fromUtf8(e.what()), this);
      }
      return;
  }
}

}  // namespace quarnel

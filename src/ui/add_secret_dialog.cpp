#include "ui/add_secret_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "payload/hide_command.h"
#include "payload/messages.h"
#include "picture/codec.h"
#include "platform/bitmap.h"
#include "platform/qt/application.h"
#include "platform/qt/qt_text.h"
#include "settings/settings.h"
#include "ui/form_parts.h"
#include "ui/image_list.h"
#include "ui/program.h"
#include "ui/progress_dialog.h"

namespace quarnel {

TForm2* Form2 = nullptr;

namespace {

constexpr int ClientWidth = 642;
constexpr int ClientHeight = 732;
constexpr int SideWidth = 105;
constexpr int StatusHeight = 19;

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}



// The texts run across the 531-pixel column; a face wider than Tahoma may need one more line, which the
// picture group gives up.
QLabel* MakeStaticTextAt531(QWidget* parent, const char* name, const QString& text, int designed) {
  return MakeStaticText(parent, name, text, 531, designed);
}

QHBoxLayout* Row(QWidget* panel, int left, int top, int right, int bottom) {
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(left, top, right, bottom);
  layout->setSpacing(3);
  return layout;
}

}  // namespace


TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Добавление секрета"));
  setFont(FormFont());
  setFixedSize(ClientWidth, ClientHeight);
  SavePictureDialog1.Filter = QStringLiteral("Изображения JPEG (*.jpg *.jpeg)");

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  root->addLayout(body, 1);

  Image2 = Named(new QLabel(this), "Image2");
  Image2->setFixedWidth(SideWidth);
  Image2->setScaledContents(true);
  Image2->setPixmap(RenderSvg(QStringLiteral(":/pictures/form2_side.svg"), QSize(SideWidth, ClientHeight - StatusHeight)));
  body->addWidget(Image2);

  Panel5 = Named(new QWidget(this), "Panel5");
  body->addWidget(Panel5, 1);
  auto* panel5Layout = new QVBoxLayout(Panel5);
  panel5Layout->setContentsMargins(3, 3, 3, 0);
  panel5Layout->setSpacing(3);

  StaticText3 = MakeStaticTextAt531(
      Panel5, "StaticText3",
      QStringLiteral("Вы можете добавить в итоговое JPEG изображение текст или произвольный файл небольшого размера. "
                     "Точный размер зависит от исходного изображения (максимальный размер показан в статусной "
                     "строке). "),
      38);
  panel5Layout->addWidget(StaticText3);
  StaticText2 = MakeStaticTextAt531(
      Panel5, "StaticText2",
      QStringLiteral("Точный размер контейнера зависит от исходного изображения (максимальный размер показан в "
                     "статусной строке). Если нужно разместить как можно больше текстовой информации, то лучше "
                     "сохранить текст в файле и сжать архиватором, а потом добавить файл. "),
      42);
  panel5Layout->addWidget(StaticText2);

  // --- the secret: a file or a text, and the password ---
  GroupBox1 = Named(new QGroupBox(QStringLiteral("Данные"), Panel5), "GroupBox1");
  GroupBox1->setFixedHeight(205);
  panel5Layout->addWidget(GroupBox1);
  auto* group1Layout = new QVBoxLayout(GroupBox1);
  group1Layout->setContentsMargins(5, 5, 5, 2);
  group1Layout->setSpacing(0);

  PageControl1 = Named(new QTabWidget(GroupBox1), "PageControl1");
  group1Layout->addWidget(PageControl1, 1);

  TabSheet1 = Named(new QWidget, "TabSheet1");
  auto* sheet1Layout = new QVBoxLayout(TabSheet1);
  sheet1Layout->setContentsMargins(4, 4, 4, 4);
  Panel4 = Named(new QWidget(TabSheet1), "Panel4");
  Panel4->setFixedHeight(41);
  auto* panel4Layout = Row(Panel4, 0, 3, 0, 3);
  Edit2 = Named(new QLineEdit(Panel4), "Edit2");
  Edit2->setFixedHeight(21);
  BitBtn2 = MakeButton(Panel4, "BitBtn2", QStringLiteral("Выбрать"), 100, 12);
  panel4Layout->addWidget(Edit2, 1);
  panel4Layout->addWidget(BitBtn2);
  sheet1Layout->addWidget(Panel4);
  sheet1Layout->addStretch(1);
  PageControl1->addTab(TabSheet1, QStringLiteral("Файл"));

  TabSheet2 = Named(new QWidget, "TabSheet2");
  auto* sheet2Layout = Row(TabSheet2, 4, 4, 0, 4);
  Memo1 = Named(new QPlainTextEdit(TabSheet2), "Memo1");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  sheet2Layout->addWidget(Memo1, 1);
  Panel6 = Named(new QWidget(TabSheet2), "Panel6");
  Panel6->setFixedWidth(106);
  auto* panel6Layout = new QVBoxLayout(Panel6);
  panel6Layout->setContentsMargins(3, 0, 3, 0);
  panel6Layout->setSpacing(3);
  BitBtn4 = MakeButton(Panel6, "BitBtn4", QStringLiteral("Вставить"), 100, 18);
  BitBtn5 = MakeButton(Panel6, "BitBtn5", QStringLiteral("Очистить"), 100, 5);
  panel6Layout->addWidget(BitBtn4);
  panel6Layout->addWidget(BitBtn5);
  panel6Layout->addStretch(1);
  sheet2Layout->addWidget(Panel6);
  PageControl1->addTab(TabSheet2, QStringLiteral("Текст"));
  PageControl1->setCurrentIndex(1);

  StaticText4 = MakeStaticTextAt531(
      GroupBox1, "StaticText4",
      QStringLiteral("Чтобы посторонние не могли прочесть ваши данные, используйте пароль."), 18);
  StaticText4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  group1Layout->addWidget(StaticText4);

  Panel2 = Named(new QWidget(GroupBox1), "Panel2");
  Panel2->setFixedHeight(41);
  auto* panel2Layout = Row(Panel2, 16, 3, 3, 3);
  Label1 = Named(new QLabel(QStringLiteral("Пароль"), Panel2), "Label1");
  Label1->setFixedWidth(67 - 16);
  Edit1 = Named(new QLineEdit(ToQString(DefaultPasswordText), Panel2), "Edit1");
  Edit1->setFixedSize(166, 21);
  Edit1->setEchoMode(QLineEdit::Password);
  Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  CheckBox1 = Named(new QCheckBox(QStringLiteral("показать"), Panel2), "CheckBox1");
  CheckBox1->setFixedSize(81, 17);
  BitBtn6 = MakeButton(Panel2, "BitBtn6", QStringLiteral("Без пароля"), 100, 5);
  panel2Layout->setSpacing(0);
  panel2Layout->addWidget(Label1);
  panel2Layout->addWidget(Edit1);
  panel2Layout->addSpacing(256 - 67 - 166);
  panel2Layout->addWidget(CheckBox1);
  panel2Layout->addStretch(1);
  panel2Layout->addWidget(BitBtn6);
  group1Layout->addWidget(Panel2);

  // --- the source picture and the quality ---
  GroupBox2 = Named(new QGroupBox(QStringLiteral("Исходное изображение"), Panel5), "GroupBox2");
  panel5Layout->addWidget(GroupBox2, 1);
  auto* group2Layout = new QVBoxLayout(GroupBox2);
  group2Layout->setContentsMargins(5, 5, 5, 2);
  group2Layout->setSpacing(0);

  Panel3 = Named(new QWidget(GroupBox2), "Panel3");
  Panel3->setFixedHeight(41);
  auto* panel3Layout = Row(Panel3, 0, 3, 0, 3);
  Edit3 = Named(new QLineEdit(Panel3), "Edit3");
  Edit3->setFixedHeight(21);
  BitBtn3 = MakeButton(Panel3, "BitBtn3", QStringLiteral("Выбрать"), 100, 12);
  panel3Layout->addWidget(Edit3, 1);
  panel3Layout->addWidget(BitBtn3);
  group2Layout->addWidget(Panel3);

  Image1 = Named(new PictureView(GroupBox2), "Image1");
  group2Layout->addWidget(Image1, 1);

  Panel7 = Named(new QWidget(GroupBox2), "Panel7");
  Panel7->setFixedHeight(41);
  auto* panel7Layout = Row(Panel7, 19, 3, 3, 3);
  panel7Layout->setSpacing(0);
  Label2 = Named(new QLabel(QStringLiteral("Качество JPEG"), Panel7), "Label2");
  Label2->setFixedWidth(120 - 19);
  Label2->setToolTip(QStringLiteral("Чем выше качество, тем больше размер файла"));
  SpinEdit1 = Named(new QSpinBox(Panel7), "SpinEdit1");
  SpinEdit1->setRange(80, 100);
  SpinEdit1->setSingleStep(1);
  SpinEdit1->setValue(90);
  SpinEdit1->setFixedSize(57, 22);
  // A half-typed value is brought into the range when the box loses the focus; no number reads as 80.
  SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  panel7Layout->addWidget(Label2);
  panel7Layout->addWidget(SpinEdit1);
  panel7Layout->addStretch(1);
  group2Layout->addWidget(Panel7);

  Panel1 = Named(new QWidget(Panel5), "Panel1");
  Panel1->setFixedHeight(41);
  auto* panel1Layout = Row(Panel1, 0, 3, 0, 3);
  BitBtn1 = MakeButton(Panel1, "BitBtn1", QStringLiteral("Сохранить изображение с секретом"), 230, 14);
  BitBtn7 = MakeButton(Panel1, "BitBtn7", QStringLiteral("Закрыть"), 100, 4);
  panel1Layout->addStretch(1);
  panel1Layout->addWidget(BitBtn1);
  panel1Layout->addWidget(BitBtn7);
  panel5Layout->addWidget(Panel1);

  // --- status bar: five panels of fixed widths ---
  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(StatusHeight);
  auto* panels = new QWidget(StatusBar1);
  int left = 0;
  int index = 0;
  for (int width : {150, 130, 170, 170, 50}) {
    auto* panel = new QLabel(panels);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(index));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setGeometry(left, 0, width, StatusHeight);
    if (index < 4) panel->setAlignment(Qt::AlignCenter);
    StatusPanels[static_cast<size_t>(index++)] = panel;
    left += width;
  }
  panels->setMinimumSize(0, StatusHeight);
  StatusBar1->addWidget(panels, 1);
  root->addWidget(StatusBar1);

  // Connected last: building the pages must not count as a change.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(BitBtn2); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(BitBtn3); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(BitBtn4); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(BitBtn5); });
  connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(BitBtn6); });
  connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(BitBtn7); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(CheckBox1); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(Memo1); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(PageControl1); });
}

Text TForm2::Memo1Text() const {
  // Lines are joined by CR LF, as the container and the reveal side expect; a line separator inside a
  // paragraph (Shift+Enter) is a line break as well.
  QString text;
  for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next()) {
    if (block != Memo1->document()->begin()) text += QStringLiteral("\r\n");
    text += block.text();
  }
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return ToText(text);
}

int32_t TForm2::Quality() const {
  SpinEdit1->interpretText();
  return SpinEdit1->value();
}

void TForm2::SetDataSize(uint32_t size) {
  DataSize = size;
  StatusPanels[3]->setText(ToQString(u"Размер данных: " + GroupedNumberText(DataSize)));
}

void TForm2::CalculateDataSizeExecute(QObject*) {
  const SecretPage page = PageControl1->currentIndex() == 0 ? SecretPage::File : SecretPage::Text;
  SetDataSize(CalculateDataSize(page, Memo1Text(), ToText(Edit2->text())));
}

void TForm2::BitBtn3Click(QObject*) {
  if (!OpenPictureDialog1.Execute(this)) return;
  Edit3->setText(OpenPictureDialog1.FileName);
  Bitmap picture;
  // The result is not looked at: an unknown extension or a vanished file gives the empty picture.
  // A file the reader cannot read throws from here, before anything else has changed.
  LoadPictureFile(picture, ToText(OpenPictureDialog1.FileName));

  WaitForFinishingWorker();
  HideCarrier->LoadBitmap(picture);
  Image1->SetPicture(std::move(picture));
  ImageWidth = Image1->Picture().Width();
  ImageHeight = Image1->Picture().Height();
  CarrierCapacity = JPEG_STEG::CapacityOf(ImageWidth, ImageHeight);
  StatusPanels[0]->setText(ToQString(u"Изображение: " + IntToText(ImageWidth) + u"x" + IntToText(ImageHeight)));
  StatusPanels[1]->setText(
      ToQString(u"Пикселей: " + GroupedNumberText(static_cast<int64_t>(ImageWidth) * ImageHeight)));
  StatusPanels[2]->setText(ToQString(u"Размер контейнера: " + GroupedNumberText(CarrierCapacity)));
  SourceImageLoaded = true;
}

void TForm2::BitBtn2Click(QObject*) {
  if (!OpenDialog1.Execute(this)) return;
  Edit2->setText(OpenDialog1.FileName);
  CalculateDataSizeExecute(this);
}

void TForm2::BitBtn4Click(QObject*) {
  Memo1->selectAll();
  const QString pasted = QGuiApplication::clipboard()->text();
  if (!pasted.isEmpty()) Memo1->insertPlainText(pasted);
}

void TForm2::BitBtn5Click(QObject*) {
  Memo1->clear();
  CalculateDataSizeExecute(this);
}

void TForm2::BitBtn6Click(QObject*) { Edit1->clear(); }

void TForm2::BitBtn7Click(QObject*) { close(); }

void TForm2::CheckBox1Click(QObject*) {
  Edit1->setEchoMode(CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TForm2::Memo1Change(QObject*) { CalculateDataSizeExecute(this); }

void TForm2::PageControl1Change(QObject*) { CalculateDataSizeExecute(this); }

void TForm2::BitBtn1Click(QObject*) {
  HideRequest request;
  request.sourceImageLoaded = SourceImageLoaded;
  request.page = PageControl1->currentIndex() == 0 ? SecretPage::File : SecretPage::Text;
  request.dataFilePath = ToText(Edit2->text());
  request.text = Memo1Text();
  request.password = ToText(Edit1->text());
  request.quality = Quality();
  request.carrierCapacity = CarrierCapacity;
  request.keyFilePath = ProgramDir + u"/" + KeyFileName;

  uint32_t measured = DataSize;
  const Text refusal = CheckHideRequest(request, measured);
  // The size is measured once the earlier checks have passed, whatever the size check says.
  if (refusal.empty() || refusal == msg::TooLarge) SetDataSize(measured);
  if (!refusal.empty()) {
    ShowMessage(ToQString(refusal));
    return;
  }
  if (!SavePictureDialog1.Execute(this)) return;

  // A cancelled run may still be in its last iteration on HideCarrier.
  WaitForFinishingWorker();
  const Text failure = PrepareHide(request, DataSize, ToText(SavePictureDialog1.FileName), *MainKeyFile,
                                   *MainCryptor, *HideCarrier);
  if (!failure.empty()) {
    ShowMessage(ToQString(failure));
    return;
  }
  ShowModal(*Form4);
}

}  // namespace quarnel

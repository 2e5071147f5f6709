/*
 * Builds the fixed-size main window: a framed banner with two word-wrapped guidance texts, a row
 * of three buttons, a three-panel status bar and a menu bar. The constructor lays out the widgets,
 * calls BuildMenu and then CreateProgramObjects, wires the buttons, and finally fixes the window's
 * size and centres it. Each button and its menu item call the same handler. Add and extract show
 * shared dialogs without blocking, Exit and closing the window quit the application, and the Help
 * items open a local or online document or the About box.
 */
#include "ui/unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/application.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/shell.h"
#include "settings/settings.h"
#include "ui/about.h"
#include "ui/image_list.h"
#include "ui/program.h"
#include "ui/add_secret_dialog.h"
#include "ui/unit3.h"

namespace quarnel {

// Starts null; the constructor does not assign it.
TForm1* Form1 = nullptr;

namespace {

// Size of the area below the menu bar; the constructor adds the menu bar's height to ClientHeight
// before fixing the window size.
constexpr int ClientWidth = 420;
constexpr int ClientHeight = 344;

// Every button is 35 pixels high, so a 41-pixel panel with 3-pixel margins holds it exactly: 3 +
// 35 + 3 = 41.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(width, 35);
  return button;
}

// Height of a word-wrapped label's text across the group box, at least designed.
int TextHeight(const QLabel* label, int designed) {
  // Width the text is wrapped to when measuring; the measured height depends on the form font set
  // earlier.
  constexpr int TextWidth = 400;
  const int needed = label->fontMetrics()
                         .boundingRect(QRect(0, 0, TextWidth, 1000), Qt::TextWordWrap, label->text())
                         .height();
  // Never below the designed height, so a label can only grow, and the banner, which gives up the
  // difference, is never taller than 159 pixels.
  return std::max(designed, needed);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ToQString(ApplicationTitle));
  setFont(FormFont());

  // All content sits on one client widget with no margins or spacing; the group box takes the
  // stretch, and the panel below stays at 41 pixels.
  auto* client = new QWidget(this);
  auto* clientLayout = new QVBoxLayout(client);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);

  GroupBox1 = new QGroupBox(QStringLiteral("Информация"), client);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->setContentsMargins(4, 0, 4, 0);
  groupLayout->setSpacing(0);

  Image1 = new QLabel(GroupBox1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignCenter);
  groupLayout->addWidget(Image1);

  StaticText1 = new QLabel(
      QStringLiteral("Воспользуйтесь опцией \"Добавить секрет\" чтобы сохранить в изображении дополнительную "
                     "информацию. Следует учесть, что при редактировании полученного изображения "
                     "(масштабировании, обрезке, изменении яркости или просто пересохранении) добавленная "
                     "информация будет потеряна."),
      GroupBox1);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setWordWrap(true);
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The height comes from the wrapped text, so the layout neither clips the guidance nor pads it.
  StaticText1->setFixedHeight(TextHeight(StaticText1, 58));
  groupLayout->addWidget(StaticText1);

  StaticText2 = new QLabel(
      QStringLiteral("Если у Вас есть уже изображением с \"секретом\", то чтобы извлечь информацию нажмите "
                     "кнопку \"Извлечь секрет\"."),
      GroupBox1);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  StaticText2->setWordWrap(true);
  StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  StaticText2->setFixedHeight(TextHeight(StaticText2, 34));
  // A face wider than Tahoma may need more lines; the banner gives up the height, keeping its proportions.
  const int bannerHeight = 159 - (StaticText1->height() - 58) - (StaticText2->height() - 34);
  Image1->setFixedHeight(bannerHeight);
  // The width scales with the height from the 400x159 design. Example: if StaticText1 needs 72
  // pixels and StaticText2 keeps 34, the banner is 159 - 14 - 0 = 145 high and 400 * 145 / 159 =
  // 364 pixels wide (integer division).
  Image1->setPixmap(RenderSvg(QStringLiteral(":/pictures/banner.svg"), QSize(400 * bannerHeight / 159, bannerHeight)));
  groupLayout->addWidget(StaticText2);

  // The group box gets its own 3-pixel margin layout and stretch factor 1, so any extra height
  // goes to it rather than to Panel1.
  auto* groupHolder = new QVBoxLayout;
  groupHolder->setContentsMargins(3, 3, 3, 3);
  groupHolder->addWidget(GroupBox1);
  clientLayout->addLayout(groupHolder, 1);

  Panel1 = new QWidget(client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(41);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(3, 3, 3, 3);
  panelLayout->setSpacing(3);
  // The leading stretch pushes the three buttons to the right edge.
  panelLayout->addStretch(1);
  // 150 + 150 + 100 pixels, plus two 3-pixel gaps and 3-pixel margins on both sides, come to 412,
  // within the 420-pixel width.
  BitBtn1 = MakeButton(Panel1, "BitBtn1", QStringLiteral("Добавить секрет"), 150);
  BitBtn2 = MakeButton(Panel1, "BitBtn2", QStringLiteral("Извлечь секрет"), 150);
  BitBtn3 = MakeButton(Panel1, "BitBtn3", QStringLiteral("Выход"), 100);
  panelLayout->addWidget(BitBtn1);
  panelLayout->addWidget(BitBtn2);
  panelLayout->addWidget(BitBtn3);
  clientLayout->addWidget(Panel1);
  setCentralWidget(client);

  // A fixed 19-pixel bar without a size grip, to match the fixed window size.
  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(false);
  status->setFixedHeight(19);
  // Panels of fixed widths side by side; together wider than the window, so the last one is clipped.
  auto* panels = new QWidget(status);
  int left = 0;
  // Example: the panels start at x 0, 200 and 400, so the last one spans 400 to 450 in a 420-pixel
  // window.
  for (int width : {200, 200, 50}) {
    auto* panel = new QLabel(panels);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setGeometry(left, 0, width, 19);
    left += width;
  }
  panels->setMinimumSize(0, 19);
  status->addWidget(panels, 1);
  setStatusBar(status);

  // The menu is built before the size is fixed, because the fixed height includes the menu bar's
  // size hint.
  BuildMenu();

  CreateProgramObjects();
  // Icon indices 1, 0 and 13 are the same ones the matching menu items use.
  BitBtn1->setIcon(ImageList(1));
  BitBtn2->setIcon(ImageList(0));
  BitBtn3->setIcon(ImageList(13));

  // Each button passes itself as sender. The handlers ignore the sender, so menu actions can call
  // the same methods.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(BitBtn2); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(BitBtn3); });

  // The menu bar sits above the client area, as the title bar does.
  setFixedSize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
  // Centres on the available area of the window's screen. This runs after setFixedSize so that
  // rect() already has the final size; with no screen, the window stays where Qt places it.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());

}

// Creates the menu bar, installs it as the window's menu bar and fills three menus through small
// helpers that also set object names.
void TForm1::BuildMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(MainMenu1);

  auto addMenu = [this](const char* name, const QString& caption) {
    QMenu* menu = MainMenu1->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
  };
  // Connects the action's triggered signal to the given member handler, passing the action as
  // sender, and returns the action so the caller can keep it in a field.
  auto addItem = [this](QMenu* menu, const char* name, const QString& caption, int icon,
                        void (TForm1::*handler)(QObject*)) {
    QAction* action = menu->addAction(ImageList(icon), caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
    return action;
  };
  // Separators get object names too, although no field keeps them.
  auto addSeparator = [](QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
  };

  QMenu* file = addMenu("N1", QStringLiteral("Файл"));
  // Uses the Exit button's handler, so the menu item and the button quit the same way.
  N3 = addItem(file, "N3", QStringLiteral("Выход"), 13, &TForm1::BitBtn3Click);

  QMenu* operations = addMenu("N2", QStringLiteral("Операции"));
  // The add and extract items reuse the button handlers and icons 1 and 0.
  N5 = addItem(operations, "N5", QStringLiteral("Добавить секрет"), 1, &TForm1::BitBtn1Click);
  addSeparator(operations, "N6");
  N7 = addItem(operations, "N7", QStringLiteral("Извлечь секрет"), 0, &TForm1::BitBtn2Click);

  // Each help item opens a document or link through its own handler; About is the only one that
  // opens a dialog.
  QMenu* help = addMenu("N4", QStringLiteral("Помощь"));
  N8 = addItem(help, "N8", QStringLiteral("Справка"), 9, &TForm1::N8Click);
  addSeparator(help, "N9");
  N10 = addItem(help, "N10", QStringLiteral("Сетевая справка (обновляется)"), 11, &TForm1::N10Click);
  addSeparator(help, "N11");
  N12 = addItem(help, "N12", QStringLiteral("О программе"), 10, &TForm1::N12Click);
  addSeparator(help, "N13");
  N14 = addItem(help, "N14", QStringLiteral("Сообщить об ошибке в программе"), 3, &TForm1::N14Click);
  N15 = addItem(help, "N15", QStringLiteral("Добавить отзыв о программе"), 15, &TForm1::N15Click);
  addSeparator(help, "N16");
  N17 = addItem(help, "N17", QStringLiteral("Написать разработчикам программы"), 8, &TForm1::N17Click);
  N18 = addItem(help, "N18", QStringLiteral("Отправить сообщение через сайт"), 7, &TForm1::N18Click);
  addSeparator(help, "N19");
  N20 = addItem(help, "N20", QStringLiteral("Заказать разработку ПО через Skype"), 6, &TForm1::N20Click);
}

namespace {

// Shows the window without blocking; raising and activating brings an already open one to the
// front instead of leaving it behind the main window. The pointer must not be null.
void ShowModeless(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

// Shows the same shared dialog on every click rather than creating a new one.
void TForm1::BitBtn1Click(QObject*) { ShowModeless(TheAddSecretDialog); }

void TForm1::BitBtn2Click(QObject*) { ShowModeless(Form3); }

// Quits the whole application, not just this window, so open dialogs go with it.
void TForm1::BitBtn3Click(QObject*) { QCoreApplication::quit(); }

// The help file is looked up next to the program: ProgramDir + "/" + HelpFileName.
void TForm1::N8Click(QObject*) { OpenDocument(ToQString(ProgramDir + u"/" + HelpFileName)); }

// The online links are stored as UTF-8 and converted before opening.
void TForm1::N10Click(QObject*) { OpenDocument(QString::fromUtf8(Links.onlineHelp)); }

// Only this handler blocks: ShowModal runs the About box until it is closed.
void TForm1::N12Click(QObject*) { ShowModal(*AboutBox); }

void TForm1::N14Click(QObject*) { OpenDocument(QString::fromUtf8(Links.errorReport)); }

void TForm1::N15Click(QObject*) { OpenDocument(QString::fromUtf8(Links.review)); }

void TForm1::N17Click(QObject*) { OpenDocument(QString::fromUtf8(Links.supportMail)); }

void TForm1::N18Click(QObject*) { OpenDocument(QString::fromUtf8(Links.contactForm)); }

void TForm1::N20Click(QObject*) { OpenDocument(QString::fromUtf8(Links.messengerChat)); }

// Accepts the close, then quits; BitBtn3Click and the Exit menu item take the same quit path.
void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::quit();
}

}  // namespace quarnel

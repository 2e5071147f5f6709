/*
 * Builds the program's fixed-size main window. It holds a guidance group with a banner and two
 * texts, a strip of three command buttons, a status bar whose first panel shows the key in use,
 * and a menu whose commands call the same slots as the buttons. The add and extract dialogs open
 * modelessly through their global instances, and dropped files go to OpenFileInWindows. Closing
 * the window and choosing Exit both quit the whole application.
 */
#include "ui/main_window.h"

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

#include "platform/qt/application.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/shell.h"
#include "settings/settings.h"
#include "ui/about_box.h"
#include "ui/add_secret_dialog.h"
#include "ui/extract_secret_dialog.h"
#include "ui/file_drops.h"
#include "ui/form_parts.h"
#include "ui/image_list.h"
#include "ui/key_in_use.h"
#include "ui/open_file.h"
#include "ui/program.h"

namespace quarnel {

MainWindow* TheMainWindow = nullptr;

namespace {

constexpr int ClientWidth = 420;
constexpr int ClientHeight = 344;
constexpr int TextWidth = 400;  // the guidance runs across the group box

// Also raises and activates a dialog that is already open, so a second click brings the same
// instance to the front.
void ShowModeless(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(ToQString(ApplicationTitle));
  setFont(FormFont());

  auto* client = new QWidget(this);
  auto* clientLayout = new QVBoxLayout(client);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);
  // The guidance takes all spare height (stretch 1) inside 3-pixel margins, while the strip below
  // keeps its fixed 41 pixels.
  clientLayout->addLayout(WithMargins(BuildGuidance(), 3), 1);
  clientLayout->addWidget(BuildButtonStrip());
  setCentralWidget(client);
  BuildStatusBar();
  BuildMenu();
  CreateProgramObjects();
  // Must follow BuildStatusBar, which sets keyPanel_.
  ShowKeyInUse(keyPanel_, this);
  AcceptFileDrops(this, OpenFileInWindows);

  // The menu bar sits above the client area, as the title bar does.
  setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
  // Centres the window in its screen's available area; the window stays where it is when it has no
  // screen.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

QWidget* MainWindow::BuildGuidance() {
  auto* group = new QGroupBox(QStringLiteral("Информация"));
  group->setObjectName(QStringLiteral("guidanceGroup"));
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(0);

  auto* banner = new QLabel(group);
  banner->setObjectName(QStringLiteral("banner"));
  banner->setAlignment(Qt::AlignCenter);
  QLabel* addGuide = MakeStaticText(
      group, "addSecretGuide",
      QStringLiteral("Воспользуйтесь опцией \"Добавить секрет\" чтобы сохранить в изображении дополнительную "
                     "информацию. Следует учесть, что при редактировании полученного изображения "
                     "(масштабировании, обрезке, изменении яркости или просто пересохранении) добавленная "
                     "информация будет потеряна."),
      TextWidth, 58);
  QLabel* extractGuide = MakeStaticText(
      group, "extractSecretGuide",
      QStringLiteral("Если у Вас есть уже изображением с \"секретом\", то чтобы извлечь информацию нажмите "
                     "кнопку \"Извлечь секрет\"."),
      TextWidth, 34);
  // A face wider than Tahoma may need more lines; the banner gives up the height, keeping its proportions.
  const int bannerHeight = 159 - (addGuide->height() - 58) - (extractGuide->height() - 34);
  // If the first text needs 72 pixels instead of 58 and the second keeps its 34, the banner is 159
  // - 14 = 145 high. Its pixmap is then 400 * 145 / 159 = 364 pixels wide in integer division.
  banner->setFixedHeight(bannerHeight);
  banner->setPixmap(RenderSvg(QStringLiteral(":/pictures/banner.svg"), QSize(400 * bannerHeight / 159, bannerHeight)));
  layout->addWidget(banner);
  layout->addWidget(addGuide);
  layout->addWidget(extractGuide);
  return group;
}

QWidget* MainWindow::BuildButtonStrip() {
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("buttonStrip"));
  // A 35-pixel button plus 3-pixel margins above and below gives 41.
  strip->setFixedHeight(41);
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(3);
  // The leading stretch pushes the three buttons to the right end.
  layout->addStretch(1);
  addSecretButton_ = MakeButton(strip, "addSecretButton", QStringLiteral("Добавить секрет"), 150, 1);
  extractSecretButton_ = MakeButton(strip, "extractSecretButton", QStringLiteral("Извлечь секрет"), 150, 0);
  exitButton_ = MakeButton(strip, "exitButton", QStringLiteral("Выход"), 100, 13);
  for (QPushButton* button : {addSecretButton_, extractSecretButton_, exitButton_}) layout->addWidget(button);
  connect(addSecretButton_, &QPushButton::clicked, this, &MainWindow::ShowAddSecretDialog);
  connect(extractSecretButton_, &QPushButton::clicked, this, &MainWindow::ShowExtractSecretDialog);
  connect(exitButton_, &QPushButton::clicked, this, &MainWindow::Exit);
  return strip;
}

void MainWindow::BuildStatusBar() {
  // Three panels, wider together than the window: the last one is clipped.
  StatusPanels* panels = MakeStatusBar(this, {200, 200, 50}, 0);
  // QMainWindow's own layout is not a box layout, so MakeStatusBar did not place the bar;
  // setStatusBar places it.
  setStatusBar(qobject_cast<QStatusBar*>(panels->parentWidget()));
  // Panel 0 carries the key text; the other two stay empty here.
  keyPanel_ = panels->Panel(0);
  keyPanel_->setObjectName(QStringLiteral("keyPanel"));
}

void MainWindow::BuildMenu() {
  menuBar()->setObjectName(QStringLiteral("mainMenu"));
  QMenu* file = AddMenu("fileMenu", QStringLiteral("Файл"));
  AddCommand(file, "exitAction", QStringLiteral("Выход"), 13, &MainWindow::Exit);

  QMenu* operations = AddMenu("operationsMenu", QStringLiteral("Операции"));
  AddCommand(operations, "addSecretAction", QStringLiteral("Добавить секрет"), 1, &MainWindow::ShowAddSecretDialog);
  operations->addSeparator();
  AddCommand(operations, "extractSecretAction", QStringLiteral("Извлечь секрет"), 0,
             &MainWindow::ShowExtractSecretDialog);

  QMenu* help = AddMenu("helpMenu", QStringLiteral("Помощь"));
  AddCommand(help, "helpAction", QStringLiteral("Справка"), 9, &MainWindow::OpenHelp);
  help->addSeparator();
  AddLink(help, "onlineHelpAction", QStringLiteral("Сетевая справка (обновляется)"), 11, Links.onlineHelp);
  help->addSeparator();
  AddCommand(help, "aboutAction", QStringLiteral("О программе"), 10, &MainWindow::ShowAbout);
  help->addSeparator();
  AddLink(help, "errorReportAction", QStringLiteral("Сообщить об ошибке в программе"), 3, Links.errorReport);
  AddLink(help, "reviewAction", QStringLiteral("Добавить отзыв о программе"), 15, Links.review);
  help->addSeparator();
  AddLink(help, "supportMailAction", QStringLiteral("Написать разработчикам программы"), 8, Links.supportMail);
  AddLink(help, "contactFormAction", QStringLiteral("Отправить сообщение через сайт"), 7, Links.contactForm);
  help->addSeparator();
  AddLink(help, "messengerChatAction", QStringLiteral("Заказать разработку ПО через Skype"), 6, Links.messengerChat);
}

QMenu* MainWindow::AddMenu(const char* name, const QString& caption) {
  QMenu* menu = menuBar()->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

// Takes a member-function pointer, so each menu item calls a no-argument slot; connect drops the
// triggered(bool) argument.
void MainWindow::AddCommand(QMenu* menu, const char* name, const QString& caption, int icon,
                            void (MainWindow::*command)()) {
  QAction* action = menu->addAction(ImageList(icon), caption);
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, command);
}

void MainWindow::AddLink(QMenu* menu, const char* name, const QString& caption, int icon, const char* address) {
  QAction* action = menu->addAction(ImageList(icon), caption);
  action->setObjectName(QString::fromLatin1(name));
  // Only the pointer is captured, so address must stay valid for as long as the action exists.
  connect(action, &QAction::triggered, this, [this, address] { OpenDocument(QString::fromUtf8(address), this); });
}

void MainWindow::ShowAddSecretDialog() { ShowModeless(TheAddSecretDialog); }

void MainWindow::ShowExtractSecretDialog() { ShowModeless(TheExtractSecretDialog); }

void MainWindow::OpenHelp() { OpenDocument(ToQString(ShippedFilePath(ProgramDir, HelpFileName)), this); }

void MainWindow::ShowAbout() { ShowModal(*TheAboutBox); }

void MainWindow::Exit() { QCoreApplication::quit(); }

// Quitting here ends the event loop even while modeless dialogs are still visible, which would
// otherwise keep the application running.
void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::quit();
}

}  // namespace quarnel

/*
 * Checks the main window built at startup and the dialogs it owns. The tests cover creation order
 * and visibility, the fixed client area and button strip, the menu's captions and names, link and
 * help commands, reuse of the non-modal add and extract dialogs, the modal about box and the three
 * ways to exit. Commands that open addresses, show messages or run modal dialogs are observed
 * through the base fixture's opened, messages and modal lists and its Hooks.
 */
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/qt/platform_hooks.h"
#include "platform/qt/qt_text.h"
#include "settings/settings.h"
#include "ui/about_box.h"
#include "ui/add_secret_dialog.h"
#include "ui/program.h"
#include "ui/extract_secret_dialog.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "ui/secret_viewer.h"
#include "ui_fixture.h"
#include "widget_lookup.h"

namespace quarnel {
namespace {

using uitest::Child;

class MainWindowTest : public WindowsTest {
 protected:
  // Buttons and actions are looked up by the object names the window gives them.
  static QPushButton* Button(const char* name) { return Child<QPushButton>(TheMainWindow, name); }
  static QAction* Action(const char* name) { return Child<QAction>(TheMainWindow, name); }
};

TEST_F(MainWindowTest, WindowsAreCreatedInOrderAndOnlyTheMainWindowIsVisible) {
  ASSERT_NE(TheMainWindow, nullptr);
  QStringList order;
  // QObject keeps its children in the order they were added, so this list is the order in which
  // the dialogs were created.
  for (QObject* child : TheMainWindow->children())
    if (auto* window = qobject_cast<QDialog*>(child)) order << window->objectName();
  EXPECT_EQ(order,
            (QStringList{"addSecretDialog", "extractSecretDialog", "progressDialog", "secretViewer", "aboutBox"}));
  EXPECT_TRUE(TheMainWindow->isVisible());
  for (QWidget* other : std::initializer_list<QWidget*>{TheAddSecretDialog, TheExtractSecretDialog, TheProgressDialog,
                                                        TheSecretViewer, TheAboutBox})
    EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();

  EXPECT_EQ(TheMainWindow->windowTitle(), "Quarnel");
  EXPECT_EQ(TheAddSecretDialog->windowTitle(), "Добавление секрета");
  EXPECT_EQ(TheExtractSecretDialog->windowTitle(), "Извлечение секрета");
  EXPECT_EQ(TheProgressDialog->windowTitle(), "Добавление секрета");
  EXPECT_EQ(TheSecretViewer->windowTitle(), "Секрет");
  EXPECT_EQ(TheAboutBox->windowTitle(), "О программе");
}

TEST_F(MainWindowTest, ProgramObjectsExistAndProgramDirIsTheExecutablesFolder) {
  EXPECT_NE(MainKeyFile, nullptr);
  EXPECT_NE(MainCryptor, nullptr);
  ASSERT_NE(HideCarrier, nullptr);
  EXPECT_NE(RevealCarrier, nullptr);
  EXPECT_NE(HideCarrier, RevealCarrier);
  // ProgramDir is compared as text, so it must match the executable's folder exactly, with no
  // trailing slash.
  const QString dir = ToQString(ProgramDir);
  EXPECT_EQ(dir, QCoreApplication::applicationDirPath());
  EXPECT_FALSE(dir.endsWith('/'));
}

TEST_F(MainWindowTest, MainWindowHasAFixedSizeWithA420By344ClientArea) {
  MainWindow* window = TheMainWindow;
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->width(), 420);
  // The client area is the window's height less the menu bar: 344 pixels below it.
  EXPECT_EQ(window->height() - window->menuBar()->height(), 344);
  // The client area holds the group box, the button strip and the status bar, one below the other.
  const int statusBottom = window->statusBar()->geometry().bottom() + 1;
  EXPECT_EQ(statusBottom, window->height());
  EXPECT_EQ(Child<QWidget>(window, "buttonStrip")->height(), 41);
  EXPECT_EQ(Child<QGroupBox>(window, "guidanceGroup")->title(), "Информация");
  for (auto [button, width, caption] : {std::tuple{Button("addSecretButton"), 150, "Добавить секрет"},
                                        std::tuple{Button("extractSecretButton"), 150, "Извлечь секрет"},
                                        std::tuple{Button("exitButton"), 100, "Выход"}}) {
    EXPECT_EQ(button->size(), QSize(width, 35));
    EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_FALSE(button->icon().isNull());
  }
  EXPECT_LT(Button("addSecretButton")->x(), Button("extractSecretButton")->x());
  EXPECT_LT(Button("extractSecretButton")->x(), Button("exitButton")->x());
  // Every word of the guidance stays visible: the texts are not cut off at the bottom.
  for (QLabel* text : {Child<QLabel>(window, "addSecretGuide"), Child<QLabel>(window, "extractSecretGuide")}) {
    // heightForWidth gives the height the wrapped text needs at the label's current width; a
    // shorter label would cut off its last lines.
    const int needed = text->heightForWidth(text->width());
    EXPECT_LE(needed, text->height()) << text->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, MenuHasTheCaptionsSeparatorsAndNamesInOrder) {
  QStringList menus;
  QStringList items;
  for (QAction* top : TheMainWindow->menuBar()->actions()) {
    menus << top->text();
    for (QAction* item : top->menu()->actions())
      items << (item->isSeparator() ? QStringLiteral("-") : item->text() + QStringLiteral("|") + item->objectName());
  }
  EXPECT_EQ(menus, (QStringList{"Файл", "Операции", "Помощь"}));
  EXPECT_EQ(items,
            (QStringList{
                "Выход|exitAction",
                "Добавить секрет|addSecretAction",
                "-",
                "Извлечь секрет|extractSecretAction",
                "Справка|helpAction",
                "-",
                "Сетевая справка (обновляется)|onlineHelpAction",
                "-",
                "О программе|aboutAction",
                "-",
                "Сообщить об ошибке в программе|errorReportAction",
                "Добавить отзыв о программе|reviewAction",
                "-",
                "Написать разработчикам программы|supportMailAction",
                "Отправить сообщение через сайт|contactFormAction",
                "-",
                "Заказать разработку ПО через Skype|messengerChatAction",
            }));
  // findChildren also returns the menu-bar entries, which own a menu. Those are skipped, and every
  // remaining command must have an icon.
  for (QAction* item : TheMainWindow->findChildren<QAction*>())
    if (!item->isSeparator() && !item->menu()) {
      EXPECT_FALSE(item->icon().isNull()) << item->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, LinkCommandsOpenTheirFixedAddresses) {
  const std::pair<QAction*, const char*> commands[] = {
      {Action("onlineHelpAction"), Links.onlineHelp},   {Action("errorReportAction"), Links.errorReport},
      {Action("reviewAction"), Links.review},           {Action("supportMailAction"), Links.supportMail},
      {Action("contactFormAction"), Links.contactForm}, {Action("messengerChatAction"), Links.messengerChat},
  };
  for (const auto& [action, address] : commands) {
    // The list is cleared for each action, so each command is shown to open its own address
    // exactly once.
    opened.clear();
    action->trigger();
    EXPECT_EQ(opened, QStringList{QString::fromUtf8(address)}) << action->objectName().toStdString();
  }
  EXPECT_TRUE(QString::fromUtf8(Links.supportMail).startsWith("mailto:"));
  EXPECT_TRUE(QString::fromUtf8(Links.messengerChat).endsWith("?chat"));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, HelpOpensThePageBesideTheExecutableFromAnyWorkingFolder) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString previous = QDir::currentPath();
  // The working folder is moved elsewhere, so a path resolved against it would miss the page. It
  // is restored before any assertion, so a failure cannot leave later tests in the wrong folder.
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  Action("helpAction")->trigger();
  QDir::setCurrent(previous);
  const QString expected = QCoreApplication::applicationDirPath() + "/Quarnel.html";
  EXPECT_EQ(opened, QStringList{expected});
  EXPECT_TRUE(QFileInfo(expected).isFile()) << "the build places the help page beside the executable";
}

// With no browser or mail program the desktop opens nothing; the user is told so, in Russian.
TEST_F(MainWindowTest, HelpAndLinksSayWhenNothingCanOpenThem) {
  // With openDocument cleared, the commands reach openUrl. Its return value says whether a handler
  // existed, and false makes each command report the failure.
  Hooks().openDocument = {};  // down to the desktop's handler, which the hook below stands for
  QList<QUrl> asked;
  bool handlerPresent = false;
  Hooks().openUrl = [&](const QUrl& url) {
    asked << url;
    return handlerPresent;
  };
  Action("helpAction")->trigger();
  Action("supportMailAction")->trigger();
  TheAboutBox->OpenProductPage();
  const QString help = QCoreApplication::applicationDirPath() + "/Quarnel.html";
  EXPECT_EQ(asked,
            (QList<QUrl>{QUrl::fromLocalFile(help), QUrl(QString::fromUtf8(Links.supportMail)),
                         QUrl(QString::fromUtf8(Links.productPage))}));
  // All three messages share this ending and differ only in the quoted path or address.
  const QString tail = QStringLiteral("»: в системе не найдена программа, которая его открывает.");
  EXPECT_EQ(messages,
            (QStringList{"Не удалось открыть «" + help + tail,
                         "Не удалось открыть «" + QString::fromUtf8(Links.supportMail) + tail,
                         "Не удалось открыть «" + QString::fromUtf8(Links.productPage) + tail}));

  messages.clear();
  // Once a handler is present, the same route opens the address without any message.
  handlerPresent = true;
  Action("onlineHelpAction")->trigger();
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, AddSecretTwiceLeavesOneVisibleDialogWithItsContents) {
  AddSecretDialog* first = TheAddSecretDialog;
  // A named marker placed in the dialog shows that the second opening keeps the same instance and
  // its contents.
  auto* marker = new QLabel("kept", TheAddSecretDialog);
  marker->setObjectName("Marker");
  Button("addSecretButton")->click();
  EXPECT_TRUE(TheAddSecretDialog->isVisible());
  Action("addSecretAction")->trigger();
  EXPECT_TRUE(TheAddSecretDialog->isVisible());
  EXPECT_EQ(TheAddSecretDialog, first);
  EXPECT_EQ(TheMainWindow->findChildren<AddSecretDialog*>().size(), 1);
  EXPECT_NE(TheAddSecretDialog->findChild<QLabel*>("Marker"), nullptr);
  // The dialog is non-modal, so the main window stays usable while it is open.
  EXPECT_FALSE(TheAddSecretDialog->isModal());
}

TEST_F(MainWindowTest, AddAndExtractDialogsCanBeOpenTogether) {
  Button("addSecretButton")->click();
  Button("extractSecretButton")->click();
  EXPECT_TRUE(TheAddSecretDialog->isVisible());
  EXPECT_TRUE(TheExtractSecretDialog->isVisible());
  // After the add dialog is hidden, the extract command still leaves a single, visible extract
  // dialog.
  TheAddSecretDialog->hide();
  Action("extractSecretAction")->trigger();
  EXPECT_TRUE(TheExtractSecretDialog->isVisible());
  EXPECT_EQ(TheMainWindow->findChildren<ExtractSecretDialog*>().size(), 1);
}

TEST_F(MainWindowTest, AboutCommandShowsTheAboutBoxModally) {
  Action("aboutAction")->trigger();
  // Exactly one modal showing is expected, and it is the about box.
  EXPECT_EQ(modal, QStringList{"aboutBox"});
}

TEST_F(MainWindowTest, ExitButtonMenuItemAndClosingTheMainWindowEndTheLoop) {
  // Each exit path must end the running loop. The third does so with both secret dialogs open.
  EXPECT_TRUE(LoopEndsAfter([] { Button("exitButton")->click(); }));
  EXPECT_TRUE(LoopEndsAfter([] { Action("exitAction")->trigger(); }));
  EXPECT_TRUE(LoopEndsAfter([] {
    Button("addSecretButton")->click();
    Button("extractSecretButton")->click();
    TheMainWindow->close();
  }));
  EXPECT_TRUE(messages.isEmpty()) << "no confirmation is asked";
}

}  // namespace
}  // namespace quarnel

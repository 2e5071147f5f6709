/*
 * Checks the main window and the program-wide objects it creates: the order and titles of its
 * child dialogs, its fixed client area, its menu tree, and the commands behind its buttons and
 * menu items. Each test starts from WindowsTest, with Form1 built and shown and the other dialogs
 * hidden. Commands are observed through fixture lists: opened collects addresses handed to the
 * system, modal collects dialogs shown modally, and messages collects messages shown to the user.
 * The last test checks the three ways to end the event loop.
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

#include "platform/qt/qt_text.h"
#include "settings/settings.h"
#include "ui/about.h"
#include "ui/program.h"
#include "ui/unit1.h"
#include "ui/add_secret_dialog.h"
#include "ui/unit3.h"
#include "ui/progress_dialog.h"
#include "ui/unit5.h"
#include "ui_fixture.h"

namespace quarnel {
namespace {

using Form1Test = WindowsTest;

TEST_F(Form1Test, WindowsAreCreatedInOrderAndOnlyForm1IsVisible) {
  ASSERT_NE(Form1, nullptr);
  QStringList order;
  for (QObject* child : Form1->children())
    if (auto* window = qobject_cast<QDialog*>(child)) order << window->objectName();
  // The dialogs must be Form1's children in this order. Only QDialog children are counted, so the
  // window's other widgets do not appear.
  EXPECT_EQ(order, (QStringList{"addSecretDialog", "Form3", "progressDialog", "Form5", "AboutBox"}));
  EXPECT_TRUE(Form1->isVisible());
  // At start only the main window is visible; every child dialog stays hidden until a command
  // shows it.
  for (QWidget* other : std::initializer_list<QWidget*>{TheAddSecretDialog, Form3, TheProgressDialog, Form5, AboutBox})
    EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();

  EXPECT_EQ(Form1->windowTitle(), "Quarnel");
  EXPECT_EQ(TheAddSecretDialog->windowTitle(), "Добавление секрета");
  EXPECT_EQ(Form3->windowTitle(), "Извлечение секрета");
  EXPECT_EQ(TheProgressDialog->windowTitle(), "Добавление секрета");
  EXPECT_EQ(Form5->windowTitle(), "Секрет");
  EXPECT_EQ(AboutBox->windowTitle(), "О программе");
}

TEST_F(Form1Test, ProgramObjectsExistAndProgramDirIsTheExecutablesFolder) {
  EXPECT_NE(MainKeyFile, nullptr);
  EXPECT_NE(MainCryptor, nullptr);
  ASSERT_NE(HideCarrier, nullptr);
  EXPECT_NE(RevealCarrier, nullptr);
  // The add and extract sides each have their own carrier, so loading a picture on one side leaves
  // the other side's carrier as it was.
  EXPECT_NE(HideCarrier, RevealCarrier);
  const QString dir = ToQString(ProgramDir);
  EXPECT_EQ(dir, QCoreApplication::applicationDirPath());
  // No trailing slash, so code that joins ProgramDir + "/" + name gets a single separator.
  EXPECT_FALSE(dir.endsWith('/'));
}

TEST_F(Form1Test, MainWindowHasAFixedSizeWithA420By344ClientArea) {
  // Equal minimum and maximum sizes make the window fixed-size.
  EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());
  EXPECT_EQ(Form1->width(), 420);
  // The menu bar is outside the client area, so its height is subtracted before comparing with
  // 344.
  EXPECT_EQ(Form1->height() - Form1->menuBar()->height(), 344);
  // The client area holds the group box, the button strip and the status bar, one below the other.
  const int statusBottom = Form1->statusBar()->geometry().bottom() + 1;
  // The status bar's bottom edge lies on the window's last row, so nothing sits below it.
  EXPECT_EQ(statusBottom, Form1->height());
  EXPECT_EQ(Form1->Panel1->height(), 41);
  EXPECT_EQ(Form1->findChild<QGroupBox*>("GroupBox1")->title(), "Информация");
  for (auto [button, width, caption] : {std::tuple{Form1->BitBtn1, 150, "Добавить секрет"},
                                        std::tuple{Form1->BitBtn2, 150, "Извлечь секрет"},
                                        std::tuple{Form1->BitBtn3, 100, "Выход"}}) {
    EXPECT_EQ(button->size(), QSize(width, 35));
    EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_FALSE(button->icon().isNull());
  }
  EXPECT_LT(Form1->BitBtn1->x(), Form1->BitBtn2->x());
  EXPECT_LT(Form1->BitBtn2->x(), Form1->BitBtn3->x());
  // Every word of the guidance stays visible: the texts are not cut off at the bottom.
  for (QLabel* text : {Form1->StaticText1, Form1->StaticText2}) {
    // heightForWidth gives the height the wrapped text needs at this width; a taller need means
    // the bottom lines are cut.
    const int needed = text->heightForWidth(text->width());
    EXPECT_LE(needed, text->height()) << text->objectName().toStdString();
  }
}

TEST_F(Form1Test, MenuHasTheCaptionsSeparatorsAndNamesInOrder) {
  QStringList menus;
  QStringList items;
  for (QAction* top : Form1->MainMenu1->actions()) {
    menus << top->text();
    for (QAction* item : top->menu()->actions())
      items << (item->isSeparator() ? QStringLiteral("-") : item->text()) + QStringLiteral("|") + item->objectName();
  }
  EXPECT_EQ(menus, (QStringList{"Файл", "Операции", "Помощь"}));
  EXPECT_EQ(items, (QStringList{
                       "Выход|N3",
                       "Добавить секрет|N5", "-|N6", "Извлечь секрет|N7",
                       "Справка|N8", "-|N9", "Сетевая справка (обновляется)|N10", "-|N11", "О программе|N12",
                       "-|N13", "Сообщить об ошибке в программе|N14", "Добавить отзыв о программе|N15", "-|N16",
                       "Написать разработчикам программы|N17", "Отправить сообщение через сайт|N18", "-|N19",
                       "Заказать разработку ПО через Skype|N20",
                   }));
  // Only these items need an icon; the separators in between are left out of the list.
  for (QAction* item : {Form1->N3, Form1->N5, Form1->N7, Form1->N8, Form1->N10, Form1->N12, Form1->N14,
                        Form1->N15, Form1->N17, Form1->N18, Form1->N20})
    EXPECT_FALSE(item->icon().isNull()) << item->objectName().toStdString();
}

TEST_F(Form1Test, LinkCommandsOpenTheirFixedAddresses) {
  // Pairs each action with the address it must hand over, once per trigger.
  const std::pair<QAction*, const char*> commands[] = {
      {Form1->N10, Links.onlineHelp},  {Form1->N14, Links.errorReport},   {Form1->N15, Links.review},
      {Form1->N17, Links.supportMail}, {Form1->N18, Links.contactForm},  {Form1->N20, Links.messengerChat},
  };
  for (const auto& [action, address] : commands) {
    // Cleared per action, so each check sees only the address from its own trigger.
    opened.clear();
    action->trigger();
    EXPECT_EQ(opened, QStringList{QString::fromUtf8(address)}) << action->objectName().toStdString();
  }
  EXPECT_TRUE(QString::fromUtf8(Links.supportMail).startsWith("mailto:"));
  EXPECT_TRUE(QString::fromUtf8(Links.messengerChat).endsWith("?chat"));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Form1Test, HelpOpensThePageBesideTheExecutableFromAnyWorkingFolder) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString previous = QDir::currentPath();
  // Moves the working folder away from the executable's folder. The help page must still be found
  // through the executable's path.
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  Form1->N8->trigger();
  // Restored before the checks, so a failed expectation cannot leave later tests in the wrong
  // working folder.
  QDir::setCurrent(previous);
  const QString expected = QCoreApplication::applicationDirPath() + "/Quarnel.html";
  EXPECT_EQ(opened, QStringList{expected});
  EXPECT_TRUE(QFileInfo(expected).isFile()) << "the build places the help page beside the executable";
}

TEST_F(Form1Test, AddSecretTwiceLeavesOneVisibleDialogWithItsContents) {
  AddSecretDialog* first = TheAddSecretDialog;
  // A label added to the existing dialog marks this instance. It is still there after both
  // commands only if the dialog was reused and not rebuilt.
  auto* marker = new QLabel("kept", TheAddSecretDialog);
  marker->setObjectName("Marker");
  Form1->BitBtn1->click();
  EXPECT_TRUE(TheAddSecretDialog->isVisible());
  Form1->N5->trigger();
  EXPECT_TRUE(TheAddSecretDialog->isVisible());
  EXPECT_EQ(TheAddSecretDialog, first);
  EXPECT_EQ(Form1->findChildren<AddSecretDialog*>().size(), 1);
  EXPECT_NE(TheAddSecretDialog->findChild<QLabel*>("Marker"), nullptr);
  // Not modal, so the main window and the other dialog stay usable while it is open.
  EXPECT_FALSE(TheAddSecretDialog->isModal());
}

TEST_F(Form1Test, AddAndExtractDialogsCanBeOpenTogether) {
  Form1->BitBtn1->click();
  Form1->BitBtn2->click();
  EXPECT_TRUE(TheAddSecretDialog->isVisible());
  EXPECT_TRUE(Form3->isVisible());
  TheAddSecretDialog->hide();
  Form1->N7->trigger();
  EXPECT_TRUE(Form3->isVisible());
  // The menu command shows the existing extract dialog again and does not create a second one.
  EXPECT_EQ(Form1->findChildren<TForm3*>().size(), 1);
}

TEST_F(Form1Test, AboutCommandShowsTheAboutBoxModally) {
  Form1->N12->trigger();
  // The about box goes through the modal path, recorded under its object name.
  EXPECT_EQ(modal, QStringList{"AboutBox"});
}

TEST_F(Form1Test, ExitButtonMenuItemAndClosingTheMainWindowEndTheLoop) {
  EXPECT_TRUE(LoopEndsAfter([] { Form1->BitBtn3->click(); }));
  EXPECT_TRUE(LoopEndsAfter([] { Form1->N3->trigger(); }));
  // Closing the main window ends the loop even while both secret dialogs are open.
  EXPECT_TRUE(LoopEndsAfter([] {
    Form1->BitBtn1->click();
    Form1->BitBtn2->click();
    Form1->close();
  }));
  // Ending the program shows no message box at all.
  EXPECT_TRUE(messages.isEmpty()) << "no confirmation is asked";
}

}  // namespace
}  // namespace quarnel

// The main window: banner, guidance, the add and extract buttons, exit, and the menu.
#pragma once

#include <QMainWindow>

class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace quarnel {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Also creates the program-wide objects (ui/program.h).
  explicit MainWindow(QWidget* parent = nullptr);

  // Shows the add-secret dialog (modeless, the one instance) and brings it to the front.
  void ShowAddSecretDialog();
  // Shows the extract-secret dialog the same way.
  void ShowExtractSecretDialog();
  // Opens the help page shipped with the program.
  void OpenHelp();
  // Shows the About box modally.
  void ShowAbout();
  // Ends the program.
  void Exit();

 protected:
  // Closing the main window ends the program, whatever else is open.
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildGuidance();
  QWidget* BuildButtonStrip();
  void BuildStatusBar();
  void BuildMenu();
  QMenu* AddMenu(const char* name, const QString& caption);
  void AddCommand(QMenu* menu, const char* name, const QString& caption, int icon, void (MainWindow::*command)());
  void AddLink(QMenu* menu, const char* name, const QString& caption, int icon, const char* address);

  QPushButton* addSecretButton_ = nullptr;
  QPushButton* extractSecretButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QLabel* keyPanel_ = nullptr;  // the status bar's first panel: which key file is in use
};

extern MainWindow* TheMainWindow;

}  // namespace quarnel

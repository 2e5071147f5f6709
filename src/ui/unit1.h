// The main window: banner, guidance, the add and extract buttons, exit, and the menu.
#pragma once

#include <QMainWindow>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace quarnel {

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Also creates the program-wide objects (ui/program.h).
  explicit TForm1(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction* N3 = nullptr;
  QAction* N5 = nullptr;
  QAction* N7 = nullptr;
  QAction* N8 = nullptr;
  QAction* N10 = nullptr;
  QAction* N12 = nullptr;
  QAction* N14 = nullptr;
  QAction* N15 = nullptr;
  QAction* N17 = nullptr;
  QAction* N18 = nullptr;
  QAction* N20 = nullptr;

  void BitBtn1Click(QObject* sender);
  void BitBtn2Click(QObject* sender);
  void BitBtn3Click(QObject* sender);
  void N8Click(QObject* sender);
  void N10Click(QObject* sender);
  void N12Click(QObject* sender);
  void N14Click(QObject* sender);
  void N15Click(QObject* sender);
  void N17Click(QObject* sender);
  void N18Click(QObject* sender);
  void N20Click(QObject* sender);

 protected:
  // Closing the main window ends the program, whatever else is open.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
};

extern TForm1* Form1;

}  // namespace quarnel

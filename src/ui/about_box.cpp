#include "ui/about_box.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/application.h"
#include "platform/qt/shell.h"
#include "settings/build_info.h"
#include "settings/settings.h"

namespace quarnel {

AboutBox* TheAboutBox = nullptr;

// Worked example: reference (100, 100, 100×100) and pointer (250, 50) give column 2, because 250
// is not below 200, and row 0, because 50 is below 100; the result is 0*3 + 2 + 1 = 3, up-right.
int GazePictureIndex(QPoint pointer, const QRect& reference) {
  const int left = reference.x();
  const int top = reference.y();
  const int column = pointer.x() < left ? 0 : pointer.x() < left + reference.width() ? 1 : 2;
  const int row = pointer.y() < top ? 0 : pointer.y() < top + reference.height() ? 1 : 2;
  return row * 3 + column + 1;
}

namespace {

// The parent takes ownership of the label; adjustSize after the move sizes it to its text, and the
// label is returned for callers that style it further.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at, bool bold) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  label->move(at);
  label->adjustSize();
  return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutBox"));
  setWindowTitle(QStringLiteral("О программе"));
  setFont(FormFont());
  setFixedSize(301, 242);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setGeometry(8, 8, 281, 195);
  panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  panel->setBackgroundRole(QPalette::Base);
  panel->setAutoFillBackground(true);

  MakeLabel(panel, "productName", QStringLiteral("Quarnel"), {110, 21}, true);
  MakeLabel(panel, "version", QStringLiteral("Версия ") + QString::fromLatin1(ProgramVersion), {111, 51}, true);
  MakeLabel(panel, "copyright", QStringLiteral("© 2026 Quarnel"), {5, 130}, false);
  // The link text is the same address that OpenProductPage opens, so what is shown is what is
  // followed.
  productPageLink_ = MakeLabel(panel, "productPageLink", QString::fromUtf8(Links.productPage), {5, 149}, false);
  productPageLink_->setWordWrap(true);
  productPageLink_->setFixedWidth(271);
  // Sized again after word wrap and the fixed 271-pixel width are set, so the height grows to hold
  // every wrapped line.
  productPageLink_->adjustSize();
  productPageLink_->setCursor(Qt::PointingHandCursor);
  productPageLink_->setForegroundRole(QPalette::Link);
  // Clicks reach eventFilter only through this filter.
  productPageLink_->installEventFilter(this);

  // All nine pictures share the same 100×100 rectangle and start hidden; FollowPointer shows one
  // at a time.
  for (int i = 0; i < 9; ++i) {
    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("gazePicture%1").arg(i + 1));
    image->setGeometry(5, 16, 100, 100);
    image->setAttribute(Qt::WA_TranslucentBackground);
    image->setPixmap(RenderSvg(QStringLiteral(":/pictures/gaze%1.svg").arg(i + 1), QSize(100, 100)));
    image->hide();
    gazePictures_[static_cast<size_t>(i)] = image;
  }

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setGeometry(110, 209, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // Runs for the whole life of the box, shown or not, so a picture is already chosen when it opens.
  pointerTimer_ = new QTimer(this);
  pointerTimer_->setObjectName(QStringLiteral("pointerTimer"));
  pointerTimer_->setInterval(100);
  connect(pointerTimer_, &QTimer::timeout, this, &AboutBox::FollowPointer);
  pointerTimer_->start();
}

QRect AboutBox::ReferenceRect() const {
  // Picture 0 stands for all nine, since every picture has the same geometry.
  const QLabel* picture = gazePictures_[0];
  return QRect(frameGeometry().topLeft() + picture->pos(), picture->size());
}

void AboutBox::FollowPointer() {
  const int shown = GazePictureIndex(CursorPosition(), ReferenceRect());
  // GazePictureIndex always returns 1..9, so exactly one picture stays visible after each tick.
  for (int i = 0; i < 9; ++i) gazePictures_[static_cast<size_t>(i)]->setVisible(i + 1 == shown);
}

void AboutBox::OpenProductPage() { OpenDocument(QString::fromUtf8(Links.productPage), this); }

// Only a left-button release on the link is consumed; every other event goes on to QDialog.
bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == productPageLink_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenProductPage();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quarnel

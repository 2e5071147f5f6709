/*
 * Builds the About dialog with fixed geometry and a panel of labels. Nine gaze pictures are
 * stacked at one place, and a 100 ms timer shows the picture that matches the pointer's position
 * against the first picture's screen rectangle. Clicking the link label is caught by an event
 * filter and opens the product page.
 */
#include "ui/about.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/application.h"
#include "platform/qt/shell.h"
#include "settings/settings.h"

namespace quarnel {

TAboutBox* AboutBox = nullptr;

// Half-open bounds: with reference (100, 100, 100×100), the pointer (250, 50) gives column 2 (250
// ≥ 200) and row 0 (50 < 100), so picture 0*3 + 2 + 1 = 3. A pointer exactly at x = 200 already
// counts as right.
int GazePictureIndex(QPoint pointer, const QRect& reference) {
  const int left = reference.x();
  const int top = reference.y();
  const int column = pointer.x() < left ? 0 : pointer.x() < left + reference.width() ? 1 : 2;
  const int row = pointer.y() < top ? 0 : pointer.y() < top + reference.height() ? 1 : 2;
  return row * 3 + column + 1;
}

namespace {

// adjustSize runs after the text and font are set, so the label is sized for the bold text.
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

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("О программе"));
  setFont(FormFont());
  setFixedSize(301, 242);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 281, 195);
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setBackgroundRole(QPalette::Base);
  Panel1->setAutoFillBackground(true);

  ProductName = MakeLabel(Panel1, "ProductName", QStringLiteral("Quarnel"), {110, 21}, true);
  Version = MakeLabel(Panel1, "Version", QStringLiteral("Версия 1.1"), {111, 51}, true);
  Copyright = MakeLabel(Panel1, "Copyright", QStringLiteral("© 2026 Quarnel"), {5, 130}, false);
  Comments = MakeLabel(Panel1, "Comments", QString::fromUtf8(Links.productPage), {5, 149}, false);
  // The width is fixed first, so adjustSize computes the height for the wrapped text.
  Comments->setWordWrap(true);
  Comments->setFixedWidth(271);
  Comments->adjustSize();
  Comments->setCursor(Qt::PointingHandCursor);
  Comments->setForegroundRole(QPalette::Link);
  // QLabel has no click signal; the dialog's eventFilter turns a left release into CommentsClick.
  Comments->installEventFilter(this);

  // All nine pictures share one geometry and start hidden; Timer1Timer makes at most one visible
  // at a time.
  for (int i = 0; i < 9; ++i) {
    auto* image = new QLabel(Panel1);
    image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    image->setGeometry(5, 16, 100, 100);
    image->setAttribute(Qt::WA_TranslucentBackground);
    image->setPixmap(RenderSvg(QStringLiteral(":/pictures/gaze%1.svg").arg(i + 1), QSize(100, 100)));
    image->hide();
    Images[static_cast<size_t>(i)] = image;
  }

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(110, 209, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // Runs for the whole life of the box, shown or not, so a picture is already chosen when it opens.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  // The timer is started only after Images is filled, because ReferenceRect reads Images[0] on
  // every tick.
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
  Timer1->start();
}

QRect TAboutBox::ReferenceRect() const {
  const QLabel* image1 = Images[0];
  // Image1's position is relative to Panel1, but it is added to the dialog's outer frame corner.
  return QRect(frameGeometry().topLeft() + image1->pos(), image1->size());
}

void TAboutBox::Timer1Timer(QObject*) {
  const int shown = GazePictureIndex(CursorPosition(), ReferenceRect());
  // GazePictureIndex always returns 1..9, so exactly one picture is visible after each tick.
  for (int i = 0; i < 9; ++i) Images[static_cast<size_t>(i)]->setVisible(i + 1 == shown);
}

// No parent is passed, so a failure message from OpenDocument is not attached to this box.
void TAboutBox::CommentsClick(QObject*) { OpenDocument(QString::fromUtf8(Links.productPage)); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Comments && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    CommentsClick(Comments);
    // Returning true consumes the release; other events and watched objects go to QDialog's
    // default handling.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quarnel

/*
 * Tests the about box. A pure function maps a pointer position to one of nine pictures by the 3×3
 * grid that a reference rectangle cuts the plane into. Other tests cover the fixed layout and
 * texts, the reference rectangle taken from the window frame, a 100 ms timer that keeps the
 * pictures following the pointer even while the box is hidden, the link label and the OK button.
 * The fixture reads the pointer position from a field through the cursor hook, so tests move the
 * pointer by assigning that field.
 */
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "settings/build_info.h"
#include "settings/settings.h"
#include "ui/about_box.h"
#include "ui_fixture.h"
#include "widget_lookup.h"

namespace quarnel {
namespace {

TEST(GazePictureIndexTest, ColumnAndRowFollowTheHalfOpenRectangle) {
  // The half-open rectangle gives three columns and three rows. Columns are x < 200, 200 ≤ x < 300
  // and x ≥ 300; rows run the same way from 100 to 200. The picture is 3 × row + column + 1,
  // counting from zero, so (300, 150) is row 1, column 2, picture 6.
  const QRect r(200, 100, 100, 100);  // L = 200, T = 100, W = H = 100
  const struct {
    QPoint pointer;
    int picture;
  } cases[] = {
      {{200, 100}, 5},   {{199, 100}, 4},   {{300, 200}, 9},   {{299, 199}, 5}, {{199, 99}, 1},
      {{200, 99}, 2},    {{300, 99}, 3},    {{300, 150}, 6},   {{199, 200}, 7}, {{250, 200}, 8},
      {{-5000, 150}, 4}, {{-5000, -10}, 1}, {{-5000, 900}, 7},  // another monitor to the left
  };
  for (const auto& c : cases)
    EXPECT_EQ(GazePictureIndex(c.pointer, r), c.picture) << c.pointer.x() << "," << c.pointer.y();
}

using uitest::Child;

class AboutBoxTest : public WindowsTest {
 protected:
  QPoint pointer;
  void SetUp() override {
    WindowsTest::SetUp();
    // The box asks this hook for the cursor, so the tests control where the pointer appears to be.
    Hooks().cursorPosition = [this] { return pointer; };
  }
  // Lists the numbers, 1 to 9, of the picture labels that are not hidden.
  std::vector<int> VisiblePictures() const {
    std::vector<int> shown;
    for (int i = 1; i <= 9; ++i)
      if (!Child<QLabel>(TheAboutBox, ("gazePicture" + std::to_string(i)).c_str())->isHidden()) shown.push_back(i);
    return shown;
  }
  // Looks up a named label of the box.
  static QLabel* Label(const char* name) { return Child<QLabel>(TheAboutBox, name); }
};

TEST_F(AboutBoxTest, LayoutAndTexts) {
  EXPECT_EQ(TheAboutBox->size(), QSize(301, 242));
  QWidget* panel = Child<QWidget>(TheAboutBox, "panel");
  // The box's outer size and the panel's place inside it are fixed numbers.
  EXPECT_EQ(panel->geometry(), QRect(8, 8, 281, 195));
  EXPECT_EQ(Label("productName")->text(), "Quarnel");
  EXPECT_TRUE(Label("productName")->font().bold());
  EXPECT_EQ(Label("version")->text(), QStringLiteral("Версия ") + QString::fromLatin1(ProgramVersion));
  EXPECT_EQ(Label("copyright")->text(), "© 2026 Quarnel");
  EXPECT_EQ(Label("productPageLink")->text(), QString::fromUtf8(Links.productPage));
  auto* ok = Child<QPushButton>(TheAboutBox, "okButton");
  EXPECT_EQ(ok->geometry(), QRect(110, 209, 75, 25));
  EXPECT_TRUE(ok->isDefault());
  // All nine pictures share one place in the panel and each has an image; only their visibility
  // differs.
  for (int i = 1; i <= 9; ++i) {
    QLabel* image = Label(("gazePicture" + std::to_string(i)).c_str());
    EXPECT_EQ(image->parentWidget(), panel);
    EXPECT_EQ(image->geometry(), QRect(5, 16, 100, 100));
    EXPECT_FALSE(image->pixmap().isNull());
  }
}

TEST_F(AboutBoxTest, ReferenceRectangleIsTheOuterFramePlusImage1sPlaceUncorrected) {
  TheAboutBox->move(300, 200);
  const QPoint frame = TheAboutBox->frameGeometry().topLeft();
  // The image's place in the panel, (5, 16), is added straight to the frame's top-left corner,
  // without the panel's own (8, 8) offset or the frame's border and title.
  EXPECT_EQ(TheAboutBox->ReferenceRect(), QRect(frame + QPoint(5, 16), QSize(100, 100)));
}

TEST_F(AboutBoxTest, EachTickShowsExactlyThePictureTowardsThePointer) {
  TheAboutBox->move(300, 200);
  const QRect r = TheAboutBox->ReferenceRect();
  const int L = r.x(), T = r.y(), W = r.width(), H = r.height();
  const struct {
    QPoint at;
    int picture;
  } cases[] = {{{L, T}, 5},         {{L - 1, T}, 4},           {{L + W, T + H}, 9}, {{L + 10, T - 40}, 2},
               {{L - 1, T - 1}, 1}, {{L + W + 300, T + 5}, 6}, {{L + 1, T + H}, 8}, {{L - 3000, T + H + 1}, 7},
               {{L + W, T - 1}, 3}};
  for (const auto& c : cases) {
    pointer = c.at;
    // FollowPointer is called directly, so each case is decided without waiting for the timer.
    TheAboutBox->FollowPointer();
    // Exactly one picture is visible after each tick, so the one shown before is hidden again.
    EXPECT_EQ(VisiblePictures(), std::vector<int>{c.picture}) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(AboutBoxTest, TimerRunsFromCreationAlsoWhileHidden) {
  // The timer ticks every 100 ms and is already running although the box was never shown.
  EXPECT_EQ(Child<QTimer>(TheAboutBox, "pointerTimer")->interval(), 100);
  EXPECT_TRUE(Child<QTimer>(TheAboutBox, "pointerTimer")->isActive());
  EXPECT_FALSE(TheAboutBox->isVisible());
  const QRect r = TheAboutBox->ReferenceRect();
  pointer = r.topLeft() - QPoint(1, 1);
  // Here nothing calls FollowPointer directly, so only the running timer can change the picture
  // while the box is hidden.
  EXPECT_TRUE(SpinUntil([&] { return VisiblePictures() == std::vector<int>{1}; }));
  pointer = r.bottomRight() + QPoint(1, 1);
  EXPECT_TRUE(SpinUntil([&] { return VisiblePictures() == std::vector<int>{9}; }));
}

TEST_F(AboutBoxTest, ClickingTheAddressOpensTheProductPage) {
  const QPointF inside(3, 3);
  // A left-button press and release at (3, 3) inside the label, with the global position worked
  // out from the label's place.
  QMouseEvent press(QEvent::MouseButtonPress, inside, Label("productPageLink")->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, Label("productPageLink")->mapToGlobal(inside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Label("productPageLink"), &press);
  QApplication::sendEvent(Label("productPageLink"), &release);
  // opened collects the addresses the fixture was asked to open; one click opens the product page
  // once.
  EXPECT_EQ(opened, QStringList{QString::fromUtf8(Links.productPage)});
  EXPECT_EQ(Label("productPageLink")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(AboutBoxTest, OkButtonEndsTheModalShowing) {
  // Clears the showModal hook so that exec runs its own modal loop; the zero-delay timer clicks OK
  // once that loop is running.
  Hooks().showModal = {};
  QTimer::singleShot(0, [] { Child<QPushButton>(TheAboutBox, "okButton")->click(); });
  // OK ends exec with Accepted and hides the box.
  EXPECT_EQ(TheAboutBox->exec(), QDialog::Accepted);
  EXPECT_FALSE(TheAboutBox->isVisible());
}

}  // namespace
}  // namespace quarnel

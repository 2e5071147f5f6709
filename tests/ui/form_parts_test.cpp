#include <gtest/gtest.h>

#include <QLabel>

#include "platform/qt/application.h"
#include "ui/form_parts.h"

namespace quarnel {
namespace {

TEST(StatusPanelsTest, PanelsKeepTheirWidthsAndGrowToHoldALongTextWithAMargin) {
  StatusPanels panels(nullptr, {150, 130, 50}, 2);
  panels.setFont(FormFont());  // as in the windows
  panels.resize(200, 19);      // narrower than the panels together: the last ones are clipped, not squeezed
  EXPECT_EQ(panels.minimumSizeHint().width(), 0);
  EXPECT_EQ(panels.Panel(0)->width(), 150);
  EXPECT_EQ(panels.Panel(1)->geometry().left(), 150);
  EXPECT_EQ(panels.Panel(2)->geometry().left(), 280);
  EXPECT_EQ(panels.Panel(0)->alignment(), Qt::AlignCenter);
  EXPECT_NE(panels.Panel(2)->alignment(), Qt::AlignCenter);

  panels.SetText(0, QStringLiteral("Изображение: 960x600"));
  EXPECT_EQ(panels.Panel(0)->width(), 150);

  // A large picture's size does not touch the frame: the panel widens and pushes the next one along.
  const QString wide = QStringLiteral("Изображение: 60280x33910 пикселей");
  panels.SetText(0, wide);
  QLabel* first = panels.Panel(0);
  const int textWidth = first->fontMetrics().horizontalAdvance(wide);
  EXPECT_GE(first->contentsRect().width(), textWidth);
  EXPECT_GE(first->width() - textWidth, 2 * 4) << "a margin at both ends";
  EXPECT_EQ(panels.Panel(1)->geometry().left(), first->geometry().right() + 1);
  EXPECT_EQ(panels.Text(0), wide);

  panels.SetText(0, QString());
  EXPECT_EQ(panels.Panel(0)->width(), 150);
  EXPECT_EQ(panels.Panel(1)->geometry().left(), 150);
}

}  // namespace
}  // namespace quarnel

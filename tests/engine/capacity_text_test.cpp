/*
 * Checks the three status lines DescribeCapacity builds from a width, a height and a capacity: the
 * size as WxH, the pixel count with a space between groups of three digits, and the capacity
 * grouped the same way.
 */
#include <gtest/gtest.h>

#include "payload/capacity_text.h"

namespace quarnel {
namespace {

TEST(CapacityTextTest, TheThreeTextsAsTheWindowsAndTheCommandLineShowThem) {
  struct Case {
    // The capacity is given here, not computed: 1005 for 1920x1080 matches the carrier geometry
    // test, 1000 x 1000 / 256 / 8 gives 480.
    int32_t width, height, capacity;
    const char16_t* size;
    const char16_t* pixels;
    const char16_t* carried;
  };
  const Case cases[] = {
      {1920, 1080, 1005, u"Изображение: 1920x1080", u"Пикселей: 2 073 600", u"Размер контейнера: 1 005"},
      {1000, 1000, 480, u"Изображение: 1000x1000", u"Пикселей: 1 000 000", u"Размер контейнера: 480"},
      {15, 40, 0, u"Изображение: 15x40", u"Пикселей: 600", u"Размер контейнера: 0"},
      // The pixel count of the largest picture overflows 32 bits.
      {65535, 65535, 2'096'128, u"Изображение: 65535x65535", u"Пикселей: 4 294 836 225",
       u"Размер контейнера: 2 096 128"},
  };
  // Every case checks all three texts, so a wrong grouping in any one of them fails on its own
  // line.
  for (const Case& c : cases) {
    const CapacityTexts texts = DescribeCapacity(c.width, c.height, c.capacity);
    EXPECT_EQ(texts.size, c.size);
    EXPECT_EQ(texts.pixels, c.pixels);
    EXPECT_EQ(texts.capacity, c.carried);
  }
}

}  // namespace
}  // namespace quarnel

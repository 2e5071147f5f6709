/*
 * Builds the three lines that describe a carrier picture; the pixel count is multiplied in 64
 * bits, so width × height cannot wrap around.
 */
#include "payload/capacity_text.h"

namespace quarnel {

CapacityTexts DescribeCapacity(int32_t width, int32_t height, int32_t capacity) {
  return {u"Изображение: " + IntToText(width) + u"x" + IntToText(height),
          u"Пикселей: " + GroupedNumberText(static_cast<int64_t>(width) * height),
          u"Размер контейнера: " + GroupedNumberText(capacity)};
}

}  // namespace quarnel

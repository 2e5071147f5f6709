// How the windows and quarnel-cli describe a picture as a carrier: its size, its pixels, its capacity.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace quarnel {

struct CapacityTexts {
  Text size;      // "Изображение: 1920x1080"
  Text pixels;    // "Пикселей: 2 073 600"
  Text capacity;  // "Размер контейнера: 16 200"
};

// The three texts for a width × height picture that carries capacity bytes.
CapacityTexts DescribeCapacity(int32_t width, int32_t height, int32_t capacity);

}  // namespace quarnel

// The main window's icon list: 19 pictures by fixed index, the source of every button picture.
#pragma once

#include <QIcon>

namespace quarnel {

inline constexpr int ImageListCount = 19;

// Icon index of the list (0..18); an empty icon for any other index.
QIcon ImageList(int index);

}  // namespace quarnel

// The program's own messages, exactly as the user sees them.
#pragma once

#include "picture/text.h"

namespace quarnel::msg {

inline const Text NoSourcePicture = u"Сперва откройте изображение!";
inline const Text PictureMissing = u"Файл изображения не найден!";
inline const Text PictureFormatUnknown = u"Формат файла не поддерживается: выберите изображение JPEG, PNG, GIF или BMP.";
inline const Text NoDataFile = u"Выберите файл с данными!";
inline const Text DataFileMissing = u"Файл с данными отсутствует!";
inline const Text EmptyText = u"Текстовое поле пустое!";
inline const Text KeyFileMissing = u"Файл с ключами кодирования отсутствует!";
inline const Text KeyFileDamaged = u"Файл с ключами кодирования повреждён!";
inline const Text TooLarge = u"Размер контейнера не позволяет вместить столько данных!";
inline const Text DataFileUnreadable = u"Не удалось прочитать файл с данными!";
inline const Text DataFileChanged = u"Файл с данными изменился после выбора. Повторите попытку.";
inline const Text Saved = u"Изображение сохранено успешно!";
inline const Text LimitReached = u"Превышен лимит итераций\nОшибка инкапсуляции данных!";
inline const Text NoSecretPicture = u"Сначала выберите изображение с секретом";
inline const Text WrongKey = u"Неверный ключ или пароль!";

}  // namespace quarnel::msg

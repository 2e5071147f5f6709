// The program's own messages, exactly as the user sees them.
#pragma once

#include "platform/text.h"

namespace quarnel::msg {

inline const Text NoSourcePicture = u"Сперва откройте изображение!";
inline const Text PictureMissing = u"Файл изображения не найден!";
inline const Text PictureIncomplete = u"Изображение неполное: файл обрезан, недостающая часть картинки будет серой.";
inline const Text PictureFormatUnknown =
    u"Формат файла не поддерживается: выберите изображение JPEG, PNG, GIF или BMP.";
inline const Text NoDataFile = u"Выберите файл с данными!";
inline const Text DataFileMissing = u"Файл с данными отсутствует!";
inline const Text EmptyText = u"Текстовое поле пустое!";
// RevealSecret shows this when no file exists at the key path, before any load; a file that exists
// but fails to load gets KeyFileLoadMessage's text instead.
inline const Text KeyFileMissing = u"Файл с ключами кодирования отсутствует!";
inline const Text KeyFileDamaged = u"Файл с ключами кодирования повреждён!";
inline const Text KeyFileUnreadable = u"Не удалось прочитать файл с ключами кодирования!";
// The 64 MiB in this text is KeyFileMaxSize written out; the two must change together.
inline const Text KeyFileTooLarge = u"Файл с ключами кодирования больше 64 МиБ: такой файл не читается.";
// Tells the user that characters outside windows-1251 would each become '?', so that any password
// of the same length would open the secret.
inline const Text PasswordNotAnsi =
    u"В пароле есть символы, которых нет в кодировке windows-1251 (например, китайские, греческие "
    u"буквы или эмодзи). Все они превратились бы в «?», и любой пароль той же длины открыл бы секрет. "
    u"Используйте русские и латинские буквы, цифры и знаки препинания.";
inline const Text DataFileNameNotUtf8 =
    u"Имя файла с данными не в кодировке UTF-8, и сохранить его вместе с файлом нельзя. "
    u"Переименуйте файл.";
inline const Text TooLarge = u"Размер контейнера не позволяет вместить столько данных!";
inline const Text DataFileUnreadable = u"Не удалось прочитать файл с данными!";
inline const Text DataFileChanged = u"Файл с данными изменился после выбора. Повторите попытку.";
inline const Text Saved = u"Изображение сохранено успешно!";
// The \n splits the message into two lines.
inline const Text LimitReached = u"Превышен лимит итераций\nОшибка инкапсуляции данных!";
inline const Text NoSecretPicture = u"Сначала выберите изображение с секретом";
// RevealSecret shows this for any container that parses as neither a text nor a file secret,
// whether the key or the password is at fault.
inline const Text WrongKey = u"Неверный ключ или пароль!";
inline const Text Cancelled = u"Отменено.";

}  // namespace quarnel::msg

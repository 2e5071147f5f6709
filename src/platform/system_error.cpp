/*
 * Turns an errno value into a short Russian reason followed by the system's own text from strerror
 * in parentheses. Several codes share one reason, and any unlisted code gets a generic one.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace quarnel {

std::string SystemErrorText(int err) {
  const char* russian = nullptr;
  // Each case only picks the Russian prefix; the system text is added once, after the switch, for
  // every value.
  switch (err) {
    case ENOENT:
      russian = "файл или папка не найдены";
      break;
    case EACCES:
    // Both denial codes give the same reason to the user; the strerror part still tells them
    // apart.
    case EPERM:
      russian = "нет доступа";
      break;
    case EISDIR:
      russian = "это папка, а не файл";
      break;
    case ENOTDIR:
      russian = "часть пути не является папкой";
      break;
    case EEXIST:
      russian = "файл уже существует";
      break;
    case ENOSPC:
      russian = "на диске нет места";
      break;
    case EDQUOT:
      russian = "исчерпана дисковая квота";
      break;
    case EROFS:
      russian = "диск доступен только для чтения";
      break;
    case EFBIG:
      russian = "файл слишком велик";
      break;
    case ENAMETOOLONG:
      russian = "слишком длинное имя";
      break;
    case ELOOP:
      russian = "слишком много символических ссылок";
      break;
    case EBUSY:
    case ETXTBSY:
      russian = "файл занят";
      break;
    case EMFILE:
    case ENFILE:
      russian = "открыто слишком много файлов";
      break;
    case ENOMEM:
      russian = "не хватает памяти";
      break;
    case EIO:
      russian = "ошибка чтения или записи на устройстве";
      break;
    case EINVAL:
      russian = "это не обычный файл";
      break;
    default:
      russian = "системная ошибка";
      break;
  }
  // For a value like ENOENT the result is the reason, a space, and strerror's text in parentheses;
  // the pointer from strerror is copied into the string at once.
  return std::string(russian) + " (" + std::strerror(err) + ")";
}

}  // namespace quarnel

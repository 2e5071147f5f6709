// Files dropped onto the windows: one local file is taken, anything else is answered with a message.
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>

class QMimeData;
class QWidget;

namespace quarnel {

// What a drop carries: the path of its one existing local file, or why it cannot be taken.
struct DroppedFile {
  QString path;
  QString error;  // empty when path is good
};
DroppedFile ReadDrop(const QMimeData& data);

// Why path cannot be opened (a folder, nothing there), or empty when it can.
QString FileProblem(const QString& path);

// Picture files by their extension, as the program's loaders read them.
bool IsPictureFile(const QString& path);
bool IsJpegFile(const QString& path);

// The program's messages for files that a window cannot take.
QString NotAPictureMessage(const QString& path);
QString NotAJpegMessage(const QString& path);

// Lets widget take dropped files: take gets each good one; a wrong drop, and whatever take throws, is
// shown as a message over widget's window. Drops of text alone are left to the widget.
void AcceptFileDrops(QWidget* widget, std::function<void(const QString&)> take);

enum class PictureKind { AnyPicture, JpegOnly };

// Drops onto each of widgets: a picture of the kind goes to load, any other file gets the program's
// message; so do wrong drops and what load throws (an unreadable picture).
void AcceptPictureDrops(std::initializer_list<QWidget*> widgets, PictureKind kind,
                        const std::function<void(const QString&)>& load);

}  // namespace quarnel

// Visual styles by name: the program's own "Lavender Classico" and whatever else is registered.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QStyle;

namespace quarnel {

// Name of the program's style.
inline const QString LavenderClassicoStyleName = QStringLiteral("Lavender Classico");

// Makes factory available under name (replacing an earlier one of that name).
void RegisterStyle(const QString& name, std::function<QStyle*()> factory);
// Names of the registered styles, "Lavender Classico" among them.
QStringList RegisteredStyles();
// A new style of that name, or nullptr when no such style is registered.
QStyle* CreateStyle(const QString& name);
// Makes the named style the application's look (style and palette). When it is missing, shows
// "Style '<name>' not found" and keeps the current look; returns whether the style was applied.
bool ApplyStyle(const QString& name);

}  // namespace quarnel

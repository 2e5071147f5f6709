/*
 * Keeps a name-to-factory registry of visual styles that starts with the program's own
 * Fusion-based lavender style. ApplyStyle looks a name up through CreateStyle and installs both
 * the new style and its palette on the application. Styles registered later with RegisterStyle
 * join or replace entries under the same name, and RegisteredStyles lists them.
 */
#include "platform/qt/style.h"

#include <QApplication>
#include <QMap>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include "platform/qt/dialogs.h"

namespace quarnel {
namespace {

// Fusion's shapes with a lavender palette: pale violet faces, deep violet selection.
class LavenderClassicoStyle : public QProxyStyle {
 public:
  // Fusion supplies every shape and metric, and this proxy only overrides the palette; the object
  // name is set to the registry key, so the style reports the same name it was created under.
  LavenderClassicoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(LavenderClassicoStyleName);
  }

  // Colours are set without a colour group, so they apply to active, inactive and disabled alike.
  // The disabled text loop at the end then overrides only the disabled group.
  QPalette standardPalette() const override {
    const QColor face(0xE8, 0xE2, 0xF4);
    const QColor base(0xFB, 0xFA, 0xFE);
    const QColor text(0x24, 0x1C, 0x38);
    const QColor highlight(0x7A, 0x5C, 0xB8);
    const QColor disabledText(0x9A, 0x92, 0xAC);
    // The constructor derives a full palette from the face colour, so any role not set below still
    // gets a shade that matches it.
    QPalette p(face);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xF1, 0xED, 0xF9));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xDD, 0xD4, 0xEF));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xF6, 0xF2, 0xFF));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Link, QColor(0x4B, 0x2E, 0x9E));
    p.setColor(QPalette::LinkVisited, QColor(0x6E, 0x3F, 0x9E));
    p.setColor(QPalette::Light, QColor(0xF7, 0xF4, 0xFC));
    p.setColor(QPalette::Midlight, QColor(0xEE, 0xE9, 0xF8));
    p.setColor(QPalette::Mid, QColor(0xB9, 0xAE, 0xD2));
    p.setColor(QPalette::Dark, QColor(0x8E, 0x80, 0xAE));
    p.setColor(QPalette::Shadow, QColor(0x4A, 0x40, 0x60));
    p.setColor(QPalette::PlaceholderText, disabledText);
    // This must run after the all-group text colours above, or those calls would overwrite the
    // disabled greys.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      p.setColor(QPalette::Disabled, role, disabledText);
    return p;
  }
};

// A function-local static is built on first use, so RegisterStyle, CreateStyle or RegisteredStyles
// can run from any other file's static initialisation and still find the built-in entry.
QMap<QString, std::function<QStyle*()>>& Registry() {
  static QMap<QString, std::function<QStyle*()>> registry = {
      {LavenderClassicoStyleName, [] { return static_cast<QStyle*>(new LavenderClassicoStyle); }},
  };
  return registry;
}

}  // namespace

// operator[] inserts or overwrites, so registering an existing name replaces its factory,
// including the built-in one.
void RegisterStyle(const QString& name, std::function<QStyle*()> factory) { Registry()[name] = std::move(factory); }

// QMap keeps keys sorted, so the list comes out in name order rather than registration order.
QStringList RegisteredStyles() { return Registry().keys(); }

// Each call runs the factory again and returns a fresh object that the caller owns; an unknown
// name returns nullptr without calling anything.
QStyle* CreateStyle(const QString& name) {
  auto it = Registry().constFind(name);
  return it == Registry().constEnd() ? nullptr : (*it)();
}

bool ApplyStyle(const QString& name) {
  QStyle* style = CreateStyle(name);
  if (!style) {
    ShowMessage(QStringLiteral("Style '%1' not found").arg(name));
    return false;
  }
  // The palette is set explicitly from the new style's standard palette, so the lavender colours
  // apply together with the style.
  QApplication::setStyle(style);  // the application takes ownership
  QApplication::setPalette(style->standardPalette());
  return true;
}

}  // namespace quarnel

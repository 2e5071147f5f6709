/*
 * Holds the single process-wide hook set; ResetHooks empties every hook.
 */
#include "platform/qt/platform_hooks.h"

namespace quarnel {

PlatformHooks& Hooks() {
  static PlatformHooks hooks;
  return hooks;
}

void ResetHooks() { Hooks() = PlatformHooks{}; }

}  // namespace quarnel

// The font of a form, falling back to the default sans font where the named
// one is missing.
#pragma once

#include <QFont>
#include <string>

namespace platform::qt {

// `height` as a form gives it: negative is the character height in pixels.
// A missing "MS Sans Serif" becomes the default sans font at that pixel
// size, narrowed to the average character width of the face it replaces, so
// that captions fit the controls laid out for it.
QFont FormFont(const std::string& name, int height);

}  // namespace platform::qt

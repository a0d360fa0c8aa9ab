// A modal message box with an OK button; without a display the text goes to standard error.
#pragma once

namespace kx::platform {

// caption null: the platform's default error caption.
void showMessageBox(const char* caption, const char* text);

}  // namespace kx::platform

#pragma once

#include <Qt>

class QWidget;

namespace kyt {

// The paste guard of numeric editors: Ctrl+V, Shift+Insert and the context-menu key paste
// nothing. Key is set to 0 for them, and text on the clipboard is removed.
void DisablePaste(int& Key, Qt::KeyboardModifiers Shift);
// Makes `editor` call DisablePaste for every key it is given.
void GuardPaste(QWidget* editor);

} // namespace kyt

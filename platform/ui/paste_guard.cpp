/*
 * Stops pasting into editors. GuardPaste installs an event filter that passes every key press and
 * shortcut override through DisablePaste, and it swallows the event when DisablePaste sets the key
 * to zero.
 */
#include "platform/ui/paste_guard.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kyt {

namespace {

class TPasteGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Filtering ShortcutOverride as well as KeyPress catches the paste keys on both routes a
        // key takes into the editor.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            int code = key->key();
            DisablePaste(code, key->modifiers());
            if (code == 0) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void DisablePaste(int& Key, Qt::KeyboardModifiers Shift) {
    const bool paste = (Key == Qt::Key_V && (Shift & Qt::ControlModifier)) ||
                       (Key == Qt::Key_Insert && (Shift & Qt::ShiftModifier)) ||
                       Key == Qt::Key_Menu;
    if (!paste)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The text is removed from the clipboard itself, not merely kept out of this editor.
    if (!clipboard->text().isEmpty())
        clipboard->clear();
    Key = 0;
}

void GuardPaste(QWidget* editor) {
    editor->installEventFilter(new TPasteGuard(editor));
}

} // namespace kyt

// Popup menus with checkable items carrying command ids, at device-screen positions.
#include "platform/popup_menu.h"

#include "platform/device_screen.h"
#include "platform/message_window.h"

#include <QAction>
#include <QMenu>

#include <vector>

namespace tarn::platform {

namespace {

// A function-local static shared by every PopupMenu, set or cleared through SetPopupMenuHook.
PopupMenuHook& Hook() {
    static PopupMenuHook hook;
    return hook;
}

}  // namespace

// The QMenu has no parent widget, so the unique_ptr alone owns it and deletes it with the
// PopupMenu.
PopupMenu::PopupMenu() : menu_(std::make_unique<QMenu>()) {}

PopupMenu::~PopupMenu() = default;

void PopupMenu::AppendItem(uint32_t command, const QString& text) {
    QAction* action = menu_->addAction(text);
    // Every item is checkable and keeps its command in the action's data, where ItemCommand and
    // Track read it back.
    action->setCheckable(true);
    action->setData(QVariant::fromValue(command));
}

int PopupMenu::ItemCount() const {
    return static_cast<int>(menu_->actions().size());
}

QAction* PopupMenu::ActionAt(int position) const {
    const QList<QAction*> actions = menu_->actions();
    // Positions index menu_->actions() in the order the actions were added; a bad position yields
    // nullptr for the callers to turn into their defaults.
    if (position < 0 || position >= actions.size())
        return nullptr;
    return actions[position];
}

bool PopupMenu::CheckItem(int position, bool checked) {
    QAction* action = ActionAt(position);
    if (!action)
        return false;
    action->setChecked(checked);
    return true;
}

bool PopupMenu::IsChecked(int position) const {
    const QAction* action = ActionAt(position);
    return action && action->isChecked();
}

QString PopupMenu::ItemText(int position) const {
    const QAction* action = ActionAt(position);
    return action ? action->text() : QString();
}

uint32_t PopupMenu::ItemCommand(int position) const {
    const QAction* action = ActionAt(position);
    return action ? action->data().value<uint32_t>() : 0;
}

uint32_t PopupMenu::Track(MessageWindow* owner, QPoint deviceScreenPoint) {
    uint32_t command = 0;
    if (Hook()) {
        command = Hook()(*this, deviceScreenPoint);
    } else {
        // Choosing an item must not flip its check mark: the owner checks items itself.
        const QList<QAction*> actions = menu_->actions();
        // Check states are saved before exec and written back after it, because Qt toggles a
        // checkable action when it is triggered.
        std::vector<bool> checks;
        for (const QAction* action : actions)
            checks.push_back(action->isChecked());
        // exec runs its own event loop until an item is chosen or the menu is dismissed; a null
        // result means it was dismissed.
        const QAction* chosen = menu_->exec(DeviceScreen::ToGlobal(deviceScreenPoint));
        for (qsizetype i = 0; i < actions.size(); ++i)
            actions[i]->setChecked(checks[static_cast<size_t>(i)]);
        if (chosen)
            command = chosen->data().value<uint32_t>();
    }
    // Queued, as a chosen menu item's command is: it is handled after Track has returned.
    if (command != 0 && owner)
        owner->PostCommand(command);
    return command;
}

void SetPopupMenuHook(PopupMenuHook hook) {
    Hook() = std::move(hook);
}

}  // namespace tarn::platform

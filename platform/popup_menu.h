// PopupMenu: a popup menu of text items, each carrying a command id and a check mark, shown at a
// position of the device screen. The chosen item's command is sent to the owning window as
// kWmCommand, as a tapped menu item is. Tests (and callers that must not block) can put a hook in
// place that picks the item instead of the user.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QAction;

namespace tarn::platform {

class MessageWindow;

class PopupMenu {
public:
    PopupMenu();
    ~PopupMenu();

    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    void AppendItem(uint32_t command, const QString& text);
    int ItemCount() const;

    // Items by position; positions out of range are ignored (false, empty text, 0).
    bool CheckItem(int position, bool checked);
    bool IsChecked(int position) const;
    QString ItemText(int position) const;
    uint32_t ItemCommand(int position) const;

    // Shows the menu with its top left corner at the device-screen point and waits for the
    // choice; the chosen command is posted to the owner (if any) as kWmCommand. Returns
    // the chosen command, 0 when the menu was dismissed.
    uint32_t Track(MessageWindow* owner, QPoint deviceScreenPoint);

    QMenu* Menu() const { return menu_.get(); }

private:
    QAction* ActionAt(int position) const;

    std::unique_ptr<QMenu> menu_;
};

// While a hook is set, Track calls it with the menu and the device-screen point instead of
// showing the menu; it returns the command to choose (0 to dismiss).
using PopupMenuHook = std::function<uint32_t(const PopupMenu& menu, QPoint deviceScreenPoint)>;
void SetPopupMenuHook(PopupMenuHook hook);

}  // namespace tarn::platform

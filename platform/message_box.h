// Message boxes with a fixed text and caption and an OK button. Tests (and any caller that must
// not block) can put a hook in place that receives the box instead of the user.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

class QWidget;

namespace tarn::platform {

// Shows the box modally over the parent and returns kIdOk when it is closed.
int ShowMessageBox(QWidget* parent, std::u16string_view text, std::u16string_view caption);
int ShowMessageBox(QWidget* parent, const QString& text, const QString& caption);

// While a hook is set, ShowMessageBox calls it with the exact text and caption and returns its
// result instead of showing anything. An empty function removes the hook.
using MessageBoxHook = std::function<int(const QString& text, const QString& caption)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace tarn::platform

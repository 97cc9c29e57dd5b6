// What Qt says while the viewer starts and runs, made fit for a user at a console. While the
// application is made, Qt's messages are held: when no display can be opened Qt ends the program
// with a paragraph about platform plugins (and an abort); instead the viewer writes its own one
// line that says what to set and exits with 1. Once a screen is there, what was held is passed on
// as it came. Remarks no user can act on (the default Qt picks for an unset XDG_RUNTIME_DIR) are
// dropped for the whole run.
#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>

namespace tarn::app {

class HeldQtMessages {
  public:
    // `noDisplayLine`: the whole line written to standard error when the platform cannot start.
    explicit HeldQtMessages(std::string noDisplayLine);
    ~HeldQtMessages();  // releases what is held, unless dropped, and gives Qt its handler back
    HeldQtMessages(const HeldQtMessages&) = delete;
    HeldQtMessages& operator=(const HeldQtMessages&) = delete;

    // Passes what was held on to Qt's handler and stops holding; the filter stays.
    void Release();
    // Forgets what was held and stops holding; the filter stays.
    void Drop();

    // Whether a message of Qt's is one that no user can act on, dropped at any time.
    static bool Unactionable(std::string_view text);

  private:
    bool installed_ = true;
};

}  // namespace tarn::app

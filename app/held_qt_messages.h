// Holds back what Qt says while the application is made and the command line is read, so that a
// command line the viewer refuses ends with the viewer's own one line (a remark such as Qt's about
// an unset XDG_RUNTIME_DIR would otherwise stand before it). What Qt said is passed on as it came
// once the command line is valid; a fatal message is never held.
#pragma once

#include <QtGlobal>

namespace tarn::app {

class HeldQtMessages {
  public:
    HeldQtMessages();
    ~HeldQtMessages();  // releases what is held, unless dropped
    HeldQtMessages(const HeldQtMessages&) = delete;
    HeldQtMessages& operator=(const HeldQtMessages&) = delete;

    // Passes what was held on to Qt's handler and stops holding.
    void Release();
    // Forgets what was held and stops holding.
    void Drop();

  private:
    bool holding_ = true;
};

}  // namespace tarn::app

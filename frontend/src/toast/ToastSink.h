#pragma once

#include <string>

namespace storvane::toast {

// Where background tasks show an error to the user: the application shell's
// `ToastManager` stands behind it (its `push` is `push_toast`). A push
// shows the text as it stands and cannot fail.
//
// Tasks push from the executor they run on; the manager behind it belongs
// to the UI thread, on which the tasks that push run.
class ToastSink {
  public:
    virtual ~ToastSink() = default;
    virtual void push(std::string message) = 0;
};

} // namespace storvane::toast

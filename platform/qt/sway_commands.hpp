// Commands to sway, the Wayland compositor, over its IPC socket (SWAYSOCK,
// which sway sets for the programs of its session): where sway is to put a
// window of ours that it manages, which the window itself cannot ask of it
// (sway centres a floating X window on every resize and keeps it on one
// workspace, framed).
#pragma once

#include <string>

namespace glimora {

// Whether the program runs in a sway session: it names its IPC socket.
bool swaySessionRunning();

// Runs one sway command line (`[id=123] move absolute position 10 0`);
// whether sway ran every command of it (false with no sway, or when the
// criteria match no window yet). Waits at most half a second for the answer.
bool runSwayCommand(const std::string& command);

}  // namespace glimora

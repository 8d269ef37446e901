// While recording is on, the recorder hears the call of the line the user talks on.
#pragma once

namespace app {

// line_index 0..2. Connects the line's call to the recorder when its media is active.
void ConnectLineToRecorder(int line_index);
void DisconnectLineFromRecorder(int line_index);

}  // namespace app

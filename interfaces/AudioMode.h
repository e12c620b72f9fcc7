#pragma once

// Direction of an audio device list or stream end.
enum AudioMode : int {
    AudioInput = 0,  // capture
    AudioOutput = 1  // playback
};

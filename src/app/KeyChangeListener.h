#pragma once

// Told of each key change on the key watcher's own thread, before the window
// hears of it: for what must not wait for the GUI thread (the sidetone).
class KeyChangeListener {
public:
    virtual ~KeyChangeListener() = default;
    virtual void KeyChanged(bool down) = 0;
};

#pragma once

#include <string>

namespace kyt {

// Plays a short sound file ("doorbell-1.WAV" beside the program) without waiting for it to end.
// Where the machine has no audio nothing is heard and nothing fails; tests fake it.
class ISound {
public:
    virtual ~ISound() = default;
    virtual void Play(const std::string& file) = 0;
};

// For a program or test that wants no sound.
class TSilentSound final : public ISound {
public:
    void Play(const std::string&) override {}
};

} // namespace kyt

#pragma once

#include <string>
#include <utility>

namespace kyt {

// Outcome of a store operation that touches files: on failure `Message` is the text the shell
// shows the operator (what could not be done and why).
struct TStoreResult {
    bool Ok = true;
    std::string Message;

    explicit operator bool() const { return Ok; }

    static TStoreResult Success() { return {}; }
    static TStoreResult Failure(std::string message) { return {false, std::move(message)}; }
};

} // namespace kyt

// A stand-in for link/comm32.cpp. Linked ahead of the kyt_link archive, it provides every
// out-of-line member of TComm32, so the archive's real transport is never pulled in. Only the
// public interface of link/comm32.h is defined here; the private state of the class stays unused.
#include "tests/link/fake_comm32.h"

#include <map>
#include <mutex>

namespace kyt {

namespace {

struct Line {
    bool started = false;
    std::vector<test::FakeWrite> writes;
};

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<const TComm32*, Line>& Registry() {
    static std::map<const TComm32*, Line> lines;
    return lines;
}

} // namespace

TComm32::TComm32(IPoster& poster) : poster_(poster) {
    std::lock_guard lock(RegistryMutex());
    Registry()[this] = Line{};
}

TComm32::~TComm32() {
    std::lock_guard lock(RegistryMutex());
    Registry().erase(this);
}

bool TComm32::StartComm() {
    std::lock_guard lock(RegistryMutex());
    Registry()[this].started = true;
    return true;
}

void TComm32::StopComm() {
    std::lock_guard lock(RegistryMutex());
    Registry()[this].started = false;
}

bool TComm32::WriteCommData(const uint8_t* data, uint16_t count) {
    std::lock_guard lock(RegistryMutex());
    Line& line = Registry()[this];
    line.writes.push_back(
        {std::vector<uint8_t>(data, data + count), line.started, std::chrono::steady_clock::now()});
    return line.started;
}

bool TComm32::IsOpen() const {
    std::lock_guard lock(RegistryMutex());
    return Registry()[this].started;
}

bool TComm32::ReadCreated() const {
    return IsOpen();
}

bool TComm32::WriteCreated() const {
    return IsOpen();
}

namespace test {

std::vector<FakeWrite> FakeWritesOf(const TComm32& comm) {
    std::lock_guard lock(RegistryMutex());
    return Registry()[&comm].writes;
}

} // namespace test
} // namespace kyt

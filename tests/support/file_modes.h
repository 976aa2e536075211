#pragma once

#include <cstdint>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kyt::test {

// While it lives, file modes bind the calling thread even when the tests run as root: the
// thread's effective set loses the capabilities that override them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH). Capabilities belong to a thread, so no other thread is touched; the
// permitted set keeps them, and they come back at the end.
class FileModesApply {
public:
    FileModesApply() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        const uint32_t overrides =
            (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH); // both below 32
        lowered[0].effective &= ~overrides;
        restore_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FileModesApply() {
        if (restore_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool restore_ = false;
};

} // namespace kyt::test

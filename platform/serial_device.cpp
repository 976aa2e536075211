#include "platform/serial_device.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kyt {
namespace {

struct BaudCode {
    uint32_t rate;
    speed_t code;
};

constexpr BaudCode BaudCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speedCode(uint32_t rate, speed_t& code) {
    for (const BaudCode& entry : BaudCodes)
        if (entry.rate == rate) {
            code = entry.code;
            return true;
        }
    return false;
}

bool sizeFlag(uint8_t byteSize, tcflag_t& flag) {
    switch (byteSize) {
    case 5:
        flag = CS5;
        return true;
    case 6:
        flag = CS6;
        return true;
    case 7:
        flag = CS7;
        return true;
    case 8:
        flag = CS8;
        return true;
    default:
        return false;
    }
}

// Raw bytes both ways: no echo, no line editing, no CR/LF mapping, no XON/XOFF (frames are
// binary and may hold 0x11 or 0x13); a read returns whatever has arrived.
bool makeRaw(termios& t, const SerialLineSettings& settings) {
    speed_t speed;
    tcflag_t size;
    if (!speedCode(settings.baudRate, speed) || !sizeFlag(settings.byteSize, size))
        return false;
    const tcflag_t hardwareFlow = t.c_cflag & CRTSCTS;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CREAD | CLOCAL | hardwareFlow;
    switch (settings.parity) {
    case SerialParity::None:
        break;
    case SerialParity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case SerialParity::Even:
        t.c_cflag |= PARENB;
        break;
    case SerialParity::Mark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SerialParity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    // Linux has no 1.5 stop bits as such; the UART sends 1.5 for CSTOPB with 5 data bits.
    if (settings.stopBits != SerialStopBits::One)
        t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

} // namespace

SerialDevice::OpenResult SerialDevice::open(const std::string& path,
                                            const SerialLineSettings& settings) {
    close();
    error_ = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return OpenResult::Unavailable;
    }
    auto fail = [this, fd](OpenResult result, int error) {
        error_ = error;
        ::close(fd);
        return result;
    };
    if (!::isatty(fd))
        return fail(OpenResult::NotATerminal, ENOTTY);
    // flock keeps out every other user of this program, root included; TIOCEXCL keeps out
    // other non-root programs that do not take the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(OpenResult::Unavailable, errno == EWOULDBLOCK ? EBUSY : errno);
    termios t;
    if (::tcgetattr(fd, &t) != 0)
        return fail(OpenResult::Unavailable, errno);
    if (!makeRaw(t, settings))
        return fail(OpenResult::BadSettings, EINVAL);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return fail(OpenResult::BadSettings, errno);
    fd_ = fd;
    exclusive_ = ::ioctl(fd, TIOCEXCL) == 0;
    return OpenResult::Opened;
}

void SerialDevice::close() {
    if (fd_ < 0)
        return;
    if (pendingOutput() > 0)
        ::tcflush(fd_, TCOFLUSH);
    // A pseudo-terminal keeps the exclusive flag after its last close; a later open would fail.
    if (exclusive_)
        ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    exclusive_ = false;
}

int SerialDevice::pendingOutput() const {
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &count) != 0)
        return 0;
    return count;
}

} // namespace kyt

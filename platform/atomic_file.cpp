#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyt {

namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, int code) {
    return what + " \"" + path.string() + "\": " + std::strerror(code);
}

bool fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         std::string* error) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (folder / hidden).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fail(error, describe("Cannot write", target, errno));
    const std::filesystem::path temporary(pattern);

    auto abandon = [&](const char* what) {
        const int code = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, describe(what, target, code));
    };

    // Keep the permissions of the file being replaced; new files get the usual 0644 less umask.
    struct stat previous {};
    mode_t mode = 0666;
    if (::stat(target.c_str(), &previous) == 0)
        mode = previous.st_mode & 07777;
    else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return abandon("Cannot write");

    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return abandon("Cannot write");
        }
        data += written;
        left -= size_t(written);
    }
    if (::fsync(fd) != 0)
        return abandon("Cannot write");
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, describe("Cannot write", target, code));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, describe("Cannot replace", target, code));
    }
    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string* error) {
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return fail(error, describe("Cannot read", source, errno ? errno : ENOENT));
    const std::string contents((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad())
        return fail(error, describe("Cannot read", source, errno ? errno : EIO));
    return WriteFileAtomically(target, contents, error);
}

} // namespace kyt

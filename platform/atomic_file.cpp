/*
 * Replaces a file whole through a temporary sibling. The constructor first deletes a temporary
 * file that a killed earlier write of the same target left behind, then creates a fresh one with
 * mkstemp and gives it the target's permissions. Write collects bytes in a buffer of up to
 * BlockSize and passes them to the descriptor. Commit flushes, fsyncs, closes and renames over the
 * target, then syncs the folder. Only the first failure's message is kept in error_, which makes
 * Ok false and every later Write refuse; Abandon, also run by the destructor, closes and unlinks
 * the temporary file.
 */
#include "platform/atomic_file.h"

#include "platform/safe_file_name.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyt {

namespace {

// mkstemp replaces the six X's with characters of its own; this suffix's length also sizes the
// name checks below.
constexpr std::string_view TemporarySuffix = ".XXXXXX";

std::string describe(const std::string& what, const std::filesystem::path& path, int code) {
    return what + " \"" + path.string() + "\": " + std::strerror(code);
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// write may take fewer bytes than asked or be interrupted, so it is repeated until everything is
// out; any other error leaves errno for the caller.
bool writeAll(int fd, const char* data, size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

bool isAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLeftoverName(const std::string& file) {
    const size_t suffix = TemporarySuffix.size();
    // At least one character must sit between the leading dot and the suffix, so 1 + 1 + 7 = 9
    // bytes at least. For ".log.txt.a1B2c3" (15 bytes) the dot is at index 8, and the six
    // characters after it must be letters or digits.
    if (file.size() < 2 + suffix || file.front() != '.')
        return false;
    const size_t dot = file.size() - suffix;
    if (file[dot] != '.')
        return false;
    for (size_t i = dot + 1; i < file.size(); ++i)
        if (!isAlnum(file[i]))
            return false;
    return true;
}

// Deletes the regular files of `folder` named `hidden` + "." + six characters.
void removeLeftoversOf(const std::filesystem::path& folder, const std::string& hidden) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        std::error_code ignored;
        // Equal length together with the hidden prefix matches only this target's names, not those
        // of a target whose name merely starts the same. Symlinks and other kinds of entry are
        // left alone.
        if (file.size() == hidden.size() + TemporarySuffix.size() && file.starts_with(hidden) &&
            isLeftoverName(file) && it->is_regular_file(ignored) && !it->is_symlink(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
    // A target name near the length limit is cut in its temporary name, which must fit too.
    std::string hidden = ".";
    // One byte for the leading dot and the suffix's length are subtracted, so the whole temporary
    // name stays within MaxFileNameBytes.
    hidden += CutOnCharacterBoundary(target_.filename().string(),
                                     MaxFileNameBytes - 1 - TemporarySuffix.size());
    // A write of this target killed before left its temporary file: it goes now.
    removeLeftoversOf(folderOf(target_), hidden);
    hidden += TemporarySuffix;
    std::string pattern = (folderOf(target_) / hidden).string();
    // mkstemp rewrites pattern's characters in place, so pattern holds the real path afterwards.
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
        failWith("Cannot write", errno);
        // Marked finished so that the destructor and Commit do nothing with a file that does not
        // exist.
        finished_ = true;
        return;
    }
    temporary_ = pattern;

    // Keep the permissions of the file being replaced; new files get the usual 0666 less umask.
    struct stat previous {};
    mode_t mode = 0666;
    if (::stat(target_.c_str(), &previous) == 0)
        mode = previous.st_mode & 07777;
    else {
        // umask can only be read by setting it, so it is set to 0 and the old value is put
        // straight back; umask 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // mkstemp creates the file as 0600, so without this the replaced target would lose its
    // permissions.
    if (::fchmod(fd_, mode) != 0)
        failWith("Cannot write", errno);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!finished_)
        Abandon();
}

bool AtomicFileWriter::failWith(const char* what, int code) {
    // Only the first failure is kept, so the message names what went wrong first, not what failed
    // because of it.
    if (error_.empty())
        error_ = describe(what, target_, code);
    return false;
}

bool AtomicFileWriter::flush() {
    if (buffer_.empty())
        return Ok();
    // Tells Commit that bytes went through fd_, which decides which handle it syncs.
    wroteThroughFd_ = true;
    if (!writeAll(fd_, buffer_.data(), buffer_.size()))
        return failWith("Cannot write", errno);
    buffer_.clear();
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (!Ok() || finished_)
        return false;
    if (buffer_.capacity() < BlockSize)
        buffer_.reserve(BlockSize);
    // Buffered bytes are flushed before new ones that would not fit, so the file keeps the order
    // of the writes.
    if (buffer_.size() + bytes.size() > BlockSize && !flush())
        return false;
    // A block of BlockSize or more skips the buffer and goes straight to the file after the flush
    // above. With 100 bytes buffered, a 2 MiB write flushes those 100 bytes and then writes the 2
    // MiB directly; a 10-byte write is simply appended.
    if (bytes.size() >= BlockSize) {
        wroteThroughFd_ = true;
        return writeAll(fd_, bytes.data(), bytes.size()) || failWith("Cannot write", errno);
    }
    buffer_.append(bytes);
    return true;
}

void AtomicFileWriter::Abandon() {
    if (finished_)
        return;
    finished_ = true;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    // Assigning a fresh string releases the buffer's memory, which clear() would keep.
    buffer_ = std::string();
}

bool AtomicFileWriter::Commit(std::string* error) {
    auto failed = [&](const char* what = nullptr, int code = 0) {
        if (what)
            failWith(what, code);
        Abandon();
        if (error)
            *error = error_;
        return false;
    };
    // No message is given here, so the earlier failure's error_ is what reaches the caller.
    if (finished_ || !Ok() || !flush())
        return failed();
    buffer_ = std::string();
    if (wroteThroughFd_) {
        if (::fsync(fd_) != 0)
            return failed("Cannot write", errno);
    } else {
        // Written by name by another library (or empty): sync what is under the name now.
        const int byName = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (byName < 0 || ::fsync(byName) != 0) {
            const int code = errno;
            if (byName >= 0)
                ::close(byName);
            return failed("Cannot write", code);
        }
        ::close(byName);
    }
    // fd_ is cleared before close so that Abandon in a failure path does not close the descriptor
    // again.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return failed("Cannot write", errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return failed("Cannot replace", errno);
    // From here on the target is replaced, so a failing folder sync below does not count as a
    // failure.
    finished_ = true;
    // Make the rename itself durable.
    const int dirFd = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool IsAtomicWriteLeftover(const std::filesystem::path& name) {
    // "." + at least one character of the target's name + "." + six random characters.
    return isLeftoverName(name.filename().string());
}

size_t RemoveAtomicWriteLeftovers(const std::filesystem::path& folder) {
    size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        if (IsAtomicWriteLeftover(it->path()) && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored) && std::filesystem::remove(it->path(), ignored))
            ++removed;
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         std::string* error) {
    // A constructor failure makes both Write and Commit return false with its message.
    AtomicFileWriter writer(target);
    writer.Write(contents);
    return writer.Commit(error);
}

bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string* error) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        if (error)
            *error = describe("Cannot read", source, errno ? errno : ENOENT);
        return false;
    }
    AtomicFileWriter writer(target);
    std::string block(AtomicFileWriter::BlockSize, '\0');
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        // A failed Write stops the copy, and Commit then reports the writer's error.
        if (in.gcount() > 0 && !writer.Write(std::string_view(block.data(), size_t(in.gcount()))))
            break;
    }
    // bad() marks a read error, unlike the end of file that ends the loop; the partial copy is
    // then abandoned.
    if (in.bad()) {
        writer.Abandon();
        if (error)
            *error = describe("Cannot read", source, errno ? errno : EIO);
        return false;
    }
    return writer.Commit(error);
}

} // namespace kyt

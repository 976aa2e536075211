#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kyt {

// Writes a file that replaces `target` whole or not at all. The bytes go to a temporary file in
// the target's folder ("." + the target's file name + "." + six characters, hidden), are flushed
// to disk and renamed over the target by Commit. Write buffers and streams in blocks, so a writer
// never needs the whole file in memory. A writer that must write by file name (a library that
// opens the file itself) writes to TemporaryPath() and then commits. Destroying an uncommitted
// writer removes its temporary file and leaves the previous target untouched. A temporary file of
// the same target that a killed write left behind is removed when the writer is made (two
// writers of one target at a time are not supported).
class AtomicFileWriter {
public:
    static constexpr size_t BlockSize = size_t(1) << 20;

    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything failed; Error() says why, naming the target.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

    bool Write(std::string_view bytes);
    // Flushes, syncs and renames over the target. On failure the target is untouched, the
    // temporary file removed, `error` (when given) says why, and false is returned.
    bool Commit(std::string* error = nullptr);
    // Gives up: the temporary file goes, the target stays as it was.
    void Abandon();

private:
    bool flush();
    bool failWith(const char* what, int code);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string buffer_;
    std::string error_;
    int fd_ = -1;
    bool wroteThroughFd_ = false;
    bool finished_ = false;
};

// True for a file name of the pattern AtomicFileWriter gives its temporary files: what a writer
// killed mid-write leaves behind. Matches only that pattern, never a user's file.
bool IsAtomicWriteLeftover(const std::filesystem::path& name);

// Deletes the leftovers of killed writers (regular files of the pattern above) directly in
// `folder`; nothing else is touched. Only while no writer of this program works in that folder.
// Returns how many were deleted.
size_t RemoveAtomicWriteLeftovers(const std::filesystem::path& folder);

// Replaces `target` with `contents` through an AtomicFileWriter. On failure the previous file is
// untouched, `error` (when given) says why, and false is returned.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         std::string* error = nullptr);

// Copies `source` over `target` the same way, streamed.
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string* error = nullptr);

} // namespace kyt

/*
 * Runs the unitsim program as a child process with its three standard streams on pipes, and checks
 * it from outside. Program spawns the child, writes lines to its input and collects each output
 * stream into its own buffer. A HostSide opened on one of the printed ports then plays the host.
 * One test follows a whole session, from the printed port list to a normal exit on SIGTERM; the
 * other feeds bad command lines and expects a usage message and exit status 2.
 */
#include "link/host_frames.h"
#include "tests/tools/unitsim/host_side.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kyt::unitsim {
namespace {

using namespace std::chrono_literals;
using test::Field;
using test::HostSide;

// The program run with its output on pipes.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        int in[2];
        int out[2];
        int err[2];
        // On a failed pipe the object keeps pid_ at -1, so Started() reports false.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            return;
        // dup2 places the child's ends on 0, 1 and 2 without close-on-exec, while the O_CLOEXEC
        // originals close at exec, so the child keeps only its standard streams.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // argv[0] is the program path, and argv ends with a null pointer as posix_spawn requires.
        // The char pointers stay valid because arguments is not changed after they are taken.
        arguments.insert(arguments.begin(), UNITSIM_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, UNITSIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        // The parent then closes the child's ends; without that, a read would never see end of
        // file when the child exits and would run to its timeout.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~Program() {
        // Signals and reaps the child only if Wait has not already done so. SIGKILL makes sure the
        // child ends before waitpid blocks.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(in_);
        ::close(out_);
        ::close(err_);
    }

    // A line typed at the program's input.
    bool Type(const std::string& line) {
        const std::string text = line + "\n";
        return ::write(in_, text.data(), text.size()) == ssize_t(text.size());
    }

    bool Started() const { return pid_ > 0; }

    // Everything the stream gave until `until` is in it, or the time is up, or it ended.
    std::string ReadUntil(bool fromStderr, const std::string& until,
                          std::chrono::milliseconds timeout = 5s) {
        // Text is kept per stream across calls. A later call returns everything read so far, not
        // just the new text, and `until` may already be present from an earlier read.
        std::string& text = fromStderr ? errText_ : outText_;
        const int fd = fromStderr ? err_ : out_;
        const auto deadline = SteadyClock::now() + timeout;
        while (text.find(until) == std::string::npos && SteadyClock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // Polls in 100 ms slices so the deadline is still checked while the program writes
            // nothing.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read of zero means the program closed the stream; that ends the wait early instead
            // of polling until the deadline.
            if (got <= 0)
                break;
            text.append(buffer, std::size_t(got));
        }
        return text;
    }

    // The exit status after `signal` (0: none sent), -1 when it did not end normally.
    int Wait(int signal = 0) {
        if (signal != 0)
            ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Marks the child as reaped so the destructor neither signals it nor waits on it again.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int in_ = -1;
    std::string outText_;
    std::string errText_;
};

TEST(UnitsimProgram, PrintsThePortsLogsWhatItReceivesAndEndsOnSigterm) {
    std::string pattern = ::testing::TempDir() + "unitsim-program-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::filesystem::path dir = pattern;
    // Two units give the two port paths checked below.
    Program program({"--units", "2", "--dir", dir.string(), "--period-ms", "200", "--speed", "60"});
    ASSERT_TRUE(program.Started());

    const std::string line = program.ReadUntil(false, "\n");
    const std::string ports = (dir / "ttyKYT1").string() + ":" + (dir / "ttyKYT2").string();
    // The first stdout line lists the ports joined by ':' in unit order.
    EXPECT_EQ(line, "KYT_SERIAL_PORTS=" + ports + "\n");

    HostSide host((dir / "ttyKYT2").string());
    ASSERT_TRUE(host.IsOpen());
    const auto status = host.NextStatus();
    ASSERT_TRUE(status);
    // The second port's status packet carries the second unit's ID at offset 39, where the status
    // layout puts the identity.
    EXPECT_EQ(Field(*status, 39, 14), "KYT00000000002");
    host.Write(RunDeviceFrame());
    EXPECT_NE(program.ReadUntil(true, "FF 26 81 A6 23\n")
                  .find("KYT00000000002 RunStop accepted: FF 26 81 A6 23\n"),
              std::string::npos);

    // A person at its input holds the unit at a frequency.
    ASSERT_TRUE(program.Type("hold 2 8000"));
    // The hold is confirmed on stderr before measuring, so the data packet's F field at offset 20
    // must read the held 8000 as five zero-padded digits.
    EXPECT_NE(program.ReadUntil(true, "Hz\n").find("KYT00000000002 held at 8000 Hz\n"),
              std::string::npos);
    const auto frames = MeasureFrames();
    host.Write(frames[0]);
    std::this_thread::sleep_for(MeasurePause);
    host.Write(frames[1]);
    const auto data = host.NextData();
    ASSERT_TRUE(data);
    EXPECT_EQ(Field(*data, 20, 6), "F08000");

    // SIGTERM must end the program normally with status 0 and remove the port links.
    // symlink_status is used so that a link whose target is already gone still counts as present.
    EXPECT_EQ(program.Wait(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "ttyKYT1")));
    std::filesystem::remove_all(dir);
}

TEST(UnitsimProgram, RefusesABadCommandLine) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--units", "0"},
        {"--units", "two"},
        {"--units", "2", "--speed", "-1"},
        {"--units", "2", "--period-ms", "0"},
        {"--units", "2", "--colour", "red"},
        {"--units"},
    };
    for (const auto& arguments : cases) {
        // The last argument names the case; the empty command line has none.
        SCOPED_TRACE(arguments.empty() ? "" : arguments.back());
        Program program(arguments);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_NE(program.ReadUntil(true, "usage:").find("usage: unitsim --units N"),
                  std::string::npos);
        // A refused command line must print nothing on stdout, so the short timeout only confirms
        // that nothing arrives.
        EXPECT_EQ(program.ReadUntil(false, "KYT_SERIAL_PORTS", 100ms), "");
    }
}

} // namespace
} // namespace kyt::unitsim

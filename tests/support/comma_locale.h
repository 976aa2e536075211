/*
 * Gives a test a process-wide C locale whose decimal separator is a comma. The constructor tries
 * installed locales first. Failing that, it compiles one with localedef into a folder named by
 * process id and points LOCPATH at it. The destructor returns to the "C" locale, restores LOCPATH
 * and deletes the folder, and tests check active() to learn whether the locale took.
 */
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kyt::test {

// A locale whose decimal separator is ',' for the duration of a test: an installed one, else
// one compiled from the system's locale sources into a private folder.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"})
            if (Use(name))
                return;
        // Compiling needs both the tool and the locale sources; without either, the object stays
        // inactive.
        if (std::system("command -v localedef >/dev/null 2>&1") != 0 ||
            !std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
            return;
        std::error_code ec;
        const auto tmp = std::filesystem::temp_directory_path(ec);
        const auto dir = tmp / ("kyt_locale_" + std::to_string(::getpid()));
        // create_directories returns false for an existing folder, so a leftover folder is never
        // reused or later deleted by this object.
        if (ec || !std::filesystem::create_directories(dir, ec))
            return;
        // dir_ is recorded only after the folder was created, so the destructor cleans up only
        // what this object made.
        dir_ = dir;
        if (const char* old = std::getenv("LOCPATH"))
            oldLocPath_ = old;
        const std::string cmd =
            "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // The exit code is not checked; the Use call below decides whether the compilation worked.
        [[maybe_unused]] const int rc = std::system(cmd.c_str()); // warnings give rc 1
        ::setenv("LOCPATH", dir.c_str(), 1);
        Use("de_DE.UTF-8");
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        if (dir_) {
            if (oldLocPath_)
                ::setenv("LOCPATH", oldLocPath_->c_str(), 1);
            else
                ::unsetenv("LOCPATH");
            std::error_code ec;
            std::filesystem::remove_all(*dir_, ec);
        }
    }
    // Copies are refused because two objects would both restore LOCPATH and delete the same
    // folder.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

private:
    bool Use(const char* name) {
        if (!std::setlocale(LC_ALL, name))
            return false;
        // A locale that loads but keeps '.' as its separator is undone at once, so a failed
        // attempt leaves the "C" locale in place.
        active_ = std::string(std::localeconv()->decimal_point) == ",";
        if (!active_)
            std::setlocale(LC_ALL, "C");
        return active_;
    }

    bool active_ = false;
    std::optional<std::filesystem::path> dir_;
    std::optional<std::string> oldLocPath_;
};

} // namespace kyt::test

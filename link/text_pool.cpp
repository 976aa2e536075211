/*
 * Interns texts in a mutex-guarded static set and returns the stored copy; an empty text returns
 * one static empty string without locking.
 */
#include "link/text_pool.h"

#include <functional>
#include <mutex>
#include <unordered_set>

namespace kyt {

namespace {

// Transparent hashing lets find take a string_view without building a std::string.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

} // namespace

const std::string& PooledText(std::string_view text) {
    static const std::string empty;
    if (text.empty())
        return empty;
    static std::mutex mutex;
    static std::unordered_set<std::string, TTextHash, std::equal_to<>> pool;
    const std::lock_guard lock(mutex);
    if (const auto found = pool.find(text); found != pool.end())
        return *found;
    return *pool.emplace(text).first;
}

} // namespace kyt

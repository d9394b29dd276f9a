// SPDX-License-Identifier: MIT
#include "util/SafeWrite.h"
#include "util/TemporaryFileSlots.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace nelvo::util {
namespace {

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Some files cannot be flushed at all (devices, some FUSE file systems); they
// are written without it rather than refused.
bool flushFailed(int fd) {
    return ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// The longest file name the folder takes.
std::size_t nameLimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

TemporaryFileSlots<char, PATH_MAX> gSlots;

// The machine's part of a temporary file's name. A folder on a shared file
// system holds the temporary files of other machines' processes too, whose
// process ids mean nothing here.
const std::string& machineTag() {
    static const std::string tag = [] {
        std::array<char, 256> host{};
        if (::gethostname(host.data(), host.size() - 1) != 0) host[0] = 0;
        uint32_t hash = 0x811c9dc5u;
        for (const char* c = host.data(); *c != 0; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 0x01000193u;
        std::array<char, 9> text{};
        std::snprintf(text.data(), text.size(), "%08x", hash);
        return std::string(text.data());
    }();
    return tag;
}

// The process id in a temporary file name of this machine's
// (".NAME.TAG-PID-COUNTER.tmp"), or 0 for any other name.
pid_t ownerOf(const std::string& name) {
    constexpr std::string_view kEnd = ".tmp";
    if (name.size() < kEnd.size() || name.front() != '.' ||
        name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return 0;
    const std::string stem = name.substr(0, name.size() - kEnd.size());
    const std::size_t counterAt = stem.rfind('-');
    if (counterAt == std::string::npos || counterAt == 0) return 0;
    const std::size_t pidAt = stem.rfind('-', counterAt - 1);
    if (pidAt == std::string::npos) return 0;
    const std::string tag = "." + machineTag();
    if (pidAt < tag.size() || stem.compare(pidAt - tag.size(), tag.size(), tag) != 0) return 0;
    const std::string digits = stem.substr(pidAt + 1, counterAt - pidAt - 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

// Removes the temporary files that processes of this machine left in
// `folder` when they were killed before they could (SIGKILL, the OOM killer).
// A folder is swept once per process: a batch writing thousands of files
// into one folder reads it once.
void removeStaleTemporaries(const std::filesystem::path& folder) {
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        const std::scoped_lock guard(lock);
        if (!swept.insert(folder.lexically_normal().string()).second) return;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const pid_t owner = ownerOf(entry->path().filename().string());
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to tell
        ::unlink(entry->path().c_str());
    }
}

}  // namespace

void removeTemporaryFilesNow() noexcept {
    gSlots.removeAll([](const char* path) { ::unlink(path); });
}

SafeWrite::SafeWrite(std::filesystem::path target) : target_(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = folderOf(target_);
    removeStaleTemporaries(folder);
    int error = 0;
    const std::string base = target_.filename().string();
    const std::size_t limit = nameLimit(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A hidden name that no reader of the folder takes for a finished file,
        // the target's name shortened as far as the suffix needs.
        std::string suffix(".");
        suffix += machineTag();
        suffix += '-';
        suffix += std::to_string(::getpid());
        suffix += '-';
        suffix += std::to_string(counter.fetch_add(1));
        suffix += ".tmp";
        const std::size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
        std::string name(".");
        name.append(base, 0, std::min(room, base.size()));
        name += suffix;
        const std::filesystem::path candidate = folder / name;
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = candidate;
            slot_ = gSlots.claim(temporary_.native());
            return;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    throwErrno(error, "cannot create a file in " + folder.string());
}

SafeWrite::~SafeWrite() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forget();
}

void SafeWrite::forget() {
    gSlots.release(slot_);
    slot_ = -1;
}

void SafeWrite::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "cannot write " + temporary_.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SafeWrite::commit() {
    // The descriptor reaches the file's data whoever wrote it, by name or here.
    if (flushFailed(fd_)) throwErrno(errno, "cannot write " + target_.string());
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) throwErrno(errno, "cannot write " + target_.string());
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throwErrno(errno, "cannot replace " + target_.string());
    forget();
    temporary_.clear();
    // The rename lives in the folder: without this a crash may undo it.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const bool failed = flushFailed(folder);
    const int error = errno;
    ::close(folder);
    if (failed) throwErrno(error, "cannot flush the folder of " + target_.string());
}

void writeFileSafely(const std::filesystem::path& target, std::string_view contents) {
    SafeWrite file(target);
    file.write(contents);
    file.commit();
}

}  // namespace nelvo::util

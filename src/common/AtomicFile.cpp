/*
 * Replaces a file through a hidden temporary file in the same folder. The produce callback streams
 * chunks into it through a sink, and the ownership and mode are copied from the old file or taken
 * from the umask. The data is then synced, rename puts the file in place, and the folder is
 * synced. When no temporary file can be created and the caller allows it, the target is written in
 * place instead.
 */
#include "common/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loops over partial writes and retries on EINTR; a write of zero bytes counts as a failure.
bool WriteFully(int fd, const unsigned char* data, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= std::size_t(n);
    }
    return true;
}

/// The file a save must replace: a symbolic link is followed so that it stays a link.
std::string ResolveTarget(const std::string& target) {
    char resolved[PATH_MAX];
    // When the path cannot be resolved, for instance for a file not yet created, the name is used
    // as given.
    if (::realpath(target.c_str(), resolved)) return resolved;
    return target;
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode() {
    // umask can only be read by setting it, so the old mask is put back at once; with a mask of
    // 022 the new file gets 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

TWriteResult WriteFileAtomically(const std::string& target, bool mayWriteInPlace,
                                 const std::function<bool(const TChunkSink&)>& produce) {
    if (target.empty()) return TWriteResult::CannotCreate;
    const std::string path = ResolveTarget(target);
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    // A directory, device or other non-regular file is never replaced.
    if (exists && !S_ISREG(old.st_mode)) return TWriteResult::CannotCreate;

    // "/d/prog.nc" gives "/d/.prog.nc.XXXXXX", and mkostemp fills in the Xs; keeping the same
    // folder keeps the rename on one file system.
    std::string temp = FolderOf(path) + "/." + NameOf(path) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    bool direct = false;
    if (fd < 0) {
        if (!mayWriteInPlace) return TWriteResult::CannotCreate;
        // In place there is no temporary file, no copied mode and no rename: the target is
        // truncated and holds whatever produce wrote.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return TWriteResult::CannotCreate;
        direct = true;
    }

    bool writeFailed = false;
    const bool complete = produce([&](const unsigned char* data, std::size_t len) {
        writeFailed = !WriteFully(fd, data, len);
        return !writeFailed;
    });
    TWriteResult result = TWriteResult::Ok;
    // A failed write takes precedence over a produce that reports it stopped.
    if (writeFailed)
        result = TWriteResult::CannotCreate;
    else if (!complete)
        result = TWriteResult::SourceFailed;

    if (result == TWriteResult::Ok && !direct) {
        if (exists) {
            // A refused chown does not fail the save, for instance when the caller does not own
            // the old file. The permission bits are copied, set-id and sticky bits included.
            [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
            ::fchmod(fd, old.st_mode & 07777);
        } else {
            ::fchmod(fd, NewFileMode());
        }
    }
    // The data is flushed to disk before rename makes the name point at it.
    if (result == TWriteResult::Ok && ::fsync(fd) != 0) result = TWriteResult::CannotCreate;
    if (::close(fd) != 0 && result == TWriteResult::Ok) result = TWriteResult::CannotCreate;

    if (direct) return result;
    // rename replaces the old file in one step. On any failure the temporary file is removed and
    // the target is left as it was.
    if (result == TWriteResult::Ok && ::rename(temp.c_str(), path.c_str()) != 0)
        result = TWriteResult::CannotCreate;
    if (result != TWriteResult::Ok) {
        ::unlink(temp.c_str());
        return result;
    }
    int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir); // make the rename itself durable
        ::close(dir);
    }
    return TWriteResult::Ok;
}

// The whole string goes in as one chunk, and a write in place is never allowed.
TWriteResult WriteFileAtomically(const std::string& target, const std::string& bytes) {
    return WriteFileAtomically(target, false, [&](const TChunkSink& sink) {
        return sink(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    });
}

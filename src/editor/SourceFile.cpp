/*
 * Keeps one regular file open read-only and reads byte ranges from it by absolute offset,
 * recording its size, device and inode when it is opened so that a path can later be compared with
 * it. Open always calls Close first, so a failed open leaves the object closed with size 0.
 */
#include "editor/SourceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TSourceFile::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = st.st_size;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

void TSourceFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    device_ = inode_ = 0;
}

bool TSourceFile::Read(std::int64_t offset, void* dest, std::int64_t len) const {
    if (fd_ < 0 || offset < 0 || len < 0) return false;
    auto* out = static_cast<char*>(dest);
    while (len > 0) {
        // pread reads at the given offset without moving the descriptor's file position; a short
        // read loops for the rest, and EINTR retries the same call.
        ssize_t got = ::pread(fd_, out, static_cast<size_t>(len), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false; // error, or the file got shorter since it was opened
        out += got;
        offset += got;
        len -= got;
    }
    return true;
}

bool TSourceFile::IsSameFile(const std::string& path) const {
    if (fd_ < 0) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return static_cast<std::uint64_t>(st.st_dev) == device_ &&
           static_cast<std::uint64_t>(st.st_ino) == inode_;
}

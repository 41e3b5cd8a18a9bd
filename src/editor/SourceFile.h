#pragma once
// The document's source file, kept open read-only while pages of it are still unread.

#include <cstdint>
#include <string>

class TSourceFile {
public:
    TSourceFile() = default;
    ~TSourceFile() { Close(); }
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    /// Opens a regular file read-only. False (and closed) for anything else.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    /// Size at the time of opening.
    std::int64_t Size() const { return size_; }
    /// Reads exactly `len` bytes at `offset`; false when the file no longer holds them.
    bool Read(std::int64_t offset, void* dest, std::int64_t len) const;
    /// True when `path` names the same file (device and inode) as this one.
    bool IsSameFile(const std::string& path) const;

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

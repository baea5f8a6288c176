#pragma once

#include "result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cinavo::files {

inline constexpr std::string_view kInvalidName = "نام فایل معتبر نیست.";

// A name the interface may use inside the folder: one plain, visible file name, never a path.
// Names starting with "." are refused too, so nothing can hide beside the downloads or collide
// with the folder's own entries.
bool is_plain_file_name(std::string_view name);

// An owned file descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

enum class WriteMode { Truncate, Keep };

// The "Cinavo" folder inside the user's documents directory. The folder is opened without
// following a link in its place, every file operation goes through its descriptor with `openat`
// and friends and never follows a symbolic link, and a file with a second (hard) link is not
// read or written, so no link planted in the folder can lead a read, write or delete outside it.
class DownloadsFolder {
public:
    // Creates the folder (and missing parents) when needed and opens it.
    static Result<DownloadsFolder> open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return m_path; }
    // The folder's file:// address.
    std::string uri() const;

    // Only regular files with no other link count: a link, a hard-linked file or a directory of
    // that name is "missing".
    Result<bool> exists(std::string_view name) const;
    Result<std::optional<std::uint64_t>> size(std::string_view name) const;
    // A missing file is not an error.
    Result<void> remove(std::string_view name) const;
    Result<FileDescriptor> open_for_reading(std::string_view name) const;
    Result<FileDescriptor> open_for_writing(std::string_view name, WriteMode mode) const;

private:
    DownloadsFolder(std::filesystem::path path, FileDescriptor fd)
        : m_path(std::move(path)), m_fd(std::move(fd)) {}

    std::filesystem::path m_path;
    FileDescriptor m_fd;
};

// The user's documents directory (its XDG setting, else ~/Documents) with "Cinavo" in it.
std::filesystem::path downloads_folder_path();

} // namespace cinavo::files

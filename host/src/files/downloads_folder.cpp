#include "files/downloads_folder.hpp"

#include "platform/linux/gobject_handles.hpp"

#include <cerrno>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace cinavo::files {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kFolderName = "Cinavo";

Error file_error(std::string_view what) {
    return Error{ErrorCategory::Platform, std::string(what)};
}

Result<void> check_name(std::string_view name) {
    if (!is_plain_file_name(name))
        return Error{ErrorCategory::InvalidArgument, std::string(kInvalidName)};
    return {};
}

// A regular file with no other name: a hard link shares its bytes with a file elsewhere, which
// a write would change and a read would hand out.
bool is_own_file(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

} // namespace

bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameBytes && !name.starts_with('.') &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

FileDescriptor::~FileDescriptor() {
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Result<DownloadsFolder> DownloadsFolder::open(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    // The folder itself may not be a link either; the folders above it may (a documents folder
    // on another disk).
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return file_error("پوشهٔ دانلودها ساخته نشد.");
    return DownloadsFolder(path, std::move(fd));
}

std::string DownloadsFolder::uri() const {
    platform::GHandle<char> uri(g_filename_to_uri(m_path.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

Result<bool> DownloadsFolder::exists(std::string_view name) const {
    auto found = size(name);
    if (!found)
        return found.error();
    return found.value().has_value();
}

Result<std::optional<std::uint64_t>> DownloadsFolder::size(std::string_view name) const {
    if (auto checked = check_name(name); !checked)
        return checked.error();
    struct stat info {};
    std::string text(name);
    if (::fstatat(m_fd.get(), text.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::optional<std::uint64_t>();
        return file_error("اطلاعات فایل خوانده نشد.");
    }
    if (!is_own_file(info))
        return std::optional<std::uint64_t>();
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(info.st_size));
}

Result<void> DownloadsFolder::remove(std::string_view name) const {
    if (auto checked = check_name(name); !checked)
        return checked;
    std::string text(name);
    // unlinkat removes a link itself, never what it points to.
    if (::unlinkat(m_fd.get(), text.c_str(), 0) != 0 && errno != ENOENT)
        return file_error("فایل حذف نشد.");
    return {};
}

Result<FileDescriptor> DownloadsFolder::open_for_reading(std::string_view name) const {
    if (auto checked = check_name(name); !checked)
        return checked.error();
    std::string text(name);
    FileDescriptor fd(
        ::openat(m_fd.get(), text.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return Error{ErrorCategory::NotFound, "فایل پیدا نشد."};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !is_own_file(info))
        return Error{ErrorCategory::NotFound, "فایل پیدا نشد."};
    return fd;
}

Result<FileDescriptor> DownloadsFolder::open_for_writing(std::string_view name,
                                                         WriteMode mode) const {
    if (auto checked = check_name(name); !checked)
        return checked.error();
    std::string text(name);
    // O_NONBLOCK keeps a planted FIFO from stalling the open; the check below refuses it, before
    // anything is truncated.
    FileDescriptor fd(::openat(m_fd.get(), text.c_str(),
                               O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd)
        return file_error("فایل برای نوشتن باز نشد.");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !is_own_file(info))
        return file_error("فایل برای نوشتن باز نشد.");
    if (mode == WriteMode::Truncate && ::ftruncate(fd.get(), 0) != 0)
        return file_error("فایل برای نوشتن باز نشد.");
    return fd;
}

std::filesystem::path downloads_folder_path() {
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    std::filesystem::path base = documents != nullptr && *documents != '\0'
                                     ? std::filesystem::path(documents)
                                     : std::filesystem::path(g_get_home_dir()) / "Documents";
    return base / kFolderName;
}

} // namespace cinavo::files

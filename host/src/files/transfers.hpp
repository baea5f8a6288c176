#pragma once

#include "egress/allow_list.hpp"
#include "egress/egress.hpp"
#include "platform/executor.hpp"
#include "result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cinavo::files {

inline constexpr std::string_view kTransferFailed = "دانلود فایل انجام نشد. دوباره تلاش کنید.";
inline constexpr std::string_view kTransferCancelled = "دانلود لغو شد.";

struct TransferSpec {
    std::string id;
    std::string url;
    // A plain file name in the downloads folder.
    std::string name;
    egress::HeaderList headers;
    // Resuming continues after the bytes the file already holds, with the validator they came
    // with (empty when there was none); a start writes the file from byte 0.
    enum class Kind { Start, Resume } kind = Kind::Start;
    std::string validator;
    // The size the catalogue lists: the most an answer that declares no length may write.
    std::optional<std::uint64_t> expected_size;
};

struct TransferProgress {
    std::string id;
    std::uint64_t written = 0;
    std::optional<std::uint64_t> total;
    std::string resume_token;
};

struct TransferLimits {
    std::chrono::milliseconds connect{15'000};
    // A transfer that receives nothing for this long has stalled and fails.
    std::chrono::seconds idle{30};
    // Progress reaches the page at most this often per transfer, plus once at the end.
    std::chrono::milliseconds progress_interval{100};
};

// The size of the finished file, or nothing when the transfer was paused.
using TransferDone = std::function<void(Result<std::optional<std::uint64_t>>)>;

// Downloads into the folder, many at once, on libcurl's multi interface on a thread of its own
// that also writes the bytes; every method is called on the main thread, and every callback is
// delivered there through the executor, which must outlive the transfers.
//
// Only addresses the allow-list admits are fetched. Redirects are not followed: a transfer's
// headers (its Authorization) go to exactly the origin the page named.
class Transfers {
public:
    Transfers(egress::AllowList allow_list, platform::Executor& executor,
              std::filesystem::path folder, std::function<void(const TransferProgress&)> progress,
              TransferLimits limits = {});
    ~Transfers();
    Transfers(const Transfers&) = delete;
    Transfers& operator=(const Transfers&) = delete;

    void start(TransferSpec spec, TransferDone done);
    // Answers the resume token once the transfer has stopped; its start call then answers
    // nothing.
    void pause(const std::string& id, egress::Callback<std::string> done);
    // The start call rejects; the bytes written so far stay on disk.
    void cancel(const std::string& id);
    // Forgets a paused transfer.
    void release(const std::string& id);

    struct MainSide;
    struct Worker;

private:
    std::shared_ptr<MainSide> m_main;
    std::unique_ptr<Worker> m_worker;
};

} // namespace cinavo::files

#include "files/transfers.hpp"

#include "egress/curl_handles.hpp"
#include "egress/curl_thread.hpp"
#include "egress/parsed_url.hpp"
#include "files/downloads_folder.hpp"
#include "files/resume_token.hpp"
#include "files/transfer_rules.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cinavo::files {
namespace {

using Clock = std::chrono::steady_clock;
using egress::EasyHandle;
using egress::EasyOptions;
using egress::HeaderList;
using egress::SlistHandle;

Error failed(std::string_view message = kTransferFailed) {
    return Error{ErrorCategory::Network, std::string(message)};
}

Error http_failure(long status) {
    return failed("دانلود فایل انجام نشد؛ سرور با کد " + std::to_string(status) + " پاسخ داد.");
}

bool same_name(std::string_view name, std::string_view lower_case) {
    return name.size() == lower_case.size() &&
           std::equal(name.begin(), name.end(), lower_case.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name))
            return value;
    }
    return std::nullopt;
}

std::string trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

} // namespace

struct Transfers::MainSide {
    struct Running {
        std::uint64_t serial = 0;
        TransferDone done;
        std::vector<egress::Callback<std::string>> pauses;
    };

    egress::AllowList allow_list;
    std::filesystem::path folder;
    std::function<void(const TransferProgress&)> progress;
    std::map<std::string, Running> running;
    std::uint64_t next_serial = 1;

    Running* find(const std::string& id, std::uint64_t serial) {
        auto found = running.find(id);
        return found != running.end() && found->second.serial == serial ? &found->second : nullptr;
    }

    void progressed(std::uint64_t serial, const TransferProgress& update) {
        if (find(update.id, serial))
            progress(update);
    }

    void finished(const std::string& id, std::uint64_t serial, Result<std::uint64_t> outcome) {
        Running* entry = find(id, serial);
        if (!entry)
            return;
        Running done = std::move(*entry);
        running.erase(id);
        for (auto& pause : done.pauses)
            pause(Error{ErrorCategory::NotFound, "این دانلود دیگر در جریان نیست."});
        if (outcome)
            done.done(std::optional<std::uint64_t>(outcome.value()));
        else
            done.done(outcome.error());
    }

    void stopped(const std::string& id, std::uint64_t serial, const std::string& token) {
        Running* entry = find(id, serial);
        if (!entry)
            return;
        Running done = std::move(*entry);
        running.erase(id);
        for (auto& pause : done.pauses)
            pause(token);
        done.done(std::optional<std::uint64_t>());
    }
};

// Everything below runs on the transfer thread, which owns every curl handle and open file.
struct Transfers::Worker {
    struct Job {
        std::uint64_t serial = 0;
        std::string id;
        std::string url;
        std::string name;
        HeaderList headers;
        FileDescriptor file;
        // The bytes already on disk that the first request continues after.
        std::uint64_t offset = 0;
        std::string validator;
        std::optional<std::uint64_t> expected_size;
    };

    struct Command {
        enum class Kind { Start, Pause, Drop } kind;
        std::uint64_t serial = 0;
        std::unique_ptr<Job> job;
    };

    struct Transfer {
        Worker* worker = nullptr;
        std::unique_ptr<Job> job;
        EasyHandle easy;
        SlistHandle headers;
        std::uint64_t asked_from = 0;
        std::uint64_t written = 0;
        std::optional<std::uint64_t> total;
        BodyEnd end;
        HeaderList answer_headers;
        bool writing = false;
        std::optional<AnswerUse> stop_reason;
        std::optional<Error> failure;
        Clock::time_point last_progress;
    };

    platform::Executor& executor;
    std::weak_ptr<MainSide> main;
    const TransferLimits limits;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    egress::CurlThread<Command> curl;

    Worker(platform::Executor& main_executor, std::weak_ptr<MainSide> main_side,
           TransferLimits transfer_limits)
        : executor(main_executor), main(std::move(main_side)), limits(transfer_limits),
          curl(std::chrono::seconds(1), {[this](Command& command) { handle(command); },
                                         [this] { collect_finished(); }, [this] { drop_all(); }}) {}

    void push(Command command) { curl.push(std::move(command)); }

    CURLM* multi() const { return curl.multi(); }

    void handle(Command& command) {
        switch (command.kind) {
        case Command::Kind::Start:
            begin(std::move(command.job));
            break;
        case Command::Kind::Pause:
            pause(command.serial);
            break;
        case Command::Kind::Drop:
            drop(command.serial);
            break;
        }
    }

    std::string token_of(const Transfer& transfer) const {
        return encode_token(ResumeToken{transfer.job->url, transfer.job->name, transfer.written,
                                        transfer.job->validator});
    }

    void post_progress(Transfer& transfer) {
        transfer.last_progress = Clock::now();
        TransferProgress update{transfer.job->id, transfer.written, transfer.total,
                                token_of(transfer)};
        executor.post_to_main(
            [main = main, serial = transfer.job->serial, update = std::move(update)] {
                if (auto side = main.lock())
                    side->progressed(serial, update);
            });
    }

    void post_finished(const Transfer& transfer, Result<std::uint64_t> outcome) {
        executor.post_to_main([main = main, id = transfer.job->id, serial = transfer.job->serial,
                               outcome = std::move(outcome)]() mutable {
            if (auto side = main.lock())
                side->finished(id, serial, std::move(outcome));
        });
    }

    void begin(std::unique_ptr<Job> job) {
        auto transfer = std::make_unique<Transfer>();
        transfer->worker = this;
        transfer->written = job->offset;
        transfer->job = std::move(job);
        const std::uint64_t serial = transfer->job->serial;
        if (auto launched = launch(*transfer, transfer->job->offset); !launched)
            return post_finished(*transfer, launched.error());
        transfers[serial] = std::move(transfer);
    }

    // Sends one request for the bytes from `from` on (all of them when 0).
    Result<void> launch(Transfer& transfer, std::uint64_t from) {
        transfer.asked_from = from;
        transfer.written = from;
        transfer.writing = false;
        transfer.stop_reason.reset();
        transfer.answer_headers.clear();
        transfer.headers.reset();
        transfer.easy.reset(curl_easy_init());
        if (!transfer.easy)
            return failed();
        HeaderList lines = transfer.job->headers;
        if (from > 0) {
            lines.emplace_back("Range", "bytes=" + std::to_string(from) + "-");
            if (!transfer.job->validator.empty())
                lines.emplace_back("If-Range", transfer.job->validator);
        }
        lines.emplace_back("Expect", "");
        auto headers = egress::header_lines(lines);
        if (!headers)
            return failed();
        transfer.headers = std::move(*headers);
        EasyOptions options(transfer.easy.get());
        options.set(CURLOPT_URL, transfer.job->url.c_str())
            .set(CURLOPT_NOSIGNAL, 1L)
            .set(CURLOPT_HTTPHEADER, transfer.headers.get())
            .set(CURLOPT_PROTOCOLS_STR, "http,https")
            .set(CURLOPT_FOLLOWLOCATION, 0L)
            .set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()))
            .set(CURLOPT_LOW_SPEED_LIMIT, 1L)
            .set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.idle.count()))
            .set(CURLOPT_HEADERFUNCTION, &Worker::on_header)
            .set(CURLOPT_HEADERDATA, &transfer)
            .set(CURLOPT_WRITEFUNCTION, &Worker::on_body)
            .set(CURLOPT_WRITEDATA, &transfer);
        if (!options.result())
            return failed();
        if (curl_multi_add_handle(multi(), transfer.easy.get()) != CURLM_OK)
            return failed();
        return {};
    }

    static std::size_t on_header(char* data, std::size_t, std::size_t size, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        std::string_view line(data, size);
        if (line.starts_with("HTTP/")) {
            transfer.answer_headers.clear();
            return size;
        }
        if (!trim(line).empty()) {
            auto colon = line.find(':');
            if (colon != std::string_view::npos)
                transfer.answer_headers.emplace_back(trim(line.substr(0, colon)),
                                                     trim(line.substr(colon + 1)));
            return size;
        }
        return transfer.worker->answer_complete(transfer) ? size : 0;
    }

    // Decides at the end of each header block what the answer's body is for.
    bool answer_complete(Transfer& transfer) {
        long status = 0;
        curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200)
            return true;
        const HeaderList& headers = transfer.answer_headers;
        auto range = find_header(headers, "content-range");
        AnswerUse use = judge_answer(status, range, transfer.asked_from);
        if (use == AnswerUse::Refetch && transfer.asked_from == 0)
            use = AnswerUse::Fail;
        if (use == AnswerUse::Fail) {
            transfer.failure = status >= 400 ? http_failure(status) : failed();
            return false;
        }
        if (use == AnswerUse::Complete || use == AnswerUse::Refetch) {
            transfer.stop_reason = use;
            return false;
        }
        std::string validator =
            validator_of(find_header(headers, "etag"), find_header(headers, "last-modified"));
        curl_off_t length = -1;
        curl_easy_getinfo(transfer.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (use == AnswerUse::Overwrite) {
            if (transfer.asked_from > 0 && ::ftruncate(transfer.job->file.get(), 0) != 0) {
                transfer.failure = failed("نوشتن فایل انجام نشد.");
                return false;
            }
            transfer.written = 0;
            transfer.job->validator = validator;
            transfer.total = length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt;
        } else {
            if (!validator.empty())
                transfer.job->validator = validator;
            auto parsed = parse_content_range(*range);
            transfer.total = parsed->size;
        }
        transfer.end =
            body_end(use, range, length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt,
                     transfer.job->expected_size);
        transfer.writing = true;
        post_progress(transfer);
        return true;
    }

    static std::size_t on_body(char* data, std::size_t, std::size_t size, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        if (!transfer.writing)
            return size;
        const auto keep =
            static_cast<std::size_t>(bytes_within(transfer.written, size, transfer.end.end));
        std::size_t done = 0;
        while (done < keep) {
            ssize_t wrote = ::pwrite(transfer.job->file.get(), data + done, keep - done,
                                     static_cast<off_t>(transfer.written + done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                transfer.failure = failed("نوشتن فایل انجام نشد.");
                return 0;
            }
            done += static_cast<std::size_t>(wrote);
        }
        transfer.written += keep;
        if (keep < size) {
            transfer.failure = failed();
            return 0;
        }
        if (Clock::now() - transfer.last_progress >= transfer.worker->limits.progress_interval)
            transfer.worker->post_progress(transfer);
        return size;
    }

    void collect_finished() {
        while (auto finished = curl.next_finished(transfers)) {
            auto [found, code] = *finished;
            Transfer& done = *found->second;
            if (done.stop_reason == AnswerUse::Refetch) {
                // The part on offer does not continue the file: fetch all of it again.
                if (::ftruncate(done.job->file.get(), 0) != 0) {
                    done.failure = failed("نوشتن فایل انجام نشد.");
                } else {
                    done.job->validator.clear();
                    if (auto launched = launch(done, 0); launched)
                        continue;
                    else
                        done.failure = launched.error();
                }
            }
            if (!done.failure && done.stop_reason != AnswerUse::Complete && code != CURLE_OK)
                done.failure = failed();
            // A body that stopped before the end its answer declared left the file incomplete.
            if (!done.failure && done.writing && done.end.declared && done.written != done.end.end)
                done.failure = failed();
            if (done.failure) {
                post_finished(done, *done.failure);
            } else {
                post_progress(done);
                post_finished(done, done.written);
            }
            transfers.erase(found);
        }
    }

    void pause(std::uint64_t serial) {
        auto found = transfers.find(serial);
        if (found == transfers.end())
            return;
        Transfer& transfer = *found->second;
        curl_multi_remove_handle(multi(), transfer.easy.get());
        post_progress(transfer);
        executor.post_to_main(
            [main = main, id = transfer.job->id, serial, token = token_of(transfer)] {
                if (auto side = main.lock())
                    side->stopped(id, serial, token);
            });
        transfers.erase(found);
    }

    void drop(std::uint64_t serial) {
        auto found = transfers.find(serial);
        if (found == transfers.end())
            return;
        curl_multi_remove_handle(multi(), found->second->easy.get());
        transfers.erase(found);
    }

    void drop_all() {
        while (!transfers.empty())
            drop(transfers.begin()->first);
    }
};

Transfers::Transfers(egress::AllowList allow_list, platform::Executor& executor,
                     std::filesystem::path folder,
                     std::function<void(const TransferProgress&)> progress, TransferLimits limits)
    : m_main(std::make_shared<MainSide>(
          MainSide{std::move(allow_list), std::move(folder), std::move(progress), {}, 1})) {
    static std::once_flag curl_ready;
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_worker = std::make_unique<Worker>(executor, m_main, limits);
}

Transfers::~Transfers() = default;

void Transfers::start(TransferSpec spec, TransferDone done) {
    if (m_main->running.contains(spec.id))
        return done(Error{ErrorCategory::Refused, "این فایل در حال دانلود است."});
    if (!is_plain_file_name(spec.name))
        return done(Error{ErrorCategory::InvalidArgument, std::string(kInvalidName)});
    auto url = egress::ParsedUrl::parse(spec.url);
    if (!url || !m_main->allow_list.allows(spec.url))
        return done(Error{ErrorCategory::Refused, "این نشانی برای دانلود مجاز نیست."});
    auto headers = transfer_headers(spec.headers);
    if (!headers)
        return done(headers.error());
    auto folder = DownloadsFolder::open(m_main->folder);
    if (!folder)
        return done(folder.error());
    const bool resume = spec.kind == TransferSpec::Kind::Resume;
    auto file =
        folder.value().open_for_writing(spec.name, resume ? WriteMode::Keep : WriteMode::Truncate);
    if (!file)
        return done(file.error());
    struct stat info {};
    if (::fstat(file.value().get(), &info) != 0)
        return done(failed());

    auto job = std::make_unique<Worker::Job>();
    job->serial = m_main->next_serial++;
    job->id = spec.id;
    job->url = std::move(spec.url);
    job->name = std::move(spec.name);
    job->headers = std::move(headers.value());
    job->file = std::move(file.value());
    // The size on disk, not the token's count: bytes written after the token was made count.
    job->offset = resume ? static_cast<std::uint64_t>(info.st_size) : 0;
    job->validator = resume ? std::move(spec.validator) : std::string();
    job->expected_size = spec.expected_size;
    m_main->running[spec.id] = MainSide::Running{job->serial, std::move(done), {}};
    m_worker->push({Worker::Command::Kind::Start, job->serial, std::move(job)});
}

void Transfers::pause(const std::string& id, egress::Callback<std::string> done) {
    auto found = m_main->running.find(id);
    if (found == m_main->running.end())
        return done(Error{ErrorCategory::NotFound, "این دانلود در جریان نیست."});
    found->second.pauses.push_back(std::move(done));
    m_worker->push({Worker::Command::Kind::Pause, found->second.serial, nullptr});
}

void Transfers::cancel(const std::string& id) {
    auto found = m_main->running.find(id);
    if (found == m_main->running.end())
        return;
    MainSide::Running entry = std::move(found->second);
    m_main->running.erase(found);
    m_worker->push({Worker::Command::Kind::Drop, entry.serial, nullptr});
    for (auto& pause : entry.pauses)
        pause(Error{ErrorCategory::Cancelled, std::string(kTransferCancelled)});
    entry.done(Error{ErrorCategory::Cancelled, std::string(kTransferCancelled)});
}

// A paused transfer keeps no connection, handle or open file; what resuming needs is all in
// its token, which the page holds.
void Transfers::release(const std::string&) {}

} // namespace cinavo::files

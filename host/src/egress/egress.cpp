#include "egress/egress.hpp"

#include "egress/curl_handles.hpp"
#include "egress/parsed_url.hpp"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace cinavo::egress {
namespace {

// Large enough that a page reading a big body needs few bridge round trips.
constexpr std::size_t kChunkLimit = 1024 * 1024;
constexpr long kDefaultRedirectLimit = 20;

Error out_of_memory() {
    return Error{ErrorCategory::Internal, "error sending request: out of memory"};
}

bool is_token(std::string_view text) {
    static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 32 && c < 127 && kSeparators.find(static_cast<char>(c)) == std::string::npos;
    });
}

// A CR, LF or NUL in a value would let the page write headers or requests of its own.
bool is_header_value(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return value;
    }
    return std::nullopt;
}

// The absolute URL a Location value names, resolved the way libcurl follows it.
std::optional<std::string> resolve_reference(const std::string& base,
                                             const std::string& reference) {
    CurlUrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* raw = nullptr;
    CURLUcode code = curl_url_get(url.get(), CURLUPART_URL, &raw, 0);
    CurlString text(raw);
    if (code != CURLUE_OK)
        return std::nullopt;
    return std::string(text.get());
}

std::string trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

struct Egress::MainSide {
    AllowList allow_list;
    struct Opened {
        ParsedUrl url;
        RequestSpec spec;
    };
    std::map<std::uint64_t, Opened> opened;
    std::map<std::uint64_t, Callback<ResponseHead>> sends;
    std::map<std::uint64_t, Callback<std::string>> reads;
    std::map<std::uint64_t, bool> bodies;
    std::uint64_t next_id = 1;

    void head_arrived(std::uint64_t id, Result<ResponseHead> head) {
        auto send = sends.find(id);
        if (send == sends.end())
            return;
        auto done = std::move(send->second);
        sends.erase(send);
        if (head)
            bodies[id] = true;
        done(std::move(head));
    }

    void chunk_arrived(std::uint64_t id, Result<std::string> chunk) {
        auto read = reads.find(id);
        if (read == reads.end())
            return;
        auto done = std::move(read->second);
        reads.erase(read);
        if (!chunk || chunk.value().back() == 1)
            bodies.erase(id);
        done(std::move(chunk));
    }
};

// Everything below runs on the egress thread, which owns every curl handle.
struct Egress::Worker {
    struct Command {
        enum class Kind { Start, Read, Drop, Stop } kind;
        std::uint64_t id = 0;
        std::unique_ptr<MainSide::Opened> request;
    };

    struct Transfer {
        Worker* worker = nullptr;
        std::uint64_t id = 0;
        std::unique_ptr<MainSide::Opened> request;
        EasyHandle easy;
        SlistHandle headers;
        bool follow_redirects = true;
        HeaderList response_headers;
        std::string status_text;
        bool head_sent = false;
        std::string buffer;
        bool paused = false;
        bool read_wanted = false;
        bool finished = false;
        std::optional<Error> failure;
    };

    const AllowList& allow_list;
    platform::Executor& executor;
    std::weak_ptr<MainSide> main;
    MultiHandle multi{curl_multi_init()};
    std::mutex commands_lock;
    std::deque<Command> commands;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    std::thread thread;

    Worker(const AllowList& list, platform::Executor& main_executor,
           std::weak_ptr<MainSide> main_side)
        : allow_list(list), executor(main_executor), main(std::move(main_side)) {
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        push(Command{Command::Kind::Stop, 0, nullptr});
        thread.join();
    }

    void push(Command command) {
        {
            std::lock_guard lock(commands_lock);
            commands.push_back(std::move(command));
        }
        curl_multi_wakeup(multi.get());
    }

    std::optional<Command> pop() {
        std::lock_guard lock(commands_lock);
        if (commands.empty())
            return std::nullopt;
        Command command = std::move(commands.front());
        commands.pop_front();
        return command;
    }

    void run() {
        for (;;) {
            while (auto command = pop()) {
                if (command->kind == Command::Kind::Stop) {
                    drop_all();
                    return;
                }
                handle(*command);
            }
            int running = 0;
            curl_multi_perform(multi.get(), &running);
            collect_finished();
            deliver_reads();
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }

    void handle(Command& command) {
        switch (command.kind) {
        case Command::Kind::Start:
            start(command.id, std::move(command.request));
            break;
        case Command::Kind::Read:
            want_read(command.id);
            break;
        case Command::Kind::Drop:
            drop(command.id);
            break;
        case Command::Kind::Stop:
            break;
        }
    }

    void post_head(std::uint64_t id, Result<ResponseHead> head) {
        executor.post_to_main([main = main, id, head = std::move(head)]() mutable {
            if (auto side = main.lock())
                side->head_arrived(id, std::move(head));
        });
    }

    void post_chunk(std::uint64_t id, Result<std::string> chunk) {
        executor.post_to_main([main = main, id, chunk = std::move(chunk)]() mutable {
            if (auto side = main.lock())
                side->chunk_arrived(id, std::move(chunk));
        });
    }

    void start(std::uint64_t id, std::unique_ptr<MainSide::Opened> request) {
        auto transfer = std::make_unique<Transfer>();
        transfer->worker = this;
        transfer->id = id;
        transfer->request = std::move(request);
        transfer->easy.reset(curl_easy_init());
        if (!transfer->easy)
            return post_head(id, out_of_memory());
        if (auto configured = configure(*transfer); !configured)
            return post_head(id, configured.error());
        if (CURLMcode added = curl_multi_add_handle(multi.get(), transfer->easy.get());
            added != CURLM_OK)
            return post_head(id, error_from(added));
        transfers[id] = std::move(transfer);
    }

    static Result<void> configure(Transfer& transfer) {
        const RequestSpec& spec = transfer.request->spec;
        for (const auto& [name, value] : spec.headers) {
            std::string line = name + ": " + value;
            curl_slist* appended = curl_slist_append(transfer.headers.get(), line.c_str());
            if (!appended)
                return out_of_memory();
            transfer.headers.release();
            transfer.headers.reset(appended);
        }
        // libcurl would otherwise add a 100-continue handshake the page never asked for.
        curl_slist* appended = curl_slist_append(transfer.headers.get(), "Expect:");
        if (!appended)
            return out_of_memory();
        transfer.headers.release();
        transfer.headers.reset(appended);

        transfer.follow_redirects = spec.max_redirections.value_or(kDefaultRedirectLimit) > 0;
        EasyOptions options(transfer.easy.get());
        options.set(CURLOPT_CURLU, transfer.request->url.handle())
            .set(CURLOPT_NOSIGNAL, 1L)
            .set(CURLOPT_HTTPHEADER, transfer.headers.get())
            .set(CURLOPT_ACCEPT_ENCODING, "")
            .set(CURLOPT_PROTOCOLS_STR, "http,https")
            .set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
            .set(CURLOPT_FOLLOWLOCATION, transfer.follow_redirects ? 1L : 0L)
            .set(CURLOPT_MAXREDIRS, spec.max_redirections.value_or(kDefaultRedirectLimit))
            .set(CURLOPT_HEADERFUNCTION, &Worker::on_header)
            .set(CURLOPT_HEADERDATA, &transfer)
            .set(CURLOPT_WRITEFUNCTION, &Worker::on_body)
            .set(CURLOPT_WRITEDATA, &transfer);
        if (spec.connect_timeout_ms)
            options.set(CURLOPT_CONNECTTIMEOUT_MS, *spec.connect_timeout_ms);
        if (spec.method == "HEAD")
            options.set(CURLOPT_NOBODY, 1L);
        else if (spec.method != "GET")
            options.set(CURLOPT_CUSTOMREQUEST, spec.method.c_str());
        if (spec.body || (spec.method != "GET" && spec.method != "HEAD")) {
            const std::string& body = spec.body ? *spec.body : std::string();
            options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))
                .set(CURLOPT_COPYPOSTFIELDS, body.data());
            if (spec.method == "GET")
                options.set(CURLOPT_CUSTOMREQUEST, "GET");
        }
        return options.result();
    }

    static std::size_t on_header(char* data, std::size_t, std::size_t size, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        std::string_view line(data, size);
        if (line.starts_with("HTTP/")) {
            transfer.response_headers.clear();
            auto code_start = line.find(' ');
            auto text_start = code_start == std::string_view::npos ? std::string_view::npos
                                                                   : line.find(' ', code_start + 1);
            transfer.status_text =
                text_start == std::string_view::npos ? "" : trim(line.substr(text_start + 1));
            return size;
        }
        if (trim(line).empty())
            return transfer.worker->headers_complete(transfer) ? size : 0;
        auto colon = line.find(':');
        if (colon != std::string_view::npos)
            transfer.response_headers.emplace_back(trim(line.substr(0, colon)),
                                                   trim(line.substr(colon + 1)));
        return size;
    }

    // Decides at the end of each header block whether this is the answer the page gets.
    bool headers_complete(Transfer& transfer) {
        CURL* easy = transfer.easy.get();
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200 && status != 101)
            return true;
        char* current_url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current_url);
        auto location = find_header(transfer.response_headers, "location");
        if (is_redirect(status) && location) {
            if (!transfer.follow_redirects) {
                transfer.failure = Error{ErrorCategory::Refused,
                                         "error sending request: redirects are not allowed"};
                return false;
            }
            // A followed redirect must stay inside the allow-list like the first request.
            auto target = resolve_reference(current_url ? current_url : "", *location);
            if (!target || !allow_list.allows(*target)) {
                transfer.failure = Error{ErrorCategory::Refused,
                                         "error sending request: redirect outside the allow-list"};
                return false;
            }
            return true;
        }
        transfer.head_sent = true;
        post_head(transfer.id,
                  ResponseHead{status, transfer.status_text, current_url ? current_url : "",
                               transfer.response_headers});
        return true;
    }

    static std::size_t on_body(char* data, std::size_t, std::size_t size, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        if (!transfer.head_sent)
            return size;
        if (transfer.buffer.size() >= kChunkLimit) {
            transfer.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        transfer.buffer.append(data, size);
        return size;
    }

    void collect_finished() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto found = std::find_if(transfers.begin(), transfers.end(), [&](const auto& item) {
                return item.second->easy.get() == message->easy_handle;
            });
            if (found == transfers.end())
                continue;
            Transfer& done = *found->second;
            CURLcode code = message->data.result;
            curl_multi_remove_handle(multi.get(), done.easy.get());
            done.finished = true;
            if (code != CURLE_OK && !done.failure)
                done.failure = error_from(code);
            if (!done.head_sent) {
                post_head(done.id, done.failure.value_or(Error{
                                       ErrorCategory::Network,
                                       "error sending request: no response from the server"}));
                transfers.erase(found);
            }
        }
    }

    void want_read(std::uint64_t id) {
        auto found = transfers.find(id);
        if (found == transfers.end())
            return post_chunk(id, Error{ErrorCategory::NotFound, "unknown response body"});
        Transfer& transfer = *found->second;
        transfer.read_wanted = true;
        if (transfer.paused) {
            transfer.paused = false;
            curl_easy_pause(transfer.easy.get(), CURLPAUSE_CONT);
        }
    }

    void deliver_reads() {
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& transfer = *it->second;
            if (!transfer.read_wanted || (transfer.buffer.empty() && !transfer.finished)) {
                ++it;
                continue;
            }
            transfer.read_wanted = false;
            if (!transfer.buffer.empty()) {
                std::string chunk;
                if (transfer.buffer.size() <= kChunkLimit) {
                    chunk.swap(transfer.buffer);
                } else {
                    chunk = transfer.buffer.substr(0, kChunkLimit);
                    transfer.buffer.erase(0, kChunkLimit);
                }
                chunk.push_back('\0');
                post_chunk(transfer.id, std::move(chunk));
                ++it;
                continue;
            }
            if (transfer.failure)
                post_chunk(transfer.id, *transfer.failure);
            else
                post_chunk(transfer.id, std::string(1, '\1'));
            it = transfers.erase(it);
        }
    }

    void drop(std::uint64_t id) {
        auto found = transfers.find(id);
        if (found == transfers.end())
            return;
        if (!found->second->finished)
            curl_multi_remove_handle(multi.get(), found->second->easy.get());
        transfers.erase(found);
    }

    void drop_all() {
        while (!transfers.empty())
            drop(transfers.begin()->first);
    }
};

Egress::Egress(AllowList allow_list, platform::Executor& executor)
    : m_main(std::make_shared<MainSide>(MainSide{std::move(allow_list), {}, {}, {}, {}, 1})) {
    static std::once_flag curl_ready;
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_worker = std::make_unique<Worker>(m_main->allow_list, executor, m_main);
}

Egress::~Egress() = default;

Result<std::uint64_t> Egress::open(RequestSpec spec) {
    if (!is_token(spec.method))
        return Error{ErrorCategory::InvalidArgument, "invalid HTTP method"};
    for (const auto& [name, value] : spec.headers) {
        if (!is_token(name) || !is_header_value(value))
            return Error{ErrorCategory::InvalidArgument, "invalid HTTP header"};
    }
    auto url = ParsedUrl::parse(spec.url);
    if (!url || !m_main->allow_list.allows(spec.url))
        return Error{ErrorCategory::Refused,
                     "url not allowed on the configured scope: " + spec.url};
    std::uint64_t id = m_main->next_id++;
    m_main->opened.emplace(id, MainSide::Opened{std::move(url.value()), std::move(spec)});
    return id;
}

void Egress::send(std::uint64_t request_id, Callback<ResponseHead> done) {
    auto found = m_main->opened.find(request_id);
    if (found == m_main->opened.end())
        return done(Error{ErrorCategory::NotFound, "unknown request"});
    auto request = std::make_unique<MainSide::Opened>(std::move(found->second));
    m_main->opened.erase(found);
    m_main->sends[request_id] = std::move(done);
    m_worker->push({Worker::Command::Kind::Start, request_id, std::move(request)});
}

void Egress::read_body(std::uint64_t body_id, Callback<std::string> done) {
    if (!m_main->bodies.contains(body_id))
        return done(Error{ErrorCategory::NotFound, "unknown response body"});
    if (m_main->reads.contains(body_id))
        return done(Error{ErrorCategory::Refused, "a read of this body is already pending"});
    m_main->reads[body_id] = std::move(done);
    m_worker->push({Worker::Command::Kind::Read, body_id, nullptr});
}

void Egress::cancel(std::uint64_t request_id) {
    m_main->opened.erase(request_id);
    if (auto send = m_main->sends.find(request_id); send != m_main->sends.end()) {
        auto done = std::move(send->second);
        m_main->sends.erase(send);
        done(Error{ErrorCategory::Cancelled, "request cancelled"});
    }
    cancel_body(request_id);
}

void Egress::cancel_body(std::uint64_t body_id) {
    m_main->bodies.erase(body_id);
    if (auto read = m_main->reads.find(body_id); read != m_main->reads.end()) {
        auto done = std::move(read->second);
        m_main->reads.erase(read);
        done(Error{ErrorCategory::Cancelled, "response body cancelled"});
    }
    m_worker->push({Worker::Command::Kind::Drop, body_id, nullptr});
}

} // namespace cinavo::egress

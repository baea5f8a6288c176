#include "egress/egress.hpp"

#include "egress/curl_handles.hpp"
#include "egress/curl_thread.hpp"
#include "egress/parsed_url.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>

namespace cinavo::egress {
namespace {

// Large enough that a page reading a big body needs few bridge round trips.
constexpr std::size_t kChunkLimit = 1024 * 1024;
// The transfer pauses once this much waits unread: the chunk a read takes and the next one, so a
// read that follows close behind another still finds a whole chunk.
constexpr std::size_t kBufferLimit = 2 * kChunkLimit;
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

// What an unsent request holds, counted against the unsent limit.
std::size_t held_bytes(const RequestSpec& spec) {
    std::size_t bytes = spec.method.size() + spec.url.size() + (spec.body ? spec.body->size() : 0);
    for (const auto& [name, value] : spec.headers)
        bytes += name.size() + value.size();
    return bytes;
}

bool same_name(std::string_view name, std::string_view lower_case) {
    return name.size() == lower_case.size() &&
           std::equal(name.begin(), name.end(), lower_case.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Headers that frame or route the request. Set by the page, they could end the request early or
// smuggle a second one onto a pooled connection, so every later answer on it would belong to
// another request; the web view's own fetch refuses them for the same reason.
constexpr std::array<std::string_view, 10> kFramingHeaders = {
    "connection", "content-length",    "expect", "host", "keep-alive", "proxy-connection", "te",
    "trailer",    "transfer-encoding", "upgrade"};

// Methods the web view's fetch refuses: a tunnel, or an echo of the request's own headers.
constexpr std::array<std::string_view, 3> kForbiddenMethods = {"connect", "trace", "track"};

template <std::size_t N>
bool is_listed(std::string_view name, const std::array<std::string_view, N>& list) {
    return std::any_of(list.begin(), list.end(),
                       [name](std::string_view entry) { return same_name(name, entry); });
}

// Answers that never carry a body, whatever the server sends after the head.
bool has_null_body(std::string_view method, long status) {
    return method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 205 ||
           status == 304;
}

std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name))
            return value;
    }
    return std::nullopt;
}

void erase_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
    std::erase_if(headers, [names](const auto& header) {
        return std::any_of(names.begin(), names.end(),
                           [&](std::string_view name) { return same_name(header.first, name); });
    });
}

bool same_origin(const ParsedUrl& a, const ParsedUrl& b) {
    return a.parts().scheme == b.parts().scheme && a.parts().host == b.parts().host &&
           a.parts().port == b.parts().port;
}

// The request a redirect leads to, by the rules of the web view's fetch: 303 (except for HEAD),
// and 301 or 302 after a POST, become a GET without a body; the credentials stay behind when the
// origin changes.
RequestSpec redirected(RequestSpec spec, long status, const ParsedUrl& from, const ParsedUrl& to,
                       std::string to_text) {
    if ((status == 303 && spec.method != "HEAD") ||
        ((status == 301 || status == 302) && spec.method == "POST")) {
        spec.method = "GET";
        spec.body.reset();
        erase_headers(spec.headers,
                      {"content-type", "content-encoding", "content-language", "content-location"});
    }
    if (!same_origin(from, to))
        erase_headers(spec.headers, {"authorization"});
    spec.url = std::move(to_text);
    return spec;
}

// The absolute URL a Location value names, resolved against the answering URL as libcurl does.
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
    explicit MainSide(AllowList list) : allow_list(std::move(list)) {}

    AllowList allow_list;
    struct Opened {
        ParsedUrl url;
        RequestSpec spec;
    };
    // The size of each request opened and not yet sent; the worker holds the requests.
    std::map<std::uint64_t, std::size_t> unsent;
    std::size_t unsent_bytes = 0;
    std::map<std::uint64_t, Callback<ResponseHead>> sends;
    // Pending reads of each body, answered in the order they were asked.
    std::map<std::uint64_t, std::deque<Callback<std::string>>> reads;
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
        std::deque<Callback<std::string>> waiting;
        if (chunk && chunk.value().back() == 0) {
            waiting.push_back(std::move(read->second.front()));
            read->second.pop_front();
            if (read->second.empty())
                reads.erase(read);
        } else {
            // The last answer of a body: reads queued behind it get it too.
            waiting = std::move(read->second);
            reads.erase(read);
            bodies.erase(id);
        }
        for (std::size_t i = 0; i + 1 < waiting.size(); ++i)
            waiting[i](chunk);
        waiting.back()(std::move(chunk));
    }

    void reads_failed(std::uint64_t id, const Error& error) {
        auto read = reads.find(id);
        if (read == reads.end())
            return;
        auto waiting = std::move(read->second);
        reads.erase(read);
        for (auto& done : waiting)
            done(error);
    }

    // A read already on its way to the worker is answered there as an unknown body.
    void body_abandoned(std::uint64_t id) { bodies.erase(id); }

    // Answers whether the request was still unsent; a send already on its way to the worker is
    // answered there as an unknown request.
    bool take_unsent(std::uint64_t id) {
        auto found = unsent.find(id);
        if (found == unsent.end())
            return false;
        unsent_bytes -= found->second;
        unsent.erase(found);
        return true;
    }
};

// Everything below runs on the egress thread, which owns every curl handle.
struct Egress::Worker {
    using Clock = std::chrono::steady_clock;

    struct Command {
        enum class Kind { Hold, Start, Read, Drop } kind;
        std::uint64_t id = 0;
        std::unique_ptr<MainSide::Opened> request;
    };

    struct Transfer {
        Worker* worker = nullptr;
        std::uint64_t id = 0;
        std::unique_ptr<MainSide::Opened> request;
        EasyHandle easy;
        SlistHandle headers;
        long redirects = 0;
        std::optional<std::string> redirect_to;
        long redirect_status = 0;
        HeaderList response_headers;
        std::string status_text;
        bool head_sent = false;
        bool body_empty = false;
        std::string buffer;
        bool paused = false;
        // Reads asked for and not yet answered.
        std::size_t reads_wanted = 0;
        bool finished = false;
        Clock::time_point idle_since;
        std::optional<Error> failure;
    };

    // A request opened and not yet sent.
    struct Held {
        std::unique_ptr<MainSide::Opened> request;
        Clock::time_point since;
    };

    const AllowList& allow_list;
    platform::Executor& executor;
    std::weak_ptr<MainSide> main;
    const std::chrono::milliseconds idle_limit;
    std::map<std::uint64_t, Held> held;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    std::atomic<std::size_t> live{0};
    CurlThread<Command> curl;

    Worker(const AllowList& list, platform::Executor& main_executor,
           std::weak_ptr<MainSide> main_side, std::chrono::milliseconds limit)
        : allow_list(list), executor(main_executor), main(std::move(main_side)), idle_limit(limit),
          curl(std::clamp(limit, std::chrono::milliseconds(1), std::chrono::milliseconds(1000)),
               {[this](Command& command) { handle(command); }, [this] { after_round(); },
                [this] { drop_all(); }}) {}

    void push(Command command) { curl.push(std::move(command)); }

    CURLM* multi() const { return curl.multi(); }

    void after_round() {
        collect_finished();
        deliver_reads();
        abandon_idle();
        live.store(static_cast<std::size_t>(
            std::count_if(transfers.begin(), transfers.end(),
                          [](const auto& item) { return item.second->easy != nullptr; })));
    }

    void handle(Command& command) {
        switch (command.kind) {
        case Command::Kind::Hold:
            held[command.id] = {std::move(command.request), Clock::now()};
            break;
        case Command::Kind::Start:
            start_held(command.id);
            break;
        case Command::Kind::Read:
            want_read(command.id);
            break;
        case Command::Kind::Drop:
            drop(command.id);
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

    void post_abandoned(std::uint64_t id) {
        executor.post_to_main([main = main, id] {
            if (auto side = main.lock())
                side->body_abandoned(id);
        });
    }

    void post_unsent_abandoned(std::uint64_t id) {
        executor.post_to_main([main = main, id] {
            if (auto side = main.lock())
                side->take_unsent(id);
        });
    }

    void start_held(std::uint64_t id) {
        auto found = held.find(id);
        if (found == held.end())
            return post_head(id, Error{ErrorCategory::NotFound, "unknown request"});
        auto request = std::move(found->second.request);
        held.erase(found);
        start(id, std::move(request), 0);
    }

    void start(std::uint64_t id, std::unique_ptr<MainSide::Opened> request, long redirects) {
        auto transfer = std::make_unique<Transfer>();
        transfer->worker = this;
        transfer->id = id;
        transfer->request = std::move(request);
        transfer->redirects = redirects;
        transfer->easy.reset(curl_easy_init());
        if (!transfer->easy)
            return post_head(id, out_of_memory());
        if (auto configured = configure(*transfer); !configured)
            return post_head(id, configured.error());
        if (CURLMcode added = curl_multi_add_handle(multi(), transfer->easy.get());
            added != CURLM_OK)
            return post_head(id, error_from(added));
        transfers[id] = std::move(transfer);
    }

    static Result<void> configure(Transfer& transfer) {
        const RequestSpec& spec = transfer.request->spec;
        HeaderList lines = spec.headers;
        // libcurl would otherwise add a 100-continue handshake the page never asked for.
        lines.emplace_back("Expect", "");
        auto headers = header_lines(lines);
        if (!headers)
            return out_of_memory();
        transfer.headers = std::move(*headers);

        EasyOptions options(transfer.easy.get());
        // libcurl never follows a redirect by itself: it would follow any 3xx with a Location
        // without asking the allow-list. The egress follows them in follow_redirect instead.
        options.set(CURLOPT_CURLU, transfer.request->url.handle())
            .set(CURLOPT_NOSIGNAL, 1L)
            .set(CURLOPT_HTTPHEADER, transfer.headers.get())
            .set(CURLOPT_ACCEPT_ENCODING, "")
            .set(CURLOPT_PROTOCOLS_STR, "http,https")
            .set(CURLOPT_FOLLOWLOCATION, 0L)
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

    // Decides at the end of each header block whether this is the answer the page gets. libcurl
    // follows any 3xx that names a Location, whatever the code, so every such answer is a
    // redirect here too: it ends this transfer before a byte of its body is taken, and the next
    // one starts only if its target passes the allow-list.
    bool headers_complete(Transfer& transfer) {
        CURL* easy = transfer.easy.get();
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200 && status != 101)
            return true;
        char* current_url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current_url);
        std::string base = current_url ? current_url : "";
        auto location = find_header(transfer.response_headers, "location");
        if (status >= 300 && status < 400 && location && !location->empty()) {
            auto target = resolve_reference(base, *location);
            transfer.failure = judge_redirect(transfer, target);
            if (!transfer.failure) {
                transfer.redirect_to = std::move(target);
                transfer.redirect_status = status;
            }
            return false;
        }
        transfer.head_sent = true;
        transfer.body_empty = has_null_body(transfer.request->spec.method, status);
        transfer.idle_since = Clock::now();
        post_head(transfer.id,
                  ResponseHead{status, transfer.status_text, base, transfer.response_headers});
        return true;
    }

    std::optional<Error> judge_redirect(const Transfer& transfer,
                                        const std::optional<std::string>& target) const {
        long limit = transfer.request->spec.max_redirections.value_or(kDefaultRedirectLimit);
        if (limit <= 0)
            return Error{ErrorCategory::Refused,
                         "error sending request: redirects are not allowed"};
        if (transfer.redirects >= limit)
            return Error{ErrorCategory::Refused, "error sending request: too many redirects"};
        if (!target || !allow_list.allows(*target))
            return Error{ErrorCategory::Refused,
                         "error sending request: redirect outside the allow-list"};
        return std::nullopt;
    }

    static std::size_t on_body(char* data, std::size_t, std::size_t size, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        if (!transfer.head_sent)
            return size;
        // Bytes after a head that has no body end the transfer instead of being kept.
        if (transfer.body_empty)
            return 0;
        if (transfer.buffer.size() >= kBufferLimit) {
            transfer.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        transfer.buffer.append(data, size);
        return size;
    }

    void collect_finished() {
        while (auto finished = curl.next_finished(transfers)) {
            auto [found, code] = *finished;
            Transfer& done = *found->second;
            done.finished = true;
            if (done.redirect_to) {
                follow_redirect(found);
                continue;
            }
            if (done.body_empty)
                done.failure.reset();
            else if (code != CURLE_OK && !done.failure)
                done.failure = error_from(code);
            if (!done.head_sent) {
                post_head(done.id, done.failure.value_or(Error{
                                       ErrorCategory::Network,
                                       "error sending request: no response from the server"}));
                transfers.erase(found);
                continue;
            }
            // What is left for the page is the buffer; the handle, its connection and the request
            // (which may hold a password) go now.
            done.easy.reset();
            done.headers.reset();
            done.request.reset();
        }
    }

    void follow_redirect(std::map<std::uint64_t, std::unique_ptr<Transfer>>::iterator found) {
        std::unique_ptr<Transfer> done = std::move(found->second);
        transfers.erase(found);
        auto target = ParsedUrl::parse(*done->redirect_to);
        if (!target)
            return post_head(done->id, target.error());
        RequestSpec next = redirected(std::move(done->request->spec), done->redirect_status,
                                      done->request->url, target.value(), *done->redirect_to);
        start(done->id,
              std::make_unique<MainSide::Opened>(
                  MainSide::Opened{std::move(target.value()), std::move(next)}),
              done->redirects + 1);
    }

    void want_read(std::uint64_t id) {
        auto found = transfers.find(id);
        if (found == transfers.end())
            return post_chunk(id, Error{ErrorCategory::NotFound, "unknown response body"});
        Transfer& transfer = *found->second;
        ++transfer.reads_wanted;
        if (transfer.paused) {
            transfer.paused = false;
            curl_easy_pause(transfer.easy.get(), CURLPAUSE_CONT);
        }
    }

    void deliver_reads() {
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& transfer = *it->second;
            while (transfer.reads_wanted > 0 && !transfer.buffer.empty()) {
                --transfer.reads_wanted;
                transfer.idle_since = Clock::now();
                std::string chunk;
                if (transfer.buffer.size() <= kChunkLimit) {
                    chunk.swap(transfer.buffer);
                } else {
                    chunk = transfer.buffer.substr(0, kChunkLimit);
                    transfer.buffer.erase(0, kChunkLimit);
                }
                chunk.push_back('\0');
                post_chunk(transfer.id, std::move(chunk));
            }
            if (transfer.reads_wanted == 0 || !transfer.finished) {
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

    // A request not sent, or a body with no read pending and none asked for, within the idle
    // limit has been forgotten by the page (or the page is gone).
    void abandon_idle() {
        const auto now = Clock::now();
        std::erase_if(held, [&](const auto& item) {
            if (now - item.second.since < idle_limit)
                return false;
            post_unsent_abandoned(item.first);
            return true;
        });
        for (auto it = transfers.begin(); it != transfers.end();) {
            const Transfer& transfer = *it->second;
            if (!transfer.head_sent || transfer.reads_wanted > 0 ||
                now - transfer.idle_since < idle_limit) {
                ++it;
                continue;
            }
            post_abandoned(transfer.id);
            if (!transfer.finished)
                curl_multi_remove_handle(multi(), transfer.easy.get());
            it = transfers.erase(it);
        }
    }

    void drop(std::uint64_t id) {
        held.erase(id);
        auto found = transfers.find(id);
        if (found == transfers.end())
            return;
        if (!found->second->finished)
            curl_multi_remove_handle(multi(), found->second->easy.get());
        transfers.erase(found);
    }

    void drop_all() {
        held.clear();
        while (!transfers.empty())
            drop(transfers.begin()->first);
    }
};

Egress::Egress(AllowList allow_list, platform::Executor& executor,
               std::chrono::milliseconds idle_limit)
    : m_main(std::make_shared<MainSide>(std::move(allow_list))) {
    static std::once_flag curl_ready;
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_worker = std::make_unique<Worker>(m_main->allow_list, executor, m_main, idle_limit);
}

Egress::~Egress() = default;

Result<std::uint64_t> Egress::open(RequestSpec spec) {
    if (!is_token(spec.method))
        return Error{ErrorCategory::InvalidArgument, "invalid HTTP method"};
    if (is_listed(spec.method, kForbiddenMethods))
        return Error{ErrorCategory::Refused, "HTTP method not allowed: " + spec.method};
    for (const auto& [name, value] : spec.headers) {
        if (!is_token(name) || !is_header_value(value))
            return Error{ErrorCategory::InvalidArgument, "invalid HTTP header"};
        if (is_listed(name, kFramingHeaders))
            return Error{ErrorCategory::Refused, "HTTP header not allowed: " + name};
    }
    auto url = ParsedUrl::parse(spec.url);
    if (!url || !m_main->allow_list.allows(spec.url))
        return Error{ErrorCategory::Refused,
                     "url not allowed on the configured scope: " + spec.url};
    if (m_main->unsent.size() >= kUnsentLimit)
        return Error{ErrorCategory::Refused, "too many requests are opened and not sent"};
    const std::size_t bytes = held_bytes(spec);
    if (bytes > kUnsentBytesLimit - m_main->unsent_bytes)
        return Error{ErrorCategory::Refused,
                     "the requests opened and not sent would hold too many bytes"};
    std::uint64_t id = m_main->next_id++;
    m_main->unsent.emplace(id, bytes);
    m_main->unsent_bytes += bytes;
    m_worker->push({Worker::Command::Kind::Hold, id,
                    std::make_unique<MainSide::Opened>(
                        MainSide::Opened{std::move(url.value()), std::move(spec)})});
    return id;
}

void Egress::send(std::uint64_t request_id, Callback<ResponseHead> done) {
    if (!m_main->take_unsent(request_id))
        return done(Error{ErrorCategory::NotFound, "unknown request"});
    m_main->sends[request_id] = std::move(done);
    m_worker->push({Worker::Command::Kind::Start, request_id, nullptr});
}

void Egress::read_body(std::uint64_t body_id, Callback<std::string> done) {
    if (!m_main->bodies.contains(body_id))
        return done(Error{ErrorCategory::NotFound, "unknown response body"});
    auto& waiting = m_main->reads[body_id];
    if (waiting.size() >= kReadsAhead)
        return done(Error{ErrorCategory::Refused, "too many reads of this body are pending"});
    waiting.push_back(std::move(done));
    m_worker->push({Worker::Command::Kind::Read, body_id, nullptr});
}

void Egress::cancel(std::uint64_t request_id) {
    m_main->take_unsent(request_id);
    if (auto send = m_main->sends.find(request_id); send != m_main->sends.end()) {
        auto done = std::move(send->second);
        m_main->sends.erase(send);
        done(Error{ErrorCategory::Cancelled, "request cancelled"});
    }
    cancel_body(request_id);
}

void Egress::cancel_body(std::uint64_t body_id) {
    m_main->bodies.erase(body_id);
    m_main->reads_failed(body_id, Error{ErrorCategory::Cancelled, "response body cancelled"});
    m_worker->push({Worker::Command::Kind::Drop, body_id, nullptr});
}

std::size_t Egress::live_transfers() const {
    return m_worker->live.load();
}

} // namespace cinavo::egress

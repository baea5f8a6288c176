/*
 * Registers the host's own commands with the dispatcher. The platform name is answered on the
 * spot; the token and download commands hand their work to run_blocking_job, which runs it on the
 * blocking pool and posts the outcome back to the main thread. The handlers hold references to the
 * credential store and the executor, so both must outlive the handlers and the jobs still queued.
 */
#include "commands/host_commands.hpp"

#include "platform/url_opener.hpp"

#include <exception>

namespace cinavo::commands {
namespace {

using bridge::Json;
using bridge::ReplyPtr;

// Runs one job on the blocking pool. If the job cannot start or ends abnormally, the call answers
// with the command's fixed sentence; the job's own failures keep their description.
template <class Job>
void run_blocking_job(platform::Executor& executor, ReplyPtr reply, std::string_view job_failed,
                      Job job) {
    // The reply is handed on, never copied, so its last owner is always the main thread.
    bool queued =
        executor.run_blocking([&executor, reply, job_failed, job = std::move(job)]() mutable {
            // The sentence is held as a view until the job runs, so its text must outlive the call
            // that queued it.
            Result<Json> result = Error{ErrorCategory::Internal, std::string(job_failed)};
            try {
                result = job();
            } catch (const std::exception&) {
                result = Error{ErrorCategory::Internal, std::string(job_failed)};
            }
            // The page is answered from the main thread because WebKit objects belong there and
            // the reply's answered flag has no locking.
            executor.post_to_main([reply = std::move(reply), result = std::move(result)]() mutable {
                reply->settle(std::move(result));
            });
        });
    if (!queued)
        reply->reject(std::string(job_failed));
}

} // namespace

// The handler stores a view of the name, so the text behind `platform` must live as long as the
// dispatcher.
void add_platform_command(bridge::Dispatcher& dispatcher, std::string_view platform) {
    dispatcher.add("desktop_platform", {},
                   [platform](const Json&, ReplyPtr reply) { reply->resolve(platform); });
}

void add_token_commands(bridge::Dispatcher& dispatcher, credentials::CredentialStore& store,
                        platform::Executor& executor) {
    dispatcher.add("get_access_token", {}, [&store, &executor](const Json&, ReplyPtr reply) {
        run_blocking_job(executor, std::move(reply), kReadFailed, [&store]() -> Result<Json> {
            auto token = store.read();
            if (!token)
                return token.error();
            // An empty store is not a failure: the page receives null when there is no token, and
            // a rejection only when reading fails.
            return token.value() ? Json(*token.value()) : Json(nullptr);
        });
    });
    dispatcher.add("set_access_token", {{"token", bridge::ArgType::String}},
                   [&store, &executor](const Json& args, ReplyPtr reply) {
                       // Indexing a const JSON object needs the key to exist; the argument spec
                       // guarantees that, and a string, before the handler runs. The token is
                       // copied out because `args` is gone by the time the job runs.
                       auto token = args["token"].get<std::string>();
                       // The store takes the secret as C text and would keep only what precedes a
                       // NUL, answering success for a token that was never stored.
                       if (token.find('\0') != std::string::npos)
                           return reply->reject(std::string(kTokenWithNul));
                       run_blocking_job(executor, std::move(reply), kSaveFailed,
                                        [&store, token = std::move(token)]() -> Result<Json> {
                                            auto written = store.write(token);
                                            if (!written)
                                                return written.error();
                                            return Json(nullptr);
                                        });
                   });
    dispatcher.add("clear_access_token", {}, [&store, &executor](const Json&, ReplyPtr reply) {
        run_blocking_job(executor, std::move(reply), kClearFailed, [&store]() -> Result<Json> {
            auto erased = store.erase();
            if (!erased)
                return erased.error();
            return Json(nullptr);
        });
    });
}

void add_download_command(bridge::Dispatcher& dispatcher, platform::Executor& executor,
                          DownloadHandOff hand_off) {
    dispatcher.add(
        "open_app_download", {{"url", bridge::ArgType::String}},
        [&executor, hand_off = std::move(hand_off)](const Json& args, ReplyPtr reply) {
            auto url = args["url"].get<std::string>();
            // The address is checked before anything is queued, so the opener only receives one
            // that passed. On Linux, the prefix followed by `1.4.0/Cinavo_1.4.0_amd64.deb` is
            // accepted, while `1.04.0` in both places fails on the leading zero, and differing
            // versions in folder and file name fail too.
            if (!is_release_download_url(url, hand_off.prefix, hand_off.platform))
                return reply->reject(std::string(kInvalidDownloadUrl));
            // The opener is copied for each job because the handler keeps its own for later calls;
            // the address is used once and can be moved.
            run_blocking_job(
                executor, std::move(reply), kDownloadPageFailed,
                [opener = hand_off.opener, url = std::move(url)]() -> Result<Json> {
                    // An opener that reports failure gives the same sentence as a job that could
                    // not be queued, so the page sees one text for both.
                    if (!platform::run_url_opener(opener, url))
                        return Error{ErrorCategory::Platform, std::string(kDownloadPageFailed)};
                    return Json(nullptr);
                });
        });
}

} // namespace cinavo::commands

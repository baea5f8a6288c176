#include "files/file_operations.hpp"

#include "files/download_answer.hpp"
#include "files/downloads_folder.hpp"
#include "files/resume_token.hpp"

namespace cinavo::files {
namespace {

using bridge::ArgType;
using bridge::Json;
using bridge::ReplyPtr;

// The folder is opened afresh for each call, so a folder the user removed meanwhile is made
// again rather than written through a stale descriptor.
template <class Operation>
void with_folder(const std::filesystem::path& folder, const ReplyPtr& reply, Operation operation) {
    auto opened = DownloadsFolder::open(folder);
    if (!opened)
        return reply->reject(opened.error().message);
    operation(opened.value());
}

Result<egress::HeaderList> read_headers(const Json& object) {
    egress::HeaderList headers;
    for (const auto& [name, value] : object.items()) {
        if (!value.is_string())
            return Error{ErrorCategory::InvalidArgument, "سرآیند درخواست دانلود معتبر نیست."};
        headers.emplace_back(name, value.get<std::string>());
    }
    return headers;
}

TransferDone answer_with(ReplyPtr reply, std::string name) {
    return [reply = std::move(reply),
            name = std::move(name)](Result<std::optional<std::uint64_t>> outcome) {
        if (!outcome)
            return reply->reject(outcome.error().message);
        if (!outcome.value())
            return reply->resolve(nullptr);
        reply->resolve(Json{{"uri", download_address(name)}, {"size", *outcome.value()}});
    };
}

Result<std::optional<std::uint64_t>> read_expected_size(const Json& args) {
    auto found = args.find("expectedSize");
    if (found == args.end() || found->is_null())
        return std::optional<std::uint64_t>();
    if (!found->is_number_unsigned())
        return Error{ErrorCategory::InvalidArgument,
                     "argument `expectedSize` must be a size in bytes"};
    return std::optional<std::uint64_t>(found->get<std::uint64_t>());
}

Result<TransferSpec> read_transfer(const Json& args) {
    auto headers = read_headers(args["headers"]);
    if (!headers)
        return headers.error();
    auto expected_size = read_expected_size(args);
    if (!expected_size)
        return expected_size.error();
    return TransferSpec{args["id"].get<std::string>(),
                        args["url"].get<std::string>(),
                        args["name"].get<std::string>(),
                        std::move(headers.value()),
                        TransferSpec::Kind::Start,
                        {},
                        expected_size.value()};
}

} // namespace

void add_file_operations(bridge::Dispatcher& dispatcher, Transfers& transfers,
                         std::filesystem::path folder) {
    dispatcher.add("files.downloads_directory", {}, [folder](const Json&, ReplyPtr reply) {
        with_folder(folder, reply, [&](const DownloadsFolder& opened) {
            reply->resolve(Json{{"uri", opened.uri()}});
        });
    });
    dispatcher.add("files.exists", {{"name", ArgType::String}},
                   [folder](const Json& args, ReplyPtr reply) {
                       with_folder(folder, reply, [&](const DownloadsFolder& opened) {
                           reply->settle([&]() -> Result<Json> {
                               auto found = opened.exists(args["name"].get<std::string>());
                               if (!found)
                                   return found.error();
                               return Json(found.value());
                           }());
                       });
                   });
    dispatcher.add("files.size", {{"name", ArgType::String}},
                   [folder](const Json& args, ReplyPtr reply) {
                       with_folder(folder, reply, [&](const DownloadsFolder& opened) {
                           reply->settle([&]() -> Result<Json> {
                               auto size = opened.size(args["name"].get<std::string>());
                               if (!size)
                                   return size.error();
                               return size.value() ? Json(*size.value()) : Json(nullptr);
                           }());
                       });
                   });
    dispatcher.add("files.delete", {{"name", ArgType::String}},
                   [folder](const Json& args, ReplyPtr reply) {
                       with_folder(folder, reply, [&](const DownloadsFolder& opened) {
                           auto removed = opened.remove(args["name"].get<std::string>());
                           if (!removed)
                               return reply->reject(removed.error().message);
                           reply->resolve(nullptr);
                       });
                   });
    dispatcher.add("files.address", {{"name", ArgType::String}},
                   [](const Json& args, ReplyPtr reply) {
                       const auto name = args["name"].get<std::string>();
                       if (!is_plain_file_name(name))
                           return reply->reject(std::string(kInvalidName));
                       reply->resolve(download_address(name));
                   });

    const std::vector<bridge::ArgSpec> transfer_args{
        {"id", ArgType::String},
        {"url", ArgType::String},
        {"name", ArgType::String},
        {"headers", ArgType::Object},
        {"expectedSize", ArgType::Number, bridge::Presence::Optional}};
    dispatcher.add("transfers.start", transfer_args,
                   [&transfers](const Json& args, ReplyPtr reply) {
                       auto spec = read_transfer(args);
                       if (!spec)
                           return reply->reject(spec.error().message);
                       std::string name = spec.value().name;
                       transfers.start(std::move(spec.value()),
                                       answer_with(std::move(reply), std::move(name)));
                   });
    auto resume_args = transfer_args;
    resume_args.push_back({"resumeToken", ArgType::String});
    dispatcher.add("transfers.resume", resume_args, [&transfers](const Json& args, ReplyPtr reply) {
        auto spec = read_transfer(args);
        if (!spec)
            return reply->reject(spec.error().message);
        auto token = decode_token(args["resumeToken"].get<std::string>());
        if (!token || token.value().name != spec.value().name)
            return reply->reject(std::string(kInvalidToken));
        spec.value().kind = TransferSpec::Kind::Resume;
        spec.value().validator = std::move(token.value().validator);
        std::string name = spec.value().name;
        transfers.start(std::move(spec.value()), answer_with(std::move(reply), std::move(name)));
    });
    dispatcher.add("transfers.pause", {{"id", ArgType::String}},
                   [&transfers](const Json& args, ReplyPtr reply) {
                       transfers.pause(args["id"].get<std::string>(),
                                       [reply](Result<std::string> token) {
                                           if (!token)
                                               return reply->reject(token.error().message);
                                           reply->resolve(Json{{"resumeToken", token.value()}});
                                       });
                   });
    dispatcher.add("transfers.cancel", {{"id", ArgType::String}},
                   [&transfers](const Json& args, ReplyPtr reply) {
                       transfers.cancel(args["id"].get<std::string>());
                       reply->resolve(nullptr);
                   });
    dispatcher.add("transfers.release", {{"id", ArgType::String}},
                   [&transfers](const Json& args, ReplyPtr reply) {
                       transfers.release(args["id"].get<std::string>());
                       reply->resolve(nullptr);
                   });
}

Json progress_json(const TransferProgress& progress) {
    return Json{{"id", progress.id},
                {"written", progress.written},
                {"total", progress.total ? Json(*progress.total) : Json(nullptr)},
                {"resumeToken", progress.resume_token}};
}

} // namespace cinavo::files

// POSIX process start, shared by every desktop platform that has one.
#include "platform/url_opener.hpp"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace cinavo::platform {

Result<void> run_url_opener(const std::string& opener, const std::string& url) {
    std::string program = opener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // glibc's posix_spawn reports a failed exec (missing or not executable opener) as its result.
    int started = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (started != 0)
        return Error{ErrorCategory::Platform, std::strerror(started)};

    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            return Error{ErrorCategory::Platform, std::strerror(errno)};
    }
    if (!WIFEXITED(status))
        return Error{ErrorCategory::Platform, "the URL opener was ended by a signal"};
    if (WEXITSTATUS(status) != 0)
        return Error{ErrorCategory::Platform, "the URL opener failed"};
    return {};
}

} // namespace cinavo::platform

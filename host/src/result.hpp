#pragma once

#include <string>
#include <utility>
#include <variant>

namespace cinavo {

// What kind of failure an error is, for callers that act on the kind rather than the text.
enum class ErrorCategory {
    // The caller's input is malformed: a bad argument, URL, header or body.
    InvalidArgument,
    // The input is well formed but a rule forbids it: the allow-list, a window already open.
    Refused,
    // The id or entry named does not exist (any more).
    NotFound,
    // The operation was cancelled before it finished.
    Cancelled,
    // The network or the remote server failed the transfer.
    Network,
    // A service of the operating system failed: the credential store, the toolkit.
    Platform,
    // The host itself failed: out of memory, a library refused a setting, a job ended abnormally.
    Internal,
};

// A failed operation: its kind, and the text bridge calls reject with verbatim.
struct Error {
    ErrorCategory category;
    std::string message;
};

// A value or the reason there is none. The standard library's std::expected is C++23; this is the
// small subset the host needs at its module edges.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_state); }
    const T& value() const { return std::get<0>(m_state); }
    const Error& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    Error m_error{ErrorCategory::Internal, {}};
    bool m_failed = false;
};

} // namespace cinavo

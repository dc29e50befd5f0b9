#pragma once
// A value or one human-readable error message: the only way failures cross module boundaries.
#include <optional>
#include <string>
#include <utility>

namespace velmar {

// The value of a step that succeeds with nothing to answer: Outcome<Done>.
struct Done {};

template <class T>
class Outcome {
public:
    static Outcome ok(T value) {
        Outcome o;
        o.value_.emplace(std::move(value));
        return o;
    }
    static Outcome fail(std::string message) {
        Outcome o;
        o.error_ = std::move(message);
        return o;
    }

    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const std::string& error() const { return error_; }

private:
    Outcome() = default;
    std::optional<T> value_;
    std::string error_;
};

}  // namespace velmar

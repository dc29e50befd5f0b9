#pragma once
// The answer to one call of the page: the commands make it, the bridge delivers it.
#include <functional>
#include <string>

namespace velmar::util {

// ok: `text` is the JSON text of the value; otherwise `text` is the one error string.
struct Reply {
    bool ok;
    std::string text;
};

// Called exactly once per call; may be called from any thread.
using Responder = std::function<void(Reply)>;

inline Reply reply_value(std::string json_text) {
    return {true, std::move(json_text)};
}
inline Reply reply_error(std::string message) {
    return {false, std::move(message)};
}

}  // namespace velmar::util

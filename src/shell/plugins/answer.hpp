#pragma once
// What every plug-in answers with.
#include <string>
#include <string_view>

#include "report/json.hpp"
#include "shell/plugin.hpp"

namespace velmar::shell::plugins {

inline std::string json_string(std::string_view text) {
    std::string out;
    report::append_json_string(out, text);
    return out;
}

// null for done, the error text otherwise.
inline void answer(Responder& respond, const Outcome<Done>& done) {
    respond(done ? reply_value("null") : reply_error(done.error()));
}

}  // namespace velmar::shell::plugins

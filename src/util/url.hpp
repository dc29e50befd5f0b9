#pragma once
// A web, mail or phone address as the system's opener reads it.
#include <string>
#include <string_view>

#include "util/outcome.hpp"

namespace velmar::util {

struct ParsedUrl {
    std::string scheme;     // lower case, without the colon
    std::string_view rest;  // everything after the colon
};

// The text as exactly one URL: valid UTF-8 without any control character or white space, a
// scheme (a letter, then letters, digits, "+", "-" or ".") with its colon and something after
// it; http and https also need "//" and a host. Error: why it is none, for the user.
Outcome<ParsedUrl> parse_url(std::string_view text);

}  // namespace velmar::util

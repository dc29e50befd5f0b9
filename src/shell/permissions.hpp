#pragma once
// The grants of one window, read from the compiled-in permissions.json. A plug-in operation is
// allowed only when its grant is listed; a grant may carry a scope of URL patterns.
#include <string>
#include <string_view>
#include <vector>

#include "report/json.hpp"
#include "util/outcome.hpp"

namespace velmar::shell {

// "*" matches any run of characters (also none); every other character matches itself.
bool matches_pattern(std::string_view pattern, std::string_view text);

class PermissionSet {
  public:
    struct Grant {
        std::string identifier;              // "<plugin>:allow-<operation with dashes>"
        std::vector<std::string> url_scope;  // patterns; empty: no scope
    };

    // The grants that the file gives to `window_label`; a file that is malformed is refused.
    static Outcome<PermissionSet> parse(std::string_view json_text, std::string_view window_label);

    // Whether the page may call `operation` of `plugin` with `args`. The error names the call.
    Outcome<Done> check(std::string_view plugin, std::string_view operation,
                        const report::JsonValue& args) const;

    const std::string& window_label() const { return window_; }
    const std::vector<Grant>& grants() const { return grants_; }

  private:
    std::string window_;
    std::vector<Grant> grants_;
};

}  // namespace velmar::shell

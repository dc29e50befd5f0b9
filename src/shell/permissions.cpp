/*
 * Builds one window's grant list from the permissions JSON and checks page calls against it. parse
 * keeps grants only when the window's label is in the file's windows list. check turns a plugin
 * and operation into a grant identifier and looks for the first grant with it. When that grant has
 * URL patterns, the url argument must be one parsable URL that matches a pattern. matches_pattern
 * is the wildcard matcher behind those scopes.
 */
#include "shell/permissions.hpp"

#include <algorithm>

#include "util/text.hpp"
#include "util/url.hpp"

namespace velmar::shell {

using report::JsonValue;

// Example: "a*c" against "abbc": after 'a', the star records resume 1. 'c' then fails on both
// 'b's, each failure moving resume on by one, until 'c' meets 'c' and the pattern ends with the
// text.
bool matches_pattern(std::string_view pattern, std::string_view text) {
    // Greedy matching with one back-tracking point: enough for "*" as the only wildcard.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Outcome<PermissionSet> PermissionSet::parse(std::string_view json_text,
                                            std::string_view window_label) {
    using Result = Outcome<PermissionSet>;
    auto parsed = report::parse_json(json_text);
    if (!parsed) return Result::fail("permissions: " + parsed.error());
    const JsonValue& root = parsed.value();
    const JsonValue* windows = root.is_object() ? root.find("windows") : nullptr;
    const JsonValue* permissions = root.is_object() ? root.find("permissions") : nullptr;
    if (!windows || !windows->is_array() || !permissions || !permissions->is_array()) {
        return Result::fail("permissions: windows and permissions must be lists");
    }
    PermissionSet set;
    set.window_ = std::string(window_label);
    const auto& labels = windows->as_array();
    const bool applies = std::any_of(labels.begin(), labels.end(), [&](const JsonValue& l) {
        return l.is_string() && l.as_string() == window_label;
    });
    // A file that does not name the window gives an empty set, not an error, and its permissions
    // entries go unchecked; check then refuses every call.
    if (!applies) return Result::ok(std::move(set));

    for (const JsonValue& entry : permissions->as_array()) {
        Grant grant;
        if (entry.is_string()) {
            grant.identifier = entry.as_string();
        } else if (const std::string* id =
                       entry.is_object() ? entry.find_string("identifier") : nullptr) {
            grant.identifier = *id;
            const JsonValue* allow = entry.find("allow");
            // A scoped grant thus always has at least one pattern, which keeps an empty url_scope
            // meaning unscoped.
            if (!allow || !allow->is_array() || allow->as_array().empty()) {
                return Result::fail("permissions: " + *id + " has no allow list");
            }
            for (const JsonValue& a : allow->as_array()) {
                const std::string* url = a.is_object() ? a.find_string("url") : nullptr;
                if (!url) return Result::fail("permissions: " + *id + " has an entry without url");
                grant.url_scope.push_back(*url);
            }
        } else {
            return Result::fail("permissions: an entry is neither a name nor an object");
        }
        // Only the presence of ":allow-" is checked; an identifier naming no real operation is
        // kept and simply never matches.
        if (grant.identifier.find(":allow-") == std::string::npos) {
            return Result::fail("permissions: " + grant.identifier + " is not a grant");
        }
        set.grants_.push_back(std::move(grant));
    }
    return Result::ok(std::move(set));
}

Outcome<Done> PermissionSet::check(std::string_view plugin, std::string_view operation,
                                   const JsonValue& args) const {
    // Example: plugin "opener" with operation "open_url" looks for "opener:allow-open-url" and is
    // named "opener.open_url" in errors.
    std::string wanted = std::string(plugin) + ":allow-";
    for (char c : operation) wanted += c == '_' ? '-' : c;
    const std::string call = std::string(plugin) + "." + std::string(operation);
    for (const Grant& grant : grants_) {
        // Every path below returns, so only the first grant with this identifier counts, even if a
        // later duplicate has other patterns.
        if (grant.identifier != wanted) continue;
        if (grant.url_scope.empty()) return Outcome<Done>::ok({});
        const report::TextArgument arg = report::text_argument(args, call, "url");
        if (arg.error) return Outcome<Done>::fail(*arg.error);
        const std::string* url = arg.value;
        // The patterns are matched only against text that is one URL: a line break or a blank
        // could carry a second address past them.
        if (auto parsed = util::parse_url(*url); !parsed) {
            return Outcome<Done>::fail(call + " not allowed on window " + window_ + ": " +
                                       util::truncate_chars(*url, 200) + " is no URL (" +
                                       parsed.error() + ")");
        }
        // Patterns are matched against the raw argument text, not the parsed URL.
        for (const auto& pattern : grant.url_scope) {
            if (matches_pattern(pattern, *url)) return Outcome<Done>::ok({});
        }
        return Outcome<Done>::fail(call + " not allowed on window " + window_ + ": " +
                                   util::truncate_chars(*url, 200) +
                                   " is outside the allowed URLs");
    }
    return Outcome<Done>::fail(call + " not allowed on window " + window_);
}

}  // namespace velmar::shell

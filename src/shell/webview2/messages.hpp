#pragma once
// How the bridge's calls travel through WebView2's web messages, which carry no answers: the page
// posts {seq, text} with the bridge's message text, and the window posts back {seq, ok, text}
// with that call's answer, which the page script matches to the waiting promise by `seq`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/reply.hpp"

namespace velmar::shell::webview2 {

struct Envelope {
    std::uint64_t seq = 0;
    std::string text;  // the bridge's message
};

// The envelope in the JSON text of one web message, or nothing when it is not one: another JSON
// value, a `seq` that is not a whole number from 0 to 2^53, or a `text` that is not a string.
std::optional<Envelope> read_envelope(std::string_view json);

// The JSON text of the answer to the call `seq`.
std::string answer_message(std::uint64_t seq, const Reply& reply);

// The transport the bridge's page script sends with (a JavaScript expression whose value is a
// frozen function that takes the message text and returns a promise of the answer's text,
// rejected with the error string). Whatever it calls is taken when it is injected.
std::string_view transport_script();

// Runs `script` only in our page's top document: WebView2 adds document scripts to every frame.
std::string top_frame_only(std::string_view script);

}  // namespace velmar::shell::webview2

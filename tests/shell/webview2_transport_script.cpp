// Prints the WebView2 transport's page script, which the Node test runs against a stand-in of
// the webview's `chrome.webview` object.
#include <iostream>

#include "shell/webview2/messages.hpp"

int main() {
    std::cout << velmar::shell::webview2::transport_script();
}

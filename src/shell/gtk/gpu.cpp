#include <string_view>

#include "shell/gtk/parts.hpp"

namespace velmar::shell::gtk {

bool has_gpu_render_node() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (std::string_view(name).starts_with("renderD")) found = true;
    }
    g_dir_close(dir);
    return found;
}

void tell_page_unaccelerated(WebKitUserContentManager* content) {
    // At document start the root element exists and nothing has been painted yet.
    add_page_script(content, "document.documentElement.classList.add('unaccelerated');");
}

}  // namespace velmar::shell::gtk

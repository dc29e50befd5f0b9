/*
 * Builds the texts the commands answer on failure: each joins a fixed phrase with the cause and
 * the path, URL or code involved, and returns a fresh string.
 */
#include "commands/messages.hpp"

namespace velmar::commands {
namespace {

// Concatenates the pieces in order with no separator; an empty list gives an empty string.
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view p : pieces) out += p;
    return out;
}

}  // namespace

std::string scan_aborted_message(std::string_view cause) {
    return join({"扫描任务异常终止：", cause});
}

std::string write_failed_message(std::string_view cause, std::string_view path) {
    return join({"写入文件失败：", cause, "（路径：", path, "）"});
}

std::string executable_path_message(std::string_view cause) {
    return join({"无法定位当前程序路径：", cause});
}

// The reply carries both the raw ShellExecuteW code and its reason, so even an unlisted code still
// says which number came back.
std::string elevation_failed_message(std::int64_t code) {
    return join({"以管理员身份重启失败（ShellExecuteW 返回 ", std::to_string(code), "，",
                 shell_execute_error_reason(code), "）"});
}

std::string elevation_unavailable_message(std::string_view reason) {
    return join({"以管理员身份重启失败：", reason});
}

std::string open_url_failed_message(std::string_view cause, std::string_view url) {
    return join({"无法打开链接：", cause, "（", url, "）"});
}

std::string open_path_failed_message(std::string_view cause, std::string_view path) {
    return join({"无法打开路径：", cause, "（", path, "）"});
}

// Only the codes 0, 2, 3, 5 and 31 get their own reason; every other value, including one of 33 or
// above, falls to the default text.
std::string_view shell_execute_error_reason(std::int64_t code) {
    switch (code) {
        case 0:
            return "系统资源不足";
        case 2:
            return "找不到可执行文件";
        case 3:
            return "找不到路径";
        case 5:
            return "UAC 被取消或权限不足";
        case 31:
            return "没有关联的应用程序";
        default:
            return "系统拒绝提权";
    }
}

}  // namespace velmar::commands

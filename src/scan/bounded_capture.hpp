#pragma once
// What a run keeps of one output stream of the child: a bounded prefix.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmar::scan {

// The most of one stream a run keeps: its messages use only a short prefix of it.
inline constexpr std::size_t kOutputLimit = 1024 * 1024;

struct CapturedOutput {
    std::string bytes;  // at most the limit, never ending inside a character it cut
    bool cut = false;   // the stream went on past the limit (the rest was read and dropped)
};

// Keeps the first `limit` bytes given to it and drops the rest.
class BoundedCapture {
  public:
    explicit BoundedCapture(std::size_t limit = kOutputLimit) : limit_(limit) {}
    void append(std::string_view chunk);
    const CapturedOutput& output() const { return output_; }
    CapturedOutput take() { return std::move(output_); }

  private:
    std::size_t limit_;
    CapturedOutput output_;
};

}  // namespace velmar::scan

#pragma once
// The security descriptor a private folder is created with.
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/private_folder.hpp"

namespace velmar::platform::win32 {

// An owner and a protected access list (nothing is inherited from the parent) that gives full
// control to each allowed account alone, passed on to every file and folder made in it. For
// FolderAccess::current_user the user of this process owns it and is the only one allowed; for
// FolderAccess::administrators the administrators own it, and they and the system are allowed,
// unless this token lacks the group (an elevated Backup Operator's): then its user owns it, is
// allowed beside them, and a high integrity label shuts out that user's unelevated programs.
class FolderDescriptor {
  public:
    // Nothing when the accounts cannot be looked up (the thread's last error tells why).
    static std::unique_ptr<FolderDescriptor> make(FolderAccess access);
    FolderDescriptor(const FolderDescriptor&) = delete;  // it points into its own buffers
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;

    SECURITY_DESCRIPTOR* get() { return &descriptor_; }

  private:
    FolderDescriptor() = default;
    std::vector<std::vector<unsigned char>> sids_;  // the owner first
    std::vector<unsigned char> acl_;
    std::vector<unsigned char> label_sid_;
    std::vector<unsigned char> label_;  // the mandatory label's list, when there is one
    SECURITY_DESCRIPTOR descriptor_{};
};

}  // namespace velmar::platform::win32

/*
 * Builds the security descriptor for a private folder. It picks account SIDs by FolderAccess and
 * by this token's groups, then sizes and fills a DACL with one inheritable full-access ACE per
 * SID. It makes the first SID the owner and marks the DACL protected. In the administrators case
 * without the group, it also attaches a SACL holding a high mandatory label. The descriptor points
 * into buffers that are members of the same object, so the object must not be copied while in use.
 */
#include "platform/win32/folder_access.hpp"

#include "platform/win32/administrators.hpp"
#include "platform/win32/handle.hpp"

namespace velmar::platform::win32 {

namespace {

std::vector<unsigned char> well_known_sid(WELL_KNOWN_SID_TYPE type) {
    // SECURITY_MAX_SID_SIZE fits any SID. CreateWellKnownSid writes the real length back into
    // size, and the vector shrinks to it. An empty vector means failure, and make then returns
    // nothing.
    std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

std::vector<unsigned char> token_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    Handle token(raw);
    DWORD size = 0;
    // This call passes no buffer and only reports the size needed; it fails by design, so its
    // result is ignored.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const unsigned char*>(sid);
    // The SID lies inside buffer, which dies on return, so its bytes are copied out by their
    // length.
    return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

}  // namespace

std::unique_ptr<FolderDescriptor> FolderDescriptor::make(FolderAccess access) {
    std::unique_ptr<FolderDescriptor> d(new FolderDescriptor());
    bool labelled = false;
    if (access == FolderAccess::administrators && holds_administrators()) {
        d->sids_.push_back(well_known_sid(WinBuiltinAdministratorsSid));
        d->sids_.push_back(well_known_sid(WinLocalSystemSid));
    } else if (access == FolderAccess::administrators) {
        // An elevated token without the group (a Backup Operator's) may not make them the owner,
        // and its collector must read its own script: the user owns it, and a high label keeps
        // out the same user's programs that run unelevated.
        d->sids_.push_back(token_user_sid());
        d->sids_.push_back(well_known_sid(WinBuiltinAdministratorsSid));
        d->sids_.push_back(well_known_sid(WinLocalSystemSid));
        labelled = true;
    } else {
        d->sids_.push_back(token_user_sid());
    }
    DWORD acl_size = sizeof(ACL);
    for (const auto& sid : d->sids_) {
        if (sid.empty()) return nullptr;
        // Each ACE takes its header struct minus the SidStart DWORD, which the SID itself
        // overlays, plus the SID's own length.
        acl_size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(sid.size());
    }
    d->acl_.assign(acl_size, 0);
    auto* acl = reinterpret_cast<ACL*>(d->acl_.data());
    if (!InitializeAcl(acl, acl_size, ACL_REVISION)) return nullptr;
    for (auto& sid : d->sids_) {
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                   FILE_ALL_ACCESS, sid.data()))
            return nullptr;
    }
    SECURITY_DESCRIPTOR* sd = &d->descriptor_;
    if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(sd, d->sids_.front().data(), FALSE) ||
        !SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return nullptr;
    if (labelled) {
        d->label_sid_ = well_known_sid(WinHighLabelSid);
        if (d->label_sid_.empty()) return nullptr;
        // Sized like the DACL: one mandatory-label ACE whose SidStart is overlaid by the label
        // SID.
        const DWORD label_size = sizeof(ACL) + sizeof(SYSTEM_MANDATORY_LABEL_ACE) -
                                 sizeof(DWORD) + static_cast<DWORD>(d->label_sid_.size());
        d->label_.assign(label_size, 0);
        auto* label = reinterpret_cast<ACL*>(d->label_.data());
        if (!InitializeAcl(label, label_size, ACL_REVISION) ||
            !AddMandatoryAce(label, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                             SYSTEM_MANDATORY_LABEL_NO_WRITE_UP | SYSTEM_MANDATORY_LABEL_NO_READ_UP,
                             d->label_sid_.data()) ||
            !SetSecurityDescriptorSacl(sd, TRUE, label, FALSE))
            return nullptr;
    }
    return d;
}

}  // namespace velmar::platform::win32

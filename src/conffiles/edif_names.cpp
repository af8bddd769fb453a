// The EDIF configuration's group and member name tests.
#include <string.h>

#include "../core/core.h"
#include "edif_names.h"

namespace {

// Compares the name with the words in turn through striscmp and answers 1 at the first equal one.
// The whole name has to match, so "rekey_config_2" is not "rekey_config". A null name answers 0
// before any comparison.
uint32_t one_of(const char *name, std::initializer_list<const char *> words)
{
    if (name == nullptr)
        return 0;
    for (const char *w : words)
        if (striscmp(name, w) == 0)
            return 1;
    return 0;
}

// Finds the part anywhere in the name with strstr, so case counts and other text may surround it.
// The null test comes first because strstr must not be given a null pointer.
uint32_t holds(const char *name, const char *part) { return name != nullptr && strstr(name, part) != nullptr ? 1 : 0; }

} // namespace

ZC_EXPORT uint32_t CoreIsAuthElsGroupStr(const char *name) { return one_of(name, {"auth-els"}); }
ZC_EXPORT uint32_t CoreIsDisabledRemotesGroupStr(const char *name) { return one_of(name, {"disabled_remotes"}); }
// "remote_1" answers 1, while "disabled_remotes" has no underscore after "remote" and answers 0.
ZC_EXPORT uint32_t CoreIsRemoteMemberGroupStr(const char *name) { return holds(name, "remote_"); }
ZC_EXPORT uint32_t CoreIsRekeyConfigGroupStr(const char *name) { return one_of(name, {"rekey_config"}); }

ZC_EXPORT uint32_t CoreIsRekeyMemberGroupStr(const char *name)
{
    // Both of these members contain "rekey_", so the substring test below would take them for
    // groups if they were not turned away first.
    if (one_of(name, {"rekey_time", "reauth_rekey_jitter"}) != 0)
        return 0;
    return holds(name, "rekey_");
}

ZC_EXPORT uint32_t CoreIsAuthElsMemberGroupStr(const char *name)
{
    return one_of(name, {"load", "vmware", "send_thread_count"});
}

ZC_EXPORT uint32_t CoreIsDisabledRemoteGroupMemberStr(const char *name)
{
    return one_of(name, {"wwpn", "wwpn_separator"});
}

ZC_EXPORT uint32_t CoreIsRekeyConfigGroupMemberStr(const char *name)
{
    return one_of(name, {"reauth_time", "rekey_time", "disable_encryption", "reauth_rekey_jitter",
                         "ike_auth_direct_child", "override_lower_limits", "key_size"});
}

ZC_EXPORT uint32_t CoreIsSharedSecretConfigGroupStr(const char *name) { return one_of(name, {"shared_secret_config"}); }
// The trailing underscore keeps the member "shared_secret" out, but "shared_secret_config" does
// contain the part and answers 1.
ZC_EXPORT uint32_t CoreIsSharedSecretGroupStr(const char *name) { return holds(name, "shared_secret_"); }
ZC_EXPORT uint32_t CoreIsSharedSecretGroupMemberStr(const char *name) { return one_of(name, {"shared_secret"}); }
ZC_EXPORT uint32_t CoreIsAlgorithmConfigGroupStr(const char *name) { return one_of(name, {"algorithm_config"}); }

ZC_EXPORT uint32_t CoreIsAlgorithmConfigGroupMemberStr(const char *name)
{
    return one_of(name, {"esp_proposal", "ike_proposal"});
}

ZC_EXPORT uint32_t CoreIsAlgorithmConfigGroupMemberEspStr(const char *name) { return one_of(name, {"esp_proposal"}); }
ZC_EXPORT uint32_t CoreIsAlgorithmConfigGroupMemberIkeStr(const char *name) { return one_of(name, {"ike_proposal"}); }

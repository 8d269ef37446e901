#include "app/accounts/account_registration.h"

#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/skin_pattern.h"
#include "app/screen.h"

namespace app {

namespace {

constexpr const char* kLogSender = "sip_dial_process";

// The interval text as seconds; a text that is no positive number gives 0, the engine default.
unsigned RegistrationInterval(const std::string& text) {
    const int seconds = ParseNumber(text);
    return seconds > 0 ? static_cast<unsigned>(seconds) : 0;
}

}  // namespace

sua::AccConfig SipAccountConfig(const AccountSlot& slot) {
    sua::AccConfig config;
    sua::acc_config_default(&config);
    config.id = "sip:" + slot.reg_user + "@" + slot.reg_srv;
    if (!slot.phone_type) {
        config.reg_uri = config.id;
        config.reg_timeout = RegistrationInterval(slot.reg_timeout);
    }
    config.cred_info.push_back(sua::CredInfo{"*", "digest", slot.reg_user, 0, slot.reg_pwd});
    return config;
}

int AddSipAccount(const AccountSlot& slot) {
    sua::AccId id = sua::INVALID_ID;
    if (sua::acc_add(SipAccountConfig(slot), false, &id) != sua::SUCCESS) {
        sua::perror(kLogSender, "Error operating sip account", 0);
        return -1;
    }
    return id;
}

std::string_view RegStatusLabel(int status, bool enabled) {
    switch (status) {
        case 200: return kStatusOnline;
        case 403: return kStatusPasswordError;
        case 404: return kStatusAccountError;
        case 408:
        case 503: return enabled ? kStatusTimeout : std::string_view();
        default: return enabled ? kStatusRetryCode : std::string_view();
    }
}

void RegisterLoadedSlot(size_t k) {
    const AccountSlot& slot = g_accounts[k];
    MarkAccountRegistered(k, false);
    if (slot.is_enable) {
        SetAccountEngineId(k, AddSipAccount(slot));
        if (slot.is_default) SetDefaultAccount(k);
        SetAccountStatus(k, SkinText(kStatusRegistering));
    } else {
        SetAccountEngineId(k, -1);
        SetAccountStatus(k, SkinText(kStatusDisabled));
    }
}

void OnRegState(const sua::AccInfo& info) {
    if (info.status == 0) return;
    for (size_t k = 0; k < ACCOUNT_SLOT_COUNT; ++k) {
        const AccountSlot& slot = g_accounts[k];
        // The id may have gone to another account since the report was made.
        if (slot.reg_srv.empty() || slot.acc_id != info.id || SipAccountConfig(slot).id != info.acc_uri) continue;
        MarkAccountRegistered(k, info.status == 200);
        const std::string_view label = RegStatusLabel(info.status, slot.is_enable);
        if (label == kStatusRetryCode) {
            SetAccountStatus(k, FillSkinPattern(SkinText(label), std::to_string(info.status)));
        } else if (!label.empty()) {
            SetAccountStatus(k, SkinText(label));
        }
        return;
    }
}

void OnReregisterTick() {
    if (DefaultAccountIsDeskPhone()) return;
    for (size_t k = 0; k < ACCOUNT_SLOT_COUNT; ++k) {
        const AccountSlot& slot = g_accounts[k];
        if (slot.reg_srv.empty() || !slot.is_enable || slot.registered || slot.acc_id == -1) continue;
        sua::acc_del(slot.acc_id);
        SetAccountEngineId(k, AddSipAccount(slot));
    }
}

}  // namespace app

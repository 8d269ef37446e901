#include "sua/sip/accounts.h"

#include <osipparser2/osip_parser.h>

#include <array>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <optional>

#include "sua/sip/digest.h"
#include "sua/sip/registration.h"

namespace sua {
namespace sip {
namespace {

constexpr auto kUnregisterWait = std::chrono::seconds(2);

struct Account {
    AccConfig config;
    bool is_default = false;
    std::string user;
    std::string host;  // where our contact is seen from: the registrar, else the id's host
    unsigned port = 5060;
    std::shared_ptr<Registration> registration;  // null without registrar URI
};

struct AccountTable {
    std::array<std::optional<Account>, MAX_ACCOUNTS> slots;
    std::function<void(AccId)> on_reg_state;
    // The account as the report running now found it; acc_get_info inside the callback shows
    // this, so that an account deleted and added again meanwhile is not read in its place.
    const AccInfo* reported = nullptr;
};

// Owned by the SIP worker.
AccountTable& table() {
    static AccountTable accounts;
    return accounts;
}

Account* find(AccId acc) {
    if (acc < 0 || acc >= static_cast<AccId>(MAX_ACCOUNTS)) return nullptr;
    auto& slot = table().slots[static_cast<size_t>(acc)];
    return slot ? &*slot : nullptr;
}

bool parse_sip_uri(const std::string& text, std::string* user, std::string* host, unsigned* port) {
    osip_uri_t* uri = nullptr;
    if (text.empty() || osip_uri_init(&uri) != OSIP_SUCCESS) return false;
    bool ok = osip_uri_parse(uri, text.c_str()) == OSIP_SUCCESS && uri->scheme && uri->host &&
              (strcasecmp(uri->scheme, "sip") == 0);
    if (ok) {
        *user = uri->username ? uri->username : "";
        *host = uri->host;
        *port = uri->port ? static_cast<unsigned>(std::atoi(uri->port)) : 5060;
    }
    osip_uri_free(uri);
    return ok;
}

// Counts outstanding unregistrations so that shutdown can wait for them, bounded.
class PendingUnregistrations {
public:
    void add() {
        std::lock_guard<std::mutex> hold(lock_);
        ++count_;
    }
    void done() {
        std::lock_guard<std::mutex> hold(lock_);
        if (count_ > 0) --count_;
        changed_.notify_all();
    }
    void wait(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, limit, [this] { return count_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
};

void unregister_all(Endpoint& endpoint) {
    auto pending = std::make_shared<PendingUnregistrations>();
    endpoint.run_on_worker([&] {
        for (auto& slot : table().slots) {
            if (slot && slot->registration) {
                pending->add();
                slot->registration->unregister([pending] { pending->done(); });
            }
            slot.reset();
        }
    });
    pending->wait(kUnregisterWait);
}

void read_info(AccId id, const Account& account, AccInfo* info) {
    *info = AccInfo{};
    info->id = id;
    info->is_default = account.is_default;
    info->acc_uri = account.config.id;
    info->has_registration = account.registration != nullptr;
    if (account.registration) {
        info->expires = account.registration->expires_left();
        info->status = account.registration->last_status();
        if (info->status != 0) info->status_text = status_text(info->status);
    }
}

void report_reg_state(AccId acc) {
    Endpoint& endpoint = Endpoint::instance();
    std::function<void(AccId)> callback = table().on_reg_state;
    const Account* account = find(acc);
    if (!callback || !account) return;
    AccInfo reported;
    read_info(acc, *account, &reported);
    endpoint.post([callback, acc, reported] {
        table().reported = &reported;
        callback(acc);
        table().reported = nullptr;
    });
}

}  // namespace

void install_accounts(Endpoint& endpoint, std::function<void(AccId)> on_reg_state) {
    assert(endpoint.on_worker());
    table().on_reg_state = std::move(on_reg_state);
    endpoint.add_shutdown_hook([&endpoint] { unregister_all(endpoint); });
}

std::string account_uri(AccId acc) {
    assert(Endpoint::instance().on_worker());
    const Account* account = find(acc);
    return account ? account->config.id : "";
}

std::string account_contact(AccId acc) {
    Endpoint& endpoint = Endpoint::instance();
    assert(endpoint.on_worker());
    const Account* account = find(acc);
    if (!account) return "";
    const std::string contact = endpoint.contact_towards(account->user, account->host, account->port);
    return contact.substr(1, contact.size() - 2);
}

AccId account_for(const osip_message_t& request) {
    assert(Endpoint::instance().on_worker());
    const char* user = request.req_uri ? request.req_uri->username : nullptr;
    AccId fallback = INVALID_ID;
    for (AccId acc = 0; acc < static_cast<AccId>(MAX_ACCOUNTS); ++acc) {
        const Account* account = find(acc);
        if (!account) continue;
        if (user && account->user == user) return acc;
        if (account->is_default || fallback == INVALID_ID) fallback = acc;
    }
    return fallback;
}

Status authorize_request(AccId acc, const osip_message_t& challenge, osip_message_t& request) {
    assert(Endpoint::instance().on_worker());
    const Account* account = find(acc);
    if (!account) return E_NOT_FOUND;
    DigestSession session;
    if (!session.accept_challenge(&challenge, account->config.cred_info)) return E_NOT_FOUND;
    session.authorize(&request, account->config.cred_info);
    return SUCCESS;
}

}  // namespace sip

void acc_config_default(AccConfig* cfg) { *cfg = AccConfig{}; }

namespace {

// Runs an account request on the SIP worker, the owner of the account table.
template <typename Result, typename Request>
Result on_worker(Result unavailable, Request request) {
    Result result = unavailable;
    sip::Endpoint::instance().run_on_worker([&] { result = request(); });
    return result;
}

Status add_account(const AccConfig& cfg, bool is_default, AccId* id) {
    sip::Endpoint& endpoint = sip::Endpoint::instance();
    if (!endpoint.is_initialised()) return E_NOT_INITIALIZED;
    sip::Account account;
    account.config = cfg;
    account.is_default = is_default;
    std::string reg_user;
    if (!sip::parse_sip_uri(cfg.id, &account.user, &account.host, &account.port) ||
        cfg.cred_info.size() > MAX_CREDENTIALS ||
        (!cfg.reg_uri.empty() && !sip::parse_sip_uri(cfg.reg_uri, &reg_user, &account.host, &account.port)))
        return E_INVALID_ARG;
    auto& slots = sip::table().slots;
    AccId acc = INVALID_ID;
    for (size_t i = 0; i < slots.size() && acc == INVALID_ID; ++i)
        if (!slots[i]) acc = static_cast<AccId>(i);
    if (acc == INVALID_ID) return E_TOO_MANY;
    if (is_default)
        for (auto& slot : slots)
            if (slot) slot->is_default = false;
    if (!cfg.reg_uri.empty())
        account.registration = std::make_shared<sip::Registration>(endpoint, cfg, [acc] { sip::report_reg_state(acc); });
    slots[static_cast<size_t>(acc)] = std::move(account);
    if (id) *id = acc;
    if (auto& registration = slots[static_cast<size_t>(acc)]->registration) registration->start();
    return SUCCESS;
}

Status delete_account(AccId id) {
    sip::Account* account = sip::find(id);
    if (!account) return E_NOT_FOUND;
    if (account->registration) account->registration->unregister(nullptr);
    sip::table().slots[static_cast<size_t>(id)].reset();
    return SUCCESS;
}

Status read_account(AccId id, AccInfo* info) {
    const AccInfo* reported = sip::table().reported;
    if (info && reported && reported->id == id) {
        *info = *reported;
        return SUCCESS;
    }
    const sip::Account* account = sip::find(id);
    if (!account || !info) return account ? E_INVALID_ARG : E_NOT_FOUND;
    sip::read_info(id, *account, info);
    return SUCCESS;
}

}  // namespace

Status acc_add(const AccConfig& cfg, bool is_default, AccId* id) {
    return on_worker(E_NOT_INITIALIZED, [&] { return add_account(cfg, is_default, id); });
}

Status acc_del(AccId id) {
    return on_worker(E_NOT_FOUND, [&] { return delete_account(id); });
}

Status acc_get_info(AccId id, AccInfo* info) {
    return on_worker(E_NOT_FOUND, [&] { return read_account(id, info); });
}

bool acc_is_valid(AccId id) {
    return on_worker(false, [&] { return sip::find(id) != nullptr; });
}

}  // namespace sua

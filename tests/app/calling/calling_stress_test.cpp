// Model-based stress of the phone's calls: the real window on the headless kit and the real
// engine, against a far side on 127.0.0.1, driven through random interleavings of the user's
// keys and the far side's messages while the GUI thread is held back at random moments, so
// that engine reports pile up behind the user's keys. After every step in which the GUI
// thread catches up, the phone is checked against the far side's view:
//   - every call the engine holds is on exactly one line, which shows it; every line that
//     shows a call has a live call (a call the user let go of may wait, off its line, for the
//     far side's first answer before its CANCEL can leave);
//   - Esc on the current line always ends its call;
//   - the history has one row per call, connected exactly when the call was;
//   - no INVITE of the far side is left unanswered;
//   - the ring player runs only while the current line's call rings; a caller waiting on
//     another line rings silently.
// Each run is seeded and prints its seed; KORVAN_STRESS_SEED replays one, and
// KORVAN_STRESS_EPISODES makes a long run (each episode is a random stretch of calls that
// ends with every call hung up).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/calling/lines.h"
#include "app/store/carried_files.h"
#include "sua/sip/endpoint.h"
#include "tests/app/phone_fixture.h"
#include "tests/app/calling/far_end.h"
#include "uikit/button.h"
#include "uikit/messages.h"

namespace {

using namespace app;

constexpr int kCiEpisodes = 25;
constexpr int kStepsPerEpisode = 24;
constexpr int kMaxFarCalls = 5;
constexpr uint64_t kCiSeed = 15015;
constexpr int kQuietRounds = 3;
// The far side here makes calls many times faster than any exchange, so its answered requests
// would pile up for the 32 s that server transactions outlive their answer; it retransmits
// nothing once answered, and a shorter linger keeps the pile as small as a real pace would.
constexpr std::chrono::seconds kServerLinger(2);

// An incoming call not answered yet, or a placed one before its final answer: coming back to
// the line of one still calling plays the ring in place of a ringback not yet sent.
bool Rings(sua::CallId call) {
    sua::CallInfo info;
    if (call == -1 || sua::call_get_info(call, &info) != sua::SUCCESS) return false;
    return info.state == sua::INV_STATE_CALLING || info.state == sua::INV_STATE_INCOMING ||
           info.state == sua::INV_STATE_EARLY;
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

class CallingStressTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        PrepareDatabaseOnFreePorts();
        ASSERT_NE(Start(), nullptr);
        ASSERT_EQ(sua::set_null_snd_dev(), sua::SUCCESS);
        sua::sip::Endpoint::instance().set_server_linger(kServerLinger);
        far_ = std::make_unique<FarEnd>(static_cast<unsigned>(sip_port_));
        sua::AccConfig account;
        sua::acc_config_default(&account);
        account.id = "sip:100@127.0.0.1:" + std::to_string(sip_port_);
        ASSERT_EQ(sua::acc_add(account, true, &g_accounts[0].acc_id), sua::SUCCESS);
        g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(far_->port());
        g_accounts[0].registered = true;
        g_defaultAccount = 0;
    }
    void TearDown() override {
        g_defaultAccount = -1;
        far_.reset();
        PhoneTest::TearDown();
    }

    // Runs the episodes; false (with the failure reported) at the first broken rule.
    bool Run(uint64_t seed, int episodes);

    int clean_steps_ = 0;

private:
    using Rng = std::mt19937_64;

    bool Step(Rng& rng);
    void UserStep(Rng& rng);
    void FarStep(Rng& rng);
    bool Settle();
    std::string Violation();
    bool Check();
    bool EndEpisode();
    bool Fail(const std::string& what);
    void Note(const std::string& what);

    void Key(int vk) { backend_->KeyDown(*window_, vk); }
    std::string NumberOnLine(int index) const;
    // The far side's calls the phone may still hold off its lines: placed by the phone,
    // let go of by the user, and not answered at all yet, so no CANCEL could leave.
    bool WaitsForCancel(const FarCall& call) const { return call.placed_by_phone && !call.ringing && call.final_code == 0; }
    template <typename Pick>
    FarCall* RandomCall(Rng& rng, Pick pick);

    std::unique_ptr<FarEnd> far_;
    std::map<std::string, FarCall> finished_;
    std::deque<std::string> recent_;
    std::set<std::string> escaped_numbers_;
    std::set<std::string> abandoned_numbers_;  // the phone's calls let go of before any answer
    int held_steps_ = 0;
    int next_number_ = 0;
    uint64_t seed_ = 0;
    int episode_ = 0;
    int step_ = 0;
};

void CallingStressTest::Note(const std::string& what) {
    recent_.push_back("e" + std::to_string(episode_) + " s" + std::to_string(step_) + (held_steps_ > 0 ? " [held] " : " ") + what);
    if (recent_.size() > 40) recent_.pop_front();
}

bool CallingStressTest::Fail(const std::string& what) {
    std::ostringstream out;
    out << what << "\nseed " << seed_ << ", episode " << episode_ << ", step " << step_ << " (KORVAN_STRESS_SEED=" << seed_
        << " replays it)\nlines:";
    for (int i = 0; i < LINE_COUNT; ++i) out << " " << g_lineCallIds[static_cast<size_t>(i)] << "(" << NumberOnLine(i) << ")";
    out << " current " << g_currentLine << ", engine holds " << sua::call_get_count() << "\nfar side:\n"
        << far_->Describe() << "last steps:\n";
    for (const auto& line : recent_) out << "  " << line << "\n";
    ADD_FAILURE() << out.str();
    return false;
}

std::string CallingStressTest::NumberOnLine(int index) const {
    const sua::CallId call = g_lineCallIds[static_cast<size_t>(index)];
    sua::CallInfo info;
    if (call == -1 || sua::call_get_info(call, &info) != sua::SUCCESS) return "";
    const size_t start = info.remote_info.find("sip:");
    if (start == std::string::npos) return "";
    return info.remote_info.substr(start + 4, info.remote_info.find('@', start) - start - 4);
}

template <typename Pick>
FarCall* CallingStressTest::RandomCall(Rng& rng, Pick pick) {
    std::vector<FarCall*> candidates;
    for (auto& [id, call] : far_->calls())
        if (pick(call)) candidates.push_back(&call);
    if (candidates.empty()) return nullptr;
    return candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(rng)];
}

void CallingStressTest::UserStep(Rng& rng) {
    const int choice = std::uniform_int_distribution<int>(0, 9)(rng);
    switch (choice) {
        case 0:
        case 1: {
            if (CurrentLineCall() != -1) break;
            const std::string number = "4" + std::to_string(++next_number_);
            Note("dial " + number);
            for (char digit : number) Key(digit);
            Key(uikit::VK_RETURN);
            if (choice == 1) Key(uikit::VK_RETURN);
            break;
        }
        case 2:
            Note("Enter");
            Key(uikit::VK_RETURN);
            break;
        case 3:
            Note("Enter Enter");
            Key(uikit::VK_RETURN);
            Key(uikit::VK_RETURN);
            break;
        case 4:
        case 5: {
            const sua::CallId call = CurrentLineCall();
            const std::string number = NumberOnLine(g_currentLine);
            Note("Esc on " + std::to_string(call) + "(" + number + ")");
            Key(uikit::VK_ESCAPE);
            if (call != -1 && FindLineOfCall(call) != -1) Fail("Esc left call " + std::to_string(call) + " on its line");
            if (!number.empty()) escaped_numbers_.insert(number);
            for (const auto& [id, far] : far_->calls())
                if (far.number == number && far.placed_by_phone && far.final_code == 0) abandoned_numbers_.insert(number);
            break;
        }
        case 6:
        case 7: {
            const std::string option = "line_" + std::to_string(std::uniform_int_distribution<int>(1, LINE_COUNT)(rng));
            Note("select " + option);
            Notify(uikit::kNotifySelectChanged, option.c_str());
            break;
        }
        case 8:
            Note("click btn_connect");
            Notify(uikit::kNotifyClick, "btn_connect");
            break;
        default:
            // A digit on a call goes out as DTMF; on a free line it would change the number.
            if (CurrentLineCall() == -1) break;
            Note("key 5");
            Key('5');
            break;
    }
}

void CallingStressTest::FarStep(Rng& rng) {
    const int choice = std::uniform_int_distribution<int>(0, 9)(rng);
    FarCall* call = nullptr;
    switch (choice) {
        case 0:
        case 1: {
            int live = 0;
            for (const auto& [id, c] : far_->calls()) live += c.ended ? 0 : 1;
            if (live >= kMaxFarCalls) break;
            const std::string user = "3" + std::to_string(++next_number_);
            Note("far calls from " + user);
            far_->CallPhone(user);
            break;
        }
        case 2:
        case 3: {
            call = RandomCall(rng, [](const FarCall& c) { return c.placed_by_phone && c.final_code == 0 && !c.ended; });
            if (!call) break;
            static constexpr int kCodes[] = {180, 183, 200, 200, 486};
            const int code = kCodes[std::uniform_int_distribution<int>(0, 4)(rng)];
            Note("far answers " + call->number + " " + std::to_string(code));
            far_->Answer(*call, code);
            break;
        }
        case 4:
        case 5:
            call = RandomCall(rng, [](const FarCall& c) { return c.confirmed && !c.ended; });
            if (!call) break;
            Note("far BYE " + call->number);
            far_->Bye(*call);
            break;
        case 6:
            call = RandomCall(rng, [](const FarCall& c) { return !c.placed_by_phone && c.final_code == 0 && !c.ended; });
            if (!call) break;
            Note("far CANCEL " + call->number);
            far_->Cancel(*call);
            break;
        case 7:
            call = RandomCall(rng, [](const FarCall& c) { return !c.placed_by_phone && !c.ended; });
            if (!call) break;
            Note("far repeats INVITE " + call->number);
            far_->RetransmitInvite(*call);
            break;
        case 8:
            call = RandomCall(rng, [](const FarCall& c) { return c.placed_by_phone && c.final_code == 200 && !c.ended; });
            if (!call) break;
            Note("far repeats 200 " + call->number);
            far_->RetransmitOk(*call);
            break;
        default:
            break;
    }
}

// Lets the engine take in everything sent and the GUI thread catch up, until a round in
// which nothing moves.
bool CallingStressTest::Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The engine answers the barrier in the same pass in which it may still post a report, so
    // quiet counts only over a few passes.
    // quiet counts only over a few passes, and only once the rules hold: a rule still broken
    // when nothing has moved for seconds is a fault.
    for (int quiet_rounds = 0; quiet_rounds < kQuietRounds;) {
        if (std::chrono::steady_clock::now() > until) {
            const std::string violation = Violation();
            return Fail("the phone never settled: " +
                        (violation.empty() ? std::string("an INVITE or request left unanswered") : violation));
        }
        int handled = 0;
        if (!far_->Barrier(&handled)) return Fail("the engine stopped answering");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const size_t ran = backend_->Pump();
        const bool quiet = handled == 0 && ran == 0 && !far_->Waiting() && Violation().empty();
        quiet_rounds = quiet ? quiet_rounds + 1 : 0;
    }
    return true;
}

// The first broken rule between the lines, the engine and the far side; empty when none.
std::string CallingStressTest::Violation() {
    std::set<sua::CallId> ids;
    std::set<std::string> numbers_on_lines;
    int busy = 0;
    for (int i = 0; i < LINE_COUNT; ++i) {
        const sua::CallId call = g_lineCallIds[static_cast<size_t>(i)];
        const std::string option = "line_" + std::to_string(i + 1);
        const std::string icon = static_cast<uikit::COptionUI*>(Control(option.c_str()))->GetSelectedImage();
        if (call == -1) {
            if (icon != "icon_black.png") return option + " is free but shows " + icon;
            continue;
        }
        ++busy;
        if (!ids.insert(call).second) return "call " + std::to_string(call) + " is on two lines";
        if (!sua::call_is_active(call)) return option + " shows call " + std::to_string(call) + ", which has ended";
        if (icon == "icon_black.png") return option + " holds a call but shows no call";
        const std::string number = NumberOnLine(i);
        const auto far = std::find_if(far_->calls().begin(), far_->calls().end(),
                                      [&](const auto& entry) { return entry.second.number == number; });
        if (far == far_->calls().end() || far->second.ended) return option + " shows " + number + ", ended on the far side";
        numbers_on_lines.insert(number);
    }
    int off_line = 0;
    for (const auto& [id, call] : far_->calls()) {
        if (call.ended || numbers_on_lines.count(call.number)) continue;
        if (!WaitsForCancel(call) || !escaped_numbers_.count(call.number))
            return "far call " + call.number + " is live but on no line";
        ++off_line;
    }
    if (sua::call_get_count() != static_cast<unsigned>(busy + off_line))
        return "the engine holds " + std::to_string(sua::call_get_count()) + " calls, the lines " + std::to_string(busy);
    if (g_ringPlayerId != -1 && !Rings(CurrentLineCall())) return "the ring plays, but the current line's call does not ring";
    return {};
}

bool CallingStressTest::Check() {
    const std::string violation = Violation();
    return violation.empty() || Fail(violation);
}


bool CallingStressTest::Step(Rng& rng) {
    ++step_;
    if (held_steps_ == 0 && std::uniform_int_distribution<int>(0, 5)(rng) == 0)
        held_steps_ = std::uniform_int_distribution<int>(1, 8)(rng);
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0)
        UserStep(rng);
    else
        FarStep(rng);
    if (::testing::Test::HasFailure()) return false;
    int handled = 0;
    if (!far_->Barrier(&handled)) return Fail("the engine stopped answering");
    if (held_steps_ > 0) {
        --held_steps_;
        return true;
    }
    if (!Settle() || !Check()) return false;
    ++clean_steps_;
    return true;
}

// Hangs up everything from both sides and checks the history of the episode's calls.
bool CallingStressTest::EndEpisode() {
    held_steps_ = 0;
    for (int round = 0; round < 20; ++round) {
        if (!Settle() || !Check()) return false;
        for (auto& [id, call] : far_->calls())
            if (call.placed_by_phone && call.final_code == 0 && !call.ended) far_->Answer(call, 486);
        for (int line = 1; line <= LINE_COUNT; ++line) {
            if (g_lineCallIds[static_cast<size_t>(line - 1)] == -1) continue;
            Notify(uikit::kNotifySelectChanged, ("line_" + std::to_string(line)).c_str());
            Key(uikit::VK_ESCAPE);
        }
        bool all_ended = sua::call_get_count() == 0 && !AnyLineBusy();
        for (const auto& [id, call] : far_->calls()) all_ended = all_ended && call.ended;
        if (all_ended && Settle()) break;
    }
    if (sua::call_get_count() != 0 || AnyLineBusy()) return Fail("calls are left after hanging up everything");
    for (const auto& [id, call] : far_->calls()) {
        const std::string rows = QueryText(AppFile(kDatabaseFileName),
                                           "select count(*) || ' ' || max(answered) from history where number='" + call.number + "'");
        const bool connected = rows == "1 1";
        if (rows.rfind("1 ", 0) != 0) return Fail("history rows of " + call.number + ": " + rows);
        // A call let go of before its answer may still connect for a moment; either is right.
        if (connected != call.confirmed && !abandoned_numbers_.count(call.number))
            return Fail("history of " + call.number + " says answered " + rows.substr(2));
    }
    far_->calls().clear();
    escaped_numbers_.clear();
    abandoned_numbers_.clear();
    return true;
}

bool CallingStressTest::Run(uint64_t seed, int episodes) {
    seed_ = seed;
    std::cout << "stress seed " << seed << ", " << episodes << " episodes" << std::endl;
    Rng rng(seed);
    for (episode_ = 1; episode_ <= episodes; ++episode_) {
        for (step_ = 0; step_ < kStepsPerEpisode;)
            if (!Step(rng)) return false;
        if (!EndEpisode()) return false;
    }
    std::cout << "stress seed " << seed << ": " << episodes << " episodes, " << clean_steps_ << " checked steps clean"
              << std::endl;
    return true;
}

TEST_F(CallingStressTest, FixedSeed) {
    EXPECT_TRUE(Run(EnvNumber("KORVAN_STRESS_SEED", kCiSeed), static_cast<int>(EnvNumber("KORVAN_STRESS_EPISODES", kCiEpisodes))));
}

TEST_F(CallingStressTest, RandomSeed) {
    if (std::getenv("KORVAN_STRESS_SEED")) GTEST_SKIP() << "a given seed runs once";
    EXPECT_TRUE(Run(std::random_device{}(), kCiEpisodes / 2));
}

}  // namespace

#pragma once
// The dealings between human lords of an online world: who may attack whom, war declared with
// notice and peace offered and answered, alliances and soldiers standing guard with an ally, the
// lords' mail, and the phrase-book messages they send each other. In a single-player game every
// attack is allowed and every order here is refused.
#include <string>
#include <vector>

#include "core/units.h"
#include "core/var.h"

namespace zz {

class Game;
struct HumanMail;
struct PlayerMsg;
struct Profile;

class Dealings {
public:
    explicit Dealings(Game& g) : g_(g) {}

    // Letters kept in a lord's mail; a peace made (or left by an alliance's end) holds this long.
    static constexpr std::size_t HMAIL_KEEP = 50;
    static constexpr double PEACE_HOLDS = 86400.0;
    static constexpr std::size_t MAX_ALLIES = 12;
    // Messages kept in a box; at most MSG_BURST sends in MSG_BURST_T and MSG_HOUR in an hour.
    static constexpr std::size_t MSG_KEEP = 80;
    static constexpr int MSG_BURST = 6;
    static constexpr double MSG_BURST_T = 60.0;
    static constexpr int MSG_HOUR = 90;
    static constexpr double HOUR = 3600.0;
    static constexpr std::size_t MUTE_MAX = 200;
    // However short the world sets it, soldiers stand guard at least this long.
    static constexpr double AID_STAY_MIN = 600.0;

    // --- attack permission (pure) ---------------------------------------------------------------
    std::string human_ok(const std::string& h2) const;
    std::string pvp_block(const std::string& a, const std::string& b) const;
    std::string attack_block(const std::string& fid, const std::string& tgt) const;
    std::string can_attack(const std::string& target_id) const;
    Var human_rel(const std::string& h2) const;

    // --- war, peace and the mail ------------------------------------------------------------------
    std::string war_check(const std::string& h2) const;
    std::string declare_war_on(const std::string& h2);
    std::string peace_check(const std::string& h2) const;
    std::string offer_peace_to(const std::string& h2);
    std::string answer_peace_check(double mail_id) const;
    std::string answer_peace(double mail_id, bool accept);
    std::string drop_mail(double mail_id);
    void hmail(const std::string& to, const std::string& k, const HumanMail& extra);
    int open_offer(const std::string& a, const std::string& b) const;
    int open_mail(const std::string& a, const std::string& b, const std::string& k) const;
    int find_mail(double mail_id) const;

    // --- alliances and aid ------------------------------------------------------------------------
    std::string alliance_check(const std::string& h2) const;
    std::string offer_alliance_to(const std::string& h2);
    std::string answer_alliance_check(double mail_id, bool accept) const;
    std::string answer_alliance(double mail_id, bool accept);
    std::string end_alliance_check(const std::string& h2) const;
    std::string end_alliance(const std::string& h2);
    std::string aid_check(const std::string& src, const std::string& tgt) const;
    std::string recall_aid(const std::string& sid);
    double aid_stay() const;
    int aid_max() const;
    int aid_men(const std::string& sid) const;
    std::vector<std::string> allies_of(const std::string& h) const;
    Units aid_trim(const std::string& t, const std::string& fid);
    void aid_note(const std::string& h, const std::string& t);
    std::string aid_home(const std::string& h, const std::string& t) const;
    void allies_tick(const std::string& sid);
    void allies_home(const std::string& sid, const std::string& only);
    void allies_fell(const std::string& sid);
    void allies_share(const std::string& sid, const Units& before, const Units& left, const std::string& foe);
    void tell_allies(const std::string& aid);
    // The letters that told the attacked lord's allies of this army learn that it turned back.
    void called_off(const std::string& aid, const std::string& attacked);

    // --- messages between players ---------------------------------------------------------------
    std::string msg_rate() const;
    std::string message_check(const std::string& to) const;
    std::string send_message_check(const std::string& to, const std::string& pid, const Var& args) const;
    std::string send_message(const std::string& to, const std::string& pid, const Var& args);
    std::string message_text(const PlayerMsg& m) const;
    void read_messages();
    int unread_messages() const;
    std::string mute_player(const std::string& h2, bool on);
    void set_no_letters(bool on);

private:
    // A human lord of the world with records (retired or not); never the world's own perspective.
    bool has_profile(const std::string& h) const;
    // The relation of the current human with h2, as stored (no entry is peace).
    std::string rel_with(const std::string& h2) const;
    std::string answer_alliance_block(const std::string& h1) const;
    void msg_put(const std::string& owner, PlayerMsg m);
    std::int64_t next_mail();

    Game& g_;
};

} // namespace zz

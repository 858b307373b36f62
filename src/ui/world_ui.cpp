/*
 * Works out what the screens show about other players in a shared world: who somebody is, how the
 * two lords stand, what a letter says and what forbids a war, an attack, an alliance, a guard or a
 * move. For the checks and blocks an empty string means nothing stands in the way, and any other
 * string is the reason to show. Where both lords' profiles are held, the Game's own check answers;
 * otherwise the answer is pieced together from the relations, mail and clock at hand. The Game is
 * read and left as it is, except by letter_answered, which removes an answered offer and signals
 * the change.
 */
#include "ui/world_ui.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include <QLabel>

#include "core/defs.h"
#include "core/game.h"
#include "core/lordship.h"
#include "core/names.h"
#include "core/profile.h"
#include "core/text_fmt.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/widgets.h"

namespace zz {

namespace {

// Null means that no profile is held for h, and callers branch on that. The pointer leads into the
// Game, so it must not outlive the profile there.
const Profile* profile_of(const Game& g, const std::string& h) {
    if (h == g.me) return &g.P();
    const auto it = g.PX.find(h);
    return it != g.PX.end() && it->second ? &it->second->P : nullptr;
}

std::string house_less(const std::string& name) {
    // Position 0 limits rfind to a prefix test: "House Ashby" gives "Ashby", while a name with the
    // word further on is left whole.
    return name.rfind("House ", 0) == 0 ? name.substr(6) : name;
}

bool settlement(const Game& g, const std::string& id) {
    return !id.empty() && g.S.contains(id) && g.SET.contains(id);
}

} // namespace

long long WorldUI::_now_ms() {
    // A now_ms hook replaces the clock when one is set.
    if (now_ms) return now_ms();
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed. Its start is arbitrary, so
    // only differences between two readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// --- relations ---------------------------------------------------------------------------------------

bool WorldUI::is_other(const Game& g, const std::string& fid) {
    if (!g.multi || fid.empty() || fid == g.me) return false;
    const auto it = g.F.find(fid);
    if (it == g.F.end()) return false;
    // The lord must have an entry in F to get this far, which lets callers look F up without a
    // further test. A faction of kind "player" counts even if is_human denies it.
    return g.is_human(fid) || it->second.kind == "player";
}

bool WorldUI::_both_held(const Game& g, const std::string& h) {
    // Tells which road the relation checks take: the Game's own rules when both profiles are here,
    // or the outline known to one side.
    return g.multi && !g.me.empty() && g.PX.contains(g.me) && g.PX.contains(h);
}

std::vector<ChronEntry> WorldUI::chronicle_lines(const Game& g) {
    const auto& own = g.chronicle();
    if (!g.multi || g.world_log.empty()) return own;
    std::vector<ChronEntry> out;
    out.reserve(own.size() + g.world_log.size());
    // Both lists are already in order of time; at one time the lord's own line comes first.
    std::merge(own.begin(), own.end(), g.world_log.begin(), g.world_log.end(), std::back_inserter(out),
               [](const ChronEntry& a, const ChronEntry& b) { return a.t < b.t; });
    // The prefix is put on the copies. The logs keep the bare text, so a second call does not add
    // it twice.
    for (ChronEntry& e : out)
        if (e.kind == "announce") e.text = news_text(e);
    return out;
}

std::string WorldUI::news_text(const ChronEntry& e) {
    return e.kind == "announce" ? "The keeper of the world: " + e.text : e.text;
}

std::string WorldUI::who(const Game& g, const std::string& h) {
    // A held profile lets the Game name the lord. Otherwise the faction's record serves: a ruler
    // Maud of "House Ashby" becomes "Maud of Ashby", with a question mark for an empty part.
    if (g.multi && profile_of(g, h)) return g.who(h);
    if (const auto it = g.F.find(h); it != g.F.end()) {
        const Faction& f = it->second;
        return (f.ruler.empty() ? std::string("?") : f.ruler) + " of " +
               (f.name.empty() ? std::string("?") : house_less(f.name));
    }
    return "Someone";
}

std::string WorldUI::name_of(const Game& g, const std::string& fid) {
    // Players, this one included, are named as persons; other factions go by the faction's name.
    if (is_other(g, fid) || (g.multi && fid == g.me)) return who(g, fid);
    const auto it = g.F.find(fid);
    return it == g.F.end() ? std::string("Someone") : it->second.name;
}

std::vector<std::string> WorldUI::allies(const Game& g) {
    std::vector<std::string> out;
    if (!g.multi) return out;
    // The profile's list alone is not enough: the relation must still be an alliance. A lord
    // listed twice comes out once, at his first place.
    for (const std::string& h : g.P().allies)
        if (is_other(g, h) && g.get_rel(g.me, h) == "alliance" &&
            std::find(out.begin(), out.end(), h) == out.end())
            out.push_back(h);
    return out;
}

bool WorldUI::is_ally(const Game& g, const std::string& h) {
    return is_other(g, h) && g.get_rel(g.me, h) == "alliance";
}

namespace {
std::int64_t newest_open(const Game& g, const std::string& h, const char* kind) {
    if (!g.multi) return -1;
    const auto& box = g.P().hmail;
    // Walks from the back, where the newest letter stands. The index is unsigned, so it is tested
    // before it is lowered and the loop ends cleanly on an empty box.
    for (std::size_t i = box.size(); i-- > 0;)
        if (box[i].open && box[i].k == kind && box[i].from == h) return box[i].id;
    // No letter is -1, so callers test for an id of zero or more.
    return -1;
}
} // namespace

std::int64_t WorldUI::ally_offer_from(const Game& g, const std::string& h) {
    return newest_open(g, h, "ally_offer");
}

std::int64_t WorldUI::_offer_from(const Game& g, const std::string& h) {
    return newest_open(g, h, "peace_offer");
}

bool WorldUI::ally_offer_sent(const Game& g, const std::string& h) {
    // Without both profiles the answer is false, which then means not known rather than not sent.
    return _both_held(g, h) && g._open_mail(g.me, h, "ally_offer") >= 0;
}

bool WorldUI::is_muted(const Game& g, const std::string& h) {
    const auto& m = g.P().muted;
    return std::find(m.begin(), m.end(), h) != m.end();
}

WorldUI::Rel WorldUI::rel(const Game& g, const std::string& h) {
    Rel r;
    // Gives a number only if the key is there and holds one; anything else leaves the field
    // without a value.
    const auto num = [](const Var& v, const char* k) -> std::optional<double> {
        if (v.is_object() && v.contains(k) && v[k].is_number()) return v[k].get<double>();
        return std::nullopt;
    };
    // human_rel hands back loose data, so each field is checked for its presence and type. One
    // that fails the check keeps the default from Rel.
    if (_both_held(g, h)) {
        const Var v = g.human_rel(h);
        if (v.is_object() && v.contains("s") && v["s"].is_string()) r.s = v["s"].get<std::string>();
        r.begin = num(v, "begin");
        r.hold = num(v, "hold");
        r.offer = v.is_object() && v.contains("offer") && v["offer"].is_boolean() && v["offer"].get<bool>();
        r.ally_offer = v.is_object() && v.contains("ally_offer") && v["ally_offer"].is_boolean() &&
                       v["ally_offer"].get<bool>();
        return r;
    }
    r.s = g.get_rel(g.me, h);
    // With one side's data an offer of peace is known from the open letter in this lord's own
    // mail. ally_offer is not filled on this road, so rel_word asks the mail for it.
    r.offer = _offer_from(g, h) >= 0;
    if (const auto it = g.rel.find(Game::rel_key(g.me, h)); it != g.rel.end()) {
        if (it->second.begin) r.begin = it->second.begin;
        if (it->second.hold) r.hold = it->second.hold;
    }
    return r;
}

std::string WorldUI::rel_word(const Game& g, const std::string& h, bool short_form) {
    const Rel r = rel(g, h);
    if (r.s == "war") return short_form || !r.offer ? "AT WAR" : "AT WAR - peace is offered";
    // A notice without a begin time is taken to begin now, so the time shown is zero.
    if (r.s == "notice")
        return short_form ? "War declared"
                          : fmt("War declared - it begins in %s",
                                Game::fmt_time(r.begin.value_or(g.clock) - g.clock));
    if (r.s == "alliance") return "Your ally";
    if (short_form) return "At peace";
    // An offer in either direction counts, received or sent.
    if (ally_offer_from(g, h) >= 0 || ally_offer_sent(g, h)) return "At peace - an alliance is offered";
    return "At peace";
}

QColor WorldUI::rel_colour(const Game& g, const std::string& h) {
    const std::string s = rel(g, h).s;
    // Offers do not change the colour. A state other than these three is drawn in plain ink, as
    // peace is.
    if (s == "war") return K::C_BAD;
    if (s == "notice") return QColor("#9a6a10");
    if (s == "alliance") return K::C_GOOD;
    return K::C_INK2;
}

double WorldUI::_peace_left(const Game& g) {
    // Positive while the peace lasts: with peace_until at 500 and the clock at 380, 120 are left.
    // Once it is over the result is zero or less, so callers test for more than zero.
    return g.P().peace_until - g.clock;
}

std::string WorldUI::war_check(const Game& g, const std::string& h) {
    if (_both_held(g, h)) return g.declare_war_on_check(h);
    if (!g.world.pvp) return "In this world no lord may make war on another player.";
    // The first reason that holds is the one shown, so the state between the two lords comes
    // before the limits of time.
    const Rel r = rel(g, h);
    if (r.s == "war") return fmt("You are already at war with %s.", who(g, h));
    if (r.s == "alliance") return fmt("%s is your ally. End the alliance first.", who(g, h));
    if (r.s == "notice")
        return fmt("War is declared already: it begins in %s.",
                   Game::fmt_time(r.begin.value_or(g.clock) - g.clock));
    if (const double left = _peace_left(g); left > 0)
        return fmt("You are under the newcomer's peace for another %s.", Game::fmt_time(left));
    // A hold that ends exactly now no longer binds.
    if (r.hold && *r.hold > g.clock)
        return fmt("The peace you made with %s holds for another %s.", who(g, h),
                   Game::fmt_time(*r.hold - g.clock));
    return "";
}

std::string WorldUI::peace_check(const Game& g, const std::string& h) {
    if (_both_held(g, h)) return g.offer_peace_to_check(h);
    const Rel r = rel(g, h);
    // A war that is declared but not begun can be ended by peace too, so a notice passes here.
    if (r.s != "war" && r.s != "notice") return fmt("You are not at war with %s.", who(g, h));
    // Their open offer has to be answered first, so that two offers do not cross.
    if (_offer_from(g, h) >= 0) return fmt("%s has offered you peace already: answer that.", who(g, h));
    return "";
}

std::string WorldUI::attack_block(const Game& g, const std::string& id) {
    if (!g.multi) return "";
    // The id may be a key of several maps. Entries of A and C carry their owner, while places are
    // asked through place_owner. An id found in none leaves the owner empty, and is_other then
    // says no.
    std::string owner;
    if (const auto a = g.A.find(id); a != g.A.end())
        owner = a->second.owner;
    else if (const auto c = g.C.find(id); c != g.C.end())
        owner = c->second.owner;
    else if (g.S.contains(id) || g.is_site(id) || g.O.contains(id))
        owner = g.place_owner(id);
    // The Game judges everything except another player whose profile is not held. That case goes
    // on to the tests below.
    if (!is_other(g, owner) || profile_of(g, owner)) return g.can_attack(id);
    if (!g.world.pvp) return "In this world no lord may make war on another player.";
    if (const double left = _peace_left(g); left > 0)
        return fmt("You are still under the newcomer's peace for another %s: until then you may not attack "
                   "another player.",
                   Game::fmt_time(left));
    const Rel r = rel(g, owner);
    // A notice gets a sentence of its own before the general test, which would otherwise call it
    // peace.
    if (r.s == "notice")
        return fmt("The war with %s begins in %s.", who(g, owner),
                   Game::fmt_time(r.begin.value_or(g.clock) - g.clock));
    if (r.s != "war")
        return fmt("You are at peace with %s. Declare war first: the war begins %s after it is declared.",
                   who(g, owner), Game::fmt_time(g.world.war_notice));
    return "";
}

void WorldUI::grey(KButton* b, const std::string& why, Box* box, int width) {
    // An empty reason leaves the button alone, so the result of a check can be passed in directly.
    // Nothing here enables a button again.
    if (why.empty() || !b) return;
    b->setEnabled(false);
    b->setToolTip(QString::fromStdString(why));
    if (box) box->add(K::wrap_label(QString::fromStdString(why), 16, K::C_BAD, width));
}

bool WorldUI::_female(const Game& g, const std::string& h) {
    const Profile* p = profile_of(g, h);
    // A lord without a held profile gives false.
    return p && p->female;
}

Window WorldUI::_win(GameScreen* gs, const QString& title, int width) {
    return Dialogs::_win(gs, title, width, true);
}

// --- the house window's checks -------------------------------------------------------------------

QString WorldUI::strength_words(double ratio) {
    // A ratio right on a limit takes the stronger wording: 0.85 is "about as strong as you" and
    // 2.0 is "MUCH stronger than you".
    if (ratio < 0.5) return "much weaker than you";
    if (ratio < 0.85) return "weaker than you";
    if (ratio < 1.2) return "about as strong as you";
    if (ratio < 2.0) return "stronger than you";
    return "MUCH stronger than you";
}

std::string WorldUI::alliance_block(const Game& g, const std::string& h) {
    if (_both_held(g, h)) return g.alliance_check(h);
    // Without both profiles only the present relation is judged. A declared war stands in the way
    // just as a running one does.
    const std::string s = rel(g, h).s;
    if (s == "alliance") return fmt("%s is your ally already.", who(g, h));
    if (s == "war" || s == "notice") return fmt("You are at war with %s. Make peace first.", who(g, h));
    return "";
}

// --- player mail ------------------------------------------------------------------------------------

std::string WorldUI::mail_text(const Game& g, const HumanMail& m) {
    const std::string from = who(g, m.from);
    // A letter without a time reads as 0, which counts as past once the clock is at zero or later.
    const double at = m.at.value_or(0.0);
    if (m.k == "war") {
        if (at > g.clock)
            return fmt("%s has declared war on you. The war begins in %s.", from,
                       Game::fmt_time(at - g.clock));
        // The war began unless the two stand otherwise now by a record written before it was due:
        // a peace made, or an alliance after it, while the notice ran.
        const auto it = g.rel.find(Game::rel_key(g.me, m.from));
        // With the war due at 100, a peace recorded since 80 means it never began, while a peace
        // since 150 came after the beginning. No record at all counts as begun.
        const bool begun =
            it == g.rel.end() || it->second.s == "war" || it->second.s == "notice" || it->second.since >= at;
        return begun ? fmt("%s declared war on you. The war has begun.", from)
                     : fmt("%s declared war on you, but peace was made before the war began.", from);
    }
    // An answered offer stays in the box with open cleared, and only its wording changes.
    if (m.k == "peace_offer")
        return m.open ? fmt("%s offers you peace.", from)
                      : fmt("%s offered you peace, and it has been answered.", from);
    if (m.k == "peace_made") return fmt("%s has accepted your offer: there is peace between you.", from);
    if (m.k == "peace_refused") return fmt("%s has refused your offer of peace.", from);
    if (m.k == "ally_offer")
        return m.open ? fmt("%s offers you an alliance.", from)
                      : fmt("%s offered you an alliance, and it has been answered.", from);
    if (m.k == "ally_made") return fmt("%s has accepted your offer: you are allies now.", from);
    if (m.k == "ally_refused") return fmt("%s has refused your offer of alliance.", from);
    if (m.k == "ally_ended")
        return fmt("%s has ended the alliance with you. There is peace between you.", from);
    if (m.k == "ally_attacked") {
        // Place and source may be missing. An unnamed place becomes "their lands", and a source
        // that is neither in S nor a site is left out.
        const std::string place = m.place.value_or("");
        const std::string src = m.src.value_or("");
        const std::string where = place.empty() ? std::string("their lands") : g.place_name(place);
        const std::string from_src =
            !src.empty() && (g.S.contains(src) || g.is_site(src)) ? " from " + g.place_name(src) : "";
        std::string end;
        // Turning back is tested before the arrival time, since a march that went home may still
        // carry a time in the future.
        if (m.back.value_or(false))
            end = " They have turned back.";
        else if (at > g.clock)
            end = " They will be there in " + Game::fmt_time(at - g.clock) + ".";
        else
            end = " They have reached it.";
        const std::string by = name_of(g, m.by.value_or(""));
        return fmt("Your ally %s is under attack! %s %s on %s%s with %s.%s", from, by,
                   Names::verb(by, "marches", "march"), where, from_src,
                   counted(m.men.value_or(0), "man", "men"), end);
    }
    // A kind of letter not handled above still gets a line that names its sender.
    return fmt("Word from %s.", from);
}

int WorldUI::open_mail(const Game& g) {
    if (!g.multi) return 0;
    int n = 0;
    // Counts only letters that wait for an answer; news may be marked open without being counted.
    for (const HumanMail& m : g.P().hmail)
        if (m.open && (m.k == "peace_offer" || m.k == "ally_offer")) ++n;
    return n;
}

bool WorldUI::alarm_mail(const Game& g) {
    if (!g.multi) return false;
    // The alarm stands while an attack is on its way: it ends on arrival or when the attackers
    // turn back. A letter without a time raises none.
    for (const HumanMail& m : g.P().hmail)
        if (m.k == "ally_attacked" && m.at.value_or(0.0) > g.clock && !m.back.value_or(false)) return true;
    return false;
}

bool WorldUI::can_drop(const Game&, const HumanMail& m) {
    // An open offer must be answered before it can go, whatever the server understands.
    if (m.open && (m.k == "peace_offer" || m.k == "ally_offer")) return false;
    return knows(DROP_CODE);
}

bool WorldUI::knows(int code) {
    // With no client or no way to ask for the server's code, nothing is held back.
    if (!client || !client->server_code) return true;
    const int have = client->server_code();
    // Zero or less means the server's code is not known, so the answer is no. Otherwise a server
    // at 7 knows what came with 5.
    if (have <= 0) return false;
    return have >= code;
}

void WorldUI::letter_answered(Game& g, const std::string& id) {
    if (!g.multi || !client) return;
    Var& offers = g.offers();
    if (!offers.is_array()) return;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const Var& o = offers[i];
        // An id may be stored as text or as a number. A number is compared through its printed
        // form, so 12 matches "12".
        if (o.is_object() && o.contains("id") &&
            ((o["id"].is_string() && o["id"].get<std::string>() == id) ||
             (o["id"].is_number() && o["id"].dump() == id))) {
            // o refers to the element being erased and the indexes shift, so the search ends here.
            // The signal follows the removal, so listeners see the shorter list.
            offers.erase(i);
            g.offers_changed.emit();
            return;
        }
    }
}

std::int64_t WorldUI::last_mail_id(const Game& g) {
    const auto& box = g.P().hmail;
    // Rests on the newest letter standing last; an empty box gives 0.
    return box.empty() ? 0 : box.back().id;
}

// --- guards ----------------------------------------------------------------------------------------

std::vector<std::string> WorldUI::guard_sources(const Game& g, const std::string& sid) {
    // Pairs each possible source with its straight-line distance, so that the sort brings the
    // nearest to the front.
    std::vector<std::pair<double, std::string>> rows;
    if (!settlement(g, sid)) return {};
    const Point to = g.place_pos(sid);
    for (const std::string& s : g.settlements_of(g.me)) {
        // The place itself and a settlement without at least one man in its garrison cannot send a
        // guard.
        if (s == sid || Game::men(g.S.at(s).gar) < 1) continue;
        // Only a plain "no" rules a source out; any other answer keeps it.
        if (g.can_move(g.me, s, sid) == "no") continue;
        const Point p = g.place_pos(s);
        rows.push_back({std::hypot(p[0] - to[0], p[1] - to[1]), s});
    }
    // A stable sort keeps sources at the same distance in the order settlements_of gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& r : rows)
        out.push_back(std::move(r.second));
    return out;
}

std::string WorldUI::guard_block(const Game& g, const std::string& sid) {
    if (!g.multi || !settlement(g, sid) || !is_ally(g, g.place_owner(sid)))
        return "Soldiers can stand guard only in an ally's castle, town or village.";
    // A place at its limit is full already: with 50 allowed, 50 men block and 49 do not.
    if (g.aid_men(sid) >= g.aid_max())
        return fmt("%s holds as many allied soldiers as it can (%d).", g.place_name(sid), g.aid_max());
    // The search over all own settlements comes last, after the quicker tests.
    if (guard_sources(g, sid).empty()) return "None of your soldiers can find a way there.";
    return "";
}

WorldUI::Guarded WorldUI::guard_there(const Game& g, const std::string& sid) {
    const auto it = g.P().aid_out.find(sid);
    if (!g.multi || it == g.P().aid_out.end()) return {};
    // Time that has run out is shown as 0, never as a negative span.
    return {Game::men(it->second.u), std::max(0.0, it->second.until - g.clock)};
}

// --- the other players ------------------------------------------------------------------------------

std::vector<std::string> WorldUI::others(const Game& g) {
    std::vector<std::string> out;
    for (const std::string& h : g.humans) {
        if (!is_other(g, h)) continue;
        const Profile* p = profile_of(g, h);
        // A lord is left out only if he has no settlement and his held profile says he retired.
        // Without a profile that cannot be known, so he stays.
        if (!g.settlements_of(h).empty() || !p || !p->retired) out.push_back(h);
    }
    return out;
}

std::vector<std::string> WorldUI::_players_order(const Game& g) {
    // Allies come first, then wars, then declared wars, then everyone at peace.
    const auto rank = [](const std::string& s) {
        if (s == "alliance") return 0;
        if (s == "war") return 1;
        if (s == "notice") return 2;
        return 3;
    };
    struct Row {
        std::string id, name;
        int r;
    };
    std::vector<Row> rows;
    // The rank is worked out once for each row rather than in every comparison. F.at cannot fail
    // here, because others keeps only lords found in F.
    for (const std::string& h : others(g))
        rows.push_back({h, g.F.at(h).name, rank(rel(g, h).s)});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.r != b.r ? a.r < b.r : a.name < b.name; });
    std::vector<std::string> out;
    for (Row& r : rows)
        out.push_back(std::move(r.id));
    return out;
}

Var WorldUI::roll_rows(const Game& g) {
    // A roll that comes with the world wins over one reckoned here.
    if (g.world.roll.is_array() && !g.world.roll.empty()) return g.world.roll;
    Var out = Var::array();
    // A single held profile gives nothing to rank against, so the list stays empty.
    if (!g.multi || g.PX.size() <= 1) return out;
    for (const HonourRow& r : g.roll_of_honour(20)) {
        // These keys are what readers of the roll look for; _roll_row finds its row by "human".
        Var row = Var::object();
        row["human"] = r.human;
        row["name"] = r.name;
        row["house"] = r.house;
        row["female"] = r.female;
        row["arms"] = r.arms;
        row["honour"] = r.honour;
        row["rank"] = r.rank;
        row["shires"] = r.shires;
        row["places"] = r.places;
        out.push_back(std::move(row));
    }
    return out;
}

Var WorldUI::_roll_row(const Game& g, const std::string& h) {
    // The rows are a local copy, so the match is returned by value. No match gives an empty
    // object, not null.
    const Var rows = roll_rows(g);
    for (const Var& r : rows)
        if (r.is_object() && r.contains("human") && r["human"].is_string() &&
            r["human"].get<std::string>() == h)
            return r;
    return Var::object();
}

// --- online lines -----------------------------------------------------------------------------------

std::pair<QString, QColor> WorldUI::status_line(const Game& g, const QString& rest) {
    // A lost connection takes the place of the usual line, with the client's own note if it has
    // one.
    if (client && client->state && client->state() == "lost") {
        const std::string note = client->lost_note ? client->lost_note() : std::string();
        return {note.empty() ? QString("The world is not answering - trying again...")
                             : QString::fromStdString(note),
                QColor("#ff9a7a")};
    }
    return {QString::fromStdString(g.world.name) + "  -  " + rest, K::C_GOLD2};
}

bool WorldUI::castle_fell(const Game& g, const BattleReport& rep) {
    if (!g.multi || rep.won || rep.side == "att") return false;
    // True for a lost defence whose region is this lord's seat. An empty seat is ruled out, so it
    // cannot match an empty region.
    return rep.b.is_object() && rep.b.contains("region") && rep.b["region"].is_string() &&
           !g.P().seat.empty() && rep.b["region"].get<std::string>() == g.P().seat;
}

// --- moving -------------------------------------------------------------------------------------------

std::string WorldUI::move_block(const Game& g) {
    return g.move_check("");
}

std::string WorldUI::span(double sec) {
    // Division can leave a tiny remainder, so a value within a millionth of a whole number counts
    // as whole.
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    // Only exact multiples get the short wording. 172800 seconds is "2 days", 129600 is a day and
    // a half and so "36 hours", and 5400 falls through to fmt_time.
    if (sec >= 86400.0 && whole(sec / 86400.0)) {
        const long long d = std::llround(sec / 86400.0);
        return fmt("%lld day%s", d, d == 1 ? "" : "s");
    }
    if (sec >= 3600.0 && whole(sec / 3600.0)) {
        const long long h = std::llround(sec / 3600.0);
        return fmt("%lld hour%s", h, h == 1 ? "" : "s");
    }
    return Game::fmt_time(sec);
}

std::string WorldUI::_wait_line(double move_wait) {
    // No wait means no rule to tell, so the line is empty.
    if (move_wait <= 0) return "";
    // One day has its own sentence, as span would make it "once in every 1 day". Two days read
    // "You can move once in every 2 days."
    if (std::abs(move_wait - 86400.0) < 1e-6) return "You can move once a day.";
    return fmt("You can move once in every %s.", span(move_wait));
}

} // namespace zz

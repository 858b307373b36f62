// What the lords know of the realm and tell the human: claims that can be said and tested again
// later, true news, lies made to be found out, gossip about one house, a bought secret and a lord's
// answer when asked about another house.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "core/scouts.h"
#include "sim/letter_reply_tables.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

namespace zz {

namespace lt = letter_tables;
namespace lr = LetterReplies;

namespace {

// Returns an empty string when the claim is no object, lacks the key or holds something other than
// text. The code below therefore treats a missing field and an empty one alike, and an ill-formed
// claim never throws here.
std::string text_in(const Var& c, const char* key) {
    if (!c.is_object()) return {};
    auto it = c.find(key);
    return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A whole number of the claim; nullopt when absent or not a finite number.
std::optional<int> num_in(const Var& c, const char* key) {
    if (!c.is_object()) return std::nullopt;
    auto it = c.find(key);
    if (it == c.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    // The bound keeps the rounded result well inside the range of int, so the cast below cannot
    // overflow. A value of 2.6 comes back as 3, while 2e9 counts as absent.
    if (!std::isfinite(v) || std::abs(v) > 1e9) return std::nullopt;
    return static_cast<int>(std::lround(v));
}

// Draws from the game's generator only when the list has lines, so an empty list yields empty text
// and leaves the random sequence untouched.
std::string pick_of(Rng& rng, lr::Lines list) {
    return list.empty() ? std::string() : std::string(list[rng.index(list.size())]);
}

// Fills every {that} slot of a line. The replaced length 6 is the length of the marker itself, so
// the two must change together.
std::string with_that(std::string text, const std::string& that) {
    for (std::size_t at; (at = text.find("{that}")) != std::string::npos;)
        text.replace(at, 6, that);
    return text;
}

// Builds the object form shared by all claims: "k" names the kind and the other keys its subjects.
// _say, _that and _holds each branch on "k", so a new kind needs a branch in all three.
Var claim(std::initializer_list<std::pair<const char*, Var>> fields) {
    Var c = Var::object();
    for (const auto& [k, v] : fields)
        c[k] = v;
    return c;
}

// A count said as a round number: to the nearest five, and at least five.
int about_five(int m) {
    // Dividing by 5.0 keeps the fraction for rounding: 12 gives 2.4, then 2, then 10, while 13
    // gives 15. An empty garrison is still spoken of as 5.
    return std::max(5, static_cast<int>(std::lround(m / 5.0)) * 5);
}

} // namespace

// --- readings -------------------------------------------------------------------------------------

bool Letters::_living(const std::string& fid) const {
    // A house that is not in the table counts as fallen, the same as one marked dead.
    auto it = g_.F.find(fid);
    return it != g_.F.end() && it->second.alive;
}

// With no human house set there is nobody to be at war with, so the relation is not even looked
// up.
bool Letters::_at_war_with_me(const std::string& fid) const {
    return !g_.me.empty() && std::as_const(g_).get_rel(g_.me, fid) == "war";
}

int Letters::_shires(const std::string& fid) const {
    return static_cast<int>(g_.regions_of(fid).size());
}

int Letters::_towns(const std::string& fid) const {
    return static_cast<int>(g_.settlements_of(fid).size());
}

// An unknown house reads as having no gold, which would pass the test for being poor. Callers that
// care must check that the house exists first.
double Letters::_gold_of(const std::string& fid) const {
    auto it = g_.F.find(fid);
    return it == g_.F.end() ? 0.0 : it->second.res.gold();
}

// Falls back to a vague phrase when the shire is unknown or unnamed, so a sentence built around it
// still reads whole.
std::string Letters::_shire(const std::string& rid) const {
    auto r = g_.MAP.find(rid);
    return r != g_.MAP.end() && !r->second.name.empty() ? r->second.name : "the next shire";
}

// --- saying and testing a claim -------------------------------------------------------------------

std::string Letters::_say(const Var& c) const {
    // Puts a claim into a full sentence from names as they stand at this moment. The kinds handled
    // here must match those in _that, which words the same claim as a clause.
    const std::string k = text_in(c, "k");
    const auto name = [&](const char* key) { return _name(text_in(c, key)); };
    const auto Name = [&](const char* key) { return _cap(name(key)); };
    // A missing number is spoken as 0 here, whereas _holds treats it as a claim that cannot be
    // tested.
    const std::string n = std::to_string(num_in(c, "n").value_or(0));
    // The verb for the house the claim is about, singular or plural as its name asks.
    const auto verb = [&](std::string_view one, std::string_view many) {
        return std::string(Names::many(name("who")) ? many : one);
    };
    if (k == "war") return Name("a") + " and " + name("b") + " are at war.";
    if (k == "top")
        return Name("who") + " " + verb("is", "are") + " the strongest house in the realm just now, with " +
               n + " shires.";
    if (k == "low")
        return Name("who") + " " + verb("has", "have") + " fallen on hard times and " +
               verb("holds", "hold") + " only " + n + " towns.";
    if (k == "vein_free")
        return "A vein of gold has been found in " + _shire(text_in(c, "rid")) +
               ", and nobody has claimed it yet.";
    if (k == "vein_dug")
        return Name("who") + " " + verb("is", "are") + " digging gold in " + _shire(text_in(c, "rid")) +
               ", and " + verb("guards", "guard") + " it jealously.";
    if (k == "ill") return Name("who") + " " + verb("speaks", "speak") + " ill of you at every table.";
    if (k == "well") return Name("who") + " " + verb("speaks", "speak") + " warmly of you.";
    // The mood is spoken of the ruler, not the house. The mood's name is carried in the claim as
    // "m", so the sentence keeps the mood seen when the claim was made.
    if (k == "mood") {
        auto f = g_.F.find(text_in(c, "who"));
        const std::string ruler = f != g_.F.end() ? f->second.ruler : name("who");
        std::string m = text_in(c, "m");
        if (m.empty()) m = "in a strange humour";
        return _cap(ruler) + " is " + m + " this week - nobody can tell what that one will do next.";
    }
    if (k == "outlaws")
        return "Outlaws are thick in the woods of " + _shire(text_in(c, "rid")) + " this season.";
    if (k == "plot")
        return Name("who") + " " + verb("is", "are") +
               " gathering soldiers, and your name is spoken there with no love.";
    if (k == "poor") return "The coffers of " + name("who") + " are all but empty.";
    if (k == "garrison") {
        // Only the settlement's id is in the claim. If it is gone or has no seat name, the
        // sentence speaks of the chief town instead.
        auto s = g_.S.find(text_in(c, "sid"));
        const std::string seat =
            s != g_.S.end() && !s->second.seat.empty() ? s->second.seat : "Their chief town";
        return seat + " is held by about " + n + " soldiers.";
    }
    return "The realm is quiet, for once.";
}

// Words the claim as a clause that fits after "you were told" in the lines of _expose and into the
// {that} slot of the reply lines. Every known kind starts with "that ", which _gossip relies on
// when it cuts the word off.
std::string Letters::_that(const Var& c) const {
    const std::string k = text_in(c, "k");
    const auto name = [&](const char* key) { return _name(text_in(c, key)); };
    const std::string n = std::to_string(num_in(c, "n").value_or(0));
    const auto verb = [&](std::string_view one, std::string_view many) {
        return std::string(Names::many(name("who")) ? many : one);
    };
    if (k == "war") return "that " + name("a") + " and " + name("b") + " are at war";
    if (k == "top")
        return "that " + name("who") + " " + verb("is", "are") + " the strongest house in the realm";
    if (k == "low") return "that " + name("who") + " " + verb("has", "have") + " fallen on hard times";
    if (k == "vein_free") return "that unclaimed gold has been found in " + _shire(text_in(c, "rid"));
    if (k == "vein_dug")
        return "that " + name("who") + " " + verb("is", "are") + " digging gold in " +
               _shire(text_in(c, "rid"));
    if (k == "ill") return "that " + name("who") + " " + verb("speaks", "speak") + " ill of you";
    if (k == "well") return "that " + name("who") + " " + verb("speaks", "speak") + " warmly of you";
    if (k == "mood") {
        auto f = g_.F.find(text_in(c, "who"));
        const std::string ruler = f != g_.F.end() ? f->second.ruler : name("who");
        std::string m = text_in(c, "m");
        if (m.empty()) m = "in a strange humour";
        return "that " + ruler + " is " + m + " this week";
    }
    if (k == "outlaws") return "that outlaws are thick in the woods of " + _shire(text_in(c, "rid"));
    if (k == "plot") return "that " + name("who") + " " + verb("is", "are") + " arming against you";
    if (k == "poor") return "that the coffers of " + name("who") + " are empty";
    if (k == "garrison") {
        auto s = g_.S.find(text_in(c, "sid"));
        const std::string seat =
            s != g_.S.end() && !s->second.seat.empty() ? s->second.seat : "their chief town";
        return "that " + seat + " is held by about " + n + " soldiers";
    }
    // An unknown kind gets the one wording without a leading "that ", which is why _gossip checks
    // the prefix before cutting it.
    return "something that was not so";
}

// Tests the claim against the realm as it is now, not as it was when told. True means "not shown
// false": unknown kinds and claims with missing subjects pass, so nobody is accused on a claim
// that cannot be judged.
bool Letters::_holds(const Var& c) const {
    const std::string k = text_in(c, "k");
    // A claim about a fallen house can no longer be shown false, nor one that lacks its subject.
    const std::string who = text_in(c, "who");
    if (!who.empty() && !_living(who)) return true;
    const auto op = [&]() { return g_.opinion(who); };
    const auto needs_who = [&]() { return who.empty(); };
    if (k == "war") {
        const std::string a = text_in(c, "a"), b = text_in(c, "b");
        // A war claim names its houses in "a" and "b" rather than "who", so the check for fallen
        // houses above does not cover it.
        if (!_living(a) || !_living(b)) return true;
        return std::as_const(g_).get_rel(a, b) == "war";
    }
    if (k == "top") {
        if (needs_who()) return true;
        const int mine = _shires(who);
        // Only a strictly larger living lord disproves the claim, so houses tied for first place
        // can each be called the strongest. The number of shires in the claim is not tested.
        for (const auto id : Defs::LORD_IDS)
            if (_living(std::string(id)) && _shires(std::string(id)) > mine) return false;
        return true;
    }
    if (k == "low") {
        const auto n = num_in(c, "n");
        // Two towns of slack let the house recover a little without making the teller a liar. A
        // claim of 2 towns still holds at 4 and fails at 5.
        return needs_who() || !n || _towns(who) <= *n + 2;
    }
    if (k == "vein_free" || k == "vein_dug") {
        const std::string rid = text_in(c, "rid");
        if (k == "vein_dug" && needs_who()) return true;
        // One matching vein in the shire is enough. Spent veins are passed over, so the claim
        // fails once the last one that fits it is exhausted or has changed hands.
        for (const auto& [oid, v] : g_.veins) {
            if (g_.place_region(oid) != rid || g_.vein_spent(oid)) continue;
            const std::string owner = g_.place_owner(oid);
            if (k == "vein_free" ? owner.empty() : owner == who) return true;
        }
        return false;
    }
    // Open war counts as speaking ill whatever the opinion is, since an enemy could hardly be
    // cleared of it.
    if (k == "ill") return needs_who() || op() < -15.0 || _at_war_with_me(who);
    if (k == "well") return needs_who() || op() > 20.0;
    if (k == "outlaws") {
        const std::string rid = text_in(c, "rid");
        const auto& camps = g_.sites_of("outlaws");
        return std::any_of(camps.begin(), camps.end(),
                           [&](const std::string& o) { return g_.place_region(o) == rid; });
    }
    if (k == "plot") return needs_who() || op() < -20.0 || _at_war_with_me(who);
    if (k == "poor") return needs_who() || _gold_of(who) < 250.0;
    if (k == "garrison") {
        const std::string sid = text_in(c, "sid");
        const auto n = num_in(c, "n");
        if (!g_.S.contains(sid) || !n) return true;
        const int m = Game::men(g_.place_gar(sid));
        // The allowed error is 35 percent of the real garrison, but at least 8 men. With 100
        // soldiers a claim from 65 to 135 holds; with 10 soldiers one up to 18 does.
        return std::abs(m - *n) <= std::max(8.0, 0.35 * m);
    }
    return true;
}

// --- true and false claims ------------------------------------------------------------------------

std::vector<Var> Letters::_true_claims(const std::string& fid) {
    // Gathers every claim the realm supports now, leaving the teller out of the lords considered.
    // When there are outlaw camps one of them is drawn at random, so even a call whose result goes
    // unused can move the random sequence.
    std::vector<Var> out;
    const std::vector<std::string> lords = _lords_but(fid);
    // 1.
    for (std::size_t i = 0; i < lords.size(); ++i)
        for (std::size_t j = i + 1; j < lords.size(); ++j)
            if (std::as_const(g_).get_rel(lords[i], lords[j]) == "war") {
                // Putting the ids in order makes the same war give the same claim whichever lord
                // comes first in the list.
                const auto& [a, b] = std::minmax(lords[i], lords[j]);
                out.push_back(claim({{"k", "war"}, {"a", a}, {"b", b}}));
            }
    // 2.
    if (!lords.empty()) {
        std::string top, low;
        int most = -1, least = 0;
        for (const auto& l : lords) {
            const int s = _shires(l), t = _towns(l);
            // The strict comparison keeps the earliest lord on a tie. Starting from -1 lets a lord
            // with no shires still be chosen, so "top" is never empty when there are lords.
            if (s > most) {
                most = s;
                top = l;
            }
            if (low.empty() || t < least) {
                least = t;
                low = l;
            }
        }
        out.push_back(claim({{"k", "top"}, {"who", top}, {"n", most}}));
        // With a single lord both searches end on the same house, and calling it strongest and
        // fallen at once would make no sense.
        if (low != top) out.push_back(claim({{"k", "low"}, {"who", low}, {"n", least}}));
    }
    // 3.
    for (const auto& [oid, v] : g_.veins) {
        if (g_.vein_spent(oid)) continue;
        const std::string owner = g_.place_owner(oid), rid = g_.place_region(oid);
        // A free vein is news, and one held by a house the computer plays is too. A vein dug by a
        // human player is left out.
        if (owner.empty())
            out.push_back(claim({{"k", "vein_free"}, {"rid", rid}}));
        else if (g_.F.contains(owner) && !g_.is_human(owner))
            out.push_back(claim({{"k", "vein_dug"}, {"who", owner}, {"rid", rid}}));
    }
    // 4-5.
    for (const auto& l : lords) {
        const double op = g_.opinion(l);
        // The bar is stricter than in _holds, which asks only for an opinion below -15 or above
        // 20. News that is true today thus survives some drift in opinion before it could count as
        // a lie.
        if (!_at_war_with_me(l) && op < -35.0)
            out.push_back(claim({{"k", "ill"}, {"who", l}}));
        else if (op > 45.0)
            out.push_back(claim({{"k", "well"}, {"who", l}}));
    }
    // Band 1 gives no news, so only a wild lord whose mood lies in another band is talked about.
    for (const auto& l : lords)
        if (wild(l) && mood_band(l) != 1)
            out.push_back(claim({{"k", "mood"}, {"who", l}, {"m", mood_name(l)}}));
    // 6.
    if (const auto& camps = g_.sites_of("outlaws"); !camps.empty())
        out.push_back(claim({{"k", "outlaws"}, {"rid", g_.place_region(camps[g_.rng.index(camps.size())])}}));
    return out;
}

// Builds claims that are untrue now, keeping clear of the limits in _holds so that a small change
// does not turn a lie into the truth. A non-empty "about" narrows the subjects to that house.
std::vector<Var> Letters::_false_claims(const std::string& fid, const std::string& about) {
    std::vector<Var> out;
    // 1.
    const std::vector<std::string> lords = _lords_but(fid);
    if (lords.empty()) return out;
    std::vector<std::string> subjects = lords;
    // A house that is not among the lords open to this teller is ignored here, and the subjects
    // remain all of them.
    if (!about.empty() && std::find(lords.begin(), lords.end(), about) != lords.end()) subjects = {about};
    int most = 0;
    for (const auto& l : lords)
        most = std::max(most, _shires(l));
    // 2.
    for (const auto& l : subjects) {
        const double op = g_.opinion(l);
        // An opinion of 0 or more is well away from the -15 and -20 below which these claims would
        // hold. War must be ruled out as well, because it alone makes both of them true.
        if (op >= 0.0 && !_at_war_with_me(l)) {
            out.push_back(claim({{"k", "ill"}, {"who", l}}));
            out.push_back(claim({{"k", "plot"}, {"who", l}}));
        }
        if (op <= -10.0) out.push_back(claim({{"k", "well"}, {"who", l}}));
        // The claim would hold below 250 gold, so a house must own at least twice that before it
        // is slandered as poor.
        if (_gold_of(l) >= 500.0) out.push_back(claim({{"k", "poor"}, {"who", l}}));
        // Only a lord with fewer shires than the leader qualifies. The number told is one above
        // the leader's, so it fits the boast: with a leader at 7 the lie says 8.
        if (_shires(l) < most) out.push_back(claim({{"k", "top"}, {"who", l}, {"n", most + 1}}));
        // A claim of 2 towns holds up to 4, so with 6 or more it is false with a margin of two.
        if (_towns(l) >= 6) out.push_back(claim({{"k", "low"}, {"who", l}, {"n", 2}}));
        // One possible enemy is drawn for each subject. Drawing the subject itself, or a house it
        // is really fighting, simply adds no war claim.
        const std::string& b = lords[g_.rng.index(lords.size())];
        if (b != l && std::as_const(g_).get_rel(l, b) != "war") {
            const auto& [x, y] = std::minmax(l, b);
            out.push_back(claim({{"k", "war"}, {"a", x}, {"b", y}}));
        }
    }
    // 3.
    if (about.empty() && !g_.region_ids.empty()) {
        const std::string& rid = g_.region_ids[g_.rng.index(g_.region_ids.size())];
        const Var vein = claim({{"k", "vein_free"}, {"rid", rid}});
        // The shire is picked blindly, so the claim may happen to be true. Asking _holds keeps
        // accidental truths out of the lies.
        if (!_holds(vein)) out.push_back(vein);
        const Var outlaws = claim({{"k", "outlaws"}, {"rid", rid}});
        if (!_holds(outlaws)) out.push_back(outlaws);
    }
    return out;
}

// --- news, gossip, secrets and answers ------------------------------------------------------------

std::string Letters::fact(const std::string& fid) {
    const std::vector<Var> cs = _true_claims(fid);
    if (cs.empty()) return "The realm is quiet, for once.";
    return _say(cs[g_.rng.index(cs.size())]);
}

// Tries a lie first, then the unmasking of another lord's lie, then plain truth. The object
// returned is in the form _tell reads: a true "lie" with "that" gets recorded, and "contra"
// exposes the named lie.
Var Letters::_news(const std::string& fid, double weight) {
    // 1.
    if (_lies_now(fid, weight)) {
        const std::vector<Var> cs = _false_claims(fid);
        // If the realm offers nothing false to say, the lord falls through to the honest branches
        // even though the roll was for lying.
        if (!cs.empty()) {
            const Var& c = cs[g_.rng.index(cs.size())];
            return Var{{"fact", _say(c)}, {"lie", true}, {"c", c}, {"that", _that(c)}};
        }
    }
    // 2.
    if (const Var contra = _contradiction(fid); !contra.empty() && g_.rng.chance(0.6)) {
        // The roll of 0.6 is made only when a contradiction was found. Otherwise the random
        // sequence moves straight on to the ordinary news.
        const std::string liar = text_in(contra, "liar");
        const std::int64_t id = contra["lie"].get<std::int64_t>();
        const Lie* lie = _lie_by_id(liar, id);
        const std::string that = lie && !lie->that.empty() ? lie->that : "something that was not so";
        return Var{{"fact", with_that(pick_of(g_.rng, lr::CONTRA()), that)},
                   {"lie", false},
                   {"contra", Var::array({liar, id})}};
    }
    // 3.
    return Var{{"fact", fact(fid)}, {"lie", false}};
}

// Gives idle talk for an unknown house, and in 45 of 100 cases for a known one. Otherwise it tells
// a lie or a true claim about "other", and falls back to idle talk when nothing true is to be
// said.
Var Letters::_gossip(const std::string& fid, const std::string& other) {
    const auto silly = [&]() {
        const lt::Texts list = lt::lore("SILLY");
        return Var{{"gossip", list.empty() ? std::string() : std::string(list[g_.rng.index(list.size())])}};
    };
    const auto told = [&](const Var& c, bool lie) {
        std::string that = _that(c);
        // Cuts off "that " so that the clause stands as a sentence of its own, while the "that"
        // field keeps the full clause for the record. "that X is at war" becomes "X is at war.".
        if (that.rfind("that ", 0) == 0) that.erase(0, 5);
        return Var{{"gossip", that + "."}, {"c", c}, {"that", _that(c)}, {"lie", lie}};
    };
    // 1.
    if (!g_.F.contains(other) || g_.rng.chance(0.45)) return silly();
    // 2.
    if (_lies_now(fid)) {
        const std::vector<Var> cs = _false_claims(fid, other);
        if (!cs.empty()) return told(cs[g_.rng.index(cs.size())], true);
    }
    // 3.
    std::vector<Var> cs;
    for (Var& c : _true_claims(fid)) {
        // Moods are kept out of gossip, though a mood claim about this house may well be in the
        // list.
        if (text_in(c, "k") == "mood") continue;
        if (text_in(c, "who") == other || text_in(c, "a") == other || text_in(c, "b") == other)
            cs.push_back(std::move(c));
    }
    // These two kinds are not among those _true_claims makes, so they are added here. Their limits
    // match _holds exactly, which means they hold when told but may lapse soon after.
    if (_gold_of(other) < 250.0) cs.push_back(claim({{"k", "poor"}, {"who", other}}));
    if (g_.opinion(other) < -20.0 || _at_war_with_me(other))
        cs.push_back(claim({{"k", "plot"}, {"who", other}}));
    if (cs.empty()) return silly();
    return told(cs[g_.rng.index(cs.size())], false);
}

// Tells the garrison of one town of "other", truly or falsely. A house that is unknown or has no
// settlement left has nothing to betray, so the buyer gets ordinary news instead, which may itself
// be a lie.
Var Letters::_secret(const std::string& fid, const std::string& other) {
    // 1.
    auto of = g_.F.find(other);
    if (of == g_.F.end() || g_.settlements_of(other).empty()) return _news(fid);
    // 2.
    std::string town = of->second.capital;
    // The capital on record may have been lost or ruined. The first settlement still held then
    // stands in, and the check above ensures there is one.
    if (auto s = g_.S.find(town); s == g_.S.end() || s->second.owner != other || s->second.ruin)
        town = g_.settlements_of(other).front();
    const int m = Game::men(g_.place_gar(town));
    // 3.
    if (_lies_now(fid)) {
        const double f = g_.rng.chance(0.5) ? 0.4 : 2.2;
        // Understates or overstates the count, in steps of five. With 100 soldiers a factor of 0.4
        // gives 45 and a factor of 2.2 gives 225, both outside the error _holds allows.
        const int n = std::max(5, static_cast<int>(std::lround(m * f / 5.0)) * 5 + 5);
        const Var c = claim({{"k", "garrison"}, {"sid", town}, {"n", n}});
        // Small garrisons can defeat the lie: 10 soldiers at 0.4 come out as 10, which is true.
        // The teller then goes on to the honest answer rather than being recorded as a liar.
        if (!_holds(c)) return Var{{"fact", _say(c)}, {"lie", true}, {"c", c}, {"that", _that(c)}};
    }
    // 4.
    const Settlement& s = g_.S.at(town);
    // The truth is what a scout who counts men and walls but not stores would bring home.
    IntelReport r = g_.scouts->report(town, 0);
    // The report is stored before the signal goes out, so that a listener looking up the town
    // finds the new one. A lie returns earlier and leaves no report behind.
    g_.P().intel.insert_or_assign(town, std::move(r));
    g_.intel_received.emit(town);
    const std::string seat = s.seat.empty() ? g_.sname(town) : s.seat;
    return Var{{"fact", seat + " is held by about " + std::to_string(about_five(m)) +
                            " soldiers. I have had the whole place counted for you, walls and all."},
               {"lie", false}};
}

// Joins up to three parts: what the teller thinks of the other house, how that house feels about
// the human, and the unmasking of one of its lies.
Var Letters::_about(const std::string& fid, const std::string& other) {
    // 1.
    int stance = 3;
    const std::string rel = std::as_const(g_).get_rel(fid, other);
    double aop = 0.0;
    if (auto f = g_.F.find(fid); f != g_.F.end())
        if (auto a = f->second.aop.find(other); a != f->second.aop.end()) aop = a->second;
    // War outranks any opinion, and an alliance counts as friendship however low the opinion is.
    // Exactly 15 or -15 leaves the stance at 3, the indifferent one.
    if (rel == "war")
        stance = 0;
    else if (rel == "alliance" || aop > 15.0)
        stance = 1;
    else if (aop < -15.0)
        stance = 2;
    // 2.
    std::string text = pick_of(g_.rng, lr::ABOUT(stance));
    // 3.
    if (stance != 1 && _lies_now(fid, 0.8)) {
        // Only slander of the kind "ill" suits this answer, so the other false claims are passed
        // over. If none is on offer the honest answer below follows.
        for (const Var& c : _false_claims(fid, other))
            if (text_in(c, "k") == "ill")
                return Var{{"other", other},
                           {"about", text + " " + pick_of(g_.rng, lr::ABOUT_YOU(0))},
                           {"lie", true},
                           {"c", c},
                           {"that", _that(c)}};
    }
    // 4.
    const double op = g_.opinion(other);
    // Opinions from -25 to 30 without war add nothing, so a lukewarm house is not described either
    // way.
    if (op < -25.0 || _at_war_with_me(other))
        text += " " + pick_of(g_.rng, lr::ABOUT_YOU(0));
    else if (op > 30.0)
        text += " " + pick_of(g_.rng, lr::ABOUT_YOU(1));
    Var out{{"other", other}};
    // 5.
    if (stance != 1) {
        // A friend of the house, stance 1, keeps quiet about its lies. For the others the first
        // lie that can be unmasked ends the search, so one answer reveals at most one.
        for (const Lie& lie : _peek(other).lies) {
            if (lie.found) continue;
            if (!lie.c.empty()) {
                // A claim that still holds gives nothing to unmask, so the search goes on to the
                // next lie.
                if (_holds(lie.c)) continue;
                text += " " +
                        with_that(pick_of(g_.rng, lr::UNMASK()), lie.that.empty() ? _that(lie.c) : lie.that);
                out["unmask"] = lie.id;
                break;
            }
            // Lies without a testable claim are judged by their kind instead. Each gets its own
            // roll of 0.6, so a failed roll on one does not spare the next.
            if ((lie.k == "assurance" || lie.k == "promise" || lie.k == "treasure") && g_.rng.chance(0.6)) {
                text += " " + pick_of(g_.rng, lr::UNMASK_WORD());
                // Only the id is handed back. The lie is not marked as found here; that is the
                // work of _expose.
                out["unmask"] = lie.id;
                break;
            }
        }
    }
    // 6.
    out["about"] = text;
    return out;
}

} // namespace zz

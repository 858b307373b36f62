// Answering the lords' small talk, requests, reproaches and confidences: every kind that is not
// one of the older offers or a letter of state. The menu has already made sure the answer is
// offered and can be paid, so nothing here refuses. Each kind has one handler in the table
// below; a handler tries its answer's rows in order and returns the answer key and whether the
// lord liked it.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "core/defs.h"
#include "core/defs_formulas.h"
#include "core/game.h"
#include "sim/letters.h"

namespace zz {

namespace {

// A missing key or a value that is not a string reads as empty text, so callers can compare the
// result without checking first. A letter whose type is unreadable therefore matches no row of the
// handler table and takes the default reaction.
std::string text_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Missing, non-numeric, infinite and NaN values all read as 0, and the rest is held to 0 to 1e9,
// so a stored -5 also becomes 0. NaN has to be caught before the clamp, because it compares false
// with both bounds and would pass through.
double num_of(const Var& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return 0.0;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::clamp(v, 0.0, 1e9) : 0.0;
}

// Only a real boolean true counts; a number 1 or the text "true" reads as false.
bool flag_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

bool among(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

// One answer being carried out: everything the rows' conditions read, fixed on entry so that an
// answer's own changes never affect its own tests, and the few deeds several rows share.
struct Letters::NewAnswer {
    // Members are initialised in the order they are declared, not the order written here, so L, g,
    // fid and o must stay declared ahead of the values computed from them. Amounts are floored to
    // whole gold: 37.8 becomes 37.
    NewAnswer(Letters& letters, const std::string& fid_, const Var& o_, const std::string& a_)
        : L(letters), g(letters.g_), fid(fid_), o(o_), a(a_), kind(text_of(o_, "type")), pers(L._pers(fid_)),
          amount(std::floor(num_of(o_, "amount"))), amount2(std::floor(num_of(o_, "amount2"))),
          town(g.trade_town()), md(L.mood(fid_)), op(g.opinion(fid_)), me(g.me) {}

    Letters& L;
    Game& g;
    // fid, o and a are references to the caller's arguments, so the object must not outlive the
    // call that made it.
    const std::string& fid;
    const Var& o;
    const std::string& a;
    const std::string kind;
    const std::string pers;
    const double amount;
    const double amount2;
    // May be empty; hunt and fair test for that before they put goods anywhere.
    const std::string town;
    // Mood and opinion are snapshots. A like() made earlier in the same handler does not move
    // them, so thresholds further down still judge the lord as he was when the answer was given.
    const double md;
    const double op;
    const std::string me;

    bool is(std::initializer_list<std::string_view> list) const { return among(pers, list); }
    // The answer key: the letter's kind and the given answer or variant.
    std::string key(std::string_view k) const { return kind + ":" + std::string(k); }
    // Records the change and lets the handler go on, for rows that also pay, cheer or add honour.
    void like(const std::string& why, double v, double decay = 2.0) { L._like(fid, why, v, decay); }
    // Records the change and ends the row in one step. The sign of v does not decide pleased: the
    // two are given separately, and a toll in passage costs 1 opinion yet still returns true.
    Reaction liked(std::string k, const std::string& why, double v, double decay, bool pleased) {
        return L._liked(fid, std::move(k), why, v, decay, pleased);
    }
    // Read from the stores at the moment of the call, unlike md and op. A lord who is not in g.F
    // counts as having 0, which fails the 200 food tests in harvest and condolence.
    double lord_food() const {
        auto f = g.F.find(fid);
        return f == g.F.end() ? 0.0 : f->second.res.get("food");
    }
    // The player spends gold that goes to nobody.
    void spend(double gold) {
        // Written as a negated test so that NaN is turned away along with zero and negative sums.
        if (!(gold > 0.0)) return;
        Goods paid;
        paid.gold() = gold;
        g.pay(me, paid);
    }
    // The end is an absolute clock time: signed at 1000, the truce carries until 3400.
    void truce() { g.set_rel(me, fid, "truce", Var{{"until", g.clock + 2400.0}}); }
    // One of the listed values, evenly drawn.
    double pick(std::initializer_list<double> list) {
        // The list must not be empty, since there would be no element to read. Both callers pass
        // five values, so each has one chance in five.
        return *(list.begin() + static_cast<std::ptrdiff_t>(g.rng.index(list.size())));
    }

    // Small talk.
    Reaction gossip();
    Reaction harvest();
    Reaction wedding();
    Reaction birth();
    Reaction wager();
    Reaction joke();
    Reaction riddle();
    Reaction boast();
    Reaction present();
    Reaction opinion();
    Reaction hunt();
    Reaction dare();
    Reaction alms();
    Reaction fair();
    Reaction rumour();
    Reaction lost();
    Reaction omen();
    Reaction question();
    // Requests, reproaches and confidences.
    Reaction outlaws();
    Reaction passage();
    Reaction apology();
    Reaction condolence();
    Reaction treasure();
    Reaction secret();
    Reaction beg();
    Reaction gloat();
    Reaction plea();
    Reaction grateful();
    Reaction silence();
    Reaction assurance();
    Reaction poach();
    Reaction caught();
    Reaction back();
};

Letters::Reaction Letters::NewAnswer::gossip() {
    if (a == "thanks") {
        return liked(key(a), "Shares the talk of the realm", 2.0, 2.0, true);
    }
    if (a == "scold") {
        // The same scolding gains 2 with these two natures and loses 2 with the others; mood and
        // opinion play no part.
        if (is({"honourable", "pious"})) {
            return liked(key(a), "Rebuked our gossip, and rightly", 2.0, 3.0, true);
        }
        return liked(key(a), "Too proud for gossip", -2.0, 3.0, false);
    }
    // Whatever is neither thanks nor scold sends the rider, who gets the whole letter. No opinion
    // is changed in this row.
    L._send_rider(fid, o);
    return {key(a), true};
}

Letters::Reaction Letters::NewAnswer::harvest() {
    if (a == "well") {
        return liked(key(a), "A friendly word", 1.0, 2.0, true);
    }
    if (a == "poor") {
        // All three must hold: opinion of 15 or more, a giving nature and at least 200 food in
        // store. The largest draw is 100, so the gift never exceeds half of what he holds.
        if (op >= 15.0 && is({"honourable", "pious", "merchant", "defensive"}) && lord_food() >= 200.0) {
            Goods food;
            food.set("food", pick({60.0, 70.0, 80.0, 90.0, 100.0}));
            L._goods_to_player(fid, food);
            L._remember(fid, "gave:food", true);
            // The key is "harvest:gift" here and "harvest:poor" when nothing is given, so the
            // reply can tell the two apart. The lord counts as pleased either way.
            return {key("gift"), true};
        }
        return {key(a), true};
    }
    // Every other answer sends food: 60 leaves the trade town and the same 60 is credited to the
    // lord.
    Goods food;
    food.set("food", 60.0);
    g.pay_at(town, food);
    g.gain(fid, food);
    g.add_honour(2.0);
    return liked(key(a), "Fed our people", 8.0, 1.0, true);
}

Letters::Reaction Letters::NewAnswer::wedding() {
    if (a == "attend") {
        like("Danced at our wedding", 10.0, 1.0);
        // Attending costs the first amount and nobody receives it, while the gift row below hands
        // the second amount to the lord himself.
        spend(amount);
        g.add_honour(5.0);
        L._cheer(fid, 0.25);
        return {key(a), true};
    }
    if (a == "gift") {
        like("A wedding gift", 6.0, 1.0);
        L._pay_to(fid, amount2);
        g.add_honour(2.0);
        return {key(a), true};
    }
    if (a == "wishes") {
        return liked(key(a), "Wished our house well", 3.0, 2.0, true);
    }
    // Any answer other than the three above counts as silence and costs 3.
    return liked(key(a), "Had no word for our wedding", -3.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::birth() {
    if (a == "gift") {
        like("A gift for the cradle", 7.0, 1.0);
        L._pay_to(fid, amount);
        g.add_honour(2.0);
        return {key(a), true};
    }
    if (a == "wishes") {
        return liked(key(a), "Wished our house well", 3.0, 2.0, true);
    }
    return liked(key(a), "Had no word for our child", -2.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::wager() {
    // The stake is the letter's amount, or twice it for a double: 25 becomes 50. The rest of the
    // key comes from what _wager returns, and the result is pleased however the bet turns out.
    if (a == "yes" || a == "double")
        return {"wager:" + L._wager(fid, a == "yes" ? amount : 2.0 * amount), true};
    // Only these two natures hold a refusal against the player, but the reaction is displeased for
    // everyone.
    if (is({"aggressive", "merchant"})) like("No taste for sport", -2.0, 3.0);
    return {key(a), false};
}

Letters::Reaction Letters::NewAnswer::joke() {
    if (a == "laugh") {
        like("Laughs at our jests", 3.0, 2.0);
        L._cheer(fid, 0.1);
        return {key(a), true};
    }
    if (a == "groan") {
        // A groan is taken well by these natures in any mood, and by the others when mood is 0 or
        // better. A pious lord at -0.1 is hurt; at 0 he laughs.
        if (is({"merchant", "cunning", "honourable"}) || md >= 0.0) {
            return liked(key(a), "Laughs at our jests", 1.0, 2.0, true);
        }
        return liked(key("hurt"), "Mocked our jest", -2.0, 3.0, false);
    }
    // The remaining answer is a jest in return, and a roll decides it: 80% above a mood of 0.35,
    // otherwise 60%. A failed jest gives the "old" key and costs no opinion.
    if (g.rng.chance(md > 0.35 ? 0.8 : 0.6)) {
        like("Good company", 4.0, 2.0);
        L._cheer(fid, 0.15);
        return {key("back"), true};
    }
    return {key("old"), false};
}

Letters::Reaction Letters::NewAnswer::riddle() {
    // The id "a1" is the one correct answer, so whatever offers the choices must keep that id on
    // the right solution even if it shows them in another order.
    if (a == "a1") {
        like("Sharp-witted", 5.0, 2.0);
        g.add_honour(2.0);
        return {key("right"), true};
    }
    if (a == "pass") return {key(a), true};
    // A wrong guess still gains 1 and pleases; only the key differs.
    return liked(key("wrong"), "Enjoys a riddle with you", 1.0, 2.0, true);
}

Letters::Reaction Letters::NewAnswer::boast() {
    if (a == "admire") {
        return liked(key(a), "Admires us", is({"aggressive", "merchant"}) ? 5.0 : 3.0, 2.0, true);
    }
    if (a == "tease") {
        if (md >= 0.0 && pers != "aggressive") {
            return liked(key(a), "Teases us fondly", 2.0, 2.0, true);
        }
        return liked(key("stung"), "Mocked us", -3.0, 3.0, false);
    }
    // Boasting back works on an aggressive lord in any mood, but on a merchant only when mood is
    // above 0. A merchant at exactly 0 falls through to the loss below.
    if (pers == "aggressive" || (pers == "merchant" && md > 0.0)) {
        return liked(key(a), "Has some swagger", 3.0, 2.0, true);
    }
    return liked(key("outbad"), "A boaster", -2.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::present() {
    if (a == "accept") {
        like("Accepted our present", 3.0, 2.0);
        g.add_honour(2.0);
        return {key(a), true};
    }
    if (a == "return") {
        like("Exchanged presents with us", 10.0, 1.0);
        L._pay_to(fid, amount);
        g.add_honour(3.0);
        return {key(a), true};
    }
    // Sending the present back costs 6, or 3 with a cunning lord.
    return liked(key(a), "Sent back our present", pers == "cunning" ? -3.0 : -6.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::opinion() {
    const std::string other = text_of(o, "other");
    auto of = g.F.find(other);
    // The lord spoken of must exist and not be the writer. Otherwise standing stays 0, either
    // verdict counts as agreement, and nobody else's opinion is touched.
    const bool counts = of != g.F.end() && other != fid;
    double standing = 0.0;
    if (counts) {
        auto w = g.F.at(fid).aop.find(other);
        standing = w == g.F.at(fid).aop.end() ? 0.0 : w->second;
        const std::string rel = g.get_rel(fid, other);
        // War and alliance override the stored opinion. A lord who holds 20 towards someone he is
        // at war with is judged at -40, so speaking ill of that enemy pleases him.
        if (rel == "war") standing = -40.0;
        if (rel == "alliance") standing = 40.0;
    }
    if (a == "mum") {
        if (is({"defensive", "honourable", "pious"})) {
            return liked(key(a), "Discreet", 1.0, 3.0, true);
        }
        return liked(key(a), "Would not speak plainly", -1.0, 3.0, false);
    }
    // Past this point, any answer that is not praise is treated as criticism.
    const bool praise = a == "praise";
    Reaction r{key("agree"), true};
    // The player differs only when the verdict goes against a standing beyond 5 either way. With a
    // standing of 12, criticism loses 3 and praise gains 4; from -5 to 5 both verdicts agree, but
    // for 1 only.
    if ((standing > 5.0 && !praise) || (standing < -5.0 && praise)) {
        r = {key("differ"), false};
        like(praise ? "Praised our enemies" : "Spoke ill of our friends", -3.0, 3.0);
    } else {
        like("Sees the realm as we do", std::abs(standing) <= 5.0 ? 1.0 : 4.0, 2.0);
    }
    if (counts && of->second.alive) {
        // Word reaches the lord spoken of 60% of the time, whether or not the writer agreed.
        if (g.rng.chance(0.6)) {
            if (praise)
                g.add_mod(other, "Spoke well of us", 2.0, 3.0);
            else
                g.add_mod(other, "Spoke ill of us", -3.0, 3.0);
        }
        // A writer whose opinion of the player was above 10 on entry is also swayed: his stored
        // view of the other lord moves by 2. This starts from the stored value, not the war or
        // alliance figure, and stays within -100 to 100, so 99 with praise becomes 100.
        if (op > 10.0 && !g.F.at(fid).aop.empty()) {
            auto& aop = g.F.at(fid).aop;
            const double was = aop.contains(other) ? aop.at(other) : 0.0;
            aop[other] = std::clamp(was + (praise ? 2.0 : -2.0), -100.0, 100.0);
        }
    }
    return r;
}

Letters::Reaction Letters::NewAnswer::hunt() {
    if (a == "go") {
        like("Hunted with us", 9.0, 1.0);
        spend(amount);
        g.add_honour(4.0);
        L._cheer(fid, 0.2);
        // Without a trade town there is nowhere to put the meat, so none is drawn. The cost,
        // honour and cheer apply all the same.
        if (!town.empty()) {
            Goods game;
            game.set("food", pick({50.0, 60.0, 70.0, 80.0, 90.0}));
            g.gain_at(town, game);
        }
        L._remember(fid, "gave:game", true);
        return {key(a), true};
    }
    if (a == "send") {
        return liked(key(a), "Sent a huntsman to our hunt", 2.0, 2.0, true);
    }
    return liked(key(a), "Would not hunt with us", -2.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::dare() {
    if (a == "accept") {
        // Taking the dare pleases whether it is won or lost: a win gives 4 opinion and 8 honour, a
        // loss 2 opinion and no honour.
        if (g.rng.chance(L._champion_chance())) {
            like("A worthy rival", 4.0, 2.0);
            g.add_honour(8.0);
            return {key("won"), true};
        }
        return liked(key("lost"), "Took our dare", 2.0, 2.0, true);
    }
    if (a == "decline") {
        return liked(key(a), "Shirked our dare", pers == "aggressive" ? -4.0 : -1.0, 3.0, false);
    }
    // Mocking is the only answer to a dare that can lead to war, and only with an aggressive lord.
    if (pers == "aggressive") {
        like("Mocked our dare", -7.0, 3.0);
        L._war_chance(fid, 0.04);
    } else {
        like("Mocked our dare", -4.0, 3.0);
    }
    return {key(a), false};
}

Letters::Reaction Letters::NewAnswer::alms() {
    if (a == "give") {
        like("Gave to our good work", pers == "pious" ? 10.0 : 7.0, 1.0);
        L._pay_to(fid, amount);
        g.add_honour(5.0);
        return {key(a), true};
    }
    if (a == "small") {
        like("Gave to our good work", 2.0, 1.0);
        // A quarter of the sum asked goes to the lord, for 2 opinion and 1 honour whatever his
        // nature.
        L._pay_to(fid, L._quarter(amount));
        g.add_honour(1.0);
        return {key(a), true};
    }
    return liked(key(a), "Gave nothing to the poor", pers == "pious" ? -4.0 : -2.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::fair() {
    if (a == "send") {
        like("Traded at our fair", pers == "merchant" ? 6.0 : 4.0, 2.0);
        // The player is out 30 gold in full, but only 15 reaches the lord; the other half goes to
        // nobody.
        spend(30.0);
        Goods half;
        half.gold() = 15.0;
        g.gain(fid, half);
        if (!town.empty()) {
            // Each load is equally likely. The table is static, so the name and amount bound below
            // stay valid.
            static constexpr std::array<std::pair<std::string_view, double>, 4> LOADS{
                {{"wood", 90.0}, {"stone", 70.0}, {"iron", 35.0}, {"food", 110.0}}};
            const auto& [good, n] = LOADS[g.rng.index(LOADS.size())];
            Goods load;
            load.set(good, n);
            g.gain_at(town, load);
        }
        return {key(a), true};
    }
    if (a == "prize") {
        like("Gave a prize at our fair", 5.0, 2.0);
        L._pay_to(fid, amount);
        g.add_honour(3.0);
        return {key(a), true};
    }
    if (pers == "merchant") like("Stayed away from our fair", -2.0, 3.0);
    return {key(a), false};
}

Letters::Reaction Letters::NewAnswer::rumour() {
    if (a == "deny") {
        // A denial fails only when the nature is not listed and opinion is below 0. That gives the
        // "denyno" key without a further loss of opinion.
        if (is({"honourable", "pious", "defensive", "merchant"}) || op >= 0.0) {
            return liked(key(a), "Cleared the air", 2.0, 2.0, true);
        }
        return {key("denyno"), false};
    }
    if (a == "laugh") {
        if (md >= 0.0 && pers != "aggressive") {
            return liked(key(a), "Cleared the air", 2.0, 2.0, true);
        }
        return liked(key("laughbad"), "Laughed at our question", -2.0, 3.0, false);
    }
    like("Owned to wronging us", pers == "aggressive" ? -2.0 : -6.0, 3.0);
    // This tests the opinion held on entry, so the loss just recorded cannot tip it: a lord at -17
    // who loses 6 more runs no risk of war here.
    if (op < -20.0) L._war_chance(fid, 0.05);
    return {key(a), false};
}

Letters::Reaction Letters::NewAnswer::lost() {
    if (a == "search") {
        // Paid before the roll, so a search that finds nothing costs the same 10 gold.
        spend(10.0);
        if (g.rng.chance(0.65)) {
            like("Found what we had lost", 8.0, 1.0);
            g.add_honour(2.0);
            return {key("found"), true};
        }
        return liked(key("tried"), "Searched for what we had lost", 3.0, 2.0, true);
    }
    if (a == "keep") {
        if (pers == "cunning" || md > 0.3) {
            return liked(key(a), "Makes us laugh", 1.0, 2.0, true);
        }
        return liked(key("keepbad"), "Made a jest of our loss", -3.0, 3.0, false);
    }
    // Any other answer leaves opinion alone and only returns displeased.
    return {key(a), false};
}

Letters::Reaction Letters::NewAnswer::omen() {
    const bool devout = is({"pious", "defensive"});
    if (a == "good") {
        like("A comforting word", devout ? 3.0 : 1.0, 2.0);
        L._cheer(fid, 0.15);
        return {key(a), true};
    }
    // An ill reading lowers the lord's mood, yet it returns pleased, and a devout lord even gains
    // 1 opinion.
    if (a == "ill") {
        if (devout) like("Shares our fears", 1.0, 2.0);
        L._cheer(fid, -0.15);
        return {key(a), true};
    }
    if (is({"honourable", "merchant", "aggressive", "cunning"})) {
        return liked(key(a), "A level head", 1.0, 2.0, true);
    }
    return liked(key("nonbad"), "Scoffed at heaven's signs", -2.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::question() {
    like("Gave us counsel", 2.0, 2.0);
    // Each nature has one counsel that suits it; every nature outside the first two groups takes
    // mercy.
    const std::string fits = is({"aggressive", "defensive"}) ? "stern"
                             : is({"merchant", "cunning"})   ? "coin"
                                                             : "mercy";
    // The outcome is rolled now and stored in the scheduled entry, so nothing the player does in
    // between changes it. Fitting counsel turns out well 75% of the time, any other 40%.
    const bool good = g.rng.chance(a == fits ? 0.75 : 0.4);
    L._due(fid, Var{{"do", "result"},
                    {"at", g.clock + g.rng.randf_range(200.0, 400.0)},
                    {"key", key(a)},
                    {"good", good}});
    return {key(a), true};
}

Letters::Reaction Letters::NewAnswer::outlaws() {
    if (a == "join") {
        like("Hunted outlaws with us", 8.0, 1.0);
        spend(amount);
        // The player pays the full amount and half is credited to the lord. The half is not
        // rounded, so 41 gives 20.5.
        Goods half;
        half.gold() = amount / 2.0;
        g.gain(fid, half);
        g.add_honour(3.0);
        L._sweep(1.5, true);
        return {key(a), true};
    }
    if (a == "patrol") {
        like("Keeps the roads with us", 4.0, 2.0);
        L._sweep(0.6, false);
        return {key(a), true};
    }
    return liked(key(a), "Left us to the outlaws", -4.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::passage() {
    if (a == "grant") {
        return liked(key(a), "Gave our people the road", 6.0, 2.0, true);
    }
    if (a == "toll") {
        // A merchant pays the toll without any loss of opinion. Others pay at a cost of 1 if they
        // are not aggressive and stood at -10 or better; the rest pay nothing and take 3 offence.
        if (pers == "merchant") {
            L._take_from(fid, amount);
            return {key(a), true};
        }
        if (pers != "aggressive" && op >= -10.0) {
            like("Charged us a toll", -1.0, 3.0);
            L._take_from(fid, amount);
            return {key(a), true};
        }
        return liked(key("tollno"), "Asked a toll for a courtesy", -3.0, 3.0, false);
    }
    return liked(key(a), "Shut the roads to us", -5.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::apology() {
    if (a == "forgive") {
        like("Forgave us", 8.0, 1.0);
        g.add_honour(3.0);
        // A time far in the past, so the wrong no longer looks recent. Both forgiving and accepted
        // amends set it; a refusal leaves it as it was.
        g.lv(fid).wronged_t = -99999.0;
        return {key(a), true};
    }
    if (a == "amends") {
        // The lord must have a willing nature and the whole sum in hand. If either fails, no gold
        // moves, the wrong stands and opinion drops by 3.
        if (is({"honourable", "pious", "defensive", "merchant"}) && L._gold_of(fid) >= amount) {
            like("An old wrong mended", 2.0, 2.0);
            L._take_from(fid, amount);
            g.lv(fid).wronged_t = -99999.0;
            return {key(a), true};
        }
        return liked(key("amendsno"), "Sold forgiveness", -3.0, 3.0, false);
    }
    like("Would not forgive", -4.0, 3.0);
    // Set only when forgiveness is refused, 1200 ahead of the clock.
    g.lv(fid).quiet_t = g.clock + 1200.0;
    return {key(a), false};
}

Letters::Reaction Letters::NewAnswer::condolence() {
    if (a == "thanks") {
        return liked(key(a), "Took our sympathy kindly", 3.0, 2.0, true);
    }
    if (a == "stiff") {
        if (is({"aggressive", "honourable"})) {
            return liked(key(a), "Proud in defeat", 2.0, 2.0, true);
        }
        return liked(key("stiffbad"), "Threw back our sympathy", -2.0, 3.0, false);
    }
    // The last answer asks for help. It needs opinion of 10 or more, a lord who is not aggressive
    // and 200 food in store; a refusal costs no opinion.
    if (op >= 10.0 && pers != "aggressive" && lord_food() >= 200.0) {
        Goods food;
        food.set("food", 80.0);
        L._goods_to_player(fid, food);
        L._remember(fid, "gave:food", true);
        return {key(a), true};
    }
    return {key("askno"), false};
}

Letters::Reaction Letters::NewAnswer::treasure() {
    if (a == "dig") {
        like("A partner in fortune", 2.0, 2.0);
        L._pay_to(fid, amount);
        auto lie = o.find("lie_id");
        // The result of the dig is settled here: 0 when the letter says the treasure is real, 2
        // when it is a lie, 1 when it is neither. Real is tested first, so it wins if both flags
        // are set.
        const int out = flag_of(o, "real") ? 0 : flag_of(o, "lie") ? 2 : 1;
        // The player pays now and the result falls due 240 to 480 later. The lie's id travels with
        // it, or -1 if the letter carries no number there.
        L._due(fid, Var{{"do", "dig"},
                        {"at", g.clock + g.rng.randf_range(240.0, 480.0)},
                        {"amount", amount},
                        {"shire", text_of(o, "shire")},
                        {"lie", lie != o.end() && lie->is_number() ? *lie : Var(-1)},
                        {"out", out}});
        return {key(a), true};
    }
    if (a == "alone") return {key(a), false};
    return liked(key(a), "Scoffed at us", -2.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::secret() {
    if (a == "no") return {key(a), false};
    double price = amount;
    if (a == "haggle") {
        price = L._half(amount);
        // A good mood above 0.3 takes half price without fail. Otherwise only merchant and cunning
        // lords may agree, 60% of the time. A refusal returns before any gold is paid or secret
        // told.
        const bool takes = (is({"merchant", "cunning"}) && g.rng.chance(0.6)) || md > 0.3;
        if (!takes) {
            return liked(key("haggleno"), "Haggled over a secret", -1.0, 3.0, false);
        }
    }
    L._pay_to(fid, price);
    // The secret is drawn once and used for both the telling and the kept fact, so the two cannot
    // disagree.
    const Var told = L._secret(fid, text_of(o, "other"));
    L._tell(fid, "secret", told);
    // Kept on Letters because this object is gone once the answer returns. It is empty if the
    // secret has no "fact" text.
    L.secret_fact_ = text_of(told, "fact");
    return liked(key(a), "Buys our news", 2.0, 2.0, true);
}

Letters::Reaction Letters::NewAnswer::beg() {
    if (a == "give") {
        like("Helped us in need", 12.0, 1.0);
        L._pay_to(fid, amount);
        g.add_honour(4.0);
        return {key(a), true};
    }
    if (a == "lend") {
        like("Lent us gold", 6.0, 1.0);
        L._pay_to(fid, amount);
        // -1 marks an honest promise. If the lord is lying now, the lie is put on record and its
        // id goes into the scheduled repayment, which is entered in both cases.
        std::int64_t lie = -1;
        if (L._lies_now(fid))
            lie = L._lie(fid, "promise",
                         "that the " + std::to_string(static_cast<long long>(amount)) +
                             " gold you lent would be repaid")
                      .id;
        // Repayment is the loan plus a tenth, rounded down to a multiple of 5: 70 gives 77, then
        // 75. A loan of 30 gives 33 and comes back as 30. The tiny addition keeps an exact
        // multiple from dropping a step through floating-point error.
        L._due(fid, Var{{"do", "pay"},
                        {"at", g.clock + g.rng.randf_range(600.0, 900.0)},
                        {"amount", std::floor(amount * 1.1 / 5.0 + 1e-9) * 5.0},
                        {"lie", lie}});
        return {key(a), true};
    }
    return liked(key(a), "Would not help us", -4.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::gloat() {
    if (a == "cheer") {
        like("Cheered our victory", 4.0, 2.0);
        const std::string other = text_of(o, "other");
        // Word gets out 40% of the time, and only to a living lord other than the writer. The
        // chance is tested last, so no roll is made when there is nobody to hear.
        if (auto of = g.F.find(other);
            of != g.F.end() && other != fid && of->second.alive && g.rng.chance(0.4))
            g.add_mod(other, "Cheered our enemies", -2.0, 3.0);
        return {key(a), true};
    }
    if (a == "shrug") {
        return liked(key(a), "Unimpressed by our victory", -2.0, 3.0, false);
    }
    if (is({"pious", "honourable", "defensive"})) {
        return liked(key("warned"), "Gave us good counsel", 1.0, 2.0, true);
    }
    return liked(key(a), "Lectured us", -3.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::plea() {
    if (a == "mercy") {
        like("Showed us mercy", 10.0, 1.0);
        // Mercy and terms both sign the truce and reset weary to 0; the refusal at the end does
        // neither.
        truce();
        g.lv(fid).weary = 0.0;
        g.add_honour(10.0);
        g.add_log("You showed mercy to " + L._name(fid) + " and granted a truce.", "diplo");
        return {key(a), true};
    }
    if (a == "terms") {
        like("Made us pay for peace", -4.0, 3.0);
        Goods ask;
        // Asks for 40% of the lord's food and of his wood, in whole units and at most 300 of each:
        // a store of 500 gives 200, and 900 gives 300 instead of 360. A negative store counts as
        // 0.
        if (auto f = g.F.find(fid); f != g.F.end())
            for (const char* good : {"food", "wood"})
                ask.set(good, std::min(300.0, std::floor(0.4 * std::max(0.0, f->second.res.get(good)))));
        // The log reports what this call returns, not what was asked.
        const Goods got = L._goods_to_player(fid, ask);
        truce();
        g.lv(fid).weary = 0.0;
        g.add_honour(2.0);
        g.add_log("You made peace with " + L._name(fid) + " and took " + Defs::res_str(got) +
                      " from their stores.",
                  "diplo");
        return {key(a), true};
    }
    return liked(key(a), "Showed no mercy", -5.0, 4.0, false);
}

Letters::Reaction Letters::NewAnswer::grateful() {
    if (a == "modest") {
        return liked(key(a), "Modest about a good deed", 3.0, 2.0, true);
    }
    if (a == "favour") {
        like("Owes you a favour", 1.0, 2.0);
        LordView& v = g.lv(fid);
        // Favours stop at 2; a further one still gives the opinion and the same key.
        v.owes = std::min(2, v.owes + 1);
        return {key(a), true};
    }
    // Payment needs both a willing nature and enough gold. Otherwise nothing is paid and the loss
    // of opinion is 3 instead of 1.
    if (is({"merchant", "honourable", "defensive"}) && L._gold_of(fid) >= amount) {
        like("Asked payment for a kindness", -1.0, 3.0);
        L._take_from(fid, amount);
        return {key(a), true};
    }
    return liked(key("payno"), "Asked payment for a kindness", -3.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::silence() {
    if (a == "sorry") {
        return liked(key(a), "Keeps in touch", 5.0, 2.0, true);
    }
    if (a == "gift") {
        like("Keeps in touch", 9.0, 2.0);
        L._pay_to(fid, amount);
        return {key(a), true};
    }
    // These natures, or any lord in a mood above 0.3, excuse the delay with no change of opinion.
    if (is({"defensive", "honourable"}) || md > 0.3) return {key("busyok"), true};
    return liked(key(a), "Too busy for us", -2.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::assurance() {
    const bool lie = flag_of(o, "lie");
    if (a == "thanks") {
        return liked(key(a), "Trusts our word", 2.0, 2.0, true);
    }
    if (a == "wary") {
        // Doubt only wounds a lord who is telling the truth and is neither aggressive nor cunning.
        // In the other cases the wary answer passes without offence.
        if (!lie && !is({"aggressive", "cunning"})) {
            return liked(key("waryhurt"), "Doubted our word", -2.0, 3.0, false);
        }
        return {key(a), true};
    }
    // Asked to swear to it, a lying lord dodges: no opinion changes and no truce is signed. The
    // "dodge" key is thus a sign that the assurance was false.
    if (lie) return {key("dodge"), true};
    like("Bound by a truce", 3.0, 2.0);
    // Only plain peace is turned into a truce, so any other relation, such as an alliance or a
    // war, is not overwritten. The opinion and the "sworn" key come either way.
    if (g.get_rel(me, fid) == "peace") {
        truce();
        g.add_log("You signed a truce with " + L._name(fid) + ".", "diplo");
    }
    return {key("sworn"), true};
}

Letters::Reaction Letters::NewAnswer::poach() {
    if (a == "pay") {
        like("Paid for the poaching", 6.0, 2.0);
        L._pay_to(fid, amount);
        return {key(a), true};
    }
    if (a == "sorry") {
        return liked(key(a), "Promised to curb the poaching", 3.0, 2.0, true);
    }
    return liked(key(a), "Denied the poaching", pers == "aggressive" ? -6.0 : -4.0, 3.0, false);
}

Letters::Reaction Letters::NewAnswer::caught() {
    // What the lord would pay for his lie: nothing if aggressive, half if cunning, the full amount
    // otherwise. A fine of 0 fails the test in the amends row, so an aggressive lord always
    // refuses.
    const double fine = pers == "aggressive" ? 0.0 : pers == "cunning" ? L._half(amount) : amount;
    if (a == "forgive") {
        like("Forgave our lie", 8.0, 1.0);
        g.add_honour(2.0);
        return {key(a), true};
    }
    if (a == "amends") {
        if (fine > 0.0 && L._gold_of(fid) >= fine) {
            like("Fined us for a lie", -1.0, 3.0);
            L._take_from(fid, fine);
            return {key(a), true};
        }
        return liked(key("amendsno"), "Fined us for a lie", -2.0, 3.0, false);
    }
    // Any other answer exposes the lie. It costs 10 with the liar himself and also turns the other
    // lords against him in the loop below.
    like("Shamed us before the realm", -10.0, 2.0);
    g.add_honour(3.0);
    for (const auto id : Defs::LORD_IDS) {
        auto f = g.F.find(std::string(id));
        // Skips the liar, the dead, lords not in the game and those who hold no opinions of other
        // lords at all.
        if (f == g.F.end() || f->first == fid || !f->second.alive || f->second.aop.empty()) continue;
        auto& aop = f.value().aop;
        const double was = aop.contains(fid) ? aop.at(fid) : 0.0;
        // Each remaining lord thinks 6 less of the liar, down to -100 at the lowest: a view of -97
        // ends at -100, and one with no entry starts from 0 and becomes -6.
        aop[fid] = std::clamp(was - 6.0, -100.0, 100.0);
    }
    g.add_log("You let every lord in the realm know that " + L._name(fid) +
                  " lied to you. They will trust that house less.",
              "diplo");
    return {key(a), false};
}

Letters::Reaction Letters::NewAnswer::back() {
    if (a == "mend") {
        return liked(key(a), "Made it up with us", 4.0, 2.0, true);
    }
    if (a == "gift") {
        like("Made it up with us", 8.0, 2.0);
        L._pay_to(fid, amount);
        return {key(a), true};
    }
    // Standing firm is respected only by these two natures, and then 60% of the time. Everyone
    // else goes straight to the loss of 3, without a roll.
    if (is({"aggressive", "honourable"}) && g.rng.chance(0.6)) {
        return liked(key(a), "Stands by what is said", 1.0, 2.0, true);
    }
    return liked(key("standbad"), "Unbending", -3.0, 3.0, false);
}

Letters::Reaction Letters::_answer_new(const std::string& fid, const Var& o, const std::string& a) {
    // 1. Everything the conditions read is fixed before any answer changes it.
    NewAnswer answer(*this, fid, o, a);
    // 2. The kind's handler carries out the row that matches the answer and its condition.
    using Handler = Reaction (NewAnswer::*)();
    // A new kind needs its handler declared in NewAnswer and a row here whose text equals the
    // letter's type exactly.
    static constexpr std::pair<std::string_view, Handler> KINDS[] = {
        {"gossip", &Letters::NewAnswer::gossip},     {"harvest", &Letters::NewAnswer::harvest},
        {"wedding", &Letters::NewAnswer::wedding},   {"birth", &Letters::NewAnswer::birth},
        {"wager", &Letters::NewAnswer::wager},       {"joke", &Letters::NewAnswer::joke},
        {"riddle", &Letters::NewAnswer::riddle},     {"boast", &Letters::NewAnswer::boast},
        {"present", &Letters::NewAnswer::present},   {"opinion", &Letters::NewAnswer::opinion},
        {"hunt", &Letters::NewAnswer::hunt},         {"dare", &Letters::NewAnswer::dare},
        {"alms", &Letters::NewAnswer::alms},         {"fair", &Letters::NewAnswer::fair},
        {"rumour", &Letters::NewAnswer::rumour},     {"lost", &Letters::NewAnswer::lost},
        {"omen", &Letters::NewAnswer::omen},         {"question", &Letters::NewAnswer::question},
        {"outlaws", &Letters::NewAnswer::outlaws},   {"passage", &Letters::NewAnswer::passage},
        {"apology", &Letters::NewAnswer::apology},   {"condolence", &Letters::NewAnswer::condolence},
        {"treasure", &Letters::NewAnswer::treasure}, {"secret", &Letters::NewAnswer::secret},
        {"beg", &Letters::NewAnswer::beg},           {"gloat", &Letters::NewAnswer::gloat},
        {"plea", &Letters::NewAnswer::plea},         {"grateful", &Letters::NewAnswer::grateful},
        {"silence", &Letters::NewAnswer::silence},   {"assurance", &Letters::NewAnswer::assurance},
        {"poach", &Letters::NewAnswer::poach},       {"caught", &Letters::NewAnswer::caught},
        {"back", &Letters::NewAnswer::back},
    };
    // The first row with the letter's type runs its handler and its reaction is returned as it is.
    for (const auto& [kind, handler] : KINDS)
        if (kind == answer.kind) return (answer.*handler)();
    // 3. A kind with no rows keeps the default key, pleased.
    return {answer.key(a), true};
}

} // namespace zz

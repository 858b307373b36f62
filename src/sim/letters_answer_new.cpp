// Answering the lords' small talk, requests, reproaches and confidences: every kind that is not
// one of the older offers or a letter of state. The menu has already made sure the answer is
// offered and can be paid, so nothing here refuses; each branch returns the answer key and
// whether the lord liked it.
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

std::string text_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double num_of(const Var& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return 0.0;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::clamp(v, 0.0, 1e9) : 0.0;
}

bool flag_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

bool among(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

Letters::Reaction Letters::_answer_new(const std::string& fid, const Var& o, const std::string& a) {
    // 1. Everything the conditions read is fixed before any answer changes it.
    const std::string kind = text_of(o, "type");
    const std::string pers(_pers(fid));
    const double amount = std::floor(num_of(o, "amount"));
    const double amount2 = std::floor(num_of(o, "amount2"));
    const std::string town = g_.trade_town();
    const double md = mood(fid);
    const double op = g_.opinion(fid);
    const std::string me = g_.me;
    const auto is = [&](std::initializer_list<std::string_view> list) { return among(pers, list); };
    const auto key = [&](std::string_view k) { return kind + ":" + std::string(k); };
    const auto lord_food = [&] {
        auto f = g_.F.find(fid);
        return f == g_.F.end() ? 0.0 : f->second.res.get("food");
    };
    const auto spend = [&](double gold) {
        if (!(gold > 0.0)) return;
        Goods g;
        g.gold() = gold;
        g_.pay(me, g);
    };
    const auto truce = [&] { g_.set_rel(me, fid, "truce", Var{{"until", g_.clock + 2400.0}}); };
    const auto pick = [&](std::initializer_list<double> list) {
        return *(list.begin() + static_cast<std::ptrdiff_t>(g_.rng.index(list.size())));
    };

    // --- small talk -------------------------------------------------------------------------
    if (kind == "gossip") {
        if (a == "thanks") {
            return _liked(fid, key(a), "Shares the talk of the realm", 2.0, 2.0, true);
        }
        if (a == "scold") {
            if (is({"honourable", "pious"})) {
                return _liked(fid, key(a), "Rebuked our gossip, and rightly", 2.0, 3.0, true);
            }
            return _liked(fid, key(a), "Too proud for gossip", -2.0, 3.0, false);
        }
        _send_rider(fid, o);
        return {key(a), true};
    }
    if (kind == "harvest") {
        if (a == "well") {
            return _liked(fid, key(a), "A friendly word", 1.0, 2.0, true);
        }
        if (a == "poor") {
            if (op >= 15.0 && is({"honourable", "pious", "merchant", "defensive"}) && lord_food() >= 200.0) {
                Goods food;
                food.set("food", pick({60.0, 70.0, 80.0, 90.0, 100.0}));
                _goods_to_player(fid, food);
                _remember(fid, "gave:food", true);
                return {key("gift"), true};
            }
            return {key(a), true};
        }
        Goods food;
        food.set("food", 60.0);
        g_.pay_at(town, food);
        g_.gain(fid, food);
        g_.add_honour(2.0);
        return _liked(fid, key(a), "Fed our people", 8.0, 1.0, true);
    }
    if (kind == "wedding") {
        if (a == "attend") {
            _like(fid, "Danced at our wedding", 10.0, 1.0);
            spend(amount);
            g_.add_honour(5.0);
            _cheer(fid, 0.25);
            return {key(a), true};
        }
        if (a == "gift") {
            _like(fid, "A wedding gift", 6.0, 1.0);
            _pay_to(fid, amount2);
            g_.add_honour(2.0);
            return {key(a), true};
        }
        if (a == "wishes") {
            return _liked(fid, key(a), "Wished our house well", 3.0, 2.0, true);
        }
        return _liked(fid, key(a), "Had no word for our wedding", -3.0, 3.0, false);
    }
    if (kind == "birth") {
        if (a == "gift") {
            _like(fid, "A gift for the cradle", 7.0, 1.0);
            _pay_to(fid, amount);
            g_.add_honour(2.0);
            return {key(a), true};
        }
        if (a == "wishes") {
            return _liked(fid, key(a), "Wished our house well", 3.0, 2.0, true);
        }
        return _liked(fid, key(a), "Had no word for our child", -2.0, 3.0, false);
    }
    if (kind == "wager") {
        if (a == "yes" || a == "double")
            return {"wager:" + _wager(fid, a == "yes" ? amount : 2.0 * amount), true};
        if (is({"aggressive", "merchant"})) _like(fid, "No taste for sport", -2.0, 3.0);
        return {key(a), false};
    }
    if (kind == "joke") {
        if (a == "laugh") {
            _like(fid, "Laughs at our jests", 3.0, 2.0);
            _cheer(fid, 0.1);
            return {key(a), true};
        }
        if (a == "groan") {
            if (is({"merchant", "cunning", "honourable"}) || md >= 0.0) {
                return _liked(fid, key(a), "Laughs at our jests", 1.0, 2.0, true);
            }
            return _liked(fid, key("hurt"), "Mocked our jest", -2.0, 3.0, false);
        }
        if (g_.rng.chance(md > 0.35 ? 0.8 : 0.6)) {
            _like(fid, "Good company", 4.0, 2.0);
            _cheer(fid, 0.15);
            return {key("back"), true};
        }
        return {key("old"), false};
    }
    if (kind == "riddle") {
        if (a == "a1") {
            _like(fid, "Sharp-witted", 5.0, 2.0);
            g_.add_honour(2.0);
            return {key("right"), true};
        }
        if (a == "pass") return {key(a), true};
        return _liked(fid, key("wrong"), "Enjoys a riddle with you", 1.0, 2.0, true);
    }
    if (kind == "boast") {
        if (a == "admire") {
            return _liked(fid, key(a), "Admires us", is({"aggressive", "merchant"}) ? 5.0 : 3.0, 2.0, true);
        }
        if (a == "tease") {
            if (md >= 0.0 && pers != "aggressive") {
                return _liked(fid, key(a), "Teases us fondly", 2.0, 2.0, true);
            }
            return _liked(fid, key("stung"), "Mocked us", -3.0, 3.0, false);
        }
        if (pers == "aggressive" || (pers == "merchant" && md > 0.0)) {
            return _liked(fid, key(a), "Has some swagger", 3.0, 2.0, true);
        }
        return _liked(fid, key("outbad"), "A boaster", -2.0, 3.0, false);
    }
    if (kind == "present") {
        if (a == "accept") {
            _like(fid, "Accepted our present", 3.0, 2.0);
            g_.add_honour(2.0);
            return {key(a), true};
        }
        if (a == "return") {
            _like(fid, "Exchanged presents with us", 10.0, 1.0);
            _pay_to(fid, amount);
            g_.add_honour(3.0);
            return {key(a), true};
        }
        return _liked(fid, key(a), "Sent back our present", pers == "cunning" ? -3.0 : -6.0, 3.0, false);
    }
    if (kind == "opinion") {
        const std::string other = text_of(o, "other");
        auto of = g_.F.find(other);
        const bool counts = of != g_.F.end() && other != fid;
        double standing = 0.0;
        if (counts) {
            auto w = g_.F.at(fid).aop.find(other);
            standing = w == g_.F.at(fid).aop.end() ? 0.0 : w->second;
            const std::string rel = g_.get_rel(fid, other);
            if (rel == "war") standing = -40.0;
            if (rel == "alliance") standing = 40.0;
        }
        if (a == "mum") {
            if (is({"defensive", "honourable", "pious"})) {
                return _liked(fid, key(a), "Discreet", 1.0, 3.0, true);
            }
            return _liked(fid, key(a), "Would not speak plainly", -1.0, 3.0, false);
        }
        const bool praise = a == "praise";
        Reaction r{key("agree"), true};
        if ((standing > 5.0 && !praise) || (standing < -5.0 && praise)) {
            r = {key("differ"), false};
            _like(fid, praise ? "Praised our enemies" : "Spoke ill of our friends", -3.0, 3.0);
        } else {
            _like(fid, "Sees the realm as we do", std::abs(standing) <= 5.0 ? 1.0 : 4.0, 2.0);
        }
        if (counts && of->second.alive) {
            if (g_.rng.chance(0.6)) {
                if (praise)
                    g_.add_mod(other, "Spoke well of us", 2.0, 3.0);
                else
                    g_.add_mod(other, "Spoke ill of us", -3.0, 3.0);
            }
            if (op > 10.0 && !g_.F.at(fid).aop.empty()) {
                auto& aop = g_.F.at(fid).aop;
                const double was = aop.contains(other) ? aop.at(other) : 0.0;
                aop[other] = std::clamp(was + (praise ? 2.0 : -2.0), -100.0, 100.0);
            }
        }
        return r;
    }
    if (kind == "hunt") {
        if (a == "go") {
            _like(fid, "Hunted with us", 9.0, 1.0);
            spend(amount);
            g_.add_honour(4.0);
            _cheer(fid, 0.2);
            if (!town.empty()) {
                Goods game;
                game.set("food", pick({50.0, 60.0, 70.0, 80.0, 90.0}));
                g_.gain_at(town, game);
            }
            _remember(fid, "gave:game", true);
            return {key(a), true};
        }
        if (a == "send") {
            return _liked(fid, key(a), "Sent a huntsman to our hunt", 2.0, 2.0, true);
        }
        return _liked(fid, key(a), "Would not hunt with us", -2.0, 3.0, false);
    }
    if (kind == "dare") {
        if (a == "accept") {
            if (g_.rng.chance(_champion_chance())) {
                _like(fid, "A worthy rival", 4.0, 2.0);
                g_.add_honour(8.0);
                return {key("won"), true};
            }
            return _liked(fid, key("lost"), "Took our dare", 2.0, 2.0, true);
        }
        if (a == "decline") {
            return _liked(fid, key(a), "Shirked our dare", pers == "aggressive" ? -4.0 : -1.0, 3.0, false);
        }
        if (pers == "aggressive") {
            _like(fid, "Mocked our dare", -7.0, 3.0);
            _war_chance(fid, 0.04);
        } else {
            _like(fid, "Mocked our dare", -4.0, 3.0);
        }
        return {key(a), false};
    }
    if (kind == "alms") {
        if (a == "give") {
            _like(fid, "Gave to our good work", pers == "pious" ? 10.0 : 7.0, 1.0);
            _pay_to(fid, amount);
            g_.add_honour(5.0);
            return {key(a), true};
        }
        if (a == "small") {
            _like(fid, "Gave to our good work", 2.0, 1.0);
            _pay_to(fid, _quarter(amount));
            g_.add_honour(1.0);
            return {key(a), true};
        }
        return _liked(fid, key(a), "Gave nothing to the poor", pers == "pious" ? -4.0 : -2.0, 3.0, false);
    }
    if (kind == "fair") {
        if (a == "send") {
            _like(fid, "Traded at our fair", pers == "merchant" ? 6.0 : 4.0, 2.0);
            spend(30.0);
            Goods half;
            half.gold() = 15.0;
            g_.gain(fid, half);
            if (!town.empty()) {
                static constexpr std::array<std::pair<std::string_view, double>, 4> LOADS{
                    {{"wood", 90.0}, {"stone", 70.0}, {"iron", 35.0}, {"food", 110.0}}};
                const auto& [good, n] = LOADS[g_.rng.index(LOADS.size())];
                Goods load;
                load.set(good, n);
                g_.gain_at(town, load);
            }
            return {key(a), true};
        }
        if (a == "prize") {
            _like(fid, "Gave a prize at our fair", 5.0, 2.0);
            _pay_to(fid, amount);
            g_.add_honour(3.0);
            return {key(a), true};
        }
        if (pers == "merchant") _like(fid, "Stayed away from our fair", -2.0, 3.0);
        return {key(a), false};
    }
    if (kind == "rumour") {
        if (a == "deny") {
            if (is({"honourable", "pious", "defensive", "merchant"}) || op >= 0.0) {
                return _liked(fid, key(a), "Cleared the air", 2.0, 2.0, true);
            }
            return {key("denyno"), false};
        }
        if (a == "laugh") {
            if (md >= 0.0 && pers != "aggressive") {
                return _liked(fid, key(a), "Cleared the air", 2.0, 2.0, true);
            }
            return _liked(fid, key("laughbad"), "Laughed at our question", -2.0, 3.0, false);
        }
        _like(fid, "Owned to wronging us", pers == "aggressive" ? -2.0 : -6.0, 3.0);
        if (op < -20.0) _war_chance(fid, 0.05);
        return {key(a), false};
    }
    if (kind == "lost") {
        if (a == "search") {
            spend(10.0);
            if (g_.rng.chance(0.65)) {
                _like(fid, "Found what we had lost", 8.0, 1.0);
                g_.add_honour(2.0);
                return {key("found"), true};
            }
            return _liked(fid, key("tried"), "Searched for what we had lost", 3.0, 2.0, true);
        }
        if (a == "keep") {
            if (pers == "cunning" || md > 0.3) {
                return _liked(fid, key(a), "Makes us laugh", 1.0, 2.0, true);
            }
            return _liked(fid, key("keepbad"), "Made a jest of our loss", -3.0, 3.0, false);
        }
        return {key(a), false};
    }
    if (kind == "omen") {
        const bool devout = is({"pious", "defensive"});
        if (a == "good") {
            _like(fid, "A comforting word", devout ? 3.0 : 1.0, 2.0);
            _cheer(fid, 0.15);
            return {key(a), true};
        }
        if (a == "ill") {
            if (devout) _like(fid, "Shares our fears", 1.0, 2.0);
            _cheer(fid, -0.15);
            return {key(a), true};
        }
        if (is({"honourable", "merchant", "aggressive", "cunning"})) {
            return _liked(fid, key(a), "A level head", 1.0, 2.0, true);
        }
        return _liked(fid, key("nonbad"), "Scoffed at heaven's signs", -2.0, 3.0, false);
    }
    if (kind == "question") {
        _like(fid, "Gave us counsel", 2.0, 2.0);
        const std::string fits = is({"aggressive", "defensive"}) ? "stern"
                                 : is({"merchant", "cunning"})   ? "coin"
                                                                 : "mercy";
        const bool good = g_.rng.chance(a == fits ? 0.75 : 0.4);
        _due(fid, Var{{"do", "result"},
                      {"at", g_.clock + g_.rng.randf_range(200.0, 400.0)},
                      {"key", key(a)},
                      {"good", good}});
        return {key(a), true};
    }

    // --- requests, reproaches and confidences ------------------------------------------------
    if (kind == "outlaws") {
        if (a == "join") {
            _like(fid, "Hunted outlaws with us", 8.0, 1.0);
            spend(amount);
            Goods half;
            half.gold() = amount / 2.0;
            g_.gain(fid, half);
            g_.add_honour(3.0);
            _sweep(1.5, true);
            return {key(a), true};
        }
        if (a == "patrol") {
            _like(fid, "Keeps the roads with us", 4.0, 2.0);
            _sweep(0.6, false);
            return {key(a), true};
        }
        return _liked(fid, key(a), "Left us to the outlaws", -4.0, 3.0, false);
    }
    if (kind == "passage") {
        if (a == "grant") {
            return _liked(fid, key(a), "Gave our people the road", 6.0, 2.0, true);
        }
        if (a == "toll") {
            if (pers == "merchant") {
                _take_from(fid, amount);
                return {key(a), true};
            }
            if (pers != "aggressive" && op >= -10.0) {
                _like(fid, "Charged us a toll", -1.0, 3.0);
                _take_from(fid, amount);
                return {key(a), true};
            }
            return _liked(fid, key("tollno"), "Asked a toll for a courtesy", -3.0, 3.0, false);
        }
        return _liked(fid, key(a), "Shut the roads to us", -5.0, 3.0, false);
    }
    if (kind == "apology") {
        if (a == "forgive") {
            _like(fid, "Forgave us", 8.0, 1.0);
            g_.add_honour(3.0);
            g_.lv(fid).wronged_t = -99999.0;
            return {key(a), true};
        }
        if (a == "amends") {
            if (is({"honourable", "pious", "defensive", "merchant"}) && _gold_of(fid) >= amount) {
                _like(fid, "An old wrong mended", 2.0, 2.0);
                _take_from(fid, amount);
                g_.lv(fid).wronged_t = -99999.0;
                return {key(a), true};
            }
            return _liked(fid, key("amendsno"), "Sold forgiveness", -3.0, 3.0, false);
        }
        _like(fid, "Would not forgive", -4.0, 3.0);
        g_.lv(fid).quiet_t = g_.clock + 1200.0;
        return {key(a), false};
    }
    if (kind == "condolence") {
        if (a == "thanks") {
            return _liked(fid, key(a), "Took our sympathy kindly", 3.0, 2.0, true);
        }
        if (a == "stiff") {
            if (is({"aggressive", "honourable"})) {
                return _liked(fid, key(a), "Proud in defeat", 2.0, 2.0, true);
            }
            return _liked(fid, key("stiffbad"), "Threw back our sympathy", -2.0, 3.0, false);
        }
        if (op >= 10.0 && pers != "aggressive" && lord_food() >= 200.0) {
            Goods food;
            food.set("food", 80.0);
            _goods_to_player(fid, food);
            _remember(fid, "gave:food", true);
            return {key(a), true};
        }
        return {key("askno"), false};
    }
    if (kind == "treasure") {
        if (a == "dig") {
            _like(fid, "A partner in fortune", 2.0, 2.0);
            _pay_to(fid, amount);
            auto lie = o.find("lie_id");
            const int out = flag_of(o, "real") ? 0 : flag_of(o, "lie") ? 2 : 1;
            _due(fid, Var{{"do", "dig"},
                          {"at", g_.clock + g_.rng.randf_range(240.0, 480.0)},
                          {"amount", amount},
                          {"shire", text_of(o, "shire")},
                          {"lie", lie != o.end() && lie->is_number() ? *lie : Var(-1)},
                          {"out", out}});
            return {key(a), true};
        }
        if (a == "alone") return {key(a), false};
        return _liked(fid, key(a), "Scoffed at us", -2.0, 3.0, false);
    }
    if (kind == "secret") {
        if (a == "no") return {key(a), false};
        double price = amount;
        if (a == "haggle") {
            price = _half(amount);
            const bool takes = (is({"merchant", "cunning"}) && g_.rng.chance(0.6)) || md > 0.3;
            if (!takes) {
                return _liked(fid, key("haggleno"), "Haggled over a secret", -1.0, 3.0, false);
            }
        }
        _pay_to(fid, price);
        const Var told = _secret(fid, text_of(o, "other"));
        _tell(fid, "secret", told);
        secret_fact_ = text_of(told, "fact");
        return _liked(fid, key(a), "Buys our news", 2.0, 2.0, true);
    }
    if (kind == "beg") {
        if (a == "give") {
            _like(fid, "Helped us in need", 12.0, 1.0);
            _pay_to(fid, amount);
            g_.add_honour(4.0);
            return {key(a), true};
        }
        if (a == "lend") {
            _like(fid, "Lent us gold", 6.0, 1.0);
            _pay_to(fid, amount);
            std::int64_t lie = -1;
            if (_lies_now(fid))
                lie = _lie(fid, "promise",
                           "that the " + std::to_string(static_cast<long long>(amount)) +
                               " gold you lent would be repaid")
                          .id;
            _due(fid, Var{{"do", "pay"},
                          {"at", g_.clock + g_.rng.randf_range(600.0, 900.0)},
                          {"amount", std::floor(amount * 1.1 / 5.0 + 1e-9) * 5.0},
                          {"lie", lie}});
            return {key(a), true};
        }
        return _liked(fid, key(a), "Would not help us", -4.0, 3.0, false);
    }
    if (kind == "gloat") {
        if (a == "cheer") {
            _like(fid, "Cheered our victory", 4.0, 2.0);
            const std::string other = text_of(o, "other");
            if (auto of = g_.F.find(other);
                of != g_.F.end() && other != fid && of->second.alive && g_.rng.chance(0.4))
                g_.add_mod(other, "Cheered our enemies", -2.0, 3.0);
            return {key(a), true};
        }
        if (a == "shrug") {
            return _liked(fid, key(a), "Unimpressed by our victory", -2.0, 3.0, false);
        }
        if (is({"pious", "honourable", "defensive"})) {
            return _liked(fid, key("warned"), "Gave us good counsel", 1.0, 2.0, true);
        }
        return _liked(fid, key(a), "Lectured us", -3.0, 3.0, false);
    }
    if (kind == "plea") {
        if (a == "mercy") {
            _like(fid, "Showed us mercy", 10.0, 1.0);
            truce();
            g_.lv(fid).weary = 0.0;
            g_.add_honour(10.0);
            g_.add_log("You showed mercy to " + _name(fid) + " and granted a truce.", "diplo");
            return {key(a), true};
        }
        if (a == "terms") {
            _like(fid, "Made us pay for peace", -4.0, 3.0);
            Goods ask;
            if (auto f = g_.F.find(fid); f != g_.F.end())
                for (const char* good : {"food", "wood"})
                    ask.set(good, std::min(300.0, std::floor(0.4 * std::max(0.0, f->second.res.get(good)))));
            const Goods got = _goods_to_player(fid, ask);
            truce();
            g_.lv(fid).weary = 0.0;
            g_.add_honour(2.0);
            g_.add_log("You made peace with " + _name(fid) + " and took " + Defs::res_str(got) +
                           " from their stores.",
                       "diplo");
            return {key(a), true};
        }
        return _liked(fid, key(a), "Showed no mercy", -5.0, 4.0, false);
    }
    if (kind == "grateful") {
        if (a == "modest") {
            return _liked(fid, key(a), "Modest about a good deed", 3.0, 2.0, true);
        }
        if (a == "favour") {
            _like(fid, "Owes you a favour", 1.0, 2.0);
            LordView& v = g_.lv(fid);
            v.owes = std::min(2, v.owes + 1);
            return {key(a), true};
        }
        if (is({"merchant", "honourable", "defensive"}) && _gold_of(fid) >= amount) {
            _like(fid, "Asked payment for a kindness", -1.0, 3.0);
            _take_from(fid, amount);
            return {key(a), true};
        }
        return _liked(fid, key("payno"), "Asked payment for a kindness", -3.0, 3.0, false);
    }
    if (kind == "silence") {
        if (a == "sorry") {
            return _liked(fid, key(a), "Keeps in touch", 5.0, 2.0, true);
        }
        if (a == "gift") {
            _like(fid, "Keeps in touch", 9.0, 2.0);
            _pay_to(fid, amount);
            return {key(a), true};
        }
        if (is({"defensive", "honourable"}) || md > 0.3) return {key("busyok"), true};
        return _liked(fid, key(a), "Too busy for us", -2.0, 3.0, false);
    }
    if (kind == "assurance") {
        const bool lie = flag_of(o, "lie");
        if (a == "thanks") {
            return _liked(fid, key(a), "Trusts our word", 2.0, 2.0, true);
        }
        if (a == "wary") {
            if (!lie && !is({"aggressive", "cunning"})) {
                return _liked(fid, key("waryhurt"), "Doubted our word", -2.0, 3.0, false);
            }
            return {key(a), true};
        }
        if (lie) return {key("dodge"), true};
        _like(fid, "Bound by a truce", 3.0, 2.0);
        if (g_.get_rel(me, fid) == "peace") {
            truce();
            g_.add_log("You signed a truce with " + _name(fid) + ".", "diplo");
        }
        return {key("sworn"), true};
    }
    if (kind == "poach") {
        if (a == "pay") {
            _like(fid, "Paid for the poaching", 6.0, 2.0);
            _pay_to(fid, amount);
            return {key(a), true};
        }
        if (a == "sorry") {
            return _liked(fid, key(a), "Promised to curb the poaching", 3.0, 2.0, true);
        }
        return _liked(fid, key(a), "Denied the poaching", pers == "aggressive" ? -6.0 : -4.0, 3.0, false);
    }
    if (kind == "caught") {
        const double fine = pers == "aggressive" ? 0.0 : pers == "cunning" ? _half(amount) : amount;
        if (a == "forgive") {
            _like(fid, "Forgave our lie", 8.0, 1.0);
            g_.add_honour(2.0);
            return {key(a), true};
        }
        if (a == "amends") {
            if (fine > 0.0 && _gold_of(fid) >= fine) {
                _like(fid, "Fined us for a lie", -1.0, 3.0);
                _take_from(fid, fine);
                return {key(a), true};
            }
            return _liked(fid, key("amendsno"), "Fined us for a lie", -2.0, 3.0, false);
        }
        _like(fid, "Shamed us before the realm", -10.0, 2.0);
        g_.add_honour(3.0);
        for (const auto id : Defs::LORD_IDS) {
            auto f = g_.F.find(std::string(id));
            if (f == g_.F.end() || f->first == fid || !f->second.alive || f->second.aop.empty()) continue;
            auto& aop = f.value().aop;
            const double was = aop.contains(fid) ? aop.at(fid) : 0.0;
            aop[fid] = std::clamp(was - 6.0, -100.0, 100.0);
        }
        g_.add_log("You let every lord in the realm know that " + _name(fid) +
                       " lied to you. They will trust that house less.",
                   "diplo");
        return {key(a), false};
    }
    if (kind == "back") {
        if (a == "mend") {
            return _liked(fid, key(a), "Made it up with us", 4.0, 2.0, true);
        }
        if (a == "gift") {
            _like(fid, "Made it up with us", 8.0, 2.0);
            _pay_to(fid, amount);
            return {key(a), true};
        }
        if (is({"aggressive", "honourable"}) && g_.rng.chance(0.6)) {
            return _liked(fid, key(a), "Stands by what is said", 1.0, 2.0, true);
        }
        return _liked(fid, key("standbad"), "Unbending", -3.0, 3.0, false);
    }
    return {key(a), true};
}

} // namespace zz

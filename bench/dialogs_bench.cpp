// Opening each window of the game on the game screen, laid out as it is shown, and closing it.
#include <cstdlib>
#include <functional>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "battle/battle_record.h"
#include "core/defs.h"
#include "core/fields.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/wilds.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/widgets.h"

using namespace zz;

namespace {

// The game, screen and sample arguments that the benchmarks in this file share. The screen is
// built on a reference to the game, so g stands before gs: members are destroyed in reverse order,
// and the screen goes first.
struct World {
    Game g{fixture::full_map_setup()};
    std::unique_ptr<GameScreen> gs;
    std::string seat, other;
    Var battle;
    World() {
        Var opts = Var::object();
        opts["nosave"] = true;
        g.new_game(opts);
        g.running = true;
        K::bind(&g);
        gs = std::make_unique<GameScreen>(g);
        gs->resize(1920, 1080);
        seat = g.P().seat;
        // Takes the first settlement, in settlement_ids order, that shares the seat's region
        // without being the seat itself. The other name stays empty if the region holds no second
        // settlement.
        for (const auto& sid : g.settlement_ids)
            if (sid != seat && g.SET.at(sid).region == g.SET.at(seat).region) {
                other = sid;
                break;
            }
        // A battle in which the player attacks the neighbouring settlement, each side fielding its
        // place's garrison. It is turned into a Var once here, so the conversion is not part of
        // the time measured for the battle prompt. The region field is given a settlement id.
        BattleRecord b;
        b.id = "bench";
        b.region = other;
        b.att = g.me;
        b.def = g.place_owner(other);
        b.aunits = g.place_gar(seat);
        b.dunits = g.place_gar(other);
        battle = to_var(b);
    }
};

// Built on the first call, then reused, so what one benchmark changes in the world is there for
// the next. The constructor makes widgets, which need a QApplication, so the first call must come
// from a running benchmark and not from a static initialiser.
World& world() {
    static World w;
    return w;
}

// Opens a window, lays it out at its size, then frees it.
void open_and_close(benchmark::State& st, const std::function<void(World&)>& open) {
    World& w = world();
    for (auto _ : st) {
        open(w);
        for (QWidget* root : w.gs->windows()) {
            // A window that has only been created may not have been laid out yet. Sizing it here
            // puts that work inside the measured time.
            root->adjustSize();
            benchmark::DoNotOptimize(root->sizeHint());
        }
        w.gs->close_all_modals();
        // The frame's end: the window's posted events and its deletion.
        QCoreApplication::sendPostedEvents();
        // Qt leaves deferred deletions out of a plain sendPostedEvents call when no event loop is
        // running, so they are asked for by type. Without this, closed windows awaiting deletion
        // would pile up from one iteration to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BM_OpenMarch(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::march(w.gs.get(), w.seat, w.other, "attack"); });
}
BENCHMARK(BM_OpenMarch)->Unit(benchmark::kMillisecond);

void BM_OpenBattlePrompt(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::battle_prompt(w.gs.get(), w.battle); });
}
BENCHMARK(BM_OpenBattlePrompt)->Unit(benchmark::kMillisecond);

void BM_OpenBuildMenu(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::build_menu(w.gs.get(), w.seat, 6); });
}
BENCHMARK(BM_OpenBuildMenu)->Unit(benchmark::kMillisecond);

void BM_OpenBuildingInfo(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::building_info(w.gs.get(), w.seat, "keep", -1); });
}
BENCHMARK(BM_OpenBuildingInfo)->Unit(benchmark::kMillisecond);

void BM_OpenRealm(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::kingdom(w.gs.get()); });
}
BENCHMARK(BM_OpenRealm)->Unit(benchmark::kMillisecond);

void BM_OpenChronicle(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::chronicle(w.gs.get()); });
}
BENCHMARK(BM_OpenChronicle)->Unit(benchmark::kMillisecond);

void BM_OpenSettings(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::settings(w.gs.get()); });
}
BENCHMARK(BM_OpenSettings)->Unit(benchmark::kMillisecond);

void BM_OpenReports(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::reports(w.gs.get()); });
}
BENCHMARK(BM_OpenReports)->Unit(benchmark::kMillisecond);

void BM_OpenWelcome(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::welcome(w.gs.get()); });
}
BENCHMARK(BM_OpenWelcome)->Unit(benchmark::kMillisecond);

void BM_OpenOfflineReport(benchmark::State& st) {
    // The report is filled in by hand before timing starts, with a gain of gold and a loss of
    // food. The lambda may hold it by reference because open_and_close returns before rep goes out
    // of scope.
    Var rep = Var::object();
    rep["away"] = 50000;
    rep["gained"] = {{"gold", 900}, {"food", -120}};
    rep["battles"] = Var::array({{{"text", "The Danes were beaten off."}, {"won", true}}});
    rep["news"] = Var::array({"A line of news."});
    open_and_close(st, [&rep](World& w) { Dlg::offline_report(w.gs.get(), rep); });
}
BENCHMARK(BM_OpenOfflineReport)->Unit(benchmark::kMillisecond);

void BM_OpenIntercept(benchmark::State& st) {
    World& w = world();
    // An army marching from the neighbour to the seat, put straight into the game's army table.
    // Its two points make one leg, so legs has one entry fewer than pts.
    Army a;
    a.id = w.g._new_id("a");
    a.owner = w.g.place_owner(w.other);
    a.units = Units{{"spearman", 30}, {"archer", 12}};
    a.pts = {w.g.place_pos(w.other), w.g.place_pos(w.seat)};
    a.legs = {300.0};
    a.mode = "attack";
    a.target = w.seat;
    a.from = w.other;
    // The id is copied because the army is moved into the table on the next line, while the lambda
    // and the final erase still need the key.
    const std::string aid = a.id;
    w.g.A.insert_or_assign(aid, std::move(a));
    open_and_close(st, [&aid](World& w) { Dlg::intercept(w.gs.get(), aid); });
    // The world is shared, so the army is taken out again before other benchmarks run.
    w.g.A.erase(aid);
}
BENCHMARK(BM_OpenIntercept)->Unit(benchmark::kMillisecond);

void BM_OpenClaim(benchmark::State& st) {
    std::string site;
    for (const auto& oid : world().g.site_ids)
        if (world().g.claim_check(world().seat, oid).empty()) {
            site = oid;
            break;
        }
    open_and_close(st, [&site](World& w) { Dlg::_claim_win(w.gs.get(), w.seat, site); });
}
BENCHMARK(BM_OpenClaim)->Unit(benchmark::kMillisecond);

void BM_OpenFound(benchmark::State& st) {
    open_and_close(st, [](World& w) { Dlg::_found_win(w.gs.get(), w.seat, w.other); });
}
BENCHMARK(BM_OpenFound)->Unit(benchmark::kMillisecond);

void BM_OpenGather(benchmark::State& st) {
    World& w = world();
    Wilds& wl = *w.g.wilds;
    // A find the seat's carts can reach: one lying there, else one laid down near it.
    std::string fid;
    for (const auto& id : wl.finds_near(w.g.place_pos(w.seat), Wilds::FIND_REACH))
        if (wl.gather_check(w.seat, id).empty()) {
            fid = id;
            break;
        }
    // A try may find no spot, so up to 20 are made, ending as soon as a find has an id. The loop
    // is passed over when the search above succeeded.
    for (int i = 0; i < 20 && fid.empty(); ++i)
        if (const auto spot = wl._spot_near_player(10.0, 40.0, 3.0, 3.0, 0.0, 0.0))
            fid = wl.spawn_find(false, true, "timber", spot->first);
    // With no find to show, the run is reported as skipped instead of timing a window for an empty
    // id.
    if (fid.empty()) {
        st.SkipWithError("no find near the seat");
        return;
    }
    open_and_close(st, [&fid](World& w) { Dlg::_gather_win(w.gs.get(), w.seat, fid); });
}
BENCHMARK(BM_OpenGather)->Unit(benchmark::kMillisecond);

void BM_OpenDemand(benchmark::State& st) {
    World& w = world();
    Wilds& wl = *w.g.wilds;
    std::string oid;
    for (const auto& [id, c] : wl.camps)
        if (wl.camp_live(id)) {
            oid = id;
            break;
        }
    // Only when no camp is live is one placed, with the same 20 tries as for the finds.
    for (int i = 0; i < 20 && oid.empty(); ++i)
        if (const auto spot = wl._spot_near_player(26.0, 36.0, Wilds::CAMP_CLEAR, 8.0, 3.0, 20.0))
            oid = wl.spawn_camp(false, true, spot->first);
    if (oid.empty()) {
        st.SkipWithError("no outlaw camp");
        return;
    }
    // The demand is dated by the current game clock and expires DEMAND_WAIT later, so the window
    // shows one with its whole wait still ahead.
    Var d = Var::object();
    d["oid"] = oid;
    d["town"] = w.seat;
    d["gold"] = wl.demand_cost(oid);
    d["t"] = w.g.clock;
    d["exp"] = w.g.clock + Wilds::DEMAND_WAIT;
    open_and_close(st, [&d](World& w) { Dlg::camp_demand(w.gs.get(), d); });
}
BENCHMARK(BM_OpenDemand)->Unit(benchmark::kMillisecond);

// Last: it gives the player the second town to cart to.
void BM_OpenCarts(benchmark::State& st) {
    World& w = world();
    // This is not undone: benchmarks run in the order they are registered, so the diplomacy ones
    // below see the player holding both towns. The library may also call this function several
    // times while it settles the iteration count, and the change is then made again.
    w.g._change_owner(w.other, w.g.me, Units{{"spearman", 4}});
    w.g._invalidate();
    open_and_close(st, [](World& w) { Dlg::send_carts(w.gs.get(), w.seat); });
}
BENCHMARK(BM_OpenCarts)->Unit(benchmark::kMillisecond);

// --- diplomacy ---------------------------------------------------------------------------------------

// Forty letters from the lords, as the letters tab lists them.
void forty_letters(World& w) {
    // A reference to the game's own list, so the letters written here are the ones the window
    // reads. A list already at 40 or more is kept, which makes repeated calls cheap; a shorter one
    // is thrown away and refilled.
    Var& list = w.g.offers();
    if (list.is_array() && list.size() >= 40) return;
    list = Var::array();
    int i = 0;
    // Goes round the lords as often as needed. The inner check stops partway through a round: with
    // 23 lords, the second round would end after 17. LORD_IDS must not be empty, or the loop would
    // never finish.
    while (list.size() < 40)
        for (std::string_view id : Defs::LORD_IDS) {
            if (list.size() >= 40) break;
            Var o = Var::object();
            o["id"] = "bench" + std::to_string(i++);
            o["from"] = std::string(id);
            o["type"] = "greet";
            o["t"] = w.g.clock;
            // The id line has already raised i, so bench0 sees 1 and needs no answer, while bench1
            // sees 2 and does. Half of the forty need one.
            o["needs_answer"] = i % 2 == 0;
            o["exp"] = w.g.clock + 900;
            o["text"] =
                "Greetings from our house to yours. The roads are dry, the harvest good, and our herald "
                "brings word of a fair to be held at the feast of St Michael. Come if you will.";
            list.push_back(o);
        }
}

void BM_OpenDiplomacy(benchmark::State& st) {
    forty_letters(world());
    open_and_close(st, [](World& w) { Dlg::diplomacy(w.gs.get(), "", "lords"); });
}
BENCHMARK(BM_OpenDiplomacy)->Unit(benchmark::kMillisecond);

void BM_OpenDiplomacyLetters(benchmark::State& st) {
    forty_letters(world());
    open_and_close(st, [](World& w) { Dlg::diplomacy(w.gs.get(), "", "letters"); });
}
BENCHMARK(BM_OpenDiplomacyLetters)->Unit(benchmark::kMillisecond);

// Redrawing the letters tab of an open window, as a letter answered or put away does.
void BM_RefreshLetters(benchmark::State& st) {
    World& w = world();
    forty_letters(w);
    Dlg::diplomacy(w.gs.get(), "", "letters");
    // The window is opened once, outside the timing, and taken as the last in the list.
    QWidget* root = w.gs->windows().back();
    KButton* tab = root->findChild<KButton*>("Tab_letters");
    for (auto _ : st) {
        tab->click();
        // The old controls are freed at the frame's end; the new tab button stands in its place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Looked up afresh after each click, since the button just pressed may be gone. The
        // deletion has to come first, or the search by name could return the old button.
        tab = root->findChild<KButton*>("Tab_letters");
    }
    w.gs->close_all_modals();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_RefreshLetters)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. It must come before the
    // QApplication, which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The shared half of the views: the public table and its change log, the sweeps that keep it up to
// date, the slow state of the world, the first-picture batches, and the index of the movers with
// the rule of what each lord sees of them.
#include "net/views.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/defs_units.h"
#include "core/game.h"
#include "core/geometry.h"
#include "core/safe_parse.h"
#include "net/proto.h"
#include "net/view_fields.h"
#include "net/view_hash.h"
#include "sim/wilds.h"

namespace zz {

namespace {

constexpr std::array<std::string_view, 15> ARMY_PUB{"id",   "owner",   "units", "pts", "legs",
                                                    "seg",  "t",       "mode",  "sea", "target",
                                                    "kind", "workers", "chase", "pos", "chase_t"};
constexpr std::array<std::string_view, 20> CART_PUB{
    "id",     "owner", "from", "to",  "goods", "n",     "pts",  "legs",  "seg",  "t",
    "escort", "back",  "kind", "sea", "find",  "phase", "what", "where", "fpos", "recall"};
constexpr std::array<std::string_view, 9> SCOUT_PUB{"id",  "owner", "to",   "pts", "legs",
                                                    "seg", "t",     "back", "sea"};
// The parts of a mover that its hash covers: its path ("pts" and "legs") and these.
constexpr std::array<std::string_view, 14> MOVER_HASHED_REST{
    "mode",  "target",  "units", "sea",    "back", "goods",   "escort",
    "chase", "workers", "phase", "recall", "to",   "wounded", "loot"};

// The mover hash: the path's numbers taken as they lie in memory (equal paths have equal bytes, and
// a path may hold hundreds of numbers), the rest of the fields as written.
template <class T> std::uint64_t mover_hash_of(const T& rec, const FieldList<T>& rest) {
    PackWriter& w = hash_writer();
    for (const auto& [k, f] : rest)
        write_field(w, rec, k, f);
    // The count goes in ahead of the raw bytes, so where one list ends and the next begins is part
    // of what is hashed.
    const auto numbers = [&w](const auto& xs) {
        w.integer(std::int64_t(xs.size()));
        w.packed({reinterpret_cast<const std::uint8_t*>(xs.data()), xs.size() * sizeof(xs[0])});
    };
    // The path is hashed but not how far along it the mover is: "seg", "t" and "pos" are in no
    // hashed list, so marching on does not by itself change the hash.
    numbers(rec.pts);
    numbers(rec.legs);
    return change_hash_bytes(w.written());
}
constexpr std::array<std::string_view, 13> FAC_COPY{"id", "kind", "name",  "ruler",   "pers",   "cult",  "c1",
                                                    "c2", "arms", "alive", "capital", "dead_t", "temper"};
// The honour too, so that a game knows every lord's standing between two rolls of honour.
constexpr std::array<std::string_view, 11> HUMAN_PUB{"name",    "house",       "female",  "arms",
                                                     "seat",    "seat_region", "rank",    "honour",
                                                     "retired", "peace_until", "shield_t"};
constexpr std::array<std::string_view, 3> HOSTILE_MODES{"attack", "raid", "raze"};

// The column fills the high 32 bits and the row the low ones. The row passes through an unsigned
// type first, since a negative one would otherwise spread its sign bits over the column: (1, -1)
// gives 0x1FFFFFFFF.
std::int64_t cell_key(int cx, int cy) {
    return (std::int64_t(cx) << 32) ^ std::int64_t(std::uint32_t(cy));
}
// Floor, not a plain cast: a cast rounds towards zero and would put the cells on both sides of the
// origin into one.
int cell_of(double v) {
    return int(std::floor(v / Views::CELL));
}

// Only the listed keys leave the record, so the key tables above decide what strangers may learn.
// A key that T has no field for is passed over without an error.
template <class T, std::size_t N> Var public_form(const T& rec, const std::array<std::string_view, N>& keys) {
    Var r = Var::object();
    for (const auto k : keys)
        if (const Field<T>* f = view_field<T>(k)) f->save(rec, r, k);
    return r;
}

} // namespace

// Up to 15 the count is exact; above that it goes to the nearest ten, a five going up: 16 gives
// 20, 24 gives 20 and 25 gives 30.
int Views::approx(int n) {
    if (n <= 15) return n;
    return (n + 5) / 10 * 10;
}

// The step grows with the size, so a large sum does not change its record at every small move:
// 1234 is rounded by hundreds to 1200, and 12300 by five hundreds to 12500. Halves go up, also
// below zero: -15 gives -10.
double Views::round_sig(double v) {
    const double a = std::fabs(v);
    const double step = a < 1000.0 ? 10.0 : a < 10000.0 ? 100.0 : 500.0;
    return std::floor(v / step + 0.5) * step;
}

// --- public records ----------------------------------------------------------------------------

int Views::men_shown(const std::string& key, int men, std::size_t at) const {
    // The rounded count is held back while it stays near the one last published at index `at` of
    // the record, so a garrison wavering about a rounding edge does not enter the log each time.
    // With 100 published the margin is 15: 112 men still show as 100, while 115 show as 120. A
    // garrison that empties, or gets its first men, is shown at once however small the change.
    const int shown = approx(men);
    const auto it = pub_.find(key);
    if (it == pub_.end() || !it->second.is_array() || it->second.size() <= at) return shown;
    const int old = it->second[at].get<int>();
    if (shown == old) return old;
    if ((old == 0) != (men == 0)) return shown;
    if (std::abs(men - old) >= std::max(4, int(0.15 * old))) return shown;
    return old;
}

Var Views::rec_set(const std::string& sid) const {
    const auto it = g_.S.find(sid);
    if (it == g_.S.end()) return nullptr;
    const Settlement& s = it->second;
    std::vector<std::uint8_t> lv;
    lv.reserve(s.slots.size());
    // One byte for each slot, 0 for a free one. The clamp comes before the cast because the cast
    // alone would wrap: a level of 300 would become 44.
    for (const auto& p : s.slots)
        lv.push_back(p.free() ? 0 : std::uint8_t(std::clamp(p.l, 0, 255)));
    // The settlement's own tier comes first; the fixed table is asked only when it has none.
    std::string tier = s.tier;
    if (tier.empty())
        if (const auto si = g_.SET.find(sid); si != g_.SET.end()) tier = si->second.tier;
    // Readers find these fields by position, so the order is fixed. men_shown reads the old
    // garrison count back from index 7 and must be given the new index if a field is put in before
    // it.
    return Var::array({s.owner, s.keep, s.walls, s.towers, s.moat, s.pits, s.oil,
                       men_shown("s:" + sid, Game::men(s.gar), 7), Var::binary(std::move(lv)), s.ruin,
                       s.was_spot, s.seat, s.found_t, tier});
}

Var Views::rec_site(const std::string& oid) const {
    const auto it = g_.O.find(oid);
    if (it == g_.O.end() || !g_.SITES.contains(oid)) return nullptr;
    const SiteState& o = it->second;
    Var extra = Var::object();
    // A vein's gold is written only once it is found; other sites never hold any.
    if (o.spent) extra["spent"] = *o.spent;
    if (o.left != 0.0) extra["left"] = o.left;
    if (o.total != 0.0) extra["total"] = o.total;
    if (g_.wilds && g_.wilds->is_camp(oid)) {
        extra["store"] = save_value(o.store);
        extra["paid_t"] = o.paid_t;
    }
    return Var::array({o.owner, o.lvl, men_shown("o:" + oid, Game::men(o.gar), 2), std::move(extra)});
}

// Adds up the garrisons of settlements and sites and the units of the armies in the mover index.
// index_movers must therefore have run first, as refresh sees to. An army that ended since then is
// skipped by the lookup in g_.A, and carts and scouts do not count.
double Views::power_of(const std::string& fid) {
    Units all;
    for (const auto& sid : g_.settlements_of(fid))
        if (const auto s = g_.S.find(sid); s != g_.S.end()) all.add(s->second.gar);
    for (const auto& oid : g_.sites_of(fid))
        if (const auto o = g_.O.find(oid); o != g_.O.end()) all.add(o->second.gar);
    if (const auto m = mown_.find(fid); m != mown_.end())
        for (const std::uint32_t ix : m->second)
            if (movs_[ix].kind == 'a')
                if (const auto a = g_.A.find(movs_[ix].id); a != g_.A.end()) all.add(a->second.units);
    double bonus = 0.0;
    const double now = g_.clock;
    // The game's own figure is taken where it has one. Otherwise a figure worked out here serves
    // for up to 60 units of the game clock; one dated later than now, as after the clock has gone
    // back, is not used and is worked out anew.
    if (const auto c = g_._smithy.find(fid); c != g_._smithy.end()) {
        bonus = c->second;
    } else if (const auto mine = smithy_c_.find(fid);
               mine != smithy_c_.end() && now - mine->second.second <= 60.0 && mine->second.second <= now) {
        bonus = mine->second.first;
    } else {
        bonus = g_.smithy_bonus(fid);
        smithy_c_[fid] = {bonus, now};
    }
    double p = 0.0;
    for (const auto& [kind, n] : all) {
        const auto* d = Defs::unit(kind);
        if (!d) continue;
        // Each tier above the first adds 7 percent: 10 men of power 2 at tier 3 count 10 * 2 *
        // 1.14 = 22.8. A smithy bonus of 0.1 then makes the whole 25.08. Kinds without a
        // definition count nothing.
        p += n * d->power * (1.0 + 0.07 * (g_.tier_of(fid, kind) - 1));
    }
    return p * (1.0 + bonus);
}

Var Views::rec_fac(const std::string& fid) {
    const auto it = g_.F.find(fid);
    if (it == g_.F.end()) return nullptr;
    const Faction& f = it->second;
    Var r = public_form(f, FAC_COPY);
    // Mood goes to the nearest 0.05 (0.63 gives 0.65) and power to round_sig's steps, so that slow
    // drift does not make a new record, and a new log entry, at every sweep.
    r["mood"] = std::floor(f.mood / 0.05 + 0.5) * 0.05;
    r["power"] = round_sig(power_of(fid));
    if (f.kind == "lord") {
        Var res = save_value(f.res);
        for (auto& [k, v] : res.items())
            if (v.is_number()) v = round_sig(v.get<double>());
        r["res"] = std::move(res);
    }
    return r;
}

Var Views::rec_human(const std::string& hid) const {
    const auto it = g_.PX.find(hid);
    if (it == g_.PX.end()) return nullptr;
    return public_form(it->second->P, HUMAN_PUB);
}

// The one way into the public table. An unchanged record returns early; a changed one updates its
// hash, its bytes and its value together and gets the next sequence number in the log. A record
// that is gone is put as null and its key stays, so the log can tell the views of it. The log
// holds a pointer to the entry in penc_, so that entry must neither move nor be erased while the
// log names it.
void Views::put(const std::string& key, Var rec) {
    // The bytes hashed are the bytes every view carrying the record sends.
    PackWriter w(256);
    w.value(rec);
    std::vector<std::uint8_t>& bytes = w.bytes();
    // Hashed before the bytes are moved into penc_ below, as they are gone from the writer
    // afterwards.
    const std::uint64_t h = rec.is_null() ? 0 : view_hash_bytes(bytes);
    const auto it = ph_.find(key);
    if (it != ph_.end() && it->second == h && pub_.contains(key)) return;
    ph_[key] = h;
    const auto at = penc_.insert_or_assign(key, std::move(bytes)).first;
    pub_.insert_or_assign(key, std::move(rec));
    log_.emplace_back(++seq_, &*at);
}

// A cheap test that spares the sweep from building rec_set for settlements at rest. A field newly
// added to rec_set is watched by the sweep only if it is listed here too; otherwise it waits for
// dirty_, a forced refresh or a change in a listed field. The id must exist, as at() throws if it
// does not.
std::uint64_t Views::quick_hash(const std::string& sid) const {
    const Settlement& s = g_.S.at(sid);
    static const FieldList<Settlement> keys = field_list<Settlement>(
        {"owner", "gar", "slots", "keep", "walls", "towers", "ruin", "seat", "found_t"});
    return hash_list(s, keys);
}

// Says which stretch of n entries a sweep visits now, as a start and a count, so that a whole
// round takes about `cycle`. The fraction left over is carried to the next call: with n = 100,
// cycle = 5 and dt = 0.02 each call earns 0.4 entries, so the first two visit none and the third,
// at 1.2, visits one and carries 0.2. A forced call visits all of them and starts the round
// afresh.
std::pair<std::size_t, std::size_t> Views::turn(const std::string& name, std::size_t n, double cycle,
                                                double dt, bool force) {
    if (n == 0) return {0, 0};
    auto& [at, carry] = rot_[name];
    if (force) {
        at = 0;
        carry = 0.0;
        return {0, n};
    }
    const double want = carry + double(n) * dt / std::max(cycle, 0.01);
    const std::size_t k = std::min(n, std::size_t(want));
    carry = want - double(k);
    if (k == 0) return {0, 0};
    // The table may have shrunk since the last call, so the saved place is brought back into range
    // before it is used.
    at %= n;
    const std::size_t from = at;
    at = (at + k) % n;
    return {from, k};
}

// Brings the shared state up to date, at most once for the same frame and clock unless forced. The
// movers are indexed before any record is made because rec_fac counts armies through that index.
// The sweeps then spread the rebuilding over many calls, put drops what did not change, and the
// log is cut down last, after this call's entries are in.
void Views::refresh(bool force) {
    const double now = g_.clock;
    // 1 and 2.
    if (!force && ref_frame_ && *ref_frame_ == frames_ && ref_clock_ && *ref_clock_ == now) return;
    Timer timer(cost_us);
    // A clock that went back counts as no time passed, and a long gap as 2 at most, so one late
    // refresh does not have to sweep everything at once.
    const double dt = ref_clock_ ? std::clamp(now - *ref_clock_, 0.0, 2.0) : 0.0;
    ref_frame_ = frames_;
    ref_clock_ = now;
    // 3.
    if (!hooked_) hook();
    // 4.
    index_movers(force);
    // 5.
    if (pub_.empty())
        for (const auto& [sid, s] : g_.S)
            put("s:" + sid, rec_set(sid));
    // 6.
    for (const auto& sid : dirty_)
        if (g_.S.contains(sid)) put("s:" + sid, rec_set(sid));
    dirty_.clear();
    // 7.
    const std::array<std::size_t, 3> sizes{g_.SITES.size(), g_.F.size(), g_.PX.size()};
    // Looks for ids not yet in the public table, and only when a table's size changed. One id
    // leaving as another comes keeps the size the same; step 10 resets sizes_ regularly, so the
    // next refresh looks again and finds the newcomer.
    if (!sizes_ || *sizes_ != sizes) {
        sizes_ = sizes;
        for (const auto& [oid, info] : g_.SITES)
            if (!pub_.contains("o:" + oid)) put("o:" + oid, rec_site(oid));
        for (const auto& [fid, f] : g_.F)
            if (!pub_.contains("f:" + fid)) put("f:" + fid, rec_fac(fid));
        if (g_.multi)
            for (const auto& [hid, l] : g_.PX)
                if (!pub_.contains("h:" + hid)) put("h:" + hid, rec_human(hid));
    }
    // 8.
    // The sweeps visit the ids in their tables' order, from where the last one stopped.
    const auto sweep = [&](const std::string& name, std::size_t n, double cycle, auto each) {
        // The stretch runs on past the end of the table: from 98 with k = 5 and n = 100 it visits
        // 98, 99, 0, 1 and 2.
        const auto [from, k] = turn(name, n, cycle, dt, force);
        for (std::size_t i = 0; i < k; ++i)
            each((from + i) % n);
    };
    sweep("s", g_.S.size(), SWEEP_CYCLE, [&](std::size_t i) {
        const std::string& sid = g_.S.nth(i)->first;
        const std::uint64_t q = quick_hash(sid);
        // An id seen for the first time starts from 0 here. A changed hash only leads to a
        // rebuild; put still compares the finished bytes, so a garrison change that men_shown
        // holds back gets no log entry.
        auto& old = qk_[sid];
        if (q != old || force) {
            old = q;
            put("s:" + sid, rec_set(sid));
        }
    });
    // 9.
    sweep("o", g_.O.size(), SITE_CYCLE, [&](std::size_t i) {
        const std::string& oid = g_.O.nth(i)->first;
        put("o:" + oid, rec_site(oid));
    });
    // 10.
    if (force || !site_t_ || now - *site_t_ >= 5.0 || now < *site_t_) {
        site_t_ = now;
        sizes_.reset();
        // The keys are gathered first because put writes to pub_, which the loop is still walking.
        // Records already null are left out, so a site's end is put once.
        std::vector<std::string> gone;
        for (const auto& [key, rec] : pub_)
            if (key.rfind("o:", 0) == 0 && !rec.is_null() && !g_.O.contains(key.substr(2)))
                gone.push_back(key);
        for (const auto& key : gone)
            put(key, nullptr);
    }
    // 11. The factions are swept in a scattered order, the i-th of the table at the fraction
    // i times the golden ratio of the way round: the computer lords sit together at its head and
    // change together on the world's periodic updates, and in table order all of them would enter
    // the change log in one pass and every player's next view would carry them all at once.
    if (fac_order_.size() != g_.F.size() ||
        !std::all_of(fac_order_.begin(), fac_order_.end(), [&](const auto& f) { return g_.F.contains(f); })) {
        // The first four factions get the places 0, 0.618, 0.236 and 0.854, so they are swept in
        // the order first, third, second, fourth. The order is kept until a faction comes or goes,
        // so the sweep's saved place goes on meaning the same thing between calls.
        std::vector<std::pair<double, std::string>> spread;
        spread.reserve(g_.F.size());
        double at = 0.0;
        for (const auto& [fid, f] : g_.F) {
            spread.emplace_back(at, fid);
            at = std::fmod(at + 0.6180339887498949, 1.0);
        }
        std::sort(spread.begin(), spread.end());
        fac_order_.clear();
        for (auto& [pos, fid] : spread)
            fac_order_.push_back(std::move(fid));
    }
    const std::vector<std::string>& fids = fac_order_;
    sweep("f", fids.size(), FAC_T, [&](std::size_t i) {
        if (g_.F.contains(fids[i])) put("f:" + fids[i], rec_fac(fids[i]));
    });
    // 12.
    if (g_.multi)
        sweep("h", g_.humans.size(), HUM_CYCLE, [&](std::size_t i) {
            const std::string& hid = g_.humans[i];
            if (const auto px = g_.PX.find(hid); px != g_.PX.end()) {
                // The record is built only when its fields moved.
                static const FieldList<Profile> keys = field_list<Profile>(HUMAN_PUB);
                const std::uint64_t q = hash_list(px->second->P, keys);
                auto& old = hq_[hid];
                if (q != old || force) {
                    old = q;
                    put("h:" + hid, rec_human(hid));
                }
            }
        });
    // 13.
    if (force || !slow_t_ || now - *slow_t_ >= SLOW || now < *slow_t_) {
        slow_t_ = now;
        // The wilds and veins are written as the "wild" message that carries them, and that message
        // is hashed as written: when it moved, the bytes are kept and framed once for every view.
        PackWriter wb(1 << 16);
        // Each map's count is written ahead of its pairs and must match them: three here, and four
        // inside "w" (finds, camps, gone and veins). A key added below needs its count raised too.
        // Without wilds the three parts are written as empty maps, so the message keeps its shape.
        wb.map(3);
        wb.str("t");
        wb.str("v");
        wb.str("k");
        wb.str("wild");
        wb.str("w");
        wb.map(4);
        for (const char* k : {"finds", "camps", "gone"}) {
            wb.str(k);
            if (!g_.wilds)
                wb.map(0);
            else if (k[0] == 'f')
                write_value(wb, g_.wilds->finds);
            else if (k[0] == 'c')
                write_value(wb, g_.wilds->camps);
            else
                write_value(wb, g_.wilds->gone);
        }
        wb.str("veins");
        write_value(wb, g_.veins);
        const std::uint64_t wh = change_hash_bytes(wb.bytes());
        // The empty test makes the first pass keep the bytes whatever wild_h_ starts as. Clearing
        // the frame and the parsed message lets wild_frame and wild_msg make them again when next
        // asked.
        if (wh != wild_h_ || wild_body_.empty()) {
            wild_body_ = std::move(wb.bytes());
            wild_h_ = wh;
            wild_frame_.clear();
            wild_.reset();
        }
        // The world's state and the list of human lords share one hash, so a change in either
        // moves world_h_. The order of the lords counts as well.
        PackWriter ww(1 << 12);
        write_value(ww, g_.world);
        ww.array(g_.humans.size());
        for (const auto& h : g_.humans)
            ww.str(h);
        world_h_ = view_hash_bytes(ww.bytes());
    }
    // 14.
    if (force || !roll_t_ || now - *roll_t_ >= ROLL_T || now < *roll_t_) {
        roll_t_ = now;
        roll_ = Var::array();
        for (const auto& row : g_.roll_of_honour(20))
            roll_.push_back(save_value(row));
    }
    // 15.
    if (log_.size() > LOG_MAX) log_.erase(log_.begin(), log_.end() - std::ptrdiff_t(LOG_MAX / 2));
}

// Made on the first request after refresh found the wilds changed, then shared by later callers.
// refresh must have filled wild_body_ before this is called.
const std::vector<std::uint8_t>& Views::wild_frame() {
    if (wild_frame_.empty()) wild_frame_ = Proto::frame(wild_body_, true);
    return wild_frame_;
}

// The same message as a value, parsed from the kept bytes on first request. If they do not parse,
// a "wild" message with an empty "w" stands in, so callers get a value in any case.
const Var& Views::wild_msg() {
    if (!wild_)
        wild_ = parse_msgpack(wild_body_).value_or(Var{{"t", "v"}, {"k", "wild"}, {"w", Var::object()}});
    return *wild_;
}

const Views::HelloSet& Views::hello_set(bool frames) {
    const double now = g_.clock;
    // A kept set serves only while the log still holds every change made after it, as a newcomer
    // catches up from there. For a set made at sequence 40, a log_first() of 41 will do; with 42,
    // change 41 would be missed and the set is made anew.
    const std::int64_t first = log_first();
    const bool serves = hset_.made && now - hset_.t < HELLO_CACHE && hset_.t <= now && hset_.seq >= first - 1;
    // The set is held as frames or as messages, one form at a time. Asking for the other form
    // builds a new set, which drops the first and takes a new number.
    if (serves && (frames ? !hset_.frames.empty() : hset_.msgs.has_value())) return hset_;
    hset_ = HelloSet{seq_, now, true, std::nullopt, {}};
    ++hcache_n_;
    // The settlements and sites in batches of at most HELLO_BATCH, then the factions and lords.
    std::vector<const Packed::value_type*> places, people;
    for (const auto& [key, rec] : pub_) {
        // A newcomer never had the records that are gone, so they are left out. The lookup in
        // penc_ below needs no check because put writes pub_ and penc_ together under the same
        // key.
        if (rec.is_null()) continue;
        const bool person = key.rfind("f:", 0) == 0 || key.rfind("h:", 0) == 0;
        (person ? people : places).push_back(&*penc_.find(key));
    }
    std::vector<std::span<const Packed::value_type* const>> batches;
    for (std::size_t i = 0; i < places.size(); i += HELLO_BATCH)
        batches.emplace_back(places.data() + i, std::min(HELLO_BATCH, places.size() - i));
    // Added even when it is empty, so a set has at least one batch, and an empty hset_.frames can
    // only mean that the frames were not built.
    batches.emplace_back(people.data(), people.size());
    if (!frames) hset_.msgs = Var::array();
    for (std::size_t i = 0; i < batches.size(); ++i) {
        // The third batch of the seventh set is tagged "hello7.2". The first number grows with
        // each set built, so batches of an older set are told apart from those of a newer one.
        const std::string tag = "hello" + std::to_string(hcache_n_) + "." + std::to_string(i);
        if (frames) {
            // Written from the records' bytes as they were put, as the message's value would be.
            PackWriter w(1 << 16);
            w.map(4);
            w.str("t");
            w.str("v");
            w.str("k");
            w.str("pub");
            w.str("p");
            w.map(batches[i].size());
            for (const auto* e : batches[i]) {
                w.str(e->first);
                w.packed(e->second);
            }
            w.str("c");
            w.str(tag);
            hset_.frames.push_back(Proto::frame(w.bytes(), true));
        } else {
            Var p = Var::object();
            for (const auto* e : batches[i])
                append_new_key(p, e->first, Var(pub_.at(e->first)));
            hset_.msgs->push_back(Var{{"t", "v"}, {"k", "pub"}, {"p", std::move(p)}, {"c", tag}});
        }
    }
    return hset_;
}

// --- movers --------------------------------------------------------------------------------------

bool Views::is_mover(const std::string& id) const {
    return g_.A.contains(id) || g_.C.contains(id) || g_.SC.contains(id);
}

// Enters a mover in the index and returns its place in movs_, the number by which mown_, at_,
// grid_ and mark_ all know it. movs_ only grows until the next rebuild, so the number holds till
// then. The rank is given only by a rebuild.
std::uint32_t Views::place(const std::string& id, char kind, const std::string& owner, const Point& p) {
    const auto ix = std::uint32_t(movs_.size());
    movs_.push_back({id, p, kind});
    mix_.emplace(id, ix);
    mown_[owner].push_back(ix);
    grid_[cell_key(cell_of(p[0]), cell_of(p[1]))].push_back({p, ix});
    return ix;
}

// Notes that a mover touches a lord, who then sees it at any distance. The same mover may be noted
// twice, as when it both marches on a lord and chases his army; visible_ix passes over the second.
// An empty owner is nobody.
void Views::concern(const std::string& fid, std::uint32_t ix) {
    if (!fid.empty()) at_[fid].push_back(ix);
}

// Starts the index anew at intervals of MOVER_T, when forced or when the clock went back. In
// between it only adds movers it does not yet have: those already in keep the position they were
// entered with, and those that ended stay in until the rebuild, so readers must check that a mover
// still exists.
void Views::index_movers(bool force) {
    const double now = g_.clock;
    const bool rebuild = force || !mov_t_ || now - *mov_t_ >= MOVER_T || now < *mov_t_;
    if (rebuild) {
        mov_t_ = now;
        movs_.clear();
        mix_.clear();
        grid_.clear();
        mown_.clear();
        at_.clear();
    }
    for (const auto& [id, a] : g_.A) {
        if (!rebuild && mix_.contains(id)) continue;
        const std::uint32_t ix = place(id, 'a', a.owner, g_.army_pos(id));
        if (!a.target.empty()) concern(g_.place_owner(a.target), ix);
        if (a.chase) {
            // The chased id may be an army's or a cart's, and its owner is told of the chaser. If
            // it is neither any more, nobody is.
            if (const auto ca = g_.A.find(*a.chase); ca != g_.A.end())
                concern(ca->second.owner, ix);
            else if (const auto cc = g_.C.find(*a.chase); cc != g_.C.end())
                concern(cc->second.owner, ix);
        }
    }
    for (const auto& [id, c] : g_.C) {
        if (!rebuild && mix_.contains(id)) continue;
        const std::uint32_t ix = place(id, 'c', c.owner, g_.cart_pos(id));
        if (!c.to.empty()) concern(g_.place_owner(c.to), ix);
    }
    for (const auto& [id, s] : g_.SC) {
        if (!rebuild && mix_.contains(id)) continue;
        place(id, 's', s.owner, g_.scout_pos(id));
    }
    if (rebuild) {
        // The ranks follow the ids' order as text, so "a10" comes before "a2". Sorting them once
        // here lets each view compare numbers instead of strings.
        std::vector<std::uint32_t> order(movs_.size());
        for (std::uint32_t ix = 0; ix < order.size(); ++ix)
            order[ix] = ix;
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return movs_[a].id < movs_[b].id; });
        for (std::uint32_t r = 0; r < order.size(); ++r)
            movs_[order[r]].rank = r;
    }
    // Their hashes and public forms are found once in this refresh for every view.
    for (Mover& m : movs_) {
        m.hashed = false;
        m.pub.clear();
    }
    // Sized anew in every refresh because movers may have been added; visible_ix marks by index
    // and would otherwise write past the end.
    mark_.assign(movs_.size(), 0);
    mark_n_ = 0;
}

// Read from the game's own tables, not from the index, so it gives the owner of this moment, and
// null when the mover has ended.
const std::string* Views::mover_owner(std::uint32_t ix) const {
    const Mover& m = movs_[ix];
    if (m.kind == 'a') {
        const auto a = g_.A.find(m.id);
        return a != g_.A.end() ? &a->second.owner : nullptr;
    }
    if (m.kind == 'c') {
        const auto c = g_.C.find(m.id);
        return c != g_.C.end() ? &c->second.owner : nullptr;
    }
    const auto s = g_.SC.find(m.id);
    return s != g_.SC.end() ? &s->second.owner : nullptr;
}

std::vector<Views::Eye> Views::eyes(const std::string& h) const {
    std::vector<Eye> out;
    eyes_into(h, out);
    return out;
}

void Views::eyes_into(const std::string& h, std::vector<Eye>& out) const {
    out.clear();
    for (const auto& sid : g_.settlements_of(h))
        if (const auto si = g_.SET.find(sid); si != g_.SET.end())
            out.push_back({si->second.pos, g_.vision_of(sid)});
    for (const auto& oid : g_.sites_of(h))
        if (const auto si = g_.SITES.find(oid); si != g_.SITES.end())
            out.push_back({si->second.pos, SITE_SIGHT});
    // A mover's sight is centred on its position in the index, the same one by which others are
    // looked up in the grid. Carts have a sight of their own; armies and scouts share the general
    // one.
    if (const auto m = mown_.find(h); m != mown_.end())
        for (const std::uint32_t ix : m->second)
            out.push_back({movs_[ix].p, movs_[ix].kind == 'c' ? CART_SIGHT : GameRules::VISION});
}

// Gathers in vis_ each mover that h sees: his own and those that concern him, then armies marching
// on his allies, then whatever lies within reach of his eyes. The result and its marks belong to
// this object and are overwritten by the next call, so a caller must be done with them, or copy
// them as visible does, before asking for another lord.
const std::vector<std::uint32_t>& Views::visible_ix(const std::string& h) {
    vis_.clear();
    // Each call marks with a number of its own, which saves clearing mark_ every time. When the
    // counter wraps to 0 the old marks are wiped and it goes on from 1, since stale marks could
    // otherwise match again; 0 thus always means not seen.
    if (++mark_n_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        mark_n_ = 1;
    }
    const auto see = [&](std::uint32_t ix) {
        if (mark_[ix] == mark_n_) return;
        mark_[ix] = mark_n_;
        vis_.push_back(ix);
    };
    // 1.
    for (const auto* list : {&mown_, &at_})
        if (const auto it = list->find(h); it != list->end())
            for (const std::uint32_t ix : it->second)
                see(ix);
    // 2.
    if (g_.multi)
        if (const auto px = g_.PX.find(h); px != g_.PX.end() && !px->second->P.allies.empty())
            for (const auto& ally : g_._allies_of(h)) {
                // at_ also lists carts, and armies that merely chase something of the ally's. The
                // tests below keep only other lords' armies in a hostile mode whose target the
                // ally owns now, as the place may have changed hands since it was indexed.
                const auto it = at_.find(ally);
                if (it == at_.end()) continue;
                for (const std::uint32_t ix : it->second) {
                    if (movs_[ix].kind != 'a') continue;
                    const auto a = g_.A.find(movs_[ix].id);
                    if (a == g_.A.end()) continue;
                    const Army& army = a->second;
                    if (army.owner == ally || army.owner == h) continue;
                    if (std::find(HOSTILE_MODES.begin(), HOSTILE_MODES.end(), army.mode) ==
                        HOSTILE_MODES.end())
                        continue;
                    if (g_.place_owner(army.target) == ally) see(ix);
                }
            }
    // 3.
    eyes_into(h, eyes_);
    for (const Eye& e : eyes_) {
        // The cells that the square around the eye touches. Were CELL 100, an eye at x = 250 with
        // a reach of 120 would span 130 to 370, which is columns 1 to 3.
        const int x0 = cell_of(e.p[0] - e.r), x1 = cell_of(e.p[0] + e.r);
        const int y0 = cell_of(e.p[1] - e.r), y1 = cell_of(e.p[1] + e.r);
        for (int cx = x0; cx <= x1; ++cx)
            for (int cy = y0; cy <= y1; ++cy) {
                const auto cell = grid_.find(cell_key(cx, cy));
                if (cell == grid_.end()) continue;
                // A mover further than r along either axis is further than r away (the distance
                // is never below either difference), so it is passed over before measuring.
                for (const auto& [p, ix] : cell->second)
                    if (std::fabs(p[0] - e.p[0]) <= e.r && std::fabs(p[1] - e.p[1]) <= e.r &&
                        mark_[ix] != mark_n_ && geo::dist(p, e.p) <= e.r)
                        see(ix);
            }
    }
    // 4. A mover that ended since the index was made is no longer seen (nor marked).
    std::erase_if(vis_, [&](std::uint32_t ix) {
        const Mover& m = movs_[ix];
        const bool gone = m.kind == 'a'   ? !g_.A.contains(m.id)
                          : m.kind == 'c' ? !g_.C.contains(m.id)
                                          : !g_.SC.contains(m.id);
        if (gone) mark_[ix] = 0;
        return gone;
    });
    // In the order of the ids: by rank while every one seen has one (the rank is that order),
    // else by rank where both have one and by id otherwise, which is the same order.
    keys_.clear();
    // Rank in the high half and index in the low half: sorting the keys sorts by rank, and the
    // cast to 32 bits below gives the index back.
    for (const std::uint32_t ix : vis_)
        keys_.push_back((std::uint64_t(movs_[ix].rank) << 32) | ix);
    if (std::all_of(keys_.begin(), keys_.end(), [](std::uint64_t k) { return (k >> 32) != NO_RANK; })) {
        std::sort(keys_.begin(), keys_.end());
        for (std::size_t k = 0; k < keys_.size(); ++k)
            vis_[k] = std::uint32_t(keys_[k]);
    } else {
        std::sort(vis_.begin(), vis_.end(), [&](std::uint32_t a, std::uint32_t b) {
            const Mover& x = movs_[a];
            const Mover& y = movs_[b];
            if (x.rank != NO_RANK && y.rank != NO_RANK) return x.rank < y.rank;
            return x.id < y.id;
        });
    }
    // The marks left say which movers are seen.
    return vis_;
}

std::set<std::string> Views::visible(const std::string& h) {
    std::set<std::string> out;
    for (const std::uint32_t ix : visible_ix(h))
        out.insert(movs_[ix].id);
    return out;
}

// The owner gets the whole record, anyone else the public fields, with blanks for some that are
// kept from him, such as where an army came from and its loot. The id is looked for among armies,
// carts and scouts in turn; null means that the mover has ended.
Var Views::mover_rec(const std::string& h, const std::string& id) const {
    if (const auto a = g_.A.find(id); a != g_.A.end()) {
        if (a->second.owner == h) return Var{{"w", "a"}, {"r", save_value(a->second)}};
        Var r = public_form(a->second, ARMY_PUB);
        r["from"] = "";
        r["loot"] = Var::object();
        r["for"] = "";
        return Var{{"w", "a"}, {"r", std::move(r)}};
    }
    if (const auto c = g_.C.find(id); c != g_.C.end()) {
        if (c->second.owner == h) return Var{{"w", "c"}, {"r", save_value(c->second)}};
        Var r = public_form(c->second, CART_PUB);
        r["danger_t"] = 0.0;
        r["got"] = Var::object();
        return Var{{"w", "c"}, {"r", std::move(r)}};
    }
    if (const auto s = g_.SC.find(id); s != g_.SC.end()) {
        if (s->second.owner == h) return Var{{"w", "sc"}, {"r", save_value(s->second)}};
        Var r = public_form(s->second, SCOUT_PUB);
        r["from"] = "";
        r["lvl"] = 0;
        return Var{{"w", "sc"}, {"r", std::move(r)}};
    }
    return nullptr;
}

// Worked out once for each refresh and then shared by the views; index_movers clears the flag, so
// a change made after the first request shows only in the next refresh. Owner-only fields such as
// loot are covered too, so the hash can move while a stranger's record stays the same. A mover
// that has ended hashes as 0.
std::uint64_t Views::mover_hash(std::uint32_t ix) {
    Mover& m = movs_[ix];
    if (m.hashed) return m.hash;
    static const FieldList<Army> akeys = field_list<Army>(MOVER_HASHED_REST);
    static const FieldList<Cart> ckeys = field_list<Cart>(MOVER_HASHED_REST);
    static const FieldList<Scout> skeys = field_list<Scout>(MOVER_HASHED_REST);
    std::uint64_t h = 0;
    if (m.kind == 'a') {
        if (const auto a = g_.A.find(m.id); a != g_.A.end()) h = mover_hash_of(a->second, akeys);
    } else if (m.kind == 'c') {
        if (const auto c = g_.C.find(m.id); c != g_.C.end()) h = mover_hash_of(c->second, ckeys);
    } else if (const auto s = g_.SC.find(m.id); s != g_.SC.end()) {
        h = mover_hash_of(s->second, skeys);
    }
    m.hashed = true;
    m.hash = h;
    return h;
}

} // namespace zz

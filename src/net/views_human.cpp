// Each lord's half of the views: the view state, the first picture, each later view made of the
// parts whose hashes moved since they were last sent, a look at one place or mover, and the
// world's signals queued for the lord they concern.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/game.h"
#include "net/proto.h"
#include "net/view_fields.h"
#include "net/view_hash.h"
#include "net/views.h"
#include "sim/wilds.h"

namespace zz {

namespace {

constexpr std::array<std::string_view, 11> FAST_KEYS{"res", "pop", "hap",          "bq",       "tq",   "rq",
                                                     "rep", "dmg", "broken_carts", "revolt_t", "hit_t"};
constexpr std::array<std::string_view, 4> P_TIMERS{"age", "last_seen", "lt_beat", "w_near_seen"};
constexpr std::array<std::string_view, 2> P_SHOWN_T{"shield_t", "pretender_t"};
constexpr std::array<std::string_view, 6> P_APART{"reports", "intel", "lv", "hmail", "msgs", "msg_times"};

template <std::size_t N> bool one_of(std::string_view k, const std::array<std::string_view, N>& a) {
    return std::find(a.begin(), a.end(), k) != a.end();
}
bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
bool is_timer(std::string_view k) {
    return one_of(k, P_TIMERS) || (ends_with(k, "_t") && !one_of(k, P_SHOWN_T)) || ends_with(k, "_cd");
}

std::uint64_t mix(std::uint64_t h, std::int64_t n) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&n);
    return view_hash_bytes(std::span<const std::uint8_t>(p, sizeof n), h);
}

Var msg(std::string_view k) {
    return Var{{"t", "v"}, {"k", k}};
}

// A message's frame, written as the shared records are: packed, or left raw for the caller to pack.
std::vector<std::uint8_t> pack_frame(const Var& m, bool pack = true) {
    PackWriter w(1024);
    w.value(m);
    return Proto::frame(w.bytes(), pack);
}

// The head of a "pub" message of n records, to which the records follow.
void pub_head(PackWriter& w, std::size_t n) {
    w.map(3);
    w.str("t");
    w.str("v");
    w.str("k");
    w.str("pub");
    w.str("p");
    w.map(n);
}

// Whether a part is to be sent: when forced, or when its hash moved from the one last sent, which
// then becomes this one.
bool moved(bool force, std::uint64_t h, std::uint64_t& last) {
    if (!force && h == last) return false;
    last = h;
    return true;
}

bool due(const std::optional<double>& last, double now, double every) {
    return !last || now - *last >= every || now < *last;
}

} // namespace

Views::Views(Game& g) : g_(g) {}

Views::~Views() = default;

Views::HumanState* Views::current() {
    if (g_.me.empty()) return nullptr;
    const auto it = hs_.find(g_.me);
    return it == hs_.end() ? nullptr : it->second.get();
}

void Views::queue_sig(const std::string& name, Var args) {
    HumanState* st = current();
    if (!st || st->sig.size() >= SIG_MAX) return;
    Var m = msg("sig");
    m["n"] = name;
    m["a"] = std::move(args);
    st->sig.push_back(std::move(m));
}

void Views::hook() {
    hooked_ = true;
    Game& g = g_;
    conns_.emplace_back(g.region_changed, [this](const std::string& sid) { dirty_.insert(sid); });
    conns_.emplace_back(g.report_added, [this] {
        if (HumanState* st = current()) st->flag_rep = true;
    });
    conns_.emplace_back(g.intel_received, [this](const std::string& sid) {
        if (HumanState* st = current()) st->flag_intel = true;
        queue_sig("intel_received", Var::array({sid}));
    });
    conns_.emplace_back(g.offers_changed, [this] {
        for (auto& [h, st] : hs_)
            st->flag_rel = true;
    });
    conns_.emplace_back(g.hmail_changed, [this] {
        if (!g_.me.empty() && aoff_built_) note_ally_offers(g_.me);
        for (auto& [h, st] : hs_)
            st->flag_rel = true;
        queue_sig("hmail_changed", Var::array());
    });
    conns_.emplace_back(g.toast, [this](const std::string& text, const std::string& kind) {
        queue_sig("toast", Var::array({text, kind}));
    });
    conns_.emplace_back(g.rank_up, [this](int idx) { queue_sig("rank_up", Var::array({idx})); });
    conns_.emplace_back(g.quest_done, [this](const Var& q) { queue_sig("quest_done", Var::array({q})); });
    conns_.emplace_back(g.event_popup, [this](const Var& e) { queue_sig("event_popup", Var::array({e})); });
    conns_.emplace_back(g.daily_tribute,
                        [this](const Var& i) { queue_sig("daily_tribute", Var::array({i})); });
    conns_.emplace_back(g.game_over, [this](const Var& i) { queue_sig("game_over", Var::array({i})); });
    conns_.emplace_back(g.rank_ready, [this] { queue_sig("rank_ready", Var::array()); });
    conns_.emplace_back(g.crowned_signal, [this] { queue_sig("crowned_signal", Var::array()); });
    conns_.emplace_back(g.msgs_changed, [this] { queue_sig("msgs_changed", Var::array()); });
    if (g.wilds)
        conns_.emplace_back(g.wilds->demand_made,
                            [this](const Var& d) { queue_sig("w:demand_made", Var::array({d})); });
}

// --- the parts of a view ---------------------------------------------------------------------------

std::uint64_t Views::own_slow_hash(const std::string& sid) const {
    const Settlement& s = g_.S.at(sid);
    static const FieldList<Settlement> keys =
        field_list<Settlement>({"owner", "gar", "allies", "keep", "walls", "towers", "moat", "pits", "oil",
                                "dplan", "castle", "slots", "rations", "work", "seat", "ruin", "conq"});
    std::uint64_t h = hash_list(s, keys);
    h = mix(h, std::int64_t(s.bq.size()));
    h = mix(h, std::int64_t(s.tq.size()));
    return mix(h, std::int64_t(s.rq.size()));
}

Var Views::fast_rec(const std::string& sid) const {
    const Settlement& s = g_.S.at(sid);
    Var r = Var::object();
    for (const auto k : FAST_KEYS) {
        const Field<Settlement>* f = view_field<Settlement>(k);
        if (f) f->save(s, r, k);
        if (!r.contains(k)) r[std::string(k)] = nullptr;
    }
    return r;
}

std::uint64_t Views::site_slow_hash(const std::string& oid) const {
    const SiteState& o = g_.O.at(oid);
    static const FieldList<SiteState> keys =
        field_list<SiteState>({"owner", "gar", "lvl", "home", "carts", "out"});
    std::uint64_t h = hash_list(o, keys);
    h = mix(h, std::int64_t(o.cq.size()));
    return mix(h, std::int64_t(std::floor(o.workers)));
}

Var Views::delta(const std::vector<ChronEntry>& log, std::optional<ChronEntry>& last, std::size_t tail) {
    // 1.
    if (log.empty()) {
        if (!last) return nullptr;
        last.reset();
        return Var{{"reset", true}, {"add", Var::array()}};
    }
    // 2 and 3.
    if (last && log.back() == *last) return nullptr;
    Var add = Var::array();
    if (last) {
        const std::size_t n = log.size();
        for (std::size_t k = 1; k <= std::min(n, DELTA_LOOK); ++k)
            if (log[n - k] == *last) {
                for (std::size_t i = n - k + 1; i < n; ++i)
                    add.push_back(save_value(log[i]));
                last = log.back();
                return Var{{"reset", false}, {"add", std::move(add)}};
            }
    }
    // 4.
    for (std::size_t i = log.size() > tail ? log.size() - tail : 0; i < log.size(); ++i)
        add.push_back(save_value(log[i]));
    last = log.back();
    return Var{{"reset", true}, {"add", std::move(add)}};
}

const std::vector<Views::RelRef>& Views::rel_own(const std::string& h, HumanState& st) {
    const double now = g_.clock;
    // 1. The relations among the lords that are not human, once per clock value for everyone.
    if (!rel_t_ || *rel_t_ != now || rel_lords_.empty()) {
        rel_t_ = now;
        std::vector<std::string> others;
        others.reserve(others_.size());
        for (const auto& [fid, f] : g_.F)
            if (!g_.is_human(fid)) others.push_back(fid);
        if (others != others_) {
            // The keys of every pair of them, in order, made once while they stay the same lords.
            others_ = std::move(others);
            ++others_n_;
            other_pairs_.clear();
            for (std::size_t i = 0; i < others_.size(); ++i)
                for (std::size_t j = i + 1; j < others_.size(); ++j)
                    other_pairs_.push_back(Game::rel_key(others_[i], others_[j]));
        }
        rel_lords_ = Var::object();
        for (const auto& key : other_pairs_)
            if (const auto it = g_.rel.find(key); it != g_.rel.end())
                append_new_key(rel_lords_, key, save_value(it->second));
        rel_lords_h_ = view_hash(rel_lords_);
    }
    // The pairs of human lords that have a relation, found again when the table grew or shrank
    // and at every slow cycle. The table keeps its order and appends new keys at its end: when it
    // only grew (the key last seen still stands where it stood) only the new keys are read, which
    // gives the same lists as reading it all.
    if (g_.multi && (hrel_n_ != g_.rel.size() || due(hrel_t_, now, SLOW))) {
        std::size_t from = 0;
        if (!due(hrel_t_, now, SLOW) && hrel_n_ > 0 && g_.rel.size() > hrel_n_ &&
            g_.rel.nth(hrel_n_ - 1)->first == hrel_last_) {
            from = hrel_n_;
        } else {
            hrel_t_ = now;
            hrel_.clear();
        }
        hrel_n_ = g_.rel.size();
        for (auto it = g_.rel.nth(from); it != g_.rel.end(); ++it) {
            const std::string& key = it->first;
            const auto bar = key.find('|');
            if (bar == std::string::npos) continue;
            const std::string_view a = std::string_view(key).substr(0, bar),
                                   b = std::string_view(key).substr(bar + 1);
            if (!g_.PX.contains(a) || !g_.PX.contains(b)) continue;
            hrel_[std::string(a)].push_back(key);
            hrel_[std::string(b)].push_back(key);
        }
        hrel_last_ = hrel_n_ > 0 ? g_.rel.nth(hrel_n_ - 1)->first : std::string();
    }
    // 2. The keys of the lord with each of them are made once while they stay the same lords.
    if (st.rel_keys_of != others_n_) {
        st.rel_keys_of = others_n_;
        st.rel_keys.clear();
        for (const auto& fid : others_)
            if (fid != h) st.rel_keys.push_back(Game::rel_key(h, fid));
    }
    // Found, not copied: the view hashes them as they stand and copies them only to send them.
    std::vector<RelRef>& out = rel_mine_;
    out.clear();
    for (const auto& key : st.rel_keys)
        if (const auto it = g_.rel.find(key); it != g_.rel.end()) out.emplace_back(&it->first, &it->second);
    if (g_.multi)
        if (const auto keys = hrel_.find(h); keys != hrel_.end())
            for (const auto& key : keys->second)
                if (const auto it = g_.rel.find(key); it != g_.rel.end())
                    out.emplace_back(&it->first, &it->second);
    return out;
}

Var Views::world_for(const std::string& h) const {
    Var w = save_value(g_.world);
    Var kept = Var::array();
    for (const auto& n : w["notices"])
        if (n.is_array() && n.size() >= 2 && (n[0] == h || n[1] == h)) kept.push_back(n);
    w["notices"] = std::move(kept);
    w.erase("roll");
    return w;
}

void Views::note_ally_offers(const std::string& r) {
    const auto it = g_.PX.find(r);
    if (it == g_.PX.end()) return;
    for (const auto& m : it->second->P.hmail)
        if (m.k == "ally_offer" && m.open && !m.from.empty()) aoff_[m.from].insert(r);
}

Var Views::mine_in_their_post(const std::string& h, const std::vector<RelRef>& rel) {
    Var out = Var::object();
    if (!g_.multi) return out;
    // 1.
    for (const auto& [keyp, r] : rel) {
        const std::string& key = *keyp;
        if (r->s != "war" && r->s != "notice") continue;
        const auto bar = key.find('|');
        if (bar == std::string::npos || key.find('|', bar + 1) != std::string::npos) continue;
        const std::string a = key.substr(0, bar), b = key.substr(bar + 1);
        const std::string other = a == h ? b : a;
        if (other == h || (a != h && b != h)) continue;
        const auto px = g_.PX.find(other);
        if (px == g_.PX.end()) continue;
        Var list = Var::array();
        for (const auto& m : px->second->P.hmail)
            if (m.from == h) list.push_back(save_value(m));
        if (!list.empty()) out[other] = std::move(list);
    }
    // 2.
    if (!aoff_built_) {
        aoff_built_ = true;
        for (const auto& [r, l] : g_.PX)
            note_ally_offers(r);
    }
    if (const auto it = aoff_.find(h); it != aoff_.end()) {
        auto& holders = it->second;
        for (auto r = holders.begin(); r != holders.end();) {
            Var list = Var::array();
            if (const auto px = g_.PX.find(*r); px != g_.PX.end())
                for (const auto& m : px->second->P.hmail)
                    if (m.from == h && m.k == "ally_offer" && m.open) list.push_back(save_value(m));
            if (list.empty()) {
                r = holders.erase(r);
                continue;
            }
            if (!out.contains(*r)) out[*r] = std::move(list);
            ++r;
        }
        if (holders.empty()) aoff_.erase(it);
    }
    return out;
}

Var Views::me_part(const std::string& h, HumanState& st, bool force, bool slow, bool fast_all) {
    Var me = msg("me");
    const auto px = g_.PX.find(h);
    if (px == g_.PX.end()) return nullptr;
    const Lordship& l = *px->second;
    const Profile& P = l.P;
    // "P": the profile without the parts that travel on their own; its timers only now and then.
    static const auto split = [] {
        std::pair<FieldList<Profile>, FieldList<Profile>> s;
        for (const auto& f : Profile::fields())
            if (!one_of(f.key, P_APART)) (is_timer(f.key) ? s.second : s.first).emplace_back(f.key, &f);
        return s;
    }();
    // The timers are hashed only when they may count: on a full check, or when the rest moved
    // (their hash is then stored with it).
    const std::uint64_t ph = hash_list(P, split.first);
    const bool p_moved = force || ph != st.P_h;
    const std::uint64_t th = p_moved || fast_all ? hash_list(P, split.second) : st.age_h;
    if (p_moved || (fast_all && th != st.age_h)) {
        st.P_h = ph;
        st.age_h = th;
        Var p = Var::object();
        for (const auto& f : Profile::fields())
            if (!one_of(f.key, P_APART)) f.save(P, p, f.key);
        me["P"] = std::move(p);
    }
    // "lv": a modifier travels at once, any other change at the next full check.
    // The modifiers are hashed in every view, the whole (large) entry only when it may be sent: the
    // same as comparing both every time, since a change of the rest alone waits for the full check.
    PackWriter& mw = hash_writer();
    const Field<LordView>* mods = view_field<LordView>("mods");
    for (const auto& [fid, v] : P.lv) {
        mw.str(fid);
        write_field(mw, v, "mods", mods);
    }
    const std::uint64_t mh = view_hash_bytes(mw.written());
    if (force || fast_all || mh != st.mods_h) {
        const std::uint64_t lvh = hash_keys(P, {"lv"});
        if (force || lvh != st.lv_h) {
            st.lv_h = lvh;
            st.mods_h = mh;
            me["lv"] = save_value(P.lv);
        }
    }
    const auto whole = [&](const char* key, std::uint64_t& last, bool look) {
        if (!look) return;
        if (moved(force, hash_keys(P, {std::string_view(key)}), last)) {
            const Field<Profile>* f = view_field<Profile>(key);
            if (f) f->save(P, me, key);
        }
    };
    whole("hmail", st.hmail_h, true);
    whole("msgs", st.msgs_h, true);
    const bool intel = force || slow || st.flag_intel;
    if (st.flag_intel) st.flag_dmg = true;
    st.flag_intel = false;
    whole("intel", st.intel_h, intel);
    const bool rep = force || slow || st.flag_rep;
    st.flag_rep = false;
    whole("reports", st.rep_h, rep);
    if (const auto f = g_.F.find(h); f != g_.F.end()) {
        if (moved(force, hash_fields(f->second, [](std::string_view) { return true; }), st.F_h)) {
            if (moved(force, hash_fields(f->second, [](std::string_view k) { return k != "res"; }), st.Fnr_h))
                me["F"] = save_value(f->second);
            else
                me["Fres"] = save_value(f->second.res);
        }
    }
    if (moved(force, view_hash(l.offers), st.off_h)) me["offers"] = l.offers;
    if (moved(force, view_hash(l.event), st.ev_h)) me["event"] = l.event;
    Var dem = g_.wilds ? g_.wilds->demand_of(h) : Var::object();
    if (!dem.is_object()) dem = Var::object();
    if (moved(force, view_hash(dem), st.dem_h)) me["demand"] = std::move(dem);
    return me.size() > 2 ? me : Var(nullptr);
}

struct Views::ViewMaking {
    const std::string& h;
    HumanState& st;
    bool force;
    std::vector<std::vector<std::uint8_t>>* frames;
    bool pack = true; // whether the frames written for this lord alone are packed here
    double now = 0.0;
    bool slow = false, fast_all = false;
    Var out = Var::array();
    Var own_s = Var::object(), own_o = Var::object(), fast = Var::object(), lost = Var::object();
    const std::vector<std::string>* mine = nullptr;
    const std::vector<std::string>* sites = nullptr;
    std::vector<const Packed::value_type*> keys;
    // With frames, when the public records are the first shared_n keys changed since *shared_from
    // and none of the lord's own: their frame is the one shared by every such view.
    std::optional<std::int64_t> shared_from;
    std::size_t shared_n = 0;

    // Adds the message of `kind` when the part's hash h moved from the one last sent (or always
    // when forced); fill(m) writes its fields.
    template <class Fill>
    void send_if_moved(std::uint64_t h, std::uint64_t& last, std::string_view kind, Fill fill) {
        if (!moved(force, h, last)) return;
        Var m = msg(kind);
        fill(m);
        out.push_back(std::move(m));
    }

    // Frames the messages gathered so far, so that a part written straight to its frame follows
    // them in order.
    void flush() {
        for (const Var& m : out)
            frames->push_back(pack_frame(m, pack));
        out = Var::array();
    }
};

// Whether this is a slow view and a full fast check; each starts its cycle again when it is.
void Views::view_cycles(ViewMaking& v) {
    HumanState& st = v.st;
    v.slow = v.force || due(st.slow_t, v.now, SLOW);
    if (v.slow) st.slow_t = v.now;
    v.fast_all = v.force || v.now - st.fast_t >= FAST_ALL || v.now < st.fast_t;
    if (v.fast_all) st.fast_t = v.now;
}

// The lord's settlements: whole when their slow hash moved, else their fast record when it moved.
void Views::own_settlements(ViewMaking& v) {
    HumanState& st = v.st;
    v.mine = &g_.settlements_of(v.h);
    for (const auto& sid : *v.mine) {
        const std::uint64_t sh = own_slow_hash(sid);
        const auto it = st.own.find(sid);
        if (v.force || it == st.own.end() || it->second != sh) {
            st.own[sid] = sh;
            st.ownf[sid] = view_hash(fast_rec(sid));
            v.own_s[sid] = save_value(g_.S.at(sid));
        } else if (v.fast_all || st.look == sid) {
            Var fr = fast_rec(sid);
            const std::uint64_t fh = view_hash(fr);
            if (fh != st.ownf[sid]) {
                st.ownf[sid] = fh;
                v.fast[sid] = std::move(fr);
            }
        }
    }
}

// The lord's sites, whole, when their slow hash or (at a full check) their whole hash moved.
void Views::own_sites(ViewMaking& v) {
    HumanState& st = v.st;
    v.sites = &g_.sites_of(v.h);
    for (const auto& oid : *v.sites) {
        const auto o = g_.O.find(oid);
        if (o == g_.O.end()) continue;
        const std::uint64_t sh = site_slow_hash(oid);
        const auto it = st.osite.find(oid);
        bool send = v.force || it == st.osite.end() || it->second != sh;
        std::uint64_t wh = 0;
        if (!send && (v.fast_all || st.look == oid)) {
            wh = hash_fields(o->second, [](std::string_view) { return true; });
            send = wh != st.ositef[oid];
        }
        if (send) {
            if (wh == 0) wh = hash_fields(o->second, [](std::string_view) { return true; });
            st.osite[oid] = sh;
            st.ositef[oid] = wh;
            v.own_o[oid] = save_value(o->second);
        }
    }
}

// Places the lord held when last sent and holds no more: forgotten, their public records sent.
void Views::lost_places(ViewMaking& v) {
    HumanState& st = v.st;
    const auto holds = [](const std::vector<std::string>& list, const std::string& id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    for (auto it = st.own.begin(); it != st.own.end();) {
        if (holds(*v.mine, it->first)) {
            ++it;
            continue;
        }
        if (g_.S.contains(it->first)) v.lost["s:" + it->first] = rec_set(it->first);
        st.ownf.erase(it->first);
        it = st.own.erase(it);
    }
    for (auto it = st.osite.begin(); it != st.osite.end();) {
        if (holds(*v.sites, it->first)) {
            ++it;
            continue;
        }
        v.lost["o:" + it->first] = rec_site(it->first);
        st.ositef.erase(it->first);
        it = st.osite.erase(it);
    }
}

// The public records to send, each once: those of the table's present state, as put.
void Views::public_keys(ViewMaking& v) {
    HumanState& st = v.st;
    const std::int64_t first = log_first();
    const auto skip_set = [&] {
        std::unordered_set<std::string> skip{"f:" + v.h, "h:" + v.h};
        for (const auto& sid : *v.mine)
            skip.insert("s:" + sid);
        for (const auto& oid : *v.sites)
            skip.insert("o:" + oid);
        for (const auto& [k, rec] : v.lost.items())
            skip.insert(k);
        return skip;
    };
    if (st.seq < first - 1 && !v.force) {
        const auto skip = skip_set();
        v.keys.reserve(pub_.size());
        for (const auto& [key, rec] : pub_)
            if (!skip.contains(key)) v.keys.push_back(&*penc_.find(key));
    } else if (st.seq < seq_) {
        // Players whose views are made while nothing changes share one reading of the log.
        const std::size_t n = changed_since(st.seq);
        // Mostly nothing of the lord's own changed: then the keys are the shared ones as they stand.
        bool own = !v.lost.empty();
        std::string key;
        const auto changed = [&](std::string_view prefix, const std::string& id) {
            key.assign(prefix);
            key += id;
            return changed_after(key, st.seq);
        };
        own = own || changed("f:", v.h) || changed("h:", v.h);
        for (std::size_t i = 0; !own && i < v.mine->size(); ++i)
            own = changed("s:", (*v.mine)[i]);
        for (std::size_t i = 0; !own && i < v.sites->size(); ++i)
            own = changed("o:", (*v.sites)[i]);
        if (!own && v.frames) {
            v.shared_from = st.seq;
            v.shared_n = n;
        } else if (!own) {
            v.keys.assign(since_.keys.begin(), since_.keys.begin() + std::ptrdiff_t(n));
        } else {
            const auto skip = skip_set();
            v.keys.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                if (!skip.contains(since_.keys[i]->first)) v.keys.push_back(since_.keys[i]);
        }
    }
    st.seq = seq_;
}

std::size_t Views::changed_since(std::int64_t seq) {
    if (since_.seq != seq_) since_ = {seq_, {}, {}, {}, 0};
    for (; since_.walked < log_.size(); ++since_.walked) {
        const auto& e = log_[log_.size() - 1 - since_.walked];
        if (e.first <= seq) break;
        if (since_.seen.emplace(e.second, e.first).second) {
            since_.keys.push_back(e.second);
            since_.at.push_back(e.first);
        }
    }
    // The numbers fall from the front to the back.
    return std::size_t(
        std::partition_point(since_.at.begin(), since_.at.end(), [&](std::int64_t a) { return a > seq; }) -
        since_.at.begin());
}

const std::vector<std::uint8_t>& Views::shared_pub_frame(std::int64_t from, std::size_t n) {
    if (pubf_seq_ != seq_ || pubf_.size() >= PUB_FRAMES) {
        pubf_.clear();
        pubf_seq_ = seq_;
    }
    auto [it, fresh] = pubf_.try_emplace(from);
    if (fresh) {
        PackWriter w(4096);
        pub_head(w, n);
        for (std::size_t i = 0; i < n; ++i) {
            w.str(since_.keys[i]->first);
            w.packed(since_.keys[i]->second);
        }
        it->second = Proto::frame(w.bytes(), true);
    }
    return it->second;
}

// "pub", then "own", then "fast", each when it holds anything.
void Views::put_places(ViewMaking& v) {
    const bool any_pub = !v.keys.empty() || !v.lost.empty();
    if (v.shared_from && v.shared_n > 0) {
        v.flush();
        v.frames->push_back(shared_pub_frame(*v.shared_from, v.shared_n));
    } else if (v.frames && any_pub) {
        // The records' bytes are copied as they were written when put; only the lost places, this
        // lord's alone, are written here.
        v.flush();
        PackWriter w(4096);
        pub_head(w, v.keys.size() + v.lost.size());
        for (const auto* e : v.keys) {
            w.str(e->first);
            w.packed(e->second);
        }
        for (const auto& [k, rec] : v.lost.items()) {
            w.str(k);
            w.value(rec);
        }
        v.frames->push_back(Proto::frame(w.bytes(), v.pack));
    } else if (any_pub) {
        Var pub = Var::object();
        pub.get_ref<Var::object_t&>().reserve(v.keys.size() + v.lost.size());
        for (const auto* e : v.keys)
            append_new_key(pub, e->first, Var(pub_.at(e->first)));
        for (auto& [k, rec] : v.lost.items())
            append_new_key(pub, k, std::move(rec));
        Var m = msg("pub");
        m["p"] = std::move(pub);
        v.out.push_back(std::move(m));
    }
    if (!v.own_s.empty() || !v.own_o.empty()) {
        Var m = msg("own");
        m["s"] = std::move(v.own_s);
        m["o"] = std::move(v.own_o);
        v.out.push_back(std::move(m));
    }
    if (!v.fast.empty()) {
        Var m = msg("fast");
        m["s"] = std::move(v.fast);
        v.out.push_back(std::move(m));
    }
}

// "chron", the lord's chronicle, and "news", the world's, each as what was added since last sent.
void Views::logs_part(ViewMaking& v) {
    const auto put = [&](const char* kind, const std::vector<ChronEntry>& log,
                         std::optional<ChronEntry>& last, std::size_t tail) {
        Var d = delta(log, last, tail);
        if (d.is_null()) return;
        Var m = msg(kind);
        m["reset"] = d["reset"];
        m["add"] = std::move(d["add"]);
        v.out.push_back(std::move(m));
    };
    if (const auto px = g_.PX.find(v.h); px != g_.PX.end())
        put("chron", px->second->chronicle, v.st.chron, CHRON_TAIL);
    put("news", g_.world_log, v.st.news, NEWS_TAIL);
}

// "dmg": the wall damage of others' settlements the lord has word of.
void Views::dmg_part(ViewMaking& v) {
    HumanState& st = v.st;
    if (!v.slow && !st.flag_dmg) return;
    st.flag_dmg = false;
    Var d = Var::object();
    if (const auto px = g_.PX.find(v.h); px != g_.PX.end())
        for (const auto& [id, rep] : px->second->P.intel)
            if (const auto s = g_.S.find(id); s != g_.S.end() && s->second.owner != v.h && s->second.dmg > 0)
                d[id] = s->second.dmg;
    v.send_if_moved(view_hash(d), st.dmg_h, "dmg", [&](Var& m) { m["d"] = std::move(d); });
}

// "rel", the relations the lord may know, and "theirs", the lord's mail in others' boxes.
void Views::rel_part(ViewMaking& v) {
    HumanState& st = v.st;
    if (!v.slow && !st.flag_rel) return;
    st.flag_rel = false;
    // The relations among the other lords are hashed once for everyone; only the lord's own are
    // hashed here, and the whole set is copied only when it is sent.
    const std::vector<RelRef>& own = rel_own(v.h, st);
    Var theirs = mine_in_their_post(v.h, own);
    PackWriter& w = hash_writer();
    w.map(own.size());
    for (const auto& [k, r] : own) {
        w.str(*k);
        write_value(w, *r);
    }
    v.send_if_moved(view_hash_bytes(w.written(), rel_lords_h_), st.rel_h, "rel", [&](Var& m) {
        Var rel = rel_lords_;
        for (const auto& [k, r] : own)
            append_new_key(rel, *k, save_value(*r));
        m["rel"] = std::move(rel);
    });
    v.send_if_moved(view_hash(theirs), st.mp_h, "theirs", [&](Var& m) { m["m"] = std::move(theirs); });
}

// On a slow view, "wild" and "world", the parts the same for everyone, when they moved.
void Views::shared_part(ViewMaking& v) {
    HumanState& st = v.st;
    if (!v.slow) return;
    if (moved(v.force, wild_h_, st.wild_h)) {
        if (v.frames) {
            // The same for everyone, and large: written once each time it changes.
            v.flush();
            v.frames->push_back(wild_frame());
        } else {
            v.out.push_back(wild_msg());
        }
    }
    if (!v.frames) {
        v.send_if_moved(world_h_, st.world_h, "world", [&](Var& m) {
            m["world"] = world_for(v.h);
            m["humans"] = g_.humans;
        });
        return;
    }
    if (!moved(v.force, world_h_, st.world_h)) return;
    // The list of human lords, thousands of ids, is written once while it stays the same.
    if (humans_ids_ != g_.humans) {
        humans_ids_ = g_.humans;
        PackWriter hw(16 * humans_ids_.size() + 16);
        hw.array(humans_ids_.size());
        for (const auto& hid : humans_ids_)
            hw.str(hid);
        humans_body_ = std::move(hw.bytes());
    }
    v.flush();
    thread_local PackWriter w(4096);
    w.rewind();
    w.map(4);
    w.str("t");
    w.str("v");
    w.str("k");
    w.str("world");
    w.str("world");
    w.value(world_for(v.h));
    w.str("humans");
    w.packed(humans_body_);
    v.frames->push_back(Proto::frame(w.written(), v.pack));
}

// "roll", when the shared roll is new to the lord.
void Views::roll_part(ViewMaking& v) {
    HumanState& st = v.st;
    if (roll_.empty() || (!v.force && st.roll_t && *st.roll_t == *roll_t_)) return;
    st.roll_t = roll_t_;
    Var m = msg("roll");
    m["roll"] = roll_;
    v.out.push_back(std::move(m));
}

void Views::mov_part(ViewMaking& v) {
    const std::string& h = v.h;
    HumanState& st = v.st;
    // 2 and 3: the movers seen and those the lord holds, both in the order of their ids, walked side
    // by side; the held ones not seen are gone.
    const std::vector<std::uint32_t>& vis = visible_ix(h);
    std::vector<HumanState::Held>& next = held_next_;
    next.clear();
    next.reserve(vis.size());
    mov_m_.clear();
    mov_gone_.clear();
    mov_pos_.clear();
    std::size_t j = 0;
    for (const std::uint32_t ix : vis) {
        const std::string& id = movs_[ix].id;
        while (j < st.mov.size() && st.mov[j].id < id)
            mov_gone_.push_back(std::move(st.mov[j++].id));
        const std::uint64_t mh = mover_hash(ix);
        const bool held = j < st.mov.size() && st.mov[j].id == id;
        const bool send = v.force || !held || st.mov[j].hash != mh;
        if (held)
            next.push_back({std::move(st.mov[j++].id), mh, ix, send});
        else
            next.push_back({id, mh, ix, send});
        if (send) mov_m_.push_back(ix);
    }
    for (; j < st.mov.size(); ++j)
        mov_gone_.push_back(std::move(st.mov[j].id));
    st.mov.swap(next);
    // 4 and 5.
    const double now = g_.clock;
    const bool full = now - st.pos_t >= POS_T || now < st.pos_t;
    if (full) st.pos_t = now;
    for (std::uint32_t k = 0; k < st.mov.size(); ++k) {
        const HumanState::Held& held = st.mov[k];
        if (held.sent) continue;
        const Mover& mv = movs_[held.ix];
        // Only an army moves off its path; the others' places come with the full updates.
        if (!full && mv.kind != 'a') continue;
        if (mv.kind == 'a') {
            if (const auto a = g_.A.find(mv.id); a != g_.A.end() && (full || a->second.pos))
                mov_pos_.push_back({k, a->second.seg, a->second.t, a->second.pos});
        } else if (mv.kind == 'c') {
            if (const auto c = g_.C.find(mv.id); c != g_.C.end())
                mov_pos_.push_back({k, c->second.seg, c->second.t, std::nullopt});
        } else if (const auto s = g_.SC.find(mv.id); s != g_.SC.end()) {
            mov_pos_.push_back({k, s->second.seg, s->second.t, std::nullopt});
        }
    }
    // 6.
    if (mov_m_.empty() && mov_gone_.empty() && mov_pos_.empty()) return;
    if (v.frames) {
        // Straight to its frame, each other lord's mover in the public form written once in this
        // refresh for every view that sends it.
        v.flush();
        thread_local PackWriter w(4096);
        w.rewind();
        w.map(5);
        w.str("t");
        w.str("v");
        w.str("k");
        w.str("mov");
        w.str("m");
        w.map(mov_m_.size());
        for (const std::uint32_t ix : mov_m_) {
            Mover& mv = movs_[ix];
            w.str(mv.id);
            const std::string* owner = mover_owner(ix);
            if (owner && *owner == h) {
                w.value(mover_rec(h, mv.id));
                continue;
            }
            if (mv.pub.empty()) {
                PackWriter pw(256);
                pw.value(mover_rec(h, mv.id));
                mv.pub = std::move(pw.bytes());
            }
            w.packed(mv.pub);
        }
        w.str("gone");
        w.array(mov_gone_.size());
        for (const std::string& id : mov_gone_)
            w.str(id);
        w.str("pos");
        w.map(mov_pos_.size());
        for (const PosOf& p : mov_pos_) {
            w.str(st.mov[p.held].id);
            w.array(3);
            w.integer(p.seg);
            w.real(p.t);
            if (p.p) {
                w.array(2);
                w.real((*p.p)[0]);
                w.real((*p.p)[1]);
            } else {
                w.nil();
            }
        }
        v.frames->push_back(Proto::frame(w.written(), v.pack));
        return;
    }
    Var m = Var::object(), gone = Var::array(), pos = Var::object();
    m.get_ref<Var::object_t&>().reserve(mov_m_.size());
    for (const std::uint32_t ix : mov_m_)
        append_new_key(m, movs_[ix].id, mover_rec(h, movs_[ix].id));
    for (std::string& id : mov_gone_)
        gone.push_back(std::move(id));
    pos.get_ref<Var::object_t&>().reserve(mov_pos_.size());
    for (const PosOf& p : mov_pos_)
        append_new_key(pos, st.mov[p.held].id,
                       Var::array({p.seg, p.t, p.p ? save_value(*p.p) : Var(nullptr)}));
    Var out = msg("mov");
    out["m"] = std::move(m);
    out["gone"] = std::move(gone);
    out["pos"] = std::move(pos);
    v.out.push_back(std::move(out));
}

Var Views::make_view(const std::string& h, HumanState& st, bool force,
                     std::vector<std::vector<std::uint8_t>>* frames) {
    ViewMaking v{h, st, force, frames, pack_own_};
    v.now = g_.clock;
    // 1. The clock.
    v.out.push_back(Var{{"t", "v"}, {"k", "clock"}, {"c", v.now}});
    // 2. The slow view and the full fast check.
    view_cycles(v);
    // 3 to 5. The lord's own places, and those lost.
    own_settlements(v);
    own_sites(v);
    lost_places(v);
    // 6 and 7. The public records, then the own places.
    public_keys(v);
    put_places(v);
    // 8. The lord's own state.
    if (Var me = me_part(h, st, force, v.slow, v.fast_all); !me.is_null()) v.out.push_back(std::move(me));
    // 9 and 10. The chronicle and the news.
    logs_part(v);
    // 11 to 14.
    dmg_part(v);
    rel_part(v);
    shared_part(v);
    roll_part(v);
    // 15. The movers.
    mov_part(v);
    // 16. The waiting signals, oldest first.
    for (auto& s : st.sig)
        v.out.push_back(std::move(s));
    st.sig.clear();
    return std::move(v.out);
}

// --- the server's calls ----------------------------------------------------------------------------

Var Views::hello(const std::string& h) {
    Var out = Var::array();
    first_picture(h, out, nullptr);
    return out;
}

std::vector<std::vector<std::uint8_t>> Views::hello_frames(const std::string& h) {
    std::vector<std::vector<std::uint8_t>> frames;
    Var rest = Var::array();
    first_picture(h, rest, &frames);
    for (const Var& m : rest)
        frames.push_back(pack_frame(m));
    return frames;
}

void Views::first_picture(const std::string& h, Var& out, std::vector<std::vector<std::uint8_t>>* frames) {
    refresh(false);
    Timer cost(cost_us);
    const HelloSet& batches = hello_set(frames != nullptr);
    auto st = std::make_unique<HumanState>();
    st->seq = batches.seq;
    st->pos_t = st->fast_t = g_.clock;
    HumanState& s = *st;
    hs_[h] = std::move(st);
    Var begin = msg("begin");
    begin["h"] = h;
    begin["clock"] = g_.clock;
    begin["pace"] = g_.pace;
    begin["world"] = world_for(h);
    begin["humans"] = g_.humans;
    begin["next_id"] = g_.next_id;
    if (frames) {
        // The batches are the same for every newcomer of their ten seconds: written once.
        frames->push_back(pack_frame(begin));
        frames->insert(frames->end(), batches.frames.begin(), batches.frames.end());
        for (auto& m : make_view(h, s, true, frames))
            out.push_back(std::move(m));
    } else {
        out.push_back(std::move(begin));
        for (const auto& m : *batches.msgs)
            out.push_back(m);
        for (auto& m : make_view(h, s, true))
            out.push_back(std::move(m));
    }
    out.push_back(msg("ready"));
}

Var Views::tick(const std::string& h, bool force) {
    const auto it = hs_.find(h);
    if (it == hs_.end()) return Var::array();
    if (force) {
        for (const auto& [sid, s] : g_.S)
            dirty_.insert(sid);
        refresh(true);
    } else {
        refresh(false);
    }
    const auto t0 = std::chrono::steady_clock::now();
    Var out = make_view(h, *it->second, force);
    cost_us +=
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    return out;
}

std::vector<std::vector<std::uint8_t>> Views::tick_frames(const std::string& h) {
    std::vector<std::vector<std::uint8_t>> frames;
    const auto it = hs_.find(h);
    if (it == hs_.end()) return frames;
    refresh(false);
    const auto t0 = std::chrono::steady_clock::now();
    const Var rest = make_view(h, *it->second, false, &frames);
    for (const Var& m : rest)
        frames.push_back(pack_frame(m, pack_own_));
    cost_us +=
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    return frames;
}

std::vector<std::vector<std::uint8_t>> Views::tick_frames_unpacked(const std::string& h) {
    pack_own_ = false;
    auto frames = tick_frames(h);
    pack_own_ = true;
    return frames;
}

Var Views::look(const std::string& h, const std::string& id) {
    Var out = msg("look");
    const auto it = hs_.find(h);
    if (it == hs_.end() || id.size() > LOOK_ID_MAX) {
        out["id"] = "";
        out["none"] = true;
        return out;
    }
    // A look reads the public records as the server's last pass left them (a few frames old at
    // most): looks come between passes, and a refresh for each frame with one would cost the
    // refresh of every frame rather than of every third.
    if (!ref_clock_) refresh(false);
    HumanState& st = *it->second;
    out["id"] = id;
    if (const auto s = g_.S.find(id); s != g_.S.end() && g_.SET.contains(id)) {
        st.look = id;
        if (s->second.owner == h && !s->second.ruin) {
            st.own[id] = own_slow_hash(id);
            st.ownf[id] = view_hash(fast_rec(id));
            out["own_s"] = save_value(s->second);
        } else {
            const auto p = pub_.find("s:" + id);
            out["pub"] = p != pub_.end() ? p->second : rec_set(id);
        }
        return out;
    }
    if (const auto o = g_.O.find(id); o != g_.O.end() && g_.SITES.contains(id)) {
        st.look = id;
        const bool camp = g_.wilds && g_.wilds->is_camp(id);
        if (o->second.owner == h && !camp) {
            out["own_o"] = save_value(o->second);
        } else {
            const auto p = pub_.find("o:" + id);
            out["pub"] = p != pub_.end() ? p->second : rec_site(id);
        }
        return out;
    }
    if (is_mover(id) && visible(h).contains(id)) {
        out["mov"] = mover_rec(h, id);
        return out;
    }
    out["none"] = true;
    return out;
}

void Views::drop(const std::string& h) {
    hs_.erase(h);
}

} // namespace zz

#pragma once
// What each human lord of the online world may see, as view messages: one shared table of public
// records (settlements, sites, factions, human lords) with a numbered change log, the movers each
// lord sees, and per lord a view state remembering what that lord's game has been sent, from which
// come the first picture, each later view (only what changed), a look at one place and the queue
// of the world's signals raised for that lord. Reads the world and never changes it. No Qt.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/game_signals.h"
#include "core/ids.h"
#include "core/lordship.h"
#include "core/relation.h"
#include "core/var.h"
#include "net/server_parts.h"

namespace zz {

class Game;

class Views : public ServerViews {
public:
    // Shared sweeps and passes, game seconds.
    static constexpr double SWEEP_CYCLE = 2.0;
    static constexpr double SITE_CYCLE = 1.0;
    static constexpr double FAC_T = 10.0;
    static constexpr double HUM_CYCLE = 2.0;
    static constexpr double SLOW = 5.0;
    static constexpr double ROLL_T = 300.0;
    static constexpr std::size_t LOG_MAX = 30000;
    static constexpr double HELLO_CACHE = 10.0;
    static constexpr std::size_t HELLO_BATCH = 1000;
    // Movers.
    static constexpr double CELL = 80.0;
    static constexpr double MOVER_T = 0.5;
    static constexpr double POS_T = 10.0;
    static constexpr double SITE_SIGHT = 45.0;
    static constexpr double CART_SIGHT = 45.0;
    // Each lord's view.
    static constexpr double FAST_ALL = 5.0;
    static constexpr std::size_t CHRON_TAIL = 150;
    static constexpr std::size_t NEWS_TAIL = 60;
    static constexpr std::size_t SIG_MAX = 60;
    static constexpr std::size_t DELTA_LOOK = 400;
    static constexpr std::size_t LOOK_ID_MAX = 64;

    explicit Views(Game& g);
    ~Views() override;

    // --- the server's calls ------------------------------------------------------------------
    Var hello(const std::string& h) override;
    std::vector<std::vector<std::uint8_t>> hello_frames(const std::string& h) override;
    Var tick(const std::string& h) override { return tick(h, false); }
    Var tick(const std::string& h, bool force);
    // The next view as frames: the public records each written once and shared by every view that
    // carries them, the rest written for this lord.
    std::vector<std::vector<std::uint8_t>> tick_frames(const std::string& h) override;
    // The same, with the frames written for this lord alone left raw for the caller to pack.
    std::vector<std::vector<std::uint8_t>> tick_frames_unpacked(const std::string& h) override;
    Var look(const std::string& h, const std::string& id) override;
    void drop(const std::string& h) override;
    bool has_refresh() const override { return true; }
    void refresh() override {
        ++frames_;
        refresh(false);
    }
    void refresh(bool force);

    // --- public records ---------------------------------------------------------------------------
    // A head count as others see it: unchanged up to 15, else to the nearest 10, halves upward.
    static int approx(int n);
    // Power and goods as others see them: to 10 below 1,000, 100 below 10,000, else 500.
    static double round_sig(double v);
    Var rec_set(const std::string& sid) const;
    Var rec_site(const std::string& oid) const;
    Var rec_fac(const std::string& fid);
    Var rec_human(const std::string& hid) const;
    // The public table and its change log, for tests and the status.
    const IdMap<Var>& pub() const { return pub_; }
    std::int64_t seq() const { return seq_; }
    std::size_t log_size() const { return log_.size(); }
    std::int64_t log_first() const { return log_.empty() ? seq_ + 1 : log_.front().first; }
    // Enters one record; a record equal to the one held changes nothing.
    void put(const std::string& key, Var rec);
    // The set of first-picture batches for a newcomer now: the number of the table's last change
    // and the clock when it was made, and its messages as values or as frames, whichever was asked
    // for. The cached set while it serves, else one made anew.
    struct HelloSet {
        std::int64_t seq = 0;
        double t = 0.0;
        bool made = false;
        std::optional<Var> msgs;
        std::vector<std::vector<std::uint8_t>> frames;
    };
    const HelloSet& hello_set(bool frames);

    // --- movers ----------------------------------------------------------------------------------
    std::set<std::string> visible(const std::string& h);
    // {"w", "r"}: the whole record for the lord's own mover, else its public form.
    Var mover_rec(const std::string& h, const std::string& id) const;
    struct Eye {
        Point p{};
        double r = 0.0;
    };
    std::vector<Eye> eyes(const std::string& h) const;

    bool has_state(const std::string& h) const { return hs_.count(h) != 0; }
    // Microseconds spent in refresh, hello and tick.
    std::int64_t cost_us = 0;

private:
    // What one lord's game has been sent.
    struct HumanState {
        std::int64_t seq = 0;
        std::unordered_map<std::string, std::uint64_t> own, ownf, osite, ositef;
        // The movers the lord's game holds, in the order of their ids: the hash last sent, where
        // the mover stood in the index at the last view, and whether that view sent it whole.
        struct Held {
            std::string id;
            std::uint64_t hash = 0;
            std::uint32_t ix = 0;
            bool sent = false;
        };
        std::vector<Held> mov;
        double pos_t = 0.0, fast_t = 0.0;
        std::optional<double> slow_t, roll_t;
        std::string look;
        std::vector<Var> sig;
        std::uint64_t P_h = 0, age_h = 0, lv_h = 0, mods_h = 0, hmail_h = 0, msgs_h = 0, intel_h = 0,
                      rep_h = 0;
        std::uint64_t F_h = 0, Fnr_h = 0, off_h = 0, ev_h = 0, dem_h = 0, dmg_h = 0, rel_h = 0, mp_h = 0;
        std::uint64_t wild_h = 0, world_h = 0;
        std::optional<ChronEntry> chron, news;
        bool flag_rep = true, flag_intel = true, flag_dmg = false, flag_rel = false;
        // The keys of the lord's relations with the lords that are not human, as of the
        // others_n_-th list of those lords.
        std::vector<std::string> rel_keys;
        std::uint64_t rel_keys_of = 0;
    };
    using Hashes = std::unordered_map<std::string, std::uint64_t>;

    // Adds the microseconds of its life to a total.
    struct Timer {
        std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
        std::int64_t& into;
        explicit Timer(std::int64_t& to) : into(to) {}
        ~Timer() {
            into +=
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                    .count();
        }
    };
    void first_picture(const std::string& h, Var& out, std::vector<std::vector<std::uint8_t>>* frames);
    // Shared state.
    void hook();
    void index_movers(bool force);
    std::uint32_t place(const std::string& id, char kind, const std::string& owner, const Point& p);
    void concern(const std::string& fid, std::uint32_t ix);
    // The movers human h sees, by index, in the order of their ids.
    const std::vector<std::uint32_t>& visible_ix(const std::string& h);
    // The part of a list of n items that a sweep visits in this refresh: k items from index `from`,
    // wrapping at the end.
    std::pair<std::size_t, std::size_t> turn(const std::string& name, std::size_t n, double cycle, double dt,
                                             bool force);
    int men_shown(const std::string& key, int men, std::size_t at) const;
    double power_of(const std::string& fid);
    std::uint64_t quick_hash(const std::string& sid) const;
    std::uint64_t mover_hash(std::uint32_t ix);
    bool is_mover(const std::string& id) const;

    // Each lord's view.
    // The view's messages; with `frames`, the "clock" and "pub" go there already framed and the
    // rest of the view is returned for the caller to frame.
    Var make_view(const std::string& h, HumanState& st, bool force,
                  std::vector<std::vector<std::uint8_t>>* frames = nullptr);
    // What one view gathers on its way, step by step.
    struct ViewMaking;
    void view_cycles(ViewMaking& v);
    void own_settlements(ViewMaking& v);
    void own_sites(ViewMaking& v);
    void lost_places(ViewMaking& v);
    void public_keys(ViewMaking& v);
    void put_places(ViewMaking& v);
    void logs_part(ViewMaking& v);
    void dmg_part(ViewMaking& v);
    void rel_part(ViewMaking& v);
    void shared_part(ViewMaking& v);
    void roll_part(ViewMaking& v);
    void mov_part(ViewMaking& v);
    Var me_part(const std::string& h, HumanState& st, bool force, bool slow, bool fast_all);
    // The relations a lord may know that involve the lord, as they stand in the world's table
    // (valid until it next changes); with rel_lords_ they make "rel".
    using RelRef = std::pair<const std::string*, const Relation*>;
    const std::vector<RelRef>& rel_own(const std::string& h, HumanState& st);
    std::vector<RelRef> rel_mine_;
    Var world_for(const std::string& h) const;
    Var mine_in_their_post(const std::string& h, const std::vector<RelRef>& rel);
    void note_ally_offers(const std::string& r);
    void queue_sig(const std::string& name, Var args);
    HumanState* current();
    static Var delta(const std::vector<ChronEntry>& log, std::optional<ChronEntry>& last, std::size_t tail);
    std::uint64_t own_slow_hash(const std::string& sid) const;
    Var fast_rec(const std::string& sid) const;
    std::uint64_t site_slow_hash(const std::string& oid) const;

    Game& g_;
    std::vector<Connection> conns_;
    bool pack_own_ = true; // whether the frames of one lord's view are packed as they are made
    bool hooked_ = false;

    IdMap<Var> pub_; // in the order in which keys were first put
    std::unordered_map<std::string, std::uint64_t> ph_;
    // Each record of the public table as MessagePack, written when it was put.
    using Packed = std::unordered_map<std::string, std::vector<std::uint8_t>>;
    Packed penc_;
    std::int64_t seq_ = 0;
    // The change log: each change's number and the record changed (entries of penc_ stay where
    // they are, so the log points at them).
    std::deque<std::pair<std::int64_t, const Packed::value_type*>> log_;
    std::unordered_set<std::string> dirty_;
    std::unordered_map<std::string, std::uint64_t> qk_, hq_;
    std::map<std::string, std::pair<std::size_t, double>> rot_;
    std::vector<std::string> fac_order_; // the factions in the order of their sweep
    std::optional<std::array<std::size_t, 3>> sizes_;
    std::optional<long long> ref_frame_;
    std::optional<double> ref_clock_;
    std::optional<double> site_t_, slow_t_, roll_t_;
    // The "wild" message as written at the last slow pass, and its frame and value once made.
    std::vector<std::uint8_t> wild_body_, wild_frame_;
    std::optional<Var> wild_;
    const std::vector<std::uint8_t>& wild_frame();
    const Var& wild_msg();
    std::uint64_t wild_h_ = 0, world_h_ = 0;
    // The list of human lords as last written for a "world" frame, and its bytes.
    std::vector<std::string> humans_ids_;
    std::vector<std::uint8_t> humans_body_;
    Var roll_ = Var::array();
    std::unordered_map<std::string, std::pair<double, double>> smithy_c_;
    HelloSet hset_;
    // The keys changed while the last number is `seq`, newest first, each once, with the record's
    // bytes and the number of its newest change: read from the log's end only as far back as a
    // view has asked, and shared by every view asking while nothing changes. The keys changed
    // since number n are the ones at the front whose change is above n.
    struct Since {
        std::int64_t seq = -1;
        std::vector<const Packed::value_type*> keys;
        std::vector<std::int64_t> at;
        std::unordered_map<const Packed::value_type*, std::int64_t> seen; // each record's newest change
        std::size_t walked = 0; // entries read back from the log's end
    } since_;
    // How many of since_.keys changed after `seq`, reading further back in the log when needed.
    std::size_t changed_since(std::int64_t seq);
    // Whether the key changed after `seq` (as far as since_ has read the log).
    bool changed_after(const std::string& key, std::int64_t seq) const {
        const auto p = penc_.find(key);
        if (p == penc_.end()) return false;
        const auto it = since_.seen.find(&*p);
        return it != since_.seen.end() && it->second > seq;
    }
    // The "pub" frames of the views whose public records are the keys changed since a number with
    // nothing of their own among them, by that number: the same bytes for every lord whose last
    // view was made at that number, written once while nothing changes (while the last number is
    // pubf_seq_).
    std::int64_t pubf_seq_ = -1;
    std::unordered_map<std::int64_t, std::vector<std::uint8_t>> pubf_;
    static constexpr std::size_t PUB_FRAMES = 64;
    const std::vector<std::uint8_t>& shared_pub_frame(std::int64_t from, std::size_t n);
    long long hcache_n_ = 0;
    long long frames_ = 0; // refreshes asked for by the server, one per pass

    // Movers, by their index in movs_ (given at placing, kept until the next rebuild).
    static constexpr std::uint32_t NO_RANK = UINT32_MAX;
    struct Mover {
        std::string id;
        Point p{};
        char kind = 'a'; // 'a' army, 'c' cart, 's' scout
        bool hashed = false;
        std::uint64_t hash = 0; // the mover hash of this refresh, when hashed
        // Its place in the order of the ids of the movers indexed at the last rebuild (NO_RANK for
        // one placed since), so that the movers seen are put in that order without comparing ids.
        std::uint32_t rank = NO_RANK;
        // The public form of this refresh as written for the frames of every lord but its owner,
        // once one view has sent it.
        std::vector<std::uint8_t> pub;
    };
    // The live owner of an indexed mover, or null when it has ended.
    const std::string* mover_owner(std::uint32_t ix) const;
    std::vector<Mover> movs_;
    std::unordered_map<std::string, std::uint32_t> mix_;
    // Each cell's movers with their positions, so that an eye measures them without a look into
    // movs_.
    struct Placed {
        Point p{};
        std::uint32_t ix = 0;
    };
    std::unordered_map<std::int64_t, std::vector<Placed>> grid_;
    std::vector<Eye> eyes_;           // the eyes of the lord whose movers are being found
    std::vector<std::uint64_t> keys_; // the movers seen, as rank and index, to be put in order
    void eyes_into(const std::string& h, std::vector<Eye>& out) const;
    std::unordered_map<std::string, std::vector<std::uint32_t>> mown_, at_;
    std::optional<double> mov_t_;
    // visible_ix's marks (a mover is marked when its mark is mark_n_) and its answer.
    std::vector<std::uint32_t> mark_;
    std::uint32_t mark_n_ = 0;
    std::vector<std::uint32_t> vis_;
    // The "mov" part of the view being made: the movers held anew, those sent whole, the ids gone,
    // and the movers whose place along the path is sent, with that place.
    struct PosOf {
        std::uint32_t held = 0; // index into the lord's held movers
        int seg = 0;
        double t = 0.0;
        std::optional<Point> p;
    };
    std::vector<HumanState::Held> held_next_;
    std::vector<std::uint32_t> mov_m_;
    std::vector<std::string> mov_gone_;
    std::vector<PosOf> mov_pos_;

    // Relations among the lords that are not human, collected once per clock value.
    Var rel_lords_ = Var::object();
    std::uint64_t rel_lords_h_ = 0;
    std::optional<double> rel_t_;
    std::vector<std::string> others_;
    std::uint64_t others_n_ = 0;           // counts the changes of others_
    std::vector<std::string> other_pairs_; // the relation keys of every pair of others_, in order
    std::unordered_map<std::string, std::vector<std::string>> hrel_; // human to its keys with other humans
    std::size_t hrel_n_ = 0;
    std::string hrel_last_; // the table's last key when the lists were made
    std::optional<double> hrel_t_;
    std::unordered_map<std::string, std::set<std::string>> aoff_;
    bool aoff_built_ = false;

    std::map<std::string, std::unique_ptr<HumanState>> hs_;
};

} // namespace zz

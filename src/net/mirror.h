#pragma once
// The client's copy of an online world: every view message from the server written into the
// world object, so the same map, panels, dialogs and order checks as in a single-player game run
// on it. Another lord's things arrive in public form and are completed with blanks into records
// of the shape the rules read. The local world runs none of its rules: between views only the
// clock and the movers move. The change signals wait for the first picture to be complete.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lordship.h"
#include "core/settlement.h"
#include "core/site_state.h"
#include "core/var.h"
#include "net/client.h"

namespace zz {

class Game;

class Mirror : public ViewSink {
public:
    // The most the copy keeps of the records whose ids the world names (movers, houses, other
    // lords and sites): a count of records and a count of the values they came in. A lord's first
    // picture of a world of 2,000 lords holds some 4,400 records of 75,000 values, before any army
    // is on the road. Past either bound the copy takes nothing more until a new first picture, and
    // the connection ends.
    static constexpr std::size_t MAX_RECORDS = 50000;
    static constexpr std::size_t MAX_VALUES = 1u << 21;
    std::size_t max_records = MAX_RECORDS, max_values = MAX_VALUES;

    explicit Mirror(Game& g) : g_(g) {}

    void begin(const std::string& who);
    // Applies one view message; a message that does not have its kind's shape is dropped with a
    // warning, and a malformed record within one is skipped, never half written.
    void apply(const Var& msg) override;
    // Moves the clock and the movers on by a frame of dt real seconds.
    void step(double dt);
    // Gives the world back its single player's settings when online play ends.
    void give_back();
    std::string full() const override;
    // The records kept whose ids the world names, and the values they came in.
    std::size_t records() const { return held_.size(); }
    std::size_t values() const { return held_values_; }

    std::string h;
    bool ready = false;
    std::int64_t applied = 0;
    std::int64_t dropped = 0;

    // The settlement's shape, which decides whether a change is worth a region_changed.
    static std::size_t shape(const Settlement& s);
    static double pop_guess(const std::string& tier);

private:
    void apply_kind(const std::string& k, const Var& m);
    Settlement blank_s(const std::string& sid) const;
    bool set_from(const std::string& sid, const Var& r, Settlement& out) const;
    bool site_from(const std::string& oid, const Var& r, SiteState& out) const;
    void own(const Var& m);
    void fast(const Var& m);
    void pub(const Var& p, bool& site_changed, bool& other_changed);
    void pub_msg(const Var& p);
    void me(const Var& m);
    void chron(const Var& m);
    void news(const Var& m);
    void theirs(const Var& m);
    void wild(const Var& w);
    void world(const Var& m);
    void mov(const Var& m);
    void look(const Var& m);
    void sig(const Var& m);
    void set_ready();
    void powers();
    void px();
    void own_settlement(const std::string& sid, const Var& rec);
    void fresh_roll();
    // The keeping of a record whose id the world names, by its table's letter and its id, and its
    // letting go.
    void hold(char table, const std::string& id, const Var& rec);
    void let_go(char table, const std::string& id);

    Game& g_;
    IdMap<SiteState> ocache_;
    std::vector<ChronEntry> chron_;
    struct Other {
        Profile P;
        Var hmail = Var::array();
    };
    IdMap<Other> others_;
    std::vector<std::string> stale_; // other lords whose entry of PX is to be built again
    // The roll of honour is made here again, at most once a second, from the lords' records as
    // they come: the server's own is made only every few minutes.
    bool roll_due_ = false;
    double roll_wait_ = 0.0;
    std::unordered_map<std::string, std::size_t> held_; // table letter and id -> values
    std::size_t held_values_ = 0;
    bool full_ = false;
};

} // namespace zz

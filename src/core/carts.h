#pragma once
// Carts: convoys of goods between places, haul carts of the sites, their danger on the road,
// their loss, their turning back and what they deliver.
#include <string>
#include <vector>

#include "core/var.h"

namespace zz {

class Game;
struct Cart;
struct Route;

class Carts {
public:
    explicit Carts(Game& g) : g_(g) {}

    static constexpr double DANGER_EVERY = 15.0; // game seconds between danger tests
    static constexpr double BACK_SPEED = 1.3;    // empty carts drive home faster
    static constexpr double ALLOWANCE = 0.01;    // goods a store may lack and still send

    double capacity(const std::string& fid) const;
    int total(const std::string& sid) const;
    int out(const std::string& sid) const;
    int assigned(const std::string& sid) const;
    int free(const std::string& sid) const;
    Route route(const std::string& fid, const std::string& src, const std::string& dst) const;
    std::string send(const std::string& src, const std::string& dst, const Var& goods, const Var& escort,
                     const std::string& kind);
    double eta(const std::string& cid) const;
    void tick(double dt);
    // The chance that robbers fall on the convoy where it stands now, and how many they are.
    double risk(const Cart& c) const;
    static int robber_count(double clock);
    void danger(const std::string& cid);
    void lost(const std::string& cid);
    void turn_back(Cart& c);
    void arrive(const std::string& cid);

private:
    double speed_of(const std::string& fid) const;
    double risk_in(const Cart& c, const std::string& rid) const;

    Game& g_;
    std::vector<std::string> ids_, done_; // scratch lists of the tick
};

} // namespace zz

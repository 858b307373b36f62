#pragma once
// CastleScene: the geometry of the castle defences editor on plain data. The settlement's keep and
// buildings as the siege shows them on a ground of its region, the woods around, the build zone's
// lines and border, the arrows of the enemy's coming, the castle the grid holds, the garrison's
// figures where the men are posted and the cursor over a square. The editor screen reads the world
// and handles input; everything it shows is made here.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QVector3D>

#include "battle/battle_record.h"
#include "battle/siege_castle.h"
#include "three/gl/scene.h"
#include "three/ground_map.h"
#include "three/town.h"

namespace zz {

struct CastleScene {
    // The two roads over the editor's ground: the one to the gate and the one along the back.
    static const std::vector<std::array<double, 4>>& roads();

    struct Nodes {
        gl::Node* ground = nullptr;
        gl::Node* castle = nullptr;
        gl::Node* troops = nullptr;
        gl::Node* cursor = nullptr;
        std::vector<TownModel::PlotRec> plots;
    };
    // Clears the world's root and lays the whole scene but the castle and the troops (their nodes
    // stand empty). No state: the settlement's model is left out (a settlement the world lost).
    // thin, when given, thins the scattered woods by the screen's detail before the ground's
    // dressing joins them.
    static Nodes stage(gl::World& w, const std::optional<TownState>& s, const std::string& sid,
                       const std::vector<std::string>& tags, const std::function<void(gl::Node&)>& thin = {});

    // The castle of a layout at the walls' level, its cells broken by the damage as in a siege.
    static SiegeCastle castle(const CastleLayout& lay, int walls, double dmg, const std::string& sid);
    static gl::MeshPtr castle_mesh(const SiegeCastle& cas, const QColor& c1, const QColor& c2);

    // The ground's map of the castle and the plots, given to the ground's material.
    static void paint_ground(GroundMap& gmap, gl::Node* ground, const SiegeCastle& cas, int walls,
                             const std::vector<TownModel::PlotRec>& plots,
                             const std::vector<std::string>& tags);

    // Where the figures of the posted men stand, by kind in the order of the units' table: one
    // figure for every `per` men of a kind, spread over the squares the men hold.
    using Spots = std::vector<std::pair<std::string, std::vector<QVector3D>>>;
    static Spots troop_spots(const SiegeCastle& cas, const std::vector<CastleGroup>& groups, int per,
                             int walls);
    // The figures of the spots under the node, each kind at the tier the callable gives it, in the
    // owner's colours; the number of figures.
    static int troops(gl::Node& node, const Spots& spots, const std::function<int(const std::string&)>& tier,
                      const QColor& c1, const QColor& c2);

    // The cursor over a square of the grid (kind the square's, raised onto walls), in the colour of
    // whether the tool may act there.
    static void show_cursor(gl::Node& cursor, int cell, int kind, int walls, bool ok);
};

} // namespace zz

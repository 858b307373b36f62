#pragma once
// The life of the town screen: townsfolk who walk the streets and alleys to the plots they work
// at, the garrison standing in squads on the walls, gatehouse, towers and yard, drilling and
// shooting, and the wounded lying on the cots of the medical tents.
// The figures are the catalogue's people and soldiers, moved by the figure shader through each
// instance's custom data: walking, working, drilling, shooting or lying.
#include <string>
#include <vector>

#include <QVector3D>

#include "core/units.h"
#include "three/gl/scene.h"
#include "three/town_life_scene.h"

namespace zz {

class TownView;

struct TownLife {
    static constexpr int FOLK_CAP = TownLifeScene::FOLK_CAP;
    static constexpr int FOLK_MAX = 220;
    static constexpr int LOOKS = TownLifeScene::LOOKS;
    // Each look has a pool for its whole figure and two coarser ones, as in the battle: a figure
    // drawn fewer than COARSE_PX pixels high is drawn coarse, and coarser yet below FAR_PX.
    // folk_mm holds the pools level by level, the whole figures first (folk_mm[look]).
    static constexpr int LEVELS = TownLifeScene::LEVELS;
    static constexpr double COARSE_PX = 70.0, FAR_PX = 30.0;

    static int folk_target(const TownView& v);
    static void make_folk_meshes(TownView& v);
    static void spawn(TownView& v, int n, bool at_gate);
    static void send_off(TownView& v, int n);
    static void balance(TownView& v);
    static void make_jobs(TownView& v);
    static void fill_jobs(TownView& v);
    static void step_folk(TownView& v, double dt);
    static double street_z(const TownView& v, double z);
    static std::vector<QVector3D> route(const TownView& v, QVector3D a, QVector3D b);

    // Squads and wounded, laid out afresh (the garrison signature changed).
    static void make_squads(TownView& v);
    static void step_squads(TownView& v);
    // Men per figure for a garrison of n men.
    static int per_figure(int men);
    // Figures of each kind posted on the spots, in proportion to their numbers; the i-th shown
    // figure's kind and spot index.
    struct Post {
        std::string kind;
        int spot;
    };
    static std::vector<Post> post(const Units& u, int per, int spots);
    static int lay_wounded(TownView& v);
};

} // namespace zz

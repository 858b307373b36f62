#pragma once
// TownLifeScene: the figures' geometry of the town screen on plain data. The batches the
// townsfolk, the squads and the wounded are drawn in, the streets and alleys the folk walk, and
// where the garrison stands on the walls, gatehouse, towers, yard and range and where the wounded
// lie, all from the settlement's model. The screen reads the world, moves the folk and fills the
// batches.
#include <string>
#include <vector>

#include <QColor>
#include <QMatrix4x4>
#include <QVector3D>

#include "three/gl/scene.h"
#include "three/town.h"

namespace zz {

struct TownLifeScene {
    static constexpr int FOLK_CAP = 30;
    static constexpr int LOOKS = 12;
    // Each look has a pool for its whole figure and two coarser ones, as in the battle.
    static constexpr int LEVELS = 3;

    struct Spot {
        QVector3D p;
        double yaw = 0;
    };
    // The streets across the town (every 12.5 m from `first` to `last`) and the alleys along it.
    struct Streets {
        double first = 6.25, last = 6.25;
        std::vector<double> alleys;
    };

    // A point given in a plot's own frame.
    static QVector3D turned(const QVector3D& base, double yaw, QVector3D off);
    // A figure standing at p facing yaw.
    static QMatrix4x4 stand_xf(const QVector3D& p, double yaw, double scale = 1.0);
    // A batch of n figures of one mesh and material under the parent, all standing still at first.
    static gl::MultiPtr add_batch(gl::Node& parent, const std::string& name, int n, const gl::MeshPtr& mesh,
                                  const gl::MatPtr& mat);
    // The townsfolk's pools under the node, level by level, the whole figures first, all hidden.
    static std::vector<gl::MultiPtr> folk_pools(gl::Node& node, const QColor& c1, const QColor& c2);

    // The street nearest z, held within the town's streets.
    static double street_z(const Streets& s, double z);
    // The way from a to b: along a's street, by the alley that makes it shortest, along b's.
    static std::vector<QVector3D> route(const Streets& s, QVector3D a, QVector3D b);

    // Where a walled town's garrison stands: along the left and right walls, on and behind the
    // gatehouse and on the towers (stone walls only).
    struct WallSpots {
        std::vector<Spot> left, right, gate_top, gate_behind, towers;
    };
    static WallSpots wall_spots(const TownModel& town, int walls);
    // The two men at the gate of a town without walls.
    static std::vector<Spot> open_gate_spots(const TownModel& town);
    // Men drilling before the barracks and, when `ranks` is two or more, in ranks before the keep.
    static std::vector<Spot> drill_spots(const TownModel& town, int keep, int ranks);
    // Archers shooting on the ranges.
    static std::vector<Spot> range_spots(const TownModel& town);
    // The cots of the medical tents.
    static std::vector<Spot> cot_spots(const TownModel& town);
};

} // namespace zz

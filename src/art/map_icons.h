#pragma once
// Drawn stand-ins for the world map's icon images, used for any name whose packaged picture is
// missing: settlements by look tier, resource sites by kind and band, ruins, empty land, outlaw
// holds, trees, outlaw camps and finds. Each is a square picture on a clear ground, foot at the
// bottom middle, as the packaged images are.
#include <string>
#include <vector>

#include <QImage>

namespace zz {

class MapIcons {
public:
    // The picture of an icon name at side px; a null image for a name it does not know.
    static QImage draw(const std::string& name, int px = 96);
    // Every icon name the world map looks up: the 20 town tiers, the 18 sites, "outlaws",
    // "ruin", "spot", the four trees, then the wild icons (four camps, eight finds).
    static const std::vector<std::string>& names();
    // The base size ("ortho") written to the icon indexes: larger with the town's look tier and
    // the site's band, so that a castle stands over a hamlet.
    static double base_size(const std::string& name);
    // Whether the name is one of the wilds' (indexed in "wilds.json" rather than "icons.json").
    static bool is_wild(const std::string& name);
};

} // namespace zz

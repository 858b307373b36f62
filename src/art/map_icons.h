#pragma once
// Drawn stand-ins for the world map's icon images, used for any name whose packaged picture is
// missing: settlements by look tier, resource sites by kind and band, ruins, empty land, outlaw
// holds, trees, outlaw camps and finds. Each is a square picture on a clear ground, foot at the
// bottom middle, as the packaged images are.
#include <string>

#include <QImage>

namespace zz {

class MapIcons {
public:
    // The picture of an icon name at side px; a null image for a name it does not know.
    static QImage draw(const std::string& name, int px = 96);
};

} // namespace zz

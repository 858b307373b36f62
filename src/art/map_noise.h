#pragma once
// The world map's shared noise texture: 256 by 256 texels of tileable noise in four channels
// (two smooth fractal noises, a value noise and a cellular distance noise), made once.
#include <QImage>

namespace zz {

class MapNoise {
public:
    static const QImage& texture();
};

} // namespace zz

/*
 * Turns names or sets of colours into shared shader materials, and builds the ground material and
 * its noise. A name is looked up in one process-wide map, then in ROWS; the row goes to town,
 * which keeps its result in the same map under a key made from the parameters. Cloth and flags go
 * through town as well, while ground_mat makes a new material on each call from the current
 * detail. The noise bytes are built on first use and feed both the texture and the processor
 * lookups. Nothing here locks this shared state, so calls must not overlap between threads.
 */
#include "three/mats.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "core/log.h"
#include "three/ground_bake.h"
#include "three/ground_map.h"
#include "three/noise.h"

namespace zz {

namespace {

// Holds two sorts of key side by side: plain names from get_mat and the "t_" keys from town_key.
std::unordered_map<std::string, gl::MatPtr>& cache() {
    static std::unordered_map<std::string, gl::MatPtr> c;
    return c;
}

// Read when a ground material is built, so a later change does not reach materials that already
// exist.
int g_detail = 1;

// A negative scale, rough or dirt asks for the default. Zero is a real value: the dirt of 0 in
// "hay" stays 0.
struct Row {
    const char* name;
    int mode;
    const char *a, *b, *c; // c: "" the default brown
    double scale, rough, dirt;
};

constexpr double D = -1; // the default

// The named table. Third colours: "" the default brown, "k" black, or the hex/switches given.
const Row ROWS[] = {
    {"stone", 0, "#bdb29e", "#91877a", "", D, D, D},
    {"stone_d", 0, "#9d9483", "#736b5e", "k", 1.15, D, D},
    {"stone_l", 0, "#d4cbb8", "#a99f8c", "k", 0.8, D, D},
    {"plaster", 1, "#e8dec6", "k", "#3b2a1c", D, D, D},
    {"plaster_y", 1, "#e3cf9a", "k", "#3b2a1c", D, D, D},
    {"plaster_w", 1, "#f0ebe0", "k", "#2c2016", D, D, D},
    {"thatch", 2, "#cfae62", "#977636", "", D, D, D},
    {"thatch_d", 2, "#b8964e", "#7e602b", "", D, D, D},
    {"straw", 2, "#e2c46e", "#b8963e", "k", 0.6, D, D},
    {"hay", 2, "#d8b65a", "#a6843a", "k", 0.5, 0.95, 0},
    {"tiles", 3, "#b24f30", "#7e3422", "", D, D, D},
    {"tiles_b", 3, "#9a5a3a", "#6a3a24", "", D, D, D},
    {"wood", 4, "#8f6440", "#6c4a2c", "#3a2616", D, D, D},
    {"wood_d", 4, "#5e4129", "#45301e", "#24180e", D, D, D},
    {"wood_l", 4, "#b08a5c", "#8a6a44", "#4a3420", D, D, D},
    {"slate", 6, "#626977", "#474d58", "k", 1.0, 0.6, D},
    {"earth", 7, "#5f8034", "#6e5638", "", D, D, D},
    {"crop_wheat", 8, "#d8b84e", "#6b5234", "#00ff00", D, D, D},
    {"crop_green", 8, "#6a9a38", "#6b5234", "#ff0000", D, D, D},
    {"crop_soil", 8, "#8a6a3e", "#5b4229", "#ff0000", D, D, D},
    {"stubble", 8, "#c9b56a", "#a8985a", "#ff0000", 1.7, D, D},
    {"foliage", 9, "#5a8a32", "#2f5520", "k", 1.0, 0.95, 0},
    {"foliage_d", 9, "#3f6a2c", "#22401a", "k", 1.0, 0.95, 0},
    {"foliage_y", 9, "#9a9a3a", "#5a6a26", "k", 1.0, 0.95, 0},
    {"pine", 9, "#2f5a34", "#1a3a22", "k", 1.0, 0.95, 0},
    {"heather", 9, "#a8689f", "#4f4036", "k", 1.0, 0.95, 0},
    {"rock", 10, "#a39d90", "#6f6a61", "k", 1.0, 0.95, 0},
    {"rock_d", 10, "#7c776d", "#4d4a44", "k", 1.0, 0.95, 0},
    {"coal", 10, "#2a2826", "#141312", "k", 1.0, 0.95, 0},
    {"ore", 10, "#8a5233", "#5a3220", "k", 1.0, 0.95, 0},
    {"dark", 5, "#231a12", "k", "k", 1.0, 0.9, 0},
    {"iron", 5, "#4d4f55", "k", "k", 1.0, 0.45, 0},
    {"gold", 5, "#d9a83a", "k", "k", 1.0, 0.35, 0},
    {"rope", 5, "#b49a6a", "k", "k", 1.0, 0.95, 0},
    {"apple", 5, "#c3271c", "k", "k", 1.0, 0.5, 0},
    {"target", 5, "#e8d8a8", "k", "k", 1.0, 0.9, 0},
    {"red", 5, "#b3261e", "k", "k", 1.0, 0.8, 0},
    {"canvas", 5, "#d9cfb4", "k", "k", 1.0, 0.95, 0},
    {"canvas_d", 5, "#bfb392", "k", "k", 1.0, 0.95, 0},
    {"green", 5, "#2c7a45", "k", "k", 1.0, 0.85, 0},
    {"white", 5, "#f6f3ea", "k", "k", 1.0, 0.85, 0},
    {"mud", 5, "#4f3d2a", "k", "k", 1.0, 0.7, 0},
};

// The same channels as town's default third colour in the header, so a row with "" and a call that
// leaves c out give the same key.
const QColor BROWN = QColor::fromRgbF(0.24f, 0.17f, 0.11f);

// Only the first letter decides on black, so a colour name such as "khaki" would come out black
// too; hex strings go to Qt's parser.
QColor col(const char* s) {
    if (!*s) return BROWN;
    if (s[0] == 'k') return Qt::black;
    return QColor(s);
}

// Rounds each channel to a byte: BROWN gives 61, 43, 28 and 255, so "3d2b1cff". Colours that round
// to the same bytes share a key.
std::string hex8(const QColor& c) {
    char b[16];
    std::snprintf(b, sizeof b, "%02x%02x%02x%02x", qRound(c.redF() * 255), qRound(c.greenF() * 255),
                  qRound(c.blueF() * 255), qRound(c.alphaF() * 255));
    return b;
}

// The colour stays apart from its strength, so energy may exceed 1, as the 2.2 of "glow" does.
gl::MatPtr glowing(const QColor& c, float energy) {
    auto m = std::make_shared<gl::Material>();
    m->albedo = gl::linear(c);
    m->emissive = true;
    m->emission = gl::linear(c).toVector3D();
    m->emission_energy = energy;
    return m;
}

// Plain water leaves wave, deep and shallow unset. The pond colours are passed as they stand,
// without gl::linear.
gl::MatPtr water(bool pond) {
    auto m = std::make_shared<gl::Material>();
    m->shader = "water3d";
    m->fallback = gl::linear(QColor("#3c5f5a"));
    if (pond) {
        m->set("wave", 0.12f);
        m->set("deep", QVector3D(0.13f, 0.26f, 0.24f));
        m->set("shallow", QVector3D(0.27f, 0.42f, 0.36f));
    }
    return m;
}

std::vector<std::uint8_t> g_noise;
gl::TexPtr g_noise_tex;

// Fills g_noise with four layers, one per colour channel: two simplex, one value, one cellular.
// Each has its own seed (1187, 9106, 17025, 24944), so the two simplex layers differ although
// their settings match. A filled buffer ends the call at once.
void build_noise() {
    if (!g_noise.empty()) return;
    const int N = Mats::NOISE_N;
    std::vector<std::uint8_t> layers[4];
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t seed = 1187u + 7919u * std::uint32_t(k);
        Noise n(k < 2 ? Noise::Kind::Simplex : k == 2 ? Noise::Kind::Value : Noise::Kind::Cellular, seed);
        if (k < 2) {
            n.fractal = true;
            n.octaves = 4;
            n.gain = 0.5;
            n.frequency = 0.02;
        } else if (k == 2) {
            n.fractal = true;
            n.octaves = 3;
            n.frequency = 0.11;
        } else {
            n.frequency = 0.043;
            n.jitter = 0.9;
        }
        layers[k] = n.tileable(N);
        // A layer of the wrong size becomes flat middle grey, since the loop below reads N * N
        // bytes from each one.
        if (layers[k].size() != size_t(N) * size_t(N)) layers[k].assign(size_t(N) * size_t(N), 128);
    }
    g_noise.resize(size_t(N) * size_t(N) * 4);
    for (size_t i = 0; i < size_t(N) * size_t(N); ++i)
        for (int k = 0; k < 4; ++k)
            g_noise[i * 4 + size_t(k)] = layers[k][i];
}

// Floor rather than truncation keeps negative positions in the tile: -0.25 gives 0.75. A tiny
// negative x can round up to exactly 1.0.
double frac_pos(double x) {
    return x - std::floor(x);
}

} // namespace

// Two decimals are kept, so scales of 1.001 and 1.004 fall under one key and the material made
// first serves both.
std::string Mats::town_key(int mode, const QColor& a, const QColor& b, const QColor& c, double scale,
                           double rough, double dirt) {
    char f[64];
    std::snprintf(f, sizeof f, "%.2f_%.2f_%.2f", scale, rough, dirt);
    return "t_" + std::to_string(mode) + "_" + hex8(a) + "_" + hex8(b) + "_" + hex8(c) + "_" + f;
}

// The key covers every argument, so equal calls return the same object. Roughness and first colour
// are also stored in the material's own fields, beside the shader parameters.
gl::MatPtr Mats::town(int mode, const QColor& a, const QColor& b, const QColor& c, double scale, double rough,
                      double dirt) {
    const std::string key = town_key(mode, a, b, c, scale, rough, dirt);
    auto& cc = cache();
    if (auto it = cc.find(key); it != cc.end()) return it->second;
    auto m = std::make_shared<gl::Material>();
    m->shader = "town3d";
    m->set("mode", mode);
    m->set_color("col_a", a);
    m->set_color("col_b", b);
    // The third colour doubles as switches in its channels (crops, cloth): those stay as given.
    m->set("col_c", mode == 8 || mode == 11
                        ? QVector4D(float(c.redF()), float(c.greenF()), float(c.blueF()), 1)
                        : gl::linear(c));
    m->set("scale", float(scale));
    m->set("rough", float(rough));
    m->set("dirt", float(dirt));
    m->roughness = float(rough);
    m->fallback = gl::linear(a);
    cc.emplace(key, m);
    return m;
}

// The four names outside the table are repeated in names() and in the branches of get_mat; a new
// one has to be added in all three places.
bool Mats::known(const std::string& key) {
    for (const Row& r : ROWS)
        if (key == r.name) return true;
    return key == "glow" || key == "fire" || key == "water" || key == "pond";
}

const std::vector<std::string>& Mats::names() {
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        for (const Row& r : ROWS)
            v.push_back(r.name);
        for (const char* s : {"glow", "fire", "water", "pond"})
            v.push_back(s);
        return v;
    }();
    return n;
}

// A table material ends up in the map twice, under its name and under its parameter key, both
// pointing to one object. The reference cc stays valid while town inserts into the same map, but
// an iterator might not.
gl::MatPtr Mats::get_mat(const std::string& key) {
    auto& cc = cache();
    if (auto it = cc.find(key); it != cc.end()) return it->second;
    gl::MatPtr m;
    for (const Row& r : ROWS) {
        if (key != r.name) continue;
        // "stone_d" becomes scale 1.15, rough 0.9 and dirt 1.0: the first is its own, the others
        // are the defaults.
        m = town(r.mode, col(r.a), col(r.b), col(r.c), r.scale < 0 ? 1.0 : r.scale,
                 r.rough < 0 ? 0.9 : r.rough, r.dirt < 0 ? 1.0 : r.dirt);
        break;
    }
    if (!m) {
        if (key == "glow")
            m = glowing(QColor("#ffb04a"), 2.2f);
        else if (key == "fire")
            m = glowing(QColor("#ff7a20"), 3.0f);
        else if (key == "water")
            m = water(false);
        else if (key == "pond")
            m = water(true);
    }
    if (!m) {
        log_line("warning", "3D: no material named \"" + key + "\", drawn magenta");
        // The marker is stored under the unknown name below, so the warning is logged once per
        // name and not on every request.
        m = town(5, QColor("#aa00aa"));
    }
    cc.emplace(key, m);
    return m;
}

// The red channel of the third colour is the stripe switch; mode 11 hands it to the shader
// unconverted. Swapping c1 and c2 gives another key and another material.
gl::MatPtr Mats::cloth(const QColor& c1, const QColor& c2, bool stripes) {
    return town(11, c1, c2, stripes ? QColor::fromRgbF(1, 0, 0) : QColor::fromRgbF(0, 0, 0), 1.0, 0.95, 0);
}

gl::MatPtr Mats::flag(const QColor& c1, const QColor& c2) {
    return cloth(c1, c2, false);
}

// The order matters: the parameters go in first, because the road count and the bake are both
// taken from the finished set. A road_count counts only as an int and is held to 0 to 10, so 14
// defines GROUND_ROADS as 10.
gl::MatPtr Mats::ground_mat(const std::vector<std::pair<std::string, GroundValue>>& params) {
    auto m = std::make_shared<gl::Material>();
    m->shader = "ground3d";
    m->fallback = gl::linear(QColor("#5a7a36"));
    m->set("noise_tex", noise_tex());
    m->set("detail", float(detail()));
    if (detail() >= 2) m->defines = "#define GROUND_FLOWERS\n"; // the speckle the shader draws then
    double size = 0;
    for (const auto& [k, v] : params) {
        if (k == "ground_size") {
            // Only a float sets the size; with another type it stays 0 and nothing is baked. The
            // entry itself never reaches the shader parameters.
            if (const auto* f = std::get_if<gl::Param>(&v); f && std::holds_alternative<float>(*f))
                size = double(std::get<float>(*f));
            continue;
        }
        if (k == "gmap") {
            if (auto* g = std::get_if<GroundMap*>(&v); g && *g) {
                m->set("gmap", (*g)->texture());
                m->set("gmap_rect", (*g)->shader_rect());
            }
            continue;
        }
        if (auto* p = std::get_if<gl::Param>(&v)) m->set(k, *p);
    }
    // The number of roads is fixed here too, so that the shader's loop over them has a known
    // length: a software GL reads a uniform array at a counted index lane by lane, and runs a
    // loop that breaks on a uniform under masks: together an eighth of a siege's picture.
    if (const auto* n = m->param("road_count"); n && std::holds_alternative<int>(*n))
        m->defines += "#define GROUND_ROADS " + std::to_string(std::clamp(std::get<int>(*n), 0, 10)) + "\n";
    // At the lowest detail a ground of known size is painted once into a texture, which the
    // shader then reads in place of its noise, roads and ground map: the ground stays as built.
    if (detail() == 0 && size > 0) {
        // The bake receives the material before GROUND_BAKED is added to its defines, so it does
        // not see the switch that makes the shader read the baked texture.
        m->set("ground_tex", GroundBake::bake(*m, size));
        const QVector2D w = GroundBake::warp(size);
        m->set("ground_warp", w);
        // Writes the C++ constant into the shader text, so both sides work with one number.
        m->defines +=
            "#define GROUND_BAKED\n#define COBBLE_MEAN " + std::to_string(GroundBake::COBBLE_MEAN) + "\n";
    }
    return m;
}

int Mats::detail() {
    return g_detail;
}
// Out-of-range settings are pulled in: 5 becomes 2 and -1 becomes 0.
void Mats::set_detail(int d) {
    g_detail = std::clamp(d, 0, 2);
}

const std::vector<std::uint8_t>& Mats::noise_bytes() {
    build_noise();
    return g_noise;
}

// The bytes are assigned, not moved, because noise4_at goes on reading g_noise. Repeat suits them,
// as the layers are made to meet at their edges.
gl::TexPtr Mats::noise_tex() {
    if (g_noise_tex) return g_noise_tex;
    build_noise();
    g_noise_tex = std::make_shared<gl::Texture>();
    g_noise_tex->w = g_noise_tex->h = NOISE_N;
    g_noise_tex->rgba = g_noise;
    g_noise_tex->mipmaps = true;
    g_noise_tex->repeat = true;
    return g_noise_tex;
}

// Takes the nearest lower texel without blending, and returns its four channels as 0 to 1.
std::array<float, 4> Mats::noise4_at(QPointF p, double scale, QPointF off) {
    build_noise();
    // With p.x -1, scale 0.25 and no offset, the fraction is 0.75 and the column 192. The
    // remainder turns 256, reached when frac_pos rounds to 1.0, back into column 0.
    const int col = int(std::floor(frac_pos(p.x() * scale + off.x()) * NOISE_N)) % NOISE_N;
    const int row = int(std::floor(frac_pos(p.y() * scale + off.y()) * NOISE_N)) % NOISE_N;
    // Four bytes per texel, row by row: row 2, column 3 starts at byte 2060.
    const size_t k = (size_t(row) * NOISE_N + size_t(col)) * 4;
    return {g_noise[k] / 255.0f, g_noise[k + 1] / 255.0f, g_noise[k + 2] / 255.0f, g_noise[k + 3] / 255.0f};
}

// A channel outside 0 to 3 is clamped, so 7 reads the fourth.
float Mats::noise_at(QPointF p, double scale, QPointF off, int chan) {
    return noise4_at(p, scale, off)[size_t(std::clamp(chan, 0, 3))];
}

} // namespace zz

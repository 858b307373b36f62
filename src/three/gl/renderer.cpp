/*
 * Draws a View of a World with OpenGL 3.3 core and gives the picture back through read() or
 * blit(). Renderer keeps track of the context and builds Impl's programs once; Impl::render() then
 * draws the shadow layers, gathers what the camera sees into DrawItems and draws the opaque ones,
 * the sky and the blended ones in turn. GL copies of meshes, textures and batches are cached by
 * the object's address and made again when its serial changes, and sweep() frees those whose
 * object is gone. The GL work needs the owning context to be current.
 */
#include "three/gl/renderer.h"
#include "zz_paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include "core/log.h"
#include "media/res.h"
#include "three/gl/glsl.h"

namespace zz::gl {

// Reads a shader file byte for byte from the shaders directory under the resource root; with an
// empty root, a build that defines ZZ_SOURCE_DIR falls back to that. A file that cannot be opened
// gives an empty string, which shader() and depth_of() take as missing.
std::string shader_source(const std::string& file) {
    std::string root = Res::root();
#ifdef ZZ_SOURCE_DIR
    if (root.empty()) root = ZZ_SOURCE_DIR;
#endif
    std::ifstream in(root + "/shaders/" + file, std::ios::binary);
    if (!in) return "";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// Counted in floats, so one vertex is 56 bytes. interleave() writes this layout, upload()
// describes it to GL and VertKey compares it whole: a change to it must reach all three.
constexpr int STRIDE = 14; // pos 3, normal 3, colour 4, uv 2, uv2 2
// Side in texels of the layers of both shadow_tex and still_tex. The copy from one to the other in
// shadows() is made texel for texel and relies on the two being equal.
constexpr int SHADOW_SIZE = 1024;
// set_params() hands units 0 to 7 to a material's textures, so the shadow layers keep this one to
// themselves.
constexpr int SHADOW_UNIT = 8;

// A linked program and its uniform locations by name. One that failed to build stays cached with
// ok false, so it is neither read from disk nor compiled a second time.
struct Prog {
    GLuint id = 0;
    bool ok = false;
    std::unordered_map<std::string, GLint> loc;
    long frame = -1; // the frame whose shared uniforms it holds
};

// Plain GL names with no owner: a copy of the struct shares the same buffers, and they are freed
// only by drop(), once, before the last copy is thrown away.
struct GpuSurf {
    GLuint vao = 0, vbo = 0, ebo = 0;
    int count = 0; // indices
};

// Equal vertices of a triangle list share one entry, so each is shaded once (llvmpipe shades
// vertices on the calling thread, and a smooth mesh repeats each corner up to six times).
struct VertKey {
    const float* f;
    // Compares bits, not values: 0.0 and -0.0 count as different, which costs a second entry but
    // never joins two vertices that differ. The key only points at its floats, so they must not
    // move while the key is in use.
    bool operator==(const VertKey& o) const { return std::memcmp(f, o.f, STRIDE * sizeof(float)) == 0; }
};
// Hashes exactly the bytes that the comparison reads, so equal keys land in the same bucket.
struct VertHash {
    size_t operator()(const VertKey& k) const {
        std::uint64_t h = 1469598103934665603ull;
        const auto* b = reinterpret_cast<const unsigned char*>(k.f);
        for (size_t i = 0; i < STRIDE * sizeof(float); ++i)
            h = (h ^ b[i]) * 1099511628211ull;
        return size_t(h);
    }
};

// Surfaces of a mesh merged into one draw, with the material that draws them.
struct GpuGroup {
    GpuSurf gs;
    std::shared_ptr<Material> mat;
    size_t first = 0; // the first member surface
};

// The GL copy of one Mesh. surfs, mats and group_of run parallel to the mesh's surfaces. A merged
// surface has its vertices both in surfs and in its group's buffer, because a node with a material
// of its own draws the surfaces apart.
struct GpuMesh {
    std::weak_ptr<Mesh> src;
    int serial = -1;
    std::vector<GpuSurf> surfs;
    std::vector<const Material*> mats; // each surface's material when uploaded
    std::vector<GpuGroup> groups;
    std::vector<int> group_of; // per surface: its merged group, or -1
    QVector3D lo, hi;          // bounds
};

// The program whose surfaces may be merged, and the parameters it takes from its slot table.
constexpr const char* SLOT_SHADER = "town3d";
// A material with a parameter that is not listed here is left out of merging, since the table
// would lose it. A name added here needs a place in slot_values() as well.
const std::string SLOT_PARAMS[] = {"mode", "col_a", "col_b", "col_c", "scale", "rough", "dirt"};
// A slot is four rows of the table, so a full table holds 64 vectors. merge() starts a new group
// when a run reaches this length.
constexpr size_t MAX_SLOTS = 16;

struct GpuTex {
    std::weak_ptr<Texture> src;
    GLuint id = 0;
    int serial = -1, w = 0, h = 0;
};

struct GpuInst {
    std::weak_ptr<MultiMesh> src;
    GLuint vbo = 0;
    int serial = -1, count = 0;
};

// The framebuffers of one view. A fresh one has no out_fbo, which makes target() build it, and
// drawn stays false until a frame is finished, which tells read() that there is no picture yet.
struct Target {
    QSize size;
    int msaa = -1;
    GLuint ms_fbo = 0, ms_col = 0, ms_depth = 0; // multisampled scene, when msaa > 0
    GLuint hdr_fbo = 0, hdr_tex = 0, hdr_depth = 0;
    GLuint out_fbo = 0, out_tex = 0;
    bool drawn = false;
};

// One draw of the current frame. The pointers reach into the scene and into the caches, so items
// are made anew for each pass and must not be kept beyond the frame: sweep() or a new upload may
// free what gs points to.
struct DrawItem {
    Node* node;
    QMatrix4x4 w;
    const Surface* surf;
    GpuSurf* gs;
    const Material* mat;
    GLuint inst_vbo = 0;
    int inst_count = 0; // 0: a single mesh
    float dist = 0;
    int serial = 0;             // of the mesh or batch, for the shadow cache
    Emitter* emitter = nullptr; // particles, written when drawn
};

// Folds n bytes into the running hash h, so a signature is built by passing each result into the
// next call. The order of the calls matters to the result.
std::uint64_t mix_bytes(std::uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

bool box_in_frustum(const QMatrix4x4& vp, const QVector3D& lo, const QVector3D& hi) {
    // Planes of the clip volume from the rows of the matrix; a box is out when all corners lie
    // outside one plane.
    const QVector4D r0 = vp.row(0), r1 = vp.row(1), r2 = vp.row(2), r3 = vp.row(3);
    // A point is inside when -w <= x <= w, and the same for y and z. Row 3 plus row 0 gives the
    // left plane, x + w >= 0; row 3 minus row 0 gives the right one, w - x >= 0.
    const QVector4D planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (const QVector4D& p : planes) {
        // The corner farthest along the plane's normal: if even that one is outside, the whole box
        // is. With the identity matrix the right plane is (-1, 0, 0, 1); a box from x = 2 to 3 is
        // tested at x = 2 and gives -1, so it is out. A box near a corner of the frustum can pass
        // without being visible, which costs a draw but loses nothing.
        const QVector3D pv(p.x() >= 0 ? hi.x() : lo.x(), p.y() >= 0 ? hi.y() : lo.y(),
                           p.z() >= 0 ? hi.z() : lo.z());
        if (p.x() * pv.x() + p.y() * pv.y() + p.z() * pv.z() + p.w() < 0) return false;
    }
    return true;
}

void world_box(const QMatrix4x4& w, const QVector3D& lo, const QVector3D& hi, QVector3D& olo,
               QVector3D& ohi) {
    // Starts inside out, so that the first corner sets both ends. All eight corners are mapped,
    // because under a rotation any of them can become the outermost; bits 0, 1 and 2 of i choose
    // the high end of x, y and z.
    olo = QVector3D(1e30f, 1e30f, 1e30f);
    ohi = -olo;
    for (int i = 0; i < 8; ++i) {
        const QVector3D c(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
        const QVector3D p = w.map(c);
        olo = QVector3D(std::min(olo.x(), p.x()), std::min(olo.y(), p.y()), std::min(olo.z(), p.z()));
        ohi = QVector3D(std::max(ohi.x(), p.x()), std::max(ohi.y(), p.y()), std::max(ohi.z(), p.z()));
    }
}

} // namespace

struct Renderer::Impl {
    Renderer& r;
    explicit Impl(Renderer& rr) : r(rr) {}

    // The standard program for views that blend their shadow splits (std_blend) and for others.
    Prog std_prog, std_blend, depth_prog, sky_prog;
    // Holds the colour programs and, under keys with "#depth", the shadow programs. Growing the
    // map does not move its elements, so a Prog pointer stays good until release_all() clears it.
    std::unordered_map<std::string, Prog> shader_progs;
    std::set<std::string> warned;
    // Keyed by address, which a new object can take over after the old one is gone. The weak
    // pointer in each entry tells the two apart, here and in texs and insts.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTex> texs;
    std::unordered_map<const MultiMesh*, GpuInst> insts;
    // Views are held by bare address with nothing to show that one is gone, so sweep() does not
    // touch these; an entry goes through Renderer::forget() or release_all().
    std::unordered_map<const View*, Target> targets;
    GLuint empty_vao = 0, particle_vbo = 0;
    GLuint shadow_fbo = 0, shadow_tex = 0;
    GLuint white_tex = 0;
    long frame = 0;
    Material default_mat;
    MeshPtr quad; // the particles' quad
    // Shared by the uploads of meshes, batches and particles to save allocations. What it holds
    // counts only until the next of them starts.
    std::vector<float> scratch;

    // Per-frame shared values.
    QMatrix4x4 view_m, proj_m, shadow_m[4];
    QVector3D cam_pos, cam_fwd;
    float split_far[4] = {0, 0, 0, 0};
    int splits = 0;
    bool blend = true;
    // What the shadow layers hold: the view and frame they were drawn for and each split's
    // signature.
    const View* shadow_owner = nullptr;
    long shadow_frame = -1;
    std::array<std::uint64_t, 4> shadow_sig{};
    // The still casters' depth of each split, kept apart from the folk walking over it: while
    // only folk move, a split is this copied back and the folk drawn on it. `still_seen` is the
    // still casters' signature of the split's last drawing, `still_sig` that of the kept depth
    // (0: none kept); both belong to `still_owner`'s frame `shadow_frame`.
    GLuint still_fbo = 0, still_tex = 0;
    const View* still_owner = nullptr;
    std::array<std::uint64_t, 4> still_seen{}, still_sig{};
    // The light's frame each split is drawn in, kept between frames: a sphere a little larger
    // than the slice of the view it covers, so that a camera turning or moving a little stays
    // inside it and the split's depth can be kept. It is made anew only when the slice leaves
    // it, the sun turns or the slice's size changes. Any sphere holding the slice serves any
    // view, so it belongs to none.
    struct Fit {
        QVector3D dir, centre;
        float slice_rad = 0, rad = 0;
    };
    std::array<Fit, 4> fits{};
    const World* world = nullptr;
    // Points at the draw_calls of the view being rendered. render() sets it before the first draw,
    // and draw_item() and sky() count through it.
    int* draws = nullptr;

    // Returns the shader's name, or 0 with the driver's log in `why`. The log array starts as
    // zeros and GL is given one byte less than its size, so the text ends properly even when it is
    // cut short.
    GLuint compile(GLenum kind, const std::string& src, std::string& why) {
        GLuint s = r.glCreateShader(kind);
        const char* p = src.c_str();
        r.glShaderSource(s, 1, &p, nullptr);
        r.glCompileShader(s);
        GLint ok = 0;
        r.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {0};
            r.glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            why = log;
            r.glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // Compiles and links the pair. On failure it logs the reason and returns a Prog with ok false
    // and id 0. When the vertex shader fails the fragment shader is not tried, so `why` keeps the
    // first error.
    Prog build(const std::string& vs, const std::string& fs, const std::string& name) {
        Prog p;
        std::string why;
        GLuint v = compile(GL_VERTEX_SHADER, vs, why);
        GLuint f = v ? compile(GL_FRAGMENT_SHADER, fs, why) : 0;
        if (v && f) {
            p.id = r.glCreateProgram();
            r.glAttachShader(p.id, v);
            r.glAttachShader(p.id, f);
            // The place in this list is the attribute's location: 0 to 4 are read per vertex as
            // upload() lays them out, 5 to 9 per instance as bind_instances() does. Locations take
            // effect at linking, so they are bound before it, and every program can then draw
            // every vertex array.
            static const char* attrs[] = {"a_pos",  "a_nrm",  "a_col",  "a_uv",  "a_uv2",
                                          "i_row0", "i_row1", "i_row2", "i_col", "i_custom"};
            for (int i = 0; i < 10; ++i)
                r.glBindAttribLocation(p.id, GLuint(i), attrs[i]);
            r.glLinkProgram(p.id);
            GLint ok = 0;
            r.glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
            if (!ok) {
                char log[2048] = {0};
                r.glGetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
                why = log;
                r.glDeleteProgram(p.id);
                p.id = 0;
            } else {
                p.ok = true;
            }
        }
        // A linked program no longer needs its shader objects; GL frees them when the program that
        // holds them is deleted.
        if (v) r.glDeleteShader(v);
        if (f) r.glDeleteShader(f);
        if (!p.ok) log_line("warning", "3D shader " + name + " failed, drawn plain: " + why);
        return p;
    }

    // A shader material's program, for views that blend their shadow splits or for others.
    Prog* shader(const std::string& name, const std::string& defines = "", bool blend_splits = false) {
        // Each set of defines and each kind of split blending is a program of its own: "town3d"
        // with the defines "X", blended, has the key "town3d", a line break and "X#blend".
        const std::string key =
            (defines.empty() ? name : name + "\n" + defines) + (blend_splits ? "#blend" : "");
        auto it = shader_progs.find(key);
        if (it != shader_progs.end()) return &it->second;
        const std::string vs = shader_source(name + ".vert"), fs = shader_source(name + ".frag");
        Prog p;
        if (vs.empty() || fs.empty())
            log_line("warning", "3D shader shaders/" + name + " is missing, drawn plain");
        else
            p = build(std::string(glsl::VERT_HEAD) + defines + vs, glsl::frag(defines + fs, blend_splits),
                      "shaders/" + name);
        // A failed or missing program is stored too, so its warning is logged once and later calls
        // return the entry with ok false.
        return &shader_progs.emplace(key, std::move(p)).first->second;
    }

    // Asks GL once per name and keeps the answer, -1 for a uniform the program does not have or
    // does not use included.
    GLint loc(Prog& p, const std::string& n) {
        auto it = p.loc.find(n);
        if (it != p.loc.end()) return it->second;
        const GLint l = r.glGetUniformLocation(p.id, n.c_str());
        p.loc.emplace(n, l);
        return l;
    }

    // glUniform calls act on the program in use, not on p, so p must have been made current with
    // glUseProgram before this or any of the setters below. Names the program lacks are passed
    // over, which lets one list of values serve different programs.
    void set(Prog& p, const char* n, const QMatrix4x4& m) {
        const GLint l = loc(p, n);
        if (l >= 0) r.glUniformMatrix4fv(l, 1, GL_FALSE, m.constData());
    }
    void set(Prog& p, const char* n, const QVector3D& v) {
        const GLint l = loc(p, n);
        if (l >= 0) r.glUniform3f(l, v.x(), v.y(), v.z());
    }
    void set(Prog& p, const char* n, const QVector4D& v) {
        const GLint l = loc(p, n);
        if (l >= 0) r.glUniform4f(l, v.x(), v.y(), v.z(), v.w());
    }
    void set(Prog& p, const char* n, float v) {
        const GLint l = loc(p, n);
        if (l >= 0) r.glUniform1f(l, v);
    }
    void seti(Prog& p, const char* n, int v) {
        const GLint l = loc(p, n);
        if (l >= 0) r.glUniform1i(l, v);
    }

    GLuint tex(const TexPtr& t) {
        // A texture that is missing, empty or has fewer bytes than its size needs is replaced by
        // the white one, so GL does not read past the end of the data.
        if (!t || t->w <= 0 || t->h <= 0 || t->rgba.size() < size_t(t->w * t->h * 4)) return white_tex;
        GpuTex& g = texs[t.get()];
        // True for a new entry and for a new texture at a reused address. The old GL texture is
        // deleted, as nothing will refer to it again.
        if (g.src.lock() != t) {
            if (g.id) r.glDeleteTextures(1, &g.id);
            g = GpuTex{};
            g.src = t;
        }
        // Uploading binds the texture on the active unit, while this early return binds nothing.
        // Callers therefore choose the unit first and bind the returned name themselves.
        if (g.serial == t->serial) return g.id;
        // The same size keeps its storage and only the texels are replaced; another size gets a
        // new GL texture.
        if (g.id && g.w == t->w && g.h == t->h) {
            r.glBindTexture(GL_TEXTURE_2D, g.id);
            r.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->w, t->h, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
        } else {
            if (g.id) r.glDeleteTextures(1, &g.id);
            r.glGenTextures(1, &g.id);
            r.glBindTexture(GL_TEXTURE_2D, g.id);
            r.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->w, t->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           t->rgba.data());
            g.w = t->w;
            g.h = t->h;
        }
        const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        const GLint mag = t->linear_filter ? GL_LINEAR : GL_NEAREST;
        GLint min = mag;
        if (t->mipmaps) {
            // Made again at each upload, since the smaller levels would otherwise still show the
            // old texels.
            r.glGenerateMipmap(GL_TEXTURE_2D);
            min = t->linear_filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        } else {
            // Without mipmaps level 0 is the only one to sample.
            r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        g.serial = t->serial;
        return g.id;
    }

    // A surface's vertices interleaved (STRIDE floats each), growing the mesh's bounds; `slot`
    // >= 0 is written into uv2.x.
    void interleave(const Surface& s, GpuMesh& g, float slot, std::vector<float>& out) {
        const int n = s.vertex_count();
        const size_t at = out.size();
        // The new floats start at zero, so an attribute that the surface lacks needs only its
        // non-zero parts written below: the normal becomes (0, 1, 0), the colour white and both
        // uvs (0, 0).
        out.resize(at + size_t(n) * STRIDE, 0.0f);
        for (int i = 0; i < n; ++i) {
            float* o = &out[at + size_t(i) * STRIDE];
            for (int k = 0; k < 3; ++k)
                o[k] = s.pos[size_t(i * 3 + k)];
            g.lo = QVector3D(std::min(g.lo.x(), o[0]), std::min(g.lo.y(), o[1]), std::min(g.lo.z(), o[2]));
            g.hi = QVector3D(std::max(g.hi.x(), o[0]), std::max(g.hi.y(), o[1]), std::max(g.hi.z(), o[2]));
            if (s.nrm.size() >= size_t(n) * 3)
                for (int k = 0; k < 3; ++k)
                    o[3 + k] = s.nrm[size_t(i * 3 + k)];
            else
                o[4] = 1;
            if (s.col.size() >= size_t(n) * 4)
                for (int k = 0; k < 4; ++k)
                    o[6 + k] = s.col[size_t(i * 4 + k)];
            else
                o[6] = o[7] = o[8] = o[9] = 1;
            if (s.uv.size() >= size_t(n) * 2)
                for (int k = 0; k < 2; ++k)
                    o[10 + k] = s.uv[size_t(i * 2 + k)];
            // The slot takes the place of the surface's own uv2: slot 3 writes (3, 0) into each of
            // its vertices.
            if (slot >= 0)
                o[12] = slot;
            else if (s.uv2.size() >= size_t(n) * 2)
                for (int k = 0; k < 2; ++k)
                    o[12 + k] = s.uv2[size_t(i * 2 + k)];
        }
    }

    // Interleaved vertices into GL buffers, equal vertices shared.
    GpuSurf upload(const std::vector<float>& flat) {
        // Turns a flat triangle or line list into distinct vertices and an index list of the
        // original length. The particles' quad has 6 corners of which 4 differ: its indices become
        // 0, 1, 2, 0, 2, 3, and count stays 6.
        GpuSurf gs;
        const int n = int(flat.size() / STRIDE);
        std::vector<float> verts;
        std::vector<std::uint32_t> idx;
        verts.reserve(flat.size());
        idx.reserve(size_t(n));
        {
            // The keys point into `flat`, which does not change while the map lives.
            std::unordered_map<VertKey, std::uint32_t, VertHash> seen;
            seen.reserve(size_t(n));
            for (int i = 0; i < n; ++i) {
                const float* v = &flat[size_t(i) * STRIDE];
                // The index offered is the place the vertex would take if it is new; when an equal
                // one is known, emplace leaves the map as it is and returns the earlier index.
                auto [it, fresh] = seen.emplace(VertKey{v}, std::uint32_t(verts.size() / STRIDE));
                if (fresh) verts.insert(verts.end(), v, v + STRIDE);
                idx.push_back(it->second);
            }
        }
        r.glGenVertexArrays(1, &gs.vao);
        r.glGenBuffers(1, &gs.vbo);
        r.glGenBuffers(1, &gs.ebo);
        r.glBindVertexArray(gs.vao);
        r.glBindBuffer(GL_ARRAY_BUFFER, gs.vbo);
        r.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(),
                       GL_STATIC_DRAW);
        // The vertex array remembers its element buffer, so this must be bound while the array is.
        // The vertex buffer is remembered differently, by each glVertexAttribPointer call below.
        r.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gs.ebo);
        r.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(),
                       GL_STATIC_DRAW);
        const int offs[5] = {0, 3, 6, 10, 12}, sizes[5] = {3, 3, 4, 2, 2};
        for (int a = 0; a < 5; ++a) {
            r.glEnableVertexAttribArray(GLuint(a));
            r.glVertexAttribPointer(GLuint(a), sizes[a], GL_FLOAT, GL_FALSE, STRIDE * sizeof(float),
                                    reinterpret_cast<void*>(size_t(offs[a]) * sizeof(float)));
        }
        // Unbound, so that a later binding of an element buffer does not change this vertex array.
        r.glBindVertexArray(0);
        gs.count = n;
        return gs;
    }

    // Returns the up-to-date GL copy of a mesh, uploading it when it is new, its serial moved on
    // or a surface got another material. Null only for a null mesh. The pointer stays good until
    // sweep() or release_all() removes the entry.
    GpuMesh* mesh(const MeshPtr& m) {
        if (!m) return nullptr;
        GpuMesh& g = meshes[m.get()];
        // The address now belongs to another mesh, or the entry is new and has nothing to drop.
        if (g.src.lock() != m) {
            drop(g);
            g = GpuMesh{};
            g.src = m;
        }
        if (g.serial == m->serial && same_mats(g, *m)) return &g;
        drop(g);
        // Bounds turned inside out, for interleave() to grow from the first vertex on.
        g.lo = QVector3D(1e30f, 1e30f, 1e30f);
        g.hi = -g.lo;
        for (const Surface& s : m->surfaces) {
            scratch.clear();
            interleave(s, g, -1, scratch);
            g.surfs.push_back(upload(scratch));
            g.mats.push_back(s.mat.get());
        }
        merge(g, *m);
        g.serial = m->serial;
        return &g;
    }

    // Compares which material each surface has, not what is in it. The merged groups depend on the
    // materials, so another one on a surface means merging again even when the geometry is the
    // same. A group's table is a copy made at that time: a value changed inside a material reaches
    // it with the next upload.
    bool same_mats(const GpuMesh& g, const Mesh& m) const {
        if (g.mats.size() != m.surfaces.size()) return false;
        for (size_t i = 0; i < g.mats.size(); ++i)
            if (g.mats[i] != m.surfaces[i].mat.get()) return false;
        return true;
    }

    // Surfaces of one mesh drawn with the town program in the same state become one draw: each
    // vertex carries its surface's place in a table of their parameters. They keep their order,
    // so the picture is the one the separate draws gave.
    void merge(GpuMesh& g, const Mesh& m) {
        // Every surface starts outside any group, and those that find no partner stay so.
        g.group_of.assign(m.surfaces.size(), -1);
        // Whether the surface can be drawn from the table without losing anything: triangles,
        // opaque, no billboard, no shadow program of its own and only parameters that the table
        // has room for.
        auto slottable = [](const Surface& s) {
            const Material* mt = s.mat.get();
            if (!mt || s.prim != Surface::Prim::Triangles || mt->shader != SLOT_SHADER ||
                mt->blend != Material::Blend::Opaque || mt->billboard || mt->own_shadow)
                return false;
            for (const auto& [k, v] : mt->params)
                if (std::find(std::begin(SLOT_PARAMS), std::end(SLOT_PARAMS), k) == std::end(SLOT_PARAMS))
                    return false;
            return true;
        };
        // A group is one draw and so has one setting for culling and depth test. The other
        // settings that state_for() reads are already the same for every slottable surface.
        auto same_state = [](const Material& a, const Material& b) {
            return a.double_sided == b.double_sided && a.no_depth_test == b.no_depth_test;
        };
        // Runs in surface order: a town surface that cannot join ends the run, other programs'
        // surfaces (drawn apart anyway) do not.
        std::vector<std::vector<size_t>> runs(1);
        for (size_t i = 0; i < m.surfaces.size(); ++i) {
            const Surface& s = m.surfaces[i];
            if (!s.mat || s.mat->shader != SLOT_SHADER) continue;
            auto& run = runs.back();
            // Twenty town surfaces of equal state give runs of 16 and 4. Each newcomer is compared
            // with the first of its run, which is enough, as all members match that one.
            const bool fits = slottable(s) && run.size() < MAX_SLOTS &&
                              (run.empty() || same_state(*m.surfaces[run[0]].mat, *s.mat));
            if (fits) {
                run.push_back(i);
                continue;
            }
            runs.emplace_back();
            // The surface that did not fit may begin the next run itself. One that cannot be
            // merged at all leaves the new run empty, so that the surfaces after it are not joined
            // with those before it.
            if (slottable(s)) runs.back().push_back(i);
        }
        for (const auto& members : runs) {
            // Merging a single surface would save no draw.
            if (members.size() < 2) continue;
            GpuGroup gr;
            // A copy, so that the table goes into the group's material and leaves the scene's own
            // alone. It keeps the shader, defines and state of the first member and drops its
            // parameters, which are now row values.
            gr.mat = std::make_shared<Material>(*m.surfaces[members[0]].mat);
            gr.mat->params.clear();
            std::vector<QVector4D> table;
            scratch.clear();
            for (size_t k = 0; k < members.size(); ++k) {
                const Surface& s = m.surfaces[members[k]];
                g.group_of[members[k]] = int(g.groups.size());
                slot_values(*s.mat, table);
                // The second pass over the same vertices leaves the mesh's bounds as they are.
                interleave(s, g, float(k), scratch);
            }
            gr.mat->set("u_slot", table);
            gr.mat->set("u_slots", int(members.size()));
            // gather() draws the group when it comes to this surface and skips the other members.
            gr.first = members[0];
            gr.gs = upload(scratch);
            g.groups.push_back(std::move(gr));
        }
    }

    // A town material's parameters as four rows of the slot table, with the program's defaults.
    static void slot_values(const Material& m, std::vector<QVector4D>& out) {
        // A colour that is absent or not a four-part vector becomes zero.
        auto v4 = [&](const char* k) {
            const Param* p = m.param(k);
            const QVector4D* v = p ? std::get_if<QVector4D>(p) : nullptr;
            return v ? *v : QVector4D();
        };
        // Whole numbers are accepted too, as a parameter such as mode may be stored as an int.
        auto f1 = [&](const char* k, float d) {
            const Param* p = m.param(k);
            if (!p) return d;
            if (auto* f = std::get_if<float>(p)) return *f;
            if (auto* i = std::get_if<int>(p)) return float(*i);
            return d;
        };
        // The order of the rows is fixed: slot k begins at row 4 * k, with its three colours first
        // and then mode, scale, rough and dirt in one vector. Slot 2 thus takes rows 8 to 11.
        out.push_back(v4("col_a"));
        out.push_back(v4("col_b"));
        out.push_back(v4("col_c"));
        out.push_back(QVector4D(f1("mode", 0), f1("scale", 1), f1("rough", 0.9f), f1("dirt", 1)));
    }

    // Deletes the GL objects but leaves their names in the struct, so the caller has to throw the
    // struct away; a second drop could delete new objects that were given the same names.
    void drop(GpuSurf& s) {
        r.glDeleteVertexArrays(1, &s.vao);
        r.glDeleteBuffers(1, &s.vbo);
        r.glDeleteBuffers(1, &s.ebo);
    }
    void drop(GpuMesh& g) {
        for (GpuSurf& s : g.surfs)
            drop(s);
        for (GpuGroup& gr : g.groups)
            drop(gr.gs);
        g.surfs.clear();
        g.groups.clear();
        g.group_of.clear();
        g.mats.clear();
    }

    // Returns the batch's GL buffer, filling it when the batch is new or its serial changed. It
    // holds all instances whatever number is shown, so showing fewer needs no upload.
    GpuInst* inst(const MultiPtr& mm) {
        GpuInst& g = insts[mm.get()];
        if (g.src.lock() != mm) {
            if (g.vbo) r.glDeleteBuffers(1, &g.vbo);
            g = GpuInst{};
            g.src = mm;
        }
        if (g.serial == mm->serial && g.vbo) return &g;
        if (!g.vbo) r.glGenBuffers(1, &g.vbo);
        // 20 floats an instance: 12 of the transform, then 4 of colour and 4 of custom data.
        // bind_instances() and particle_rows() follow the same layout.
        scratch.resize(mm->instances.size() * 20);
        for (size_t i = 0; i < mm->instances.size(); ++i) {
            const Instance& in = mm->instances[i];
            float* o = &scratch[i * 20];
            std::copy(in.xf.m.begin(), in.xf.m.end(), o);
            o[12] = in.color.x(), o[13] = in.color.y(), o[14] = in.color.z(), o[15] = in.color.w();
            o[16] = in.custom.x(), o[17] = in.custom.y(), o[18] = in.custom.z(), o[19] = in.custom.w();
        }
        r.glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        r.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch.size() * sizeof(float)), scratch.data(),
                       GL_STATIC_DRAW);
        g.serial = mm->serial;
        g.count = int(mm->instances.size());
        return &g;
    }

    // Points locations 5 to 9 at the buffer, each 4 floats wide and 16 bytes after the last, in
    // steps of 80 bytes. This changes the vertex array bound at the time, so unbind_instances()
    // has to follow the draw.
    void bind_instances(GLuint vbo) {
        r.glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const int sizes[5] = {4, 4, 4, 4, 4};
        for (int a = 0; a < 5; ++a) {
            const GLuint at = GLuint(5 + a);
            r.glEnableVertexAttribArray(at);
            r.glVertexAttribPointer(at, sizes[a], GL_FLOAT, GL_FALSE, 20 * sizeof(float),
                                    reinterpret_cast<void*>(size_t(a) * 4 * sizeof(float)));
            // One step an instance instead of one a vertex.
            r.glVertexAttribDivisor(at, 1);
        }
    }

    // Closes the instance arrays again: the same vertex array may next be drawn as a single mesh,
    // which would otherwise read this batch's buffer. The constant values are set anew, since GL
    // leaves them unspecified after a draw that took these attributes from arrays.
    void unbind_instances() {
        for (int a = 0; a < 5; ++a) {
            r.glVertexAttribDivisor(GLuint(5 + a), 0);
            r.glDisableVertexAttribArray(GLuint(5 + a));
        }
        single_instance();
    }

    void single_instance() {
        // The constant instance values of a single mesh: the identity, white, no custom data.
        QOpenGLFunctions* f = r.ctx_->functions();
        f->glVertexAttrib4f(5, 1, 0, 0, 0);
        f->glVertexAttrib4f(6, 0, 1, 0, 0);
        f->glVertexAttrib4f(7, 0, 0, 1, 0);
        f->glVertexAttrib4f(8, 1, 1, 1, 1);
        f->glVertexAttrib4f(9, 0, 0, 0, 0);
    }

    // Builds the programs and the GL objects that are shared by all views. It gives up when one of
    // the built-in programs fails, as nothing could then stand in for a failed material program.
    bool init() {
        std_prog =
            build(std::string(glsl::VERT_HEAD) + glsl::STD_VERT, glsl::frag(glsl::STD_FRAG), "standard");
        std_blend = build(std::string(glsl::VERT_HEAD) + glsl::STD_VERT, glsl::frag(glsl::STD_FRAG, true),
                          "standard");
        depth_prog = build(std::string(glsl::VERT_HEAD) + glsl::DEPTH_VERT, glsl::DEPTH_FRAG, "depth");
        sky_prog = build(glsl::FULL_VERT, glsl::frag(glsl::SKY_FRAG), "sky");
        if (!std_prog.ok || !std_blend.ok || !depth_prog.ok || !sky_prog.ok) return false;
        r.glGenVertexArrays(1, &empty_vao);
        r.glGenTextures(1, &white_tex);
        r.glBindTexture(GL_TEXTURE_2D, white_tex);
        const std::uint8_t px[4] = {255, 255, 255, 255};
        r.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // GL's default filter expects mipmaps, and without them the texture would count as
        // incomplete.
        r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        r.glGenTextures(1, &shadow_tex);
        r.glBindTexture(GL_TEXTURE_2D_ARRAY, shadow_tex);
        // Four layers, one for each possible split. The depth format matches that of still_tex,
        // which copying depth between the two requires.
        r.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, SHADOW_SIZE, SHADOW_SIZE, 4, 0,
                       GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling returns the result of comparing a given depth with the stored one, and with the
        // linear filter that result is smoothed over neighbouring texels.
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        r.glGenFramebuffers(1, &shadow_fbo);
        r.glGenBuffers(1, &particle_vbo);
        quad = std::make_shared<Mesh>();
        Surface s;
        // Two triangles, clockwise seen from +z (the camera side of a billboard).
        s.pos = {-0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f,  0,
                 -0.5f, -0.5f, 0, 0.5f,  0.5f, 0, 0.5f, -0.5f, 0};
        s.nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        s.uv = {0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1};
        quad->surfaces.push_back(std::move(s));
        return true;
    }

    // Deletes the programs, the caches and the shared objects, and sets their names to 0. The
    // context that made them must be current. The shadow owners are cleared as well, so that no
    // later frame takes new, empty layers for kept ones.
    void release_all() {
        shadow_owner = nullptr;
        auto del_prog = [&](Prog& p) {
            if (p.id) r.glDeleteProgram(p.id);
            p = Prog{};
        };
        del_prog(std_prog);
        del_prog(std_blend);
        del_prog(depth_prog);
        del_prog(sky_prog);
        for (auto& [k, p] : shader_progs)
            del_prog(p);
        shader_progs.clear();
        for (auto& [k, g] : meshes)
            drop(g);
        meshes.clear();
        for (auto& [k, g] : texs)
            r.glDeleteTextures(1, &g.id);
        texs.clear();
        for (auto& [k, g] : insts)
            r.glDeleteBuffers(1, &g.vbo);
        insts.clear();
        for (auto& [k, t] : targets)
            drop(t);
        targets.clear();
        if (empty_vao) r.glDeleteVertexArrays(1, &empty_vao);
        if (shadow_fbo) r.glDeleteFramebuffers(1, &shadow_fbo);
        if (shadow_tex) r.glDeleteTextures(1, &shadow_tex);
        if (still_fbo) r.glDeleteFramebuffers(1, &still_fbo);
        if (still_tex) r.glDeleteTextures(1, &still_tex);
        still_fbo = still_tex = 0;
        still_owner = nullptr;
        if (white_tex) r.glDeleteTextures(1, &white_tex);
        if (particle_vbo) r.glDeleteBuffers(1, &particle_vbo);
        empty_vao = shadow_fbo = shadow_tex = white_tex = particle_vbo = 0;
    }

    // GL ignores the name 0 in these calls, so a target without multisampling, or a fresh one, can
    // be dropped the same way.
    void drop(Target& t) {
        GLuint fbos[3] = {t.ms_fbo, t.hdr_fbo, t.out_fbo};
        r.glDeleteFramebuffers(3, fbos);
        GLuint rbs[3] = {t.ms_col, t.ms_depth, t.hdr_depth};
        r.glDeleteRenderbuffers(3, rbs);
        GLuint tx[2] = {t.hdr_tex, t.out_tex};
        r.glDeleteTextures(2, tx);
        t = Target{};
    }

    // Returns the view's framebuffers, made again when its size or sample count changed. An empty
    // size is raised to one pixel, so that the buffers can exist and the aspect can be divided
    // out.
    Target& target(const View& v) {
        Target& t = targets[&v];
        const QSize sz = v.size.expandedTo(QSize(1, 1));
        if (t.size == sz && t.msaa == v.msaa && t.out_fbo) return t;
        drop(t);
        t.size = sz;
        t.msaa = v.msaa;
        const int w = sz.width(), h = sz.height();
        auto color_tex = [&](GLuint& id, GLint fmt, GLenum type) {
            r.glGenTextures(1, &id);
            r.glBindTexture(GL_TEXTURE_2D, id);
            r.glTexImage2D(GL_TEXTURE_2D, 0, fmt, w, h, 0, GL_RGBA, type, nullptr);
            r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            r.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        };
        // The multisampled buffers are renderbuffers, as nothing samples them: render() resolves
        // them into out_tex by a blit.
        if (v.msaa > 0) {
            r.glGenFramebuffers(1, &t.ms_fbo);
            r.glBindFramebuffer(GL_FRAMEBUFFER, t.ms_fbo);
            r.glGenRenderbuffers(1, &t.ms_col);
            r.glBindRenderbuffer(GL_RENDERBUFFER, t.ms_col);
            r.glRenderbufferStorageMultisample(GL_RENDERBUFFER, v.msaa, GL_RGBA8, w, h);
            r.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.ms_col);
            r.glGenRenderbuffers(1, &t.ms_depth);
            r.glBindRenderbuffer(GL_RENDERBUFFER, t.ms_depth);
            r.glRenderbufferStorageMultisample(GL_RENDERBUFFER, v.msaa, GL_DEPTH_COMPONENT24, w, h);
            r.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.ms_depth);
        }
        color_tex(t.out_tex, GL_RGBA8, GL_UNSIGNED_BYTE);
        r.glGenFramebuffers(1, &t.out_fbo);
        r.glBindFramebuffer(GL_FRAMEBUFFER, t.out_fbo);
        r.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.out_tex, 0);
        // The depth used when the scene is drawn straight into out_fbo, that is when msaa is 0.
        r.glGenRenderbuffers(1, &t.hdr_depth);
        r.glBindRenderbuffer(GL_RENDERBUFFER, t.hdr_depth);
        r.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        r.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.hdr_depth);
        return t;
    }

    // Shared uniforms of the frame, set once a frame on each program that is used.
    void frame_uniforms(Prog& p) {
        // Uniforms stay in a program between draws, so the second draw with it in a frame returns
        // here. The program must be in use, and the splits and their matrices must be final, which
        // is why shadows() runs before the first call.
        if (p.frame == frame) return;
        p.frame = frame;
        const Environment& e = world->env;
        set(p, "u_view", view_m);
        set(p, "u_proj", proj_m);
        set(p, "u_cam_pos", cam_pos);
        set(p, "u_cam_fwd", cam_fwd);
        set(p, "u_time", float(world->time));
        // The first light is the sun and the second the fill; a missing one sends black. Lights
        // after these are not sent.
        const Light* sun = world->lights.empty() ? nullptr : &world->lights[0];
        const Light* fill = world->lights.size() > 1 ? &world->lights[1] : nullptr;
        set(p, "u_sun_dir", sun ? sun->dir.normalized() : QVector3D(0, -1, 0));
        set(p, "u_sun_col", sun ? (sun->color * sun->energy).toVector3D() : QVector3D());
        set(p, "u_fill_dir", fill ? fill->dir.normalized() : QVector3D(0, -1, 0));
        set(p, "u_fill_col", fill ? (fill->color * fill->energy).toVector3D() : QVector3D());
        // The scene's colours are stored as sRGB and are made linear before they are used in
        // lighting.
        auto lin = [](const QVector4D& c) {
            return QVector3D(srgb_to_linear(c.x()), srgb_to_linear(c.y()), srgb_to_linear(c.z()));
        };
        set(p, "u_amb_top", lin(e.sky_top) * e.ambient_energy);
        set(p, "u_amb_hor", lin(e.sky_horizon) * e.ambient_energy);
        set(p, "u_amb_gnd", lin(e.ground_horizon) * e.ambient_energy);
        set(p, "u_fog", e.fog ? QVector4D(lin(e.fog_color), e.fog_density) : QVector4D(0, 0, 0, 0));
        seti(p, "u_splits", splits);
        seti(p, "u_blend", blend ? 1 : 0);
        set(p, "u_split_far", QVector4D(split_far[0], split_far[1], split_far[2], split_far[3]));
        const GLint l = loc(p, "u_shadow_mat");
        if (l >= 0) {
            // The four matrices go up in one call, one after the other, starting at the location
            // of the array's first element.
            float m[64];
            for (int i = 0; i < 4; ++i)
                std::copy(shadow_m[i].constData(), shadow_m[i].constData() + 16, m + i * 16);
            r.glUniformMatrix4fv(l, 4, GL_FALSE, m);
        }
        set(p, "u_shadow_bias", sun ? sun->shadow_bias : 0.04f);
        set(p, "u_tone",
            QVector4D(e.exposure, e.white, e.adjust ? e.saturation : 1.0f, e.adjust ? e.contrast : 1.0f));
        seti(p, "u_shadow", SHADOW_UNIT);
        r.glActiveTexture(GL_TEXTURE0 + SHADOW_UNIT);
        r.glBindTexture(GL_TEXTURE_2D_ARRAY, shadow_tex);
        // Unit 0 is made active again, as the calls that bind textures elsewhere expect it.
        r.glActiveTexture(GL_TEXTURE0);
    }

    // Uses the material's program and sets its values; returns the program in use.
    Prog* use(const Material& m) {
        // The standard and the shader programs come in two builds, and `blend` chooses the same
        // one for the whole frame.
        const bool blended = blend;
        Prog* const standard = blended ? &std_blend : &std_prog;
        Prog* p = standard;
        bool plain = false;
        if (!m.shader.empty()) {
            Prog* sp = shader(m.shader, m.defines, blended);
            if (sp->ok)
                p = sp;
            else
                plain = true;
        }
        r.glUseProgram(p->id);
        frame_uniforms(*p);
        if (p == standard) {
            set(*p, "u_albedo", plain ? m.fallback : m.albedo);
            set(*p, "u_emission", m.emissive && !plain ? m.emission * m.emission_energy : QVector3D());
            set(*p, "u_rough", m.roughness);
            seti(*p, "u_unshaded", m.unshaded ? 1 : 0);
            seti(*p, "u_billboard", m.billboard ? 1 : 0);
            seti(*p, "u_tex", 0);
            // Unit 0 is chosen before tex() runs, since an upload inside it binds on the active
            // unit. With no texture the white one is bound, so that nothing is left over from the
            // draw before.
            r.glActiveTexture(GL_TEXTURE0);
            r.glBindTexture(GL_TEXTURE_2D, m.albedo_tex && !plain ? tex(m.albedo_tex) : white_tex);
            return p;
        }
        set_params(*p, m);
        // A program's values outlive the draw: a surface of its own after merged ones reads its
        // parameters from its uniforms again.
        if (!m.param("u_slots")) seti(*p, "u_slots", 0);
        return p;
    }

    // Sends each parameter by the type it holds. Names the program does not know are skipped
    // before a texture unit is spent on them.
    void set_params(Prog& pr, const Material& m) {
        Prog* p = &pr;
        int unit = 0;
        for (const auto& [name, val] : m.params) {
            const GLint l = loc(*p, name);
            if (l < 0) continue;
            if (auto* f = std::get_if<float>(&val))
                r.glUniform1f(l, *f);
            else if (auto* i = std::get_if<int>(&val))
                r.glUniform1i(l, *i);
            else if (auto* v2 = std::get_if<QVector2D>(&val))
                r.glUniform2f(l, v2->x(), v2->y());
            else if (auto* v3 = std::get_if<QVector3D>(&val))
                r.glUniform3f(l, v3->x(), v3->y(), v3->z());
            else if (auto* v4 = std::get_if<QVector4D>(&val))
                r.glUniform4f(l, v4->x(), v4->y(), v4->z(), v4->w());
            else if (auto* t = std::get_if<TexPtr>(&val)) {
                // Units run out at 8, where the shadow layers are; a further texture is left unset
                // rather than take their place.
                if (unit >= SHADOW_UNIT) continue;
                // The unit comes first, because tex() may bind the texture while uploading it and
                // would otherwise disturb the one placed before.
                r.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                r.glBindTexture(GL_TEXTURE_2D, tex(*t));
                r.glUniform1i(l, unit++);
            } else if (auto* arr = std::get_if<std::vector<QVector4D>>(&val)) {
                if (!arr->empty())
                    r.glUniform4fv(l, GLsizei(arr->size()), reinterpret_cast<const float*>(arr->data()));
            }
        }
        r.glActiveTexture(GL_TEXTURE0);
    }

    // The shadow program of a shader material that moves its vertices: its own vertex shader
    // with an empty fragment shader.
    Prog* depth_of(const std::string& name, const std::string& defines) {
        // The "#depth" keeps this entry apart from the colour program of the same name in the
        // shared map.
        const std::string key = name + "#depth" + (defines.empty() ? "" : "\n" + defines);
        auto it = shader_progs.find(key);
        if (it != shader_progs.end()) return &it->second;
        const std::string vs = shader_source(name + ".vert");
        Prog p;
        // A missing file leaves ok false without a word; shadow_item() then uses the plain depth
        // program.
        if (!vs.empty())
            p = build(std::string(glsl::VERT_HEAD) + defines + vs, glsl::DEPTH_FRAG,
                      "shaders/" + name + "#depth");
        return &shader_progs.emplace(key, std::move(p)).first->second;
    }

    // Builds the programs of every shader material under the node, hidden ones too (a batch
    // shown later in play would otherwise build its program in the middle of a frame), with the
    // shadow program of those that move their vertices.
    // `blends`: for views that blend their shadow splits, for others, or (both) for either.
    enum class Blends { no, yes, both };
    // Goes through the node's own material, those of its mesh or batch and of its emitter, and
    // then the children. Programs already built are found in the cache, so a repeated call costs
    // only the walk.
    void prepare(const Node& n, Blends blends) {
        auto one = [&](const MatPtr& m) {
            if (!m || m->shader.empty()) return;
            if (blends != Blends::yes) shader(m->shader, m->defines, false);
            if (blends != Blends::no) shader(m->shader, m->defines, true);
            if (m->own_shadow) depth_of(m->shader, m->defines);
        };
        one(n.mat);
        for (const MeshPtr& mesh : {n.mesh, n.multi ? n.multi->mesh : MeshPtr()})
            if (mesh)
                for (const Surface& s : mesh->surfaces)
                    one(s.mat);
        if (n.emitter) one(n.emitter->mat);
        for (const auto& c : n.children)
            prepare(*c, blends);
    }

    // Sets blending, depth and culling in full for each material, so a draw does not depend on
    // what the one before it left behind.
    void state_for(const Material& m) {
        if (m.blend == Material::Blend::Opaque) {
            r.glDisable(GL_BLEND);
            r.glDepthMask(GL_TRUE);
        } else {
            r.glEnable(GL_BLEND);
            // The picture's alpha stays as the clear and the opaque draws left it (whole): a
            // see-through draw blending it too would leave the picture see-through where smoke or
            // a ring lies, and whatever the picture is painted over would show through there.
            if (m.blend == Material::Blend::Additive)
                r.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                r.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            // Blended surfaces are tested against the depth but do not write it, so one does not
            // hide another drawn after it.
            r.glDepthMask(GL_FALSE);
        }
        if (m.no_depth_test)
            r.glDisable(GL_DEPTH_TEST);
        else
            r.glEnable(GL_DEPTH_TEST);
        // A billboard is turned to the camera by its shader, so culling is left off for it.
        if (m.double_sided || m.billboard)
            r.glDisable(GL_CULL_FACE);
        else
            r.glEnable(GL_CULL_FACE);
    }

    void draw_item(const DrawItem& it, Prog& p) {
        set(p, "u_model", it.w);
        r.glBindVertexArray(it.gs->vao);
        const GLenum prim = it.surf->prim == Surface::Prim::Lines ? GL_LINES : GL_TRIANGLES;
        // A count of 0 means a single mesh, which relies on the constant instance values. An empty
        // batch never gets this far, as gather() leaves it out.
        if (it.inst_count > 0) {
            bind_instances(it.inst_vbo);
            r.glDrawElementsInstanced(prim, it.gs->count, GL_UNSIGNED_INT, nullptr, it.inst_count);
            unbind_instances();
        } else {
            r.glDrawElements(prim, it.gs->count, GL_UNSIGNED_INT, nullptr);
        }
        ++*draws;
    }

    // Gathers what the camera can see, culled by the matrix vp.
    void gather(View& v, const QMatrix4x4& vp, bool shadow_pass, std::vector<DrawItem>& out) {
        // Works a node at a time: finds its mesh and batch, tests its box against vp and adds one
        // item a surface or merged group. The shadow pass leaves out emitters and nodes that cast
        // no shadow. Uploads happen here, so the buffers are ready before the first draw of the
        // pass.
        v.world->root.walk([&](Node& n, const QMatrix4x4& w) {
            if (shadow_pass && !n.cast_shadow) return;
            if (n.emitter) {
                if (shadow_pass || !n.emitter->mat) return;
                emitter_item(n, out);
                return;
            }
            MeshPtr mp = n.multi ? n.multi->mesh : n.mesh;
            if (!mp) return;
            GpuMesh* g = mesh(mp);
            if (!g || g->surfs.empty()) return;
            GpuInst* gi = nullptr;
            int count = 0;
            QVector3D lo = g->lo, hi = g->hi;
            if (n.multi) {
                count = n.multi->drawn();
                // Batches that may be thinned in views that ask for it: at least 12 shown, a mesh
                // 3 units high or more, neither folk nor batches with custom data.
                const bool tall =
                    !n.folk && !n.multi->custom_data && count >= 12 && g->hi.y() - g->lo.y() >= 3.0f;
                // A batch whose shown count was set by its scene (Touch::thin) is thinned already.
                if (tall && v.tall_thin < 1.0f && n.multi->visible < 0)
                    count = int(std::ceil(count * v.tall_thin - 1e-6f));
                if (count <= 0) return;
                gi = inst(n.multi);
                // A box with bounds_of below 0 is taken as given. One computed below is marked
                // with the batch's serial and serves until that changes.
                if (n.aabb && (n.bounds_of < 0 || n.bounds_of == n.multi->serial)) {
                    lo = n.aabb->first;
                    hi = n.aabb->second;
                } else {
                    QVector3D a(1e30f, 1e30f, 1e30f), b = -a;
                    // The instances' origins are boxed and the box is grown by the mesh's diagonal
                    // on every side: origins from x = 0 to 10 and a diagonal of 2 give -2 to 12.
                    // All instances count, shown or not, so thinning does not make the box anew.
                    const float rad = std::max((g->hi - g->lo).length(), 0.0f);
                    for (const Instance& in : n.multi->instances) {
                        const QVector3D o = in.xf.origin();
                        a = QVector3D(std::min(a.x(), o.x()), std::min(a.y(), o.y()), std::min(a.z(), o.z()));
                        b = QVector3D(std::max(b.x(), o.x()), std::max(b.y(), o.y()), std::max(b.z(), o.z()));
                    }
                    lo = a - QVector3D(rad, rad, rad);
                    hi = b + QVector3D(rad, rad, rad);
                    n.aabb = std::make_pair(lo, hi);
                    n.bounds_of = n.multi->serial;
                }
            } else if (n.aabb) {
                lo = n.aabb->first;
                hi = n.aabb->second;
            }
            QVector3D wlo, whi;
            world_box(w, lo, hi, wlo, whi);
            // The box is in world space, so vp must map from the world to clip space; the shadow
            // pass gives the light's matrix here.
            if (!box_in_frustum(vp, wlo, whi)) return;
            const QVector3D c = (wlo + whi) * 0.5f;
            // Merged surfaces are drawn together unless the node has a material of its own (or
            // the town program failed, when each is drawn plain in its own colour).
            const bool merged = !n.mat && !g->groups.empty() && shader(SLOT_SHADER, "", blend)->ok;
            for (size_t i = 0; i < g->surfs.size() && i < mp->surfaces.size(); ++i) {
                const Surface& s = mp->surfaces[i];
                Material* sm = n.mat ? n.mat.get() : s.mat ? s.mat.get() : &default_mat;
                GpuSurf* gs = &g->surfs[i];
                if (merged && g->group_of[i] >= 0) {
                    GpuGroup& gr = g->groups[size_t(g->group_of[i])];
                    // The first member stands for the whole group.
                    if (gr.first != i) continue;
                    sm = gr.mat.get();
                    gs = &gr.gs;
                }
                // Lines and see-through surfaces cast no shadow.
                if (shadow_pass &&
                    (s.prim != Surface::Prim::Triangles || sm->blend != Material::Blend::Opaque))
                    continue;
                DrawItem it{&n, w, &s, gs, sm};
                it.inst_vbo = gi ? gi->vbo : 0;
                it.inst_count = count;
                // Measured to the middle of the box, also for a batch, whose instances are thus
                // sorted as one.
                it.dist = (c - cam_pos).length();
                // Either serial changing alone changes this number and with it the shadow
                // signature.
                it.serial = n.multi ? n.multi->serial * 7919 + mp->serial : mp->serial;
                out.push_back(it);
            }
        });
    }

    std::vector<GpuSurf> particle_surf{GpuSurf{}};
    std::vector<std::pair<GLuint, int>> particle_bufs; // per emitter this frame
    size_t particle_next = 0;

    // An emitter's live particles as instance rows (appended to buf); how many.
    static int particle_rows(const Emitter& e, std::vector<float>& buf) {
        int live = 0;
        for (const Emitter::P& p : e.parts) {
            if (p.age < 0) continue;
            // The share of its life the particle has spent, 0 for an emitter without a lifetime.
            const float t = e.lifetime > 0 ? std::clamp(p.age / e.lifetime, 0.0f, 1.0f) : 0.0f;
            // Size runs from grow.x at birth to grow.y at the end: a scale of 2 with grow (1, 3)
            // at half its life gives 2 * (1 + 2 * 0.5) = 4. The row holds this on the diagonal of
            // the transform and the position in its last column.
            const float s = p.scale * (e.grow.x() + (e.grow.y() - e.grow.x()) * t);
            const QVector4D c = e.color_at(t);
            const float row[20] = {s * e.quad_size.x(),
                                   0,
                                   0,
                                   p.pos.x(),
                                   0,
                                   s * e.quad_size.y(),
                                   0,
                                   p.pos.y(),
                                   0,
                                   0,
                                   s,
                                   p.pos.z(),
                                   c.x(),
                                   c.y(),
                                   c.z(),
                                   c.w(),
                                   0,
                                   0,
                                   0,
                                   0};
            buf.insert(buf.end(), row, row + 20);
            ++live;
        }
        return live;
    }

    // An emitter with live particles as a draw; its particles are written when it is drawn.
    void emitter_item(Node& n, std::vector<DrawItem>& out) {
        Emitter& e = *n.emitter;
        const Emitter::P* last = nullptr;
        // A negative age marks a free place. The last live particle stands for the emitter's
        // distance in the sorting.
        for (const auto& p : e.parts)
            if (p.age >= 0) last = &p;
        if (!last) return;
        GpuMesh* g = mesh(quad);
        // The matrix is the identity: the node's own transform is not applied to the particles'
        // positions. They are not tested against the frustum either.
        DrawItem it{&n, QMatrix4x4(), &quad->surfaces[0], &g->surfs[0], e.mat.get()};
        it.emitter = &e;
        it.dist = (last->pos - cam_pos).length();
        out.push_back(it);
    }

    // The particles of emitters next to each other in the drawing order and of one material go
    // into one buffer and one draw, in the same order, so the blend is as with a draw each.
    void draw_particles(const std::vector<DrawItem>& items, size_t from, size_t to) {
        std::vector<float>& buf = scratch;
        buf.clear();
        int live = 0;
        // The items from `from` up to but not including `to` must all be emitters of one material,
        // as the first one's mesh and material serve the whole draw.
        for (size_t i = from; i < to; ++i)
            live += particle_rows(*items[i].emitter, buf);
        if (live == 0) return;
        // Each draw of a frame takes the next buffer of the pool, and render() starts again from
        // the first. The pool grows to the largest number of particle draws that one frame has
        // needed.
        if (particle_next >= particle_bufs.size()) {
            GLuint b = 0;
            r.glGenBuffers(1, &b);
            particle_bufs.push_back({b, 0});
        }
        auto& pb = particle_bufs[particle_next++];
        r.glBindBuffer(GL_ARRAY_BUFFER, pb.first);
        r.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(buf.size() * sizeof(float)), buf.data(), GL_STREAM_DRAW);
        DrawItem it = items[from];
        it.inst_vbo = pb.first;
        it.inst_count = live;
        state_for(*it.mat);
        Prog* p = use(*it.mat);
        draw_item(it, *p);
    }

    // The layers that keep the still casters' depth, made on first use.
    bool make_still() {
        if (still_fbo) return true;
        r.glGenTextures(1, &still_tex);
        r.glBindTexture(GL_TEXTURE_2D_ARRAY, still_tex);
        r.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, SHADOW_SIZE, SHADOW_SIZE, 4, 0,
                       GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        r.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        r.glGenFramebuffers(1, &still_fbo);
        r.glBindFramebuffer(GL_FRAMEBUFFER, still_fbo);
        // The framebuffer has depth alone; with a colour buffer named for drawing or reading it
        // would not be complete.
        r.glDrawBuffer(GL_NONE);
        r.glReadBuffer(GL_NONE);
        return true;
    }

    void shadows(View& v, const Light& sun, float aspect) {
        // Zero until the settings are known to give shadows. After the early return below, the
        // shadow layers keep their old content and frame_uniforms() sends no splits.
        splits = 0;
        // The view, the sun and the four layers each limit the number.
        const int want = std::min({v.shadow_splits, sun.splits, 4});
        const float dist = std::min(sun.shadow_distance, v.shadow_max);
        if (!sun.shadows || want <= 0 || dist <= 0) return;
        splits = want;
        blend = v.blend_splits && sun.blend_splits;
        const float nz = v.cam.near_z;
        for (int i = 0; i < splits; ++i) {
            // Practical split: a blend of logarithmic and even spacing.
            const float f = float(i + 1) / float(splits);
            // With a near plane at 1, a distance of 100 and 2 splits, the first ends at 0.8 * 10 +
            // 0.2 * 50.5 = 18.1. At the last one both parts equal the distance, so the splits
            // cover it fully.
            const float lg = nz * std::pow(dist / nz, f), un = nz + (dist - nz) * f;
            split_far[i] = 0.8f * lg + 0.2f * un;
        }
        for (int i = splits; i < 4; ++i)
            split_far[i] = 0;
        const QVector3D dir = sun.dir.normalized();
        // Dividing by 360 halves the angle on the way to radians: a view of 90 degrees gives tan
        // 45 = 1, and an aspect of 2 makes tan_x 2.
        const float tan_y = std::tan(float(v.cam.fov_deg * M_PI / 360.0)), tan_x = tan_y * aspect;
        const QVector3D right = v.cam.xf.mapVector(QVector3D(1, 0, 0)).normalized();
        const QVector3D up = v.cam.xf.mapVector(QVector3D(0, 1, 0)).normalized();
        r.glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        r.glViewport(0, 0, SHADOW_SIZE, SHADOW_SIZE);
        r.glUseProgram(depth_prog.id);
        r.glEnable(GL_DEPTH_TEST);
        r.glDepthMask(GL_TRUE);
        r.glDisable(GL_BLEND);
        r.glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth away from the light, so that a surface does not shade itself
        // through rounding.
        r.glPolygonOffset(1.5f, 3.0f);
        r.glDisable(GL_CULL_FACE); // thin leaves and open boxes cast from both sides
        std::vector<DrawItem> items;
        for (int i = 0; i < splits; ++i) {
            // Each slice begins where the one before it ends, the first at the camera's near
            // plane.
            const float n0 = i == 0 ? nz : split_far[i - 1], f0 = split_far[i];
            // The slice's bounding sphere.
            QVector3D centre;
            std::vector<QVector3D> corners;
            for (float d : {n0, f0})
                for (int k = 0; k < 4; ++k) {
                    // Bit 0 of k picks the side and bit 1 the height. At distance d the view
                    // reaches tan_x * d to either side.
                    const float sx = (k & 1) ? 1.0f : -1.0f, sy = (k & 2) ? 1.0f : -1.0f;
                    corners.push_back(cam_pos + cam_fwd * d + right * (sx * tan_x * d) +
                                      up * (sy * tan_y * d));
                }
            for (const auto& c : corners)
                centre += c;
            centre /= float(corners.size());
            float rad = 0;
            for (const auto& c : corners)
                rad = std::max(rad, (c - centre).length());
            // Rounded up so that the small differences that come with a turning camera mostly give
            // the same number; the comparison with slice_rad below is exact.
            rad = std::ceil(rad);
            Fit& fit = fits[size_t(i)];
            // A light shining almost straight down or up would be parallel to the usual up vector,
            // and lookAt could build no frame from it.
            const QVector3D lup = std::abs(dir.y()) > 0.99f ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0);
            // The kept sphere holds the slice's sphere as long as the distance of the centres plus
            // the slice's radius is within its own radius. A new Fit has radius 0 and fails this
            // at once.
            if (fit.dir != dir || fit.slice_rad != rad || (centre - fit.centre).length() + rad > fit.rad) {
                // An eighth more than the slice: shadow texels an eighth larger, for a fit that
                // holds while the slice's centre wanders an eighth of its size.
                fit.dir = dir;
                fit.slice_rad = rad;
                // A slice of radius 10 gets 11.25, rounded up to 12, and its centre may then move
                // 2 units. A texel is 24 / 1024 of a unit wide.
                fit.rad = std::ceil(rad * 1.125f);
                // The centre snapped to whole shadow texels in the light's frame, so that a fit
                // made anew moves the shadows by whole texels and they do not crawl.
                QMatrix4x4 lv;
                lv.lookAt(QVector3D(0, 0, 0), dir, lup);
                QVector3D lc = lv.map(centre);
                const float texel = 2 * fit.rad / SHADOW_SIZE;
                lc.setX(std::floor(lc.x() / texel) * texel);
                lc.setY(std::floor(lc.y() / texel) * texel);
                fit.centre = lv.inverted().map(lc);
            }
            const QVector3D snapped = fit.centre;
            rad = fit.rad;
            QMatrix4x4 view;
            // The eye stands 200 units before the sphere and the far plane lies 200 behind it, so
            // casters outside the sphere but in line with the light are drawn too.
            view.lookAt(snapped - dir * (rad + 200), snapped, lup);
            QMatrix4x4 proj;
            proj.ortho(-rad, rad, -rad, rad, 0.1f, 2 * rad + 400);
            const QMatrix4x4 vp = proj * view;
            // Moves clip coordinates from -1..1 to the 0..1 of a texture lookup and of stored
            // depth: -1 becomes 0 and 1 stays 1. shadow_m is set before the split may be skipped,
            // as the lighting needs it either way.
            QMatrix4x4 bias;
            bias.translate(0.5f, 0.5f, 0.5f);
            bias.scale(0.5f);
            shadow_m[i] = bias * vp;
            items.clear();
            gather(v, vp, true, items);
            // A split whose light, casters and their places are as when it was last drawn for
            // this view keeps its depth: a still camera over a still scene draws no shadows.
            // The still casters and the folk are signed apart, so that a split where only folk
            // moved can start from the still casters' kept depth.
            std::uint64_t still = mix_bytes(1469598103934665603ull, vp.constData(), 16 * sizeof(float));
            std::uint64_t moving = still;
            bool any_moving = false;
            for (const DrawItem& it : items) {
                const bool mover = it.node->folk || it.node->moves;
                std::uint64_t& sig = mover ? moving : still;
                any_moving = any_moving || mover;
                // The node's address, its place, the surface, the number shown, the serial and the
                // vertex array: a change in any of them should draw the split again. The vertex
                // array also shows an upload made for another reason than the serial.
                sig = mix_bytes(sig, &it.node, sizeof it.node);
                sig = mix_bytes(sig, it.w.constData(), 16 * sizeof(float));
                sig = mix_bytes(sig, &it.surf, sizeof it.surf);
                sig = mix_bytes(sig, &it.inst_count, sizeof it.inst_count);
                sig = mix_bytes(sig, &it.serial, sizeof it.serial);
                sig = mix_bytes(sig, &it.gs->vao, sizeof it.gs->vao);
            }
            still |= 1; // never 0, which marks no kept depth
            const std::uint64_t sig = mix_bytes(still, &moving, sizeof moving);
            // The frame number grows with each view rendered, so a frame of another view in
            // between breaks the chain, and this view draws its splits anew.
            const bool follows = shadow_frame == frame - 1;
            if (shadow_owner == &v && follows && shadow_sig[size_t(i)] == sig) continue;
            shadow_sig[size_t(i)] = sig;
            const bool ours = still_owner == &v && follows;
            if (!ours) still_sig.fill(0);
            // Still casters unchanged since the last drawing, among moving folk: they are drawn
            // once into the kept layer, which is then copied into the split each frame.
            const bool keep = any_moving && ours && still_seen[size_t(i)] == still && make_still();
            still_seen[size_t(i)] = still;
            // Draws the movers, the still casters or both into whatever layer is attached. The
            // matrices are set here for the plain depth program, which must be in use.
            auto draw_items = [&](bool folk, bool rest) {
                set(depth_prog, "u_view", view);
                set(depth_prog, "u_proj", proj);
                for (const DrawItem& it : items)
                    if (it.node->folk || it.node->moves ? folk : rest) shadow_item(it, view, proj, v);
            };
            if (keep) {
                // The kept layer is drawn only when it holds another set of still casters.
                if (still_sig[size_t(i)] != still) {
                    r.glBindFramebuffer(GL_FRAMEBUFFER, still_fbo);
                    r.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, still_tex, 0, i);
                    r.glClear(GL_DEPTH_BUFFER_BIT);
                    draw_items(false, true);
                    still_sig[size_t(i)] = still;
                }
                r.glBindFramebuffer(GL_READ_FRAMEBUFFER, still_fbo);
                r.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, still_tex, 0, i);
                r.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow_fbo);
                r.glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadow_tex, 0, i);
                r.glDrawBuffer(GL_NONE);
                // The copy replaces the whole layer, so no clear is needed. GL copies depth only
                // with the nearest filter and between equal formats.
                r.glBlitFramebuffer(0, 0, SHADOW_SIZE, SHADOW_SIZE, 0, 0, SHADOW_SIZE, SHADOW_SIZE,
                                    GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                r.glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
                draw_items(true, false);
                continue;
            }
            // Everything goes into the split directly and the kept layer is not refreshed, so it
            // is marked as holding nothing.
            still_sig[size_t(i)] = 0;
            r.glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
            r.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadow_tex, 0, i);
            r.glDrawBuffer(GL_NONE);
            r.glClear(GL_DEPTH_BUFFER_BIT);
            draw_items(true, true);
        }
        r.glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        r.glDisable(GL_POLYGON_OFFSET_FILL);
        r.glDrawBuffer(GL_COLOR_ATTACHMENT0);
        shadow_owner = &v;
        still_owner = &v;
        // Noted also when every split was skipped, so that a still scene goes on keeping its
        // layers from frame to frame.
        shadow_frame = frame;
    }

    // One caster into the bound depth layer, through its own vertex shader if it moves its
    // vertices (the plain depth program is left in use).
    void shadow_item(const DrawItem& it, const QMatrix4x4& view, const QMatrix4x4& proj, View& v) {
        ++v.shadow_draws;
        // With 3 casters and 5 surfaces in view, shadow_draws ends at 3 and draw_calls at 6, the
        // sky included.
        --*draws; // draw_item counts every draw, and these are the shadows'
        if (it.mat->own_shadow && !it.mat->shader.empty()) {
            Prog* dp = depth_of(it.mat->shader, it.mat->defines);
            if (dp->ok) {
                // A different program has its own uniforms, so the light's matrices and the time
                // are set again for it, along with the material's parameters that its vertex
                // shader may read.
                r.glUseProgram(dp->id);
                set(*dp, "u_view", view);
                set(*dp, "u_proj", proj);
                set(*dp, "u_time", float(world->time));
                set_params(*dp, *it.mat);
                draw_item(it, *dp);
                r.glUseProgram(depth_prog.id);
                return;
            }
        }
        seti(depth_prog, "u_billboard", 0);
        draw_item(it, depth_prog);
    }

    // Drawn after the opaque surfaces, so the depth test spares the shading wherever something
    // stands in front, and before the blended ones, which need it as their background.
    void sky() {
        r.glDisable(GL_CULL_FACE);
        r.glEnable(GL_DEPTH_TEST);
        // The depth was cleared to 1, the far plane; a sky lying exactly there passes with
        // less-or-equal but would fail with less. The usual test is set back below.
        r.glDepthFunc(GL_LEQUAL);
        r.glDepthMask(GL_FALSE);
        r.glDisable(GL_BLEND);
        r.glUseProgram(sky_prog.id);
        frame_uniforms(sky_prog);
        const Environment& e = world->env;
        auto lin = [](const QVector4D& c) {
            return QVector3D(srgb_to_linear(c.x()), srgb_to_linear(c.y()), srgb_to_linear(c.z()));
        };
        set(sky_prog, "u_inv_vp", (proj_m * view_m).inverted());
        set(sky_prog, "u_top", lin(e.sky_top));
        set(sky_prog, "u_hor", lin(e.sky_horizon));
        // Below the horizon the sky stands for the ground beyond the end of the ground plane,
        // which the fog has swallowed whole out there: it is the fog's colour, so the fogged far
        // edge of the plane runs into it without a band.
        set(sky_prog, "u_ghor", e.fog ? lin(e.fog_color) : lin(e.ground_horizon));
        set(sky_prog, "u_gbot", e.fog ? lin(e.fog_color) : lin(e.ground_bottom));
        set(sky_prog, "u_curve", e.sky_curve);
        set(sky_prog, "u_fog_sky", lin(e.fog_color));
        set(sky_prog, "u_fog_share", e.fog ? e.fog_sky_affect : 0.0f);
        const Light* sun = world->lights.empty() ? nullptr : &world->lights[0];
        set(sky_prog, "u_sun_dir2", sun ? -sun->dir.normalized() : QVector3D(0, -1, 0));
        set(sky_prog, "u_sun_cos", float(std::cos(e.sun_angle_max * M_PI / 180.0)));
        // Core profile draws need a vertex array even when no attribute is read from it. One
        // triangle covers the screen.
        r.glBindVertexArray(empty_vao);
        r.glDrawArrays(GL_TRIANGLES, 0, 3);
        r.glDepthFunc(GL_LESS);
        ++*draws;
    }

    void render(View& v) {
        // Counted before anything else, as the number tells programs that their shared uniforms
        // are old and tells shadows() which layers follow on.
        ++frame;
        world = v.world;
        v.draw_calls = v.shadow_draws = 0;
        draws = &v.draw_calls;
        particle_next = 0;
        Target& t = target(v);
        const float aspect = float(t.size.width()) / float(t.size.height());
        view_m = v.cam.view();
        proj_m = v.cam.proj(aspect);
        cam_pos = v.cam.xf.map(QVector3D(0, 0, 0));
        cam_fwd = v.cam.xf.mapVector(QVector3D(0, 0, -1)).normalized();
        // Puts the constant instance values in place before the first single mesh of the frame.
        r.glBindVertexArray(empty_vao);
        single_instance();
        // Which build of the programs draws this frame (the same rule as the program's own switch).
        blend = v.blend_splits && !world->lights.empty() && world->lights[0].blend_splits;
        if (!world->lights.empty())
            shadows(v, world->lights[0], aspect);
        else
            splits = 0;
        // The scene into the (multisampled) picture; every fragment shader tone maps its own
        // colour, so there is no float buffer and no extra pass over the screen.
        r.glBindFramebuffer(GL_FRAMEBUFFER, v.msaa > 0 ? t.ms_fbo : t.out_fbo);
        r.glViewport(0, 0, t.size.width(), t.size.height());
        // A clear obeys the depth mask, so depth writing must be on, whatever state the frame
        // begins with.
        r.glDepthMask(GL_TRUE);
        r.glClearColor(0, 0, 0, 1);
        r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The front of a triangle is clockwise here, the opposite of GL's default; the particles'
        // quad is wound the same way.
        r.glFrontFace(GL_CW);
        r.glCullFace(GL_BACK);
        // Opaque, then the sky where nothing stands, then blended from far to near.
        std::vector<DrawItem> items;
        gather(v, proj_m * view_m, false, items);
        std::vector<DrawItem> opaque, blended;
        for (auto& it : items)
            (it.mat->blend == Material::Blend::Opaque ? opaque : blended).push_back(it);
        // By program, the ground last: what stands on it hides much of it from the shading.
        auto rank = [](const DrawItem& d) { return d.mat->shader == "ground3d" ? 1 : 0; };
        // Materials without a shader have an empty name and come first. The sort is stable, so
        // surfaces of one program keep the scene's order.
        std::stable_sort(opaque.begin(), opaque.end(), [&](const DrawItem& a, const DrawItem& b) {
            return rank(a) != rank(b) ? rank(a) < rank(b) : a.mat->shader < b.mat->shader;
        });
        std::stable_sort(blended.begin(), blended.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.dist > b.dist; });
        for (size_t i = 0; i < opaque.size(); ++i) {
            const DrawItem& it = opaque[i];
            if (it.emitter) {
                draw_particles(opaque, i, i + 1);
                continue;
            }
            state_for(*it.mat);
            Prog* p = use(*it.mat);
            draw_item(it, *p);
        }
        sky();
        for (size_t i = 0; i < blended.size();) {
            const DrawItem& it = blended[i];
            if (it.emitter) {
                size_t j = i + 1;
                // Only neighbours in the sorted order are joined: two smoke emitters with a glass
                // surface between them stay two draws, or the glass would be blended in the wrong
                // place.
                while (j < blended.size() && blended[j].emitter && blended[j].mat == it.mat)
                    ++j;
                draw_particles(blended, i, j);
                i = j;
                continue;
            }
            state_for(*it.mat);
            Prog* p = use(*it.mat);
            draw_item(it, *p);
            ++i;
        }
        // Leaves plain settings behind, since the last blended material may have turned depth
        // writing or testing off.
        r.glDepthMask(GL_TRUE);
        r.glDisable(GL_BLEND);
        r.glEnable(GL_DEPTH_TEST);
        r.glEnable(GL_CULL_FACE);
        if (v.msaa > 0) {
            r.glBindFramebuffer(GL_READ_FRAMEBUFFER, t.ms_fbo);
            r.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.out_fbo);
            // Resolves the samples into the single-sampled picture that read() and blit() take.
            // The two rectangles are the same size, as a multisampled source requires.
            r.glBlitFramebuffer(0, 0, t.size.width(), t.size.height(), 0, 0, t.size.width(), t.size.height(),
                                GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        r.glBindVertexArray(0);
        t.drawn = true;
        // Buffers of meshes, textures and batches whose objects are gone.
        if (frame % 120 == 0) sweep();
    }

    // Runs after the last draw of a frame, when no DrawItem is used any more. erase() returns the
    // next entry, so the loops step forward by hand only when nothing was removed.
    void sweep() {
        for (auto it = meshes.begin(); it != meshes.end();)
            if (it->second.src.expired()) {
                drop(it->second);
                it = meshes.erase(it);
            } else
                ++it;
        for (auto it = texs.begin(); it != texs.end();)
            if (it->second.src.expired()) {
                r.glDeleteTextures(1, &it->second.id);
                it = texs.erase(it);
            } else
                ++it;
        for (auto it = insts.begin(); it != insts.end();)
            if (it->second.src.expired()) {
                r.glDeleteBuffers(1, &it->second.vbo);
                it = insts.erase(it);
            } else
                ++it;
    }
};

Renderer::Renderer() : d_(std::make_unique<Impl>(*this)) {}

// The handler is cut off first, because it holds `this`, and destroying the own context later
// would call it on a half-destroyed object. GL objects are deleted only if their context is or can
// be made current.
Renderer::~Renderer() {
    QObject::disconnect(lost_);
    if (ok_ && ctx_ && (own_ctx_ ? make_current() : QOpenGLContext::currentContext() == ctx_))
        d_->release_all();
}

// Asks a short-lived context of its own for the driver's name, or returns an empty string when
// none can be had. No context is current afterwards, so a caller that had one must make it current
// again.
std::string renderer_name() {
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext ctx;
    ctx.setFormat(f);
    QOffscreenSurface surf;
    surf.setFormat(f);
    surf.create();
    if (!ctx.create() || !ctx.makeCurrent(&surf)) return {};
    const auto* name = reinterpret_cast<const char*>(ctx.functions()->glGetString(GL_RENDERER));
    // Copied while the context lives, as the text belongs to GL.
    std::string out = name ? name : "";
    ctx.doneCurrent();
    return out;
}

// Looks for known names of software drivers anywhere in the text, whatever the case: "SwiftShader
// Device" matches "swiftshader". An empty name gives false.
bool software_rasteriser(std::string_view renderer) {
    std::string low(renderer);
    std::transform(low.begin(), low.end(), low.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* word : {"llvmpipe", "softpipe", "swiftshader", "swrast", "software"})
        if (low.find(word) != std::string::npos) return true;
    return false;
}

// Returns a renderer in any case. If no context can be made, tried_ is set while ok_ stays false,
// so render() does nothing and read() gives its plain picture.
std::unique_ptr<Renderer> Renderer::offscreen() {
    auto r = std::make_unique<Renderer>();
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setDepthBufferSize(24);
    r->own_ctx_ = std::make_unique<QOpenGLContext>();
    r->own_ctx_->setFormat(f);
    r->own_surf_ = std::make_unique<QOffscreenSurface>();
    r->own_surf_->setFormat(f);
    r->own_surf_->create();
    if (!r->own_ctx_->create() || !r->own_ctx_->makeCurrent(r->own_surf_.get())) {
        log_line("warning", "3D: no OpenGL context, the 3D views stay plain");
        r->tried_ = true;
        return r;
    }
    r->init();
    return r;
}

// Without a context of its own it changes nothing and only tells whether the one it was set up on
// is current.
bool Renderer::make_current() {
    if (!own_ctx_ || !own_surf_) return QOpenGLContext::currentContext() == ctx_ && ctx_;
    return own_ctx_->makeCurrent(own_surf_.get());
}

// Takes over whichever context is current. tried_ is set before anything can fail, so a failure is
// not repeated and logged each frame; another context or release() allows a new try.
bool Renderer::init() {
    tried_ = true;
    ok_ = false;
    ctx_ = QOpenGLContext::currentContext();
    if (!ctx_) {
        log_line("warning", "3D: no current OpenGL context, the 3D views stay plain");
        return false;
    }
    const QSurfaceFormat f = ctx_->format();
    const bool core = f.profile() == QSurfaceFormat::CoreProfile || f.version() >= qMakePair(3, 3);
    // Compares major and minor as a pair, so 3.2 is refused and 4.0 passes. The GL functions are
    // resolved last, once the context is known to fit.
    if (f.version() < qMakePair(3, 3) || ctx_->isOpenGLES() || !core || !initializeOpenGLFunctions()) {
        log_line("warning", "3D: OpenGL " + std::to_string(f.majorVersion()) + "." +
                                std::to_string(f.minorVersion()) +
                                " cannot give 3.3 core, the 3D views stay plain");
        return false;
    }
    // A lost context takes every GL object with it: forget them and build again on the next draw.
    QObject::disconnect(lost_);
    lost_ = QObject::connect(ctx_, &QOpenGLContext::aboutToBeDestroyed, [this] {
        if (ok_) d_->release_all();
        ok_ = false;
        tried_ = false;
        prepared_ = nullptr;
        // Cleared so that no later comparison is made with the address of a context that is gone.
        ctx_ = nullptr;
    });
    ok_ = d_->init();
    if (!ok_) log_line("warning", "3D: the built-in programs failed, the 3D views stay plain");
    return ok_;
}

// Gives up the GL objects and lets the next render() build them again. The context is not made
// current here; that is for the caller.
void Renderer::release() {
    if (ok_) d_->release_all();
    ok_ = false;
    tried_ = false;
    prepared_ = nullptr;
}

// Sets up what is needed and then draws the view into its own framebuffer; the result is fetched
// with read() or blit(). A view that is hidden or has no world keeps its last picture.
void Renderer::render(View& v) {
    if (!v.shown || !v.world) return;
    if (own_ctx_) make_current();
    if (ctx_ && QOpenGLContext::currentContext() != ctx_ && !own_ctx_) {
        // Another context: what we hold belongs to the old one.
        ok_ = false;
        tried_ = false;
        prepared_ = nullptr;
        d_ = std::make_unique<Impl>(*this);
    }
    if (!tried_) init();
    if (!ok_) return;
    // The last prepared world is remembered, so its tree is walked once. Views of two worlds drawn
    // in turn walk them each time but find the programs in the cache.
    if (v.world != prepared_) {
        // The programs of the way this view draws its shadows (others are built when first used).
        const bool blends = v.blend_splits && !v.world->lights.empty() && v.world->lights[0].blend_splits;
        d_->prepare(v.world->root, blends ? Impl::Blends::yes : Impl::Blends::no);
        prepared_ = v.world;
    }
    d_->render(v);
}

// Builds the programs ahead of the first frame, in both builds, as it is not known here which
// views will show the world.
void Renderer::prepare(World& w) {
    if (own_ctx_) make_current();
    if (!tried_) init();
    if (!ok_) return;
    d_->prepare(w.root, Impl::Blends::both);
    prepared_ = &w;
}

QImage Renderer::read(View& v) {
    const QSize sz = v.size.expandedTo(QSize(1, 1));
    auto it = d_->targets.find(&v);
    // With nothing drawn yet the picture is one plain colour, the horizon's, or grey without a
    // world, in the size the view asks for.
    if (!ok_ || it == d_->targets.end() || !it->second.drawn) {
        QImage img(sz, QImage::Format_RGBA8888);
        const QVector4D c = v.world ? v.world->env.sky_horizon : QVector4D(0.5f, 0.5f, 0.5f, 1);
        img.fill(QColor::fromRgbF(c.x(), c.y(), c.z()));
        return img;
    }
    if (own_ctx_) make_current();
    Target& t = it->second;
    // The size is that of the last frame drawn, which can differ from v.size when the view was
    // resized since.
    QImage img(t.size, QImage::Format_RGBA8888);
    glBindFramebuffer(GL_FRAMEBUFFER, t.out_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, t.size.width(), t.size.height(), GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
    // GL gives the bottom row first and QImage wants the top one, so the rows are turned over.
    return img.mirrored(false, true);
}

// Copies the view's picture into the caller's framebuffer, stretched to `size` if that differs.
// Nothing is copied for a view that has not been rendered. The context must already be current.
void Renderer::blit(View& v, unsigned target, QSize size) {
    auto it = d_->targets.find(&v);
    if (!ok_ || it == d_->targets.end()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.out_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, it->second.size.width(), it->second.size.height(), 0, 0, size.width(),
                      size.height(), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The caller's framebuffer is left bound for both reading and drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

// Waits until GL has carried out everything issued so far.
void Renderer::finish() {
    if (ok_) glFinish();
}

// To be called before a view is destroyed: the cache knows it by address alone, and a new view at
// the same address would take over its picture and its kept shadows. Without ok_ the GL objects
// are not touched and only the entry goes.
void Renderer::forget(const View& v) {
    if (d_->shadow_owner == &v) d_->shadow_owner = nullptr;
    if (d_->still_owner == &v) d_->still_owner = nullptr;
    auto it = d_->targets.find(&v);
    if (it == d_->targets.end()) return;
    if (ok_) d_->drop(it->second);
    d_->targets.erase(it);
}

// Builds the program if need be, without defines and in the build that does not blend splits.
// False also when the renderer itself could not be set up.
bool Renderer::shader_ok(const std::string& name) {
    if (own_ctx_) make_current();
    if (!tried_) init();
    return ok_ && d_->shader(name)->ok;
}

} // namespace zz::gl

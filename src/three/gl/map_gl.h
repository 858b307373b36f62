#pragma once
// MapGl: the world map's side of the renderer. Holds the map's sea, land, road, picture and route
// programs, its noise and terrain textures, the land and road buffers, the textures of the
// painter's pictures and the framebuffer of the still layers, and draws them on GL 3.3 core into
// the control's framebuffer. It takes plain data (the camera, vertex arrays, pictures) and knows
// no widget.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QOpenGLFunctions_3_3_Core>
#include <QPointF>
#include <QRect>
#include <QSizeF>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class QOpenGLFramebufferObject;

namespace zz::gl {

// The map's programs, each read from shaders/<name>.vert and .frag in this order.
inline constexpr std::array<const char*, 5> MAP_SHADERS{"sea", "land", "road", "image", "route"};

// Whether a GL context can be made on this platform at all.
bool context_available();

// The camera and the control for one draw of the map.
struct MapCam {
    QPointF offset;
    double zoom = 1;
    QSizeF size;       // the control, in its own (logical) pixels
    double dpr = 1;    // device pixels a logical one
    float detail = 0;  // the close-in detail of the sea and the land, 0..1
    float quality = 1; // the graphics detail level
    bool roads = false;
    float road_show = 0;
    std::array<float, 4> terrain_rect{};
    QSize device() const { return {int(size.width() * dpr), int(size.height() * dpr)}; }
};

// A picture the painter drew and where it stands now (the control's pixels); `serial` moves on
// each time it is drawn anew, so that it is handed to GL only then.
struct MapPicture {
    const QImage* img = nullptr;
    int serial = 0;
    QRectF at;
};

// A run of the armies' route triangles of one colour, width and dash phase.
struct MapRouteBatch {
    float colour[4]; // premultiplied
    float reach;
    float on, period, phase;
    bool solid;
    int first, count;
};

class MapGl : protected QOpenGLFunctions_3_3_Core {
public:
    // Floats a vertex of the route triangles carry: x, y and four for the shader's coverage.
    static constexpr int ROUTE_FLOATS = 6;
    struct RoadMesh {
        std::vector<float> verts; // x, y, u, v, four colour channels
        std::vector<std::uint32_t> idx;
    };
    // The pictures the map hands over: the surf, the lines, and the overlay under and over the routes.
    enum Slot { shore, lines, overlay, overlay_top, SLOTS };

    MapGl();
    ~MapGl();
    MapGl(const MapGl&) = delete;
    MapGl& operator=(const MapGl&) = delete;

    // Builds everything on the current context; false with the reason when it is not GL 3.3 core
    // or a program is missing or fails to build.
    bool init(const QImage& noise, const QImage& terrain, const RoadMesh& roads, std::string& why);
    // Whether the context's rasterizer runs on the processor.
    bool software() const { return software_; }
    // Frees every GL object; the context must be current.
    void release();

    // The land's triangles: its corners (x, y, r, g, b, a each) and three indices a triangle into
    // them; the first `foreign` indices are the foreign coasts', faded at the edges. Handed over
    // before the next draw of the still layers.
    struct Land {
        std::vector<float> verts;
        std::vector<std::uint32_t> idx;
        int foreign = 0;
    };
    void set_land(Land land);

    // The size of the still layers' framebuffer as last drawn (empty: none yet).
    QSize still_size() const;
    // Draws the still layers (sea at map time sea_t, surf, land, roads, lines) afresh into their
    // framebuffer; `sea_only`: only the sea moved, drawn anew where no shire's land covers it
    // (the stencil the last full draw left), with what lies over it there.
    void draw_still(const MapCam& c, double sea_t, const MapPicture& surf, const MapPicture& lines,
                    bool sea_only = false);
    // Moves the still layers by d device pixels (right, down) and draws only the strips the move
    // uncovered, with the sea at map time sea_t.
    void shift_still(const MapCam& c, QPoint d, double sea_t, const MapPicture& surf,
                     const MapPicture& lines);
    // Copies the still layers into framebuffer `target` (the control's), leaving it bound, with
    // the sea's moving crests at map time sea_t over them (when `crests`).
    void show_still(const MapCam& c, unsigned target, double sea_t, bool crests);

    // Draws anew only the sea of the control's framebuffer `target` as the last frame left it
    // (outside the shires' land: the stencil show_still copied with the crests), leaving it
    // bound: the still layers, the crests at map time sea_t and the slot's picture (sparse) over
    // them; the same pixels as show_still and draw_picture give there. For a frame in which only
    // the crests moved, where the land and what lies over it stay as they are.
    void show_sea(const MapCam& c, unsigned target, double sea_t, Slot slot, const MapPicture& p);
    // Hands a premultiplied picture to the slot's texture when its serial moved: only the tiles
    // that differ from the picture handed over last are sent. Returns those tiles (runs of them,
    // in the picture's pixels): the whole picture when it is new or most of it changed, nothing
    // when it is the same.
    std::vector<QRect> hand_over(Slot s, const MapPicture& p, bool sparse = false);
    // A premultiplied picture drawn over `at` from the slot's texture, handed over first when
    // its serial moved; only its tiles that hold anything when sparse.
    void draw_picture(const MapCam& c, Slot s, const MapPicture& p, bool sparse = false);
    // Keeps the next draws into the control's framebuffer inside r (device pixels, y from the
    // top); an empty r draws everywhere again.
    void cut(const MapCam& c, const QRect& r);
    // The armies' routes through the route shader.
    void draw_routes(const MapCam& c, const std::vector<float>& verts,
                     const std::vector<MapRouteBatch>& batches);

private:
    struct Tex {
        GLuint id = 0;
        QSize size;
        int serial = -1;
        std::vector<QRect> runs; // of a sparse picture: its runs of tiles that hold anything
        // Of a picture handed over by hand_over(): a copy of what the texture holds, and which of
        // its tiles hold anything (by rows of tiles).
        QImage kept;
        std::vector<char> holds;
    };
    // The whole picture into the texture, as new storage.
    void upload_whole(Tex& tex, const QImage& img, bool sparse);
    // The runs of tiles that hold anything, from tex.holds.
    static void make_runs(Tex& tex);
    void begin_draw(const MapCam& c);
    // Texture id over `rect` (the control's pixels; a negative height turns it upside down)
    // through the image program, on the triangles of image_verts_; blended as premultiplied.
    void draw_texture(const MapCam& c, GLuint id, const QRectF& rect, bool blend);
    void upload_land();
    void draw_sea(const MapCam& c, double t, bool crests = false);
    // Whether the sea's crests show at this camera: the wash keeps the layers' cover in its alpha.
    static bool crests_possible(const MapCam& c) { return c.detail > 0.01f; }
    void draw_land(const MapCam& c);
    void draw_layers(const MapCam& c, double sea_t, const MapPicture& surf, const MapPicture& lines);

    std::unique_ptr<QOpenGLShaderProgram> sea_, land_, road_, image_, route_;
    std::unique_ptr<QOpenGLShaderProgram> crests_; // the sea's crests: its program with CRESTS defined
    std::unique_ptr<QOpenGLTexture> noise_, terrain_;
    GLuint vao_empty_ = 0, vao_land_ = 0, vbo_land_ = 0, vao_road_ = 0, vbo_road_ = 0, ibo_road_ = 0;
    GLuint vao_image_ = 0, vbo_image_ = 0, vao_route_ = 0, vbo_route_ = 0;
    std::vector<float> image_verts_; // the pictures' triangles, reused
    Land land_data_;
    bool land_dirty_ = false;
    GLuint ibo_land_ = 0;
    int land_idx_ = 0, road_idx_ = 0;
    int foreign_idx_ = 0;
    std::array<Tex, SLOTS> tex_;
    // The still layers as last drawn; spare is where a move copies them to, shifted.
    std::unique_ptr<QOpenGLFramebufferObject> bg_, spare_;
    QRect clip_;            // in the framebuffer's pixels, GL's way up; empty: no cut
    bool sea_only_ = false; // the draws keep off the shires' land (stencil 1)
    bool software_ = false;
    bool ok_ = false;
};

} // namespace zz::gl

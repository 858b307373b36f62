/*
 * Draws the map in two stages: the still layers go into an offscreen framebuffer, and a shown
 * frame copies them to the target and may add the sea's moving crests. init() must succeed on a
 * current context first, and draw_still() must run before shift_still(), show_still() or
 * show_sea(), which read its framebuffer. Besides colour, the stages share a stencil, where 1
 * marks the shires' land, and an alpha that tells the crests how far the sea is covered.
 * begin_draw() turns the shared clip_ and sea_only_ into scissor and stencil state. Pictures pass
 * through one texture a slot, refreshed by serial.
 */
#include "three/gl/map_gl.h"
#include "zz_paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QByteArray>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QVector2D>
#include <QVector4D>

#include "media/res.h"
#include "three/gl/renderer.h"

namespace zz::gl {

namespace {

// In this file the result only names the place in program()'s failure message; the sources
// themselves come through shader_source().
std::string shader_root() {
    std::string root = Res::root();
#ifdef ZZ_SOURCE_DIR
    if (root.empty()) root = ZZ_SOURCE_DIR; // the source tree, in a development build
#endif
    return root;
}

// A program of shaders/<base>.vert and .frag; `define` (when given) is defined in the fragment
// shader, on the line after its #version.
std::unique_ptr<QOpenGLShaderProgram> program(const std::string& base, std::string& why,
                                              const char* define = nullptr) {
    auto p = std::make_unique<QOpenGLShaderProgram>();
    const std::string vs = shader_source(base + ".vert");
    std::string fs = shader_source(base + ".frag");
    // An empty source stays empty, or the inserted define would hide it from the check for a
    // missing file below.
    if (define && !fs.empty()) {
        // GLSL wants #version ahead of everything else, so the define goes after the first
        // newline: with "#version 330 core" the newline is at 17 and the text goes in at 18. A
        // source that does not begin with #version gets it at the very start.
        const std::size_t eol = fs.rfind("#version", 0) == 0 ? fs.find('\n') : std::string::npos;
        fs.insert(eol == std::string::npos ? 0 : eol + 1, std::string("#define ") + define + "\n");
    }
    if (vs.empty() || fs.empty()) {
        why = shader_root() + "/shaders/" + base + (vs.empty() ? ".vert" : ".frag") + " is missing";
        return nullptr;
    }
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vs.c_str()) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fs.c_str()) || !p->link()) {
        why = "shaders/" + base + ": " + p->log().simplified().toStdString();
        return nullptr;
    }
    return p;
}

// Side of the overlay's tiles, in pixels: only those with anything in them are drawn.
constexpr int TILE = 64;

// Appends two triangles as six bare x, y corners, so a quad adds 12 floats. draw_texture() relies
// on this when it divides the float count by 2 to get its vertex count.
void add_quad(std::vector<float>& v, float x0, float y0, float x1, float y1) {
    v.insert(v.end(), {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1});
}

// Whether any pixel of img inside r is not fully transparent.
bool holds_any(const QImage& img, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // A pixel is tested as one 32-bit word: premultiplied, a fully transparent pixel is zero
        // in all four channels. r must lie inside img and the image must have 32 bits a pixel;
        // neither is checked here.
        const auto* row = reinterpret_cast<const quint32*>(img.constScanLine(y)) + r.left();
        for (int x = 0; x < r.width(); ++x)
            if (row[x]) return true;
    }
    return false;
}

} // namespace

bool context_available() {
    // The trial context is made once, on the first call, and destroyed when the lambda returns;
    // later calls get the remembered answer.
    static const bool ok = [] {
        QOpenGLContext ctx;
        return ctx.create();
    }();
    return ok;
}

MapGl::MapGl() = default;

MapGl::~MapGl() {
    // Without a current context the GL objects go with the context itself.
    if (ok_ && QOpenGLContext::currentContext()) release();
}

// The exits with false all come before the first texture, vertex array or buffer is made. A failed
// call therefore has only programs to undo, and it does so itself, since release() does nothing
// while ok_ is false.
bool MapGl::init(const QImage& noise, const QImage& terrain, const RoadMesh& roads, std::string& why) {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    // Versions compare as pairs, major first: 3.2 is refused, 4.0 passes although its minor number
    // is below 3.
    const auto fmt = ctx ? ctx->format() : QSurfaceFormat();
    if (!ctx || ctx->isOpenGLES() || fmt.version() < qMakePair(3, 3)) {
        why = "GL below 3.3";
        return false;
    }
    if (!initializeOpenGLFunctions()) {
        why = "GL 3.3 functions are not available";
        return false;
    }
    std::unique_ptr<QOpenGLShaderProgram>* progs[] = {&sea_, &land_, &road_, &image_, &route_};
    // progs and MAP_SHADERS are paired by index. The assertion catches a difference in length but
    // not in order, so a new program must take the same place in both.
    static_assert(std::size(progs) == MAP_SHADERS.size());
    for (std::size_t i = 0; i < MAP_SHADERS.size(); ++i)
        if (!(*progs[i] = program(MAP_SHADERS[i], why))) break;
    // route_ is last in the list and the loop stops at the first failure, so a set route_ means
    // that all five were built. crests_ then stays null after any failure, and one test covers all
    // six programs.
    if (route_) crests_ = program("sea", why, "CRESTS");
    if (!crests_) {
        for (auto* p : progs)
            p->reset();
        return false;
    }
    // glGetString may return null, which becomes an empty name and counts as hardware. The name is
    // lowered first because the comparisons are case-sensitive.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const QByteArray soft = QByteArray(renderer ? renderer : "").toLower();
    software_ = soft.contains("llvmpipe") || soft.contains("softpipe") || soft.contains("swrast") ||
                soft.contains("swiftshader");
    // The filters below read only the base level, so no mipmaps are needed. The noise repeats
    // beyond its edges, while the terrain is clamped so that its border does not blend with the
    // opposite side.
    noise_ = std::make_unique<QOpenGLTexture>(noise, QOpenGLTexture::DontGenerateMipMaps);
    noise_->setWrapMode(QOpenGLTexture::Repeat);
    noise_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    terrain_ = std::make_unique<QOpenGLTexture>(terrain, QOpenGLTexture::DontGenerateMipMaps);
    terrain_->setWrapMode(QOpenGLTexture::ClampToEdge);
    terrain_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);

    // The core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes; draw_sea() binds this one for that reason.
    glGenVertexArrays(1, &vao_empty_);
    glGenVertexArrays(1, &vao_image_);
    glGenBuffers(1, &vbo_image_);
    glBindVertexArray(vao_image_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_image_);
    glEnableVertexAttribArray(0);
    // The attribute remembers the buffer bound at this moment. draw_texture() can later give
    // vbo_image_ new storage without describing the layout again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenVertexArrays(1, &vao_route_);
    glGenBuffers(1, &vbo_route_);
    glBindVertexArray(vao_route_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_route_);
    // Six floats make a stride of 24 bytes: the position at byte 0 and the four coverage values at
    // byte 8.
    constexpr GLsizei route_stride = ROUTE_FLOATS * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, route_stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, route_stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    // Only the names are made here: upload_land() describes the layout and fills the buffers when
    // the land is first drawn.
    glGenVertexArrays(1, &vao_land_);
    glGenBuffers(1, &vbo_land_);
    glGenBuffers(1, &ibo_land_);

    glGenVertexArrays(1, &vao_road_);
    glGenBuffers(1, &vbo_road_);
    glGenBuffers(1, &ibo_road_);
    glBindVertexArray(vao_road_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_road_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(roads.verts.size() * sizeof(float)), roads.verts.data(),
                 GL_STATIC_DRAW);
    // The index buffer's binding belongs to the vertex array, so this must happen while vao_road_
    // is bound; draw_land() then binds the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_road_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(roads.idx.size() * sizeof(std::uint32_t)),
                 roads.idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // A road vertex takes 32 bytes: x, y at byte 0, u, v at 8 and the colour at 16.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    road_idx_ = int(roads.idx.size());
    // Set last, because release() and the destructor take ok_ to mean that everything above
    // exists.
    ok_ = true;
    return true;
}

// Returns at once unless init() succeeded, so a second call has no effect. The owning pointers are
// reset here, rather than left to the destructor, because freeing their GL objects needs the
// current context.
void MapGl::release() {
    if (!ok_) return;
    bg_.reset();
    spare_.reset();
    noise_.reset();
    terrain_.reset();
    sea_.reset();
    crests_.reset();
    land_.reset();
    road_.reset();
    image_.reset();
    route_.reset();
    const GLuint vaos[] = {vao_empty_, vao_land_, vao_road_, vao_image_, vao_route_};
    glDeleteVertexArrays(5, vaos);
    const GLuint bufs[] = {vbo_land_, ibo_land_, vbo_road_, ibo_road_, vbo_image_, vbo_route_};
    glDeleteBuffers(6, bufs);
    for (Tex& t : tex_) {
        if (t.id) glDeleteTextures(1, &t.id);
        // A fresh Tex has id 0, so the next picture for the slot is uploaded whole whatever its
        // serial.
        t = Tex();
    }
    vao_empty_ = vao_land_ = vbo_land_ = ibo_land_ = vao_road_ = vbo_road_ = ibo_road_ = 0;
    vao_image_ = vbo_image_ = vao_route_ = vbo_route_ = 0;
    land_idx_ = road_idx_ = foreign_idx_ = 0;
    ok_ = false;
}

// Makes no GL call, so no context need be current. The data waits for draw_land(), and a second
// call before that replaces the first.
void MapGl::set_land(Land land) {
    land_data_ = std::move(land);
    land_dirty_ = true;
}

void MapGl::upload_land() {
    land_dirty_ = false;
    glBindVertexArray(vao_land_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_land_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(land_data_.verts.size() * sizeof(float)),
                 land_data_.verts.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_land_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(land_data_.idx.size() * sizeof(std::uint32_t)),
                 land_data_.idx.data(), GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    land_idx_ = int(land_data_.idx.size());
    // Clamped so that the two draws in draw_land() split the index buffer without leaving it. With
    // 300 indices and foreign at 90, the first draws 90 and the second 210; a foreign of 400 gives
    // 300 and 0.
    foreign_idx_ = std::clamp(land_data_.foreign, 0, land_idx_);
}

// Sets the state that the draws share, so each draw calls it first and then makes its own changes;
// called later, it would undo them. Blending is left alone, and each draw sets it.
void MapGl::begin_draw(const MapCam& c) {
    const QSize dev = c.device();
    glViewport(0, 0, GLsizei(dev.width()), GLsizei(dev.height()));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (sea_only_) {
        glEnable(GL_STENCIL_TEST);
        // In a sea-only pass the stencil is read but not written: pixels marked 1 are skipped, and
        // the marks stay for later frames.
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, 0, 0xff);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    if (clip_.isEmpty()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip_.x(), clip_.y(), clip_.width(), clip_.height());
    }
}

void MapGl::draw_sea(const MapCam& c, double t, bool crests) {
    begin_draw(c);
    if (crests) {
        // Added outside the shires' land (the stencil kept with the picture), where the layers
        // over the sea leave it uncovered; the picture is opaque after it (the shires' land is).
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glEnable(GL_BLEND);
        // The colour is added in proportion to what is left uncovered: where the layers' alpha is
        // 0.25, three quarters of the crest's colour go on. The alpha is replaced by the shader's
        // own.
        glBlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE, GL_ZERO);
    } else {
        glDisable(GL_BLEND);
    }
    auto& s = crests ? *crests_ : *sea_;
    s.bind();
    glActiveTexture(GL_TEXTURE0);
    noise_->bind(0);
    s.setUniformValue("noise_tex", 0);
    s.setUniformValue("offset", QVector2D(c.offset));
    s.setUniformValue("zoom", float(c.zoom));
    s.setUniformValue("view_size", QVector2D(float(c.size.width()), float(c.size.height())));
    s.setUniformValue("detail", c.detail);
    s.setUniformValue("time", float(t));
    // crests_possible() decides here and again in show_still(), so both agree on what the kept
    // alpha means. A detail of exactly 0.01 still counts as no crests and gives 1.
    s.setUniformValue("wash_alpha", crests_possible(c) ? 0.0f : 1.0f);
    glBindVertexArray(vao_empty_);
    // No attribute is enabled in this vertex array, so the vertex shader has to make the three
    // corners itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    s.release();
    glBindTexture(GL_TEXTURE_2D, 0);
    // When show_sea() is drawing, the picture that follows goes through begin_draw(), which turns
    // the test on again from sea_only_.
    if (crests) glDisable(GL_STENCIL_TEST);
}

void MapGl::draw_land(const MapCam& c) {
    begin_draw(c);
    glEnable(GL_BLEND);
    // The colours here are not premultiplied, so they are scaled by their alpha, but the alpha
    // itself is not: 0.5 over 0.5 gives 0.75, the true cover. Scaled as well, it would stay at 0.5
    // and the crests would show through too strongly.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (land_dirty_) upload_land();
    const QVector2D off(c.offset);
    const QVector2D view{float(c.size.width()), float(c.size.height())};
    const auto& rect = c.terrain_rect;
    auto& l = *land_;
    l.bind();
    noise_->bind(0);
    terrain_->bind(1);
    l.setUniformValue("noise_tex", 0);
    l.setUniformValue("terrain", 1);
    l.setUniformValue("terrain_rect", QVector4D(rect[0], rect[1], rect[2], rect[3]));
    l.setUniformValue("quality", c.quality);
    l.setUniformValue("detail", c.detail);
    l.setUniformValue("offset", off);
    l.setUniformValue("zoom", float(c.zoom));
    l.setUniformValue("view_size", view);
    glBindVertexArray(vao_land_);
    // The foreign coasts fade into the sea; the shires' land is opaque and marks the stencil, so
    // that the sea's next steps are drawn only around it.
    glDrawElements(GL_TRIANGLES, foreign_idx_, GL_UNSIGNED_INT, nullptr);
    // A sea-only pass leaves this land out because its pixels are still in the framebuffer. The
    // foreign coasts above are drawn again, since the sea beneath them was.
    if (!sea_only_) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xff);
        glStencilFunc(GL_ALWAYS, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // The start is a byte offset into the index buffer: after 90 foreign indices of 4 bytes
        // each it is 360.
        glDrawElements(GL_TRIANGLES, land_idx_ - foreign_idx_, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(std::uintptr_t(foreign_idx_) * sizeof(std::uint32_t)));
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0);
        glDisable(GL_STENCIL_TEST);
    }
    l.release();
    if (c.roads && road_idx_ > 0) {
        auto& r = *road_;
        r.bind();
        // The noise texture is still on unit 0 from the land; l.release() lets go of the program
        // only.
        r.setUniformValue("noise_tex", 0);
        r.setUniformValue("show", c.road_show);
        r.setUniformValue("offset", off);
        r.setUniformValue("zoom", float(c.zoom));
        r.setUniformValue("view_size", view);
        glBindVertexArray(vao_road_);
        // Depth serves only to sort the roads among themselves, so it starts afresh here. With
        // GL_LESS a later triangle at an equal depth is refused, so overlapping pieces of one
        // depth are not blended twice.
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDrawElements(GL_TRIANGLES, road_idx_, GL_UNSIGNED_INT, nullptr);
        glDisable(GL_DEPTH_TEST);
        r.release();
    }
    glBindVertexArray(0);
    // terrain_->bind(1) left unit 1 active. Both units are emptied, and unit 0 is made active
    // again, which is where the single-texture draws work.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void MapGl::upload_whole(Tex& tex, const QImage& img, bool sparse) {
    // Set before make_runs(), which works out the tile grid from it.
    tex.size = img.size();
    glActiveTexture(GL_TEXTURE0);
    if (tex.id == 0) {
        glGenTextures(1, &tex.id);
        glBindTexture(GL_TEXTURE_2D, tex.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, tex.id);
    }
    // A software GL pays for every pixel a picture covers, so a mostly empty one is drawn by its
    // runs of tiles that hold anything: the empty ones would leave what lies under them as it is.
    // The runs are found when the picture is handed over and kept with its texture.
    const int cols = (img.width() + TILE - 1) / TILE, rows = (img.height() + TILE - 1) / TILE;
    // Every tile counts as filled unless the picture is sparse, when each is tested below.
    tex.holds.assign(std::size_t(cols * rows), 1);
    if (sparse)
        for (int ty = 0; ty < rows; ++ty)
            for (int tx = 0; tx < cols; ++tx) {
                const QRect t = QRect(tx * TILE, ty * TILE, TILE, TILE) & img.rect();
                // A texel beyond the tile's edge counts too: drawn stretched or off the pixel
                // grid, the tile's pixels blend in their neighbours' texels.
                tex.holds[std::size_t(ty * cols + tx)] =
                    holds_any(img, t.adjusted(-1, -1, 1, 1) & img.rect());
            }
    make_runs(tex);
    // Without runs a sparse draw has no triangles at all. A slot's picture must therefore be given
    // the same `sparse` in hand_over() and in draw_picture().
    if (!sparse) tex.runs.clear();
    // 32-bit premultiplied pixels are B, G, R, A in memory on a little-endian machine:
    // GL takes them as they are, with no conversion.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length is counted in pixels, so the bytes of a line are divided by 4; this lets GL
    // step over any padding at a line's end.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(img.bytesPerLine() / 4));
    // Given whole as new storage: changing a texture that the last frame still draws from
    // makes a software GL copy or wait.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, img.constBits());
    // Unpack settings belong to the context, not the texture: left set, this one would skew the
    // next upload of another width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void MapGl::make_runs(Tex& tex) {
    tex.runs.clear();
    // Rounded up so that a partial tile counts: a width of 130 gives (130 + 63) / 64 = 3 columns,
    // the last 2 pixels wide.
    const int cols = (tex.size.width() + TILE - 1) / TILE;
    if (cols <= 0) return;
    const QRect all(QPoint(0, 0), tex.size);
    for (std::size_t i = 0; i < tex.holds.size(); ++i) {
        if (!tex.holds[i]) continue;
        const QRect t = QRect(int(i) % cols * TILE, int(i) / cols * TILE, TILE, TILE) & all;
        // Tiles come row by row from the left, so only the last run can be extended, and only
        // within its row. QRect's right() is inclusive: columns 0, 1 and 3 of a picture 256 wide
        // give runs over pixels 0 to 127 and 192 to 255.
        if (!tex.runs.empty() && tex.runs.back().top() == t.top() && tex.runs.back().right() + 1 == t.left())
            tex.runs.back().setRight(t.right());
        else
            tex.runs.push_back(t);
    }
}

// The serial alone decides whether the picture is looked at: an image repainted under an unchanged
// serial is not noticed.
std::vector<QRect> MapGl::hand_over(Slot slot, const MapPicture& p, bool sparse) {
    Tex& tex = tex_[slot];
    if (tex.id != 0 && tex.serial == p.serial) return {};
    tex.serial = p.serial;
    const QImage& img = *p.img;
    const auto whole = [&] {
        upload_whole(tex, img, sparse);
        // A deep copy, so that painting into the same image later does not change the record of
        // what the texture holds.
        tex.kept = img.copy();
        return std::vector<QRect>{img.rect()};
    };
    // Tiles can be compared only with a copy of the same size and format. draw_picture() empties
    // the copy when it uploads by itself, which also leads to a whole upload here.
    if (tex.id == 0 || tex.size != img.size() || tex.kept.size() != img.size() ||
        tex.kept.format() != img.format())
        return whole();
    // Which tiles differ from what the texture holds.
    const int cols = (img.width() + TILE - 1) / TILE, rows = (img.height() + TILE - 1) / TILE;
    std::vector<char> moved(std::size_t(cols * rows), 0);
    int n = 0;
    // Most of it moved (a pan, a zoom): new storage for the whole is cheaper than many pieces,
    // and the rest need not be compared.
    for (int ty = 0; ty < rows && 2 * n <= cols * rows; ++ty)
        for (int y = ty * TILE; y < std::min(img.height(), (ty + 1) * TILE); ++y) {
            const auto* a = reinterpret_cast<const quint32*>(img.constScanLine(y));
            const auto* b = reinterpret_cast<const quint32*>(tex.kept.constScanLine(y));
            for (int tx = 0; tx < cols; ++tx) {
                char& m = moved[std::size_t(ty * cols + tx)];
                if (m) continue;
                const int x0 = tx * TILE, w = std::min(TILE, img.width() - x0);
                // Only the tile's own pixels are compared, never the line's padding: in a picture
                // 130 wide, the third column compares 2 pixels, or 8 bytes.
                if (std::memcmp(a + x0, b + x0, std::size_t(w) * 4) != 0) {
                    m = 1;
                    ++n;
                }
            }
        }
    // The new serial is already stored, so the next call with it returns before comparing
    // anything.
    if (n == 0) return {};
    // Half is still sent in pieces: of 12 tiles, 6 go as pieces and a seventh makes it whole. The
    // search may have stopped early by then, so `moved` is complete only when this test fails.
    if (2 * n > cols * rows) return whole();
    std::vector<QRect> out;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(img.bytesPerLine() / 4));
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols;) {
            if (!moved[std::size_t(ty * cols + tx)]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < cols && moved[std::size_t(ty * cols + end)])
                ++end;
            const QRect r = QRect(tx * TILE, ty * TILE, (end - tx) * TILE, TILE) & img.rect();
            // The data pointer stays at the image's first pixel, and GL steps to the piece by
            // these two skips and the row length.
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x());
            glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y());
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x(), r.y(), r.width(), r.height(), GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, img.constBits());
            // The copy must follow the texture piece by piece, or the next comparison would be
            // made against old pixels and miss changes.
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(tex.kept.scanLine(y) + r.x() * 4, img.constScanLine(y) + r.x() * 4,
                            std::size_t(r.width()) * 4);
            out.push_back(r);
            tx = end;
        }
    // The skips would otherwise shift the start of every later upload, including those in
    // upload_whole().
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (sparse) {
        // A changed tile may fill or empty itself and, by its edge, its neighbours.
        for (int ty = 0; ty < rows; ++ty)
            for (int tx = 0; tx < cols; ++tx) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int x = tx + dx, y = ty + dy;
                        near = x >= 0 && y >= 0 && x < cols && y < rows && moved[std::size_t(y * cols + x)];
                    }
                // With no change in the tile or the eight around it, its one-texel border is the
                // same too, so the earlier answer holds.
                if (!near) continue;
                const QRect t = QRect(tx * TILE, ty * TILE, TILE, TILE) & img.rect();
                tex.holds[std::size_t(ty * cols + tx)] =
                    holds_any(img, t.adjusted(-1, -1, 1, 1) & img.rect());
            }
        make_runs(tex);
    }
    return out;
}

void MapGl::draw_picture(const MapCam& c, Slot slot, const MapPicture& p, bool sparse) {
    Tex& tex = tex_[slot];
    if (tex.id == 0 || tex.serial != p.serial) {
        tex.serial = p.serial;
        // The texture is about to stop matching the copy. Emptying it makes the next hand_over()
        // with a new serial send the whole picture instead of comparing with stale pixels.
        tex.kept = QImage();
        upload_whole(tex, *p.img, sparse);
    }
    const QRectF& rect = p.at;
    auto& v = image_verts_;
    v.clear();
    if (sparse && !tex.size.isEmpty()) {
        // Scales the picture's pixels to where it stands. The added 1 makes up for the inclusive
        // right and bottom: a picture 256 wide shown at 128 has kx 0.5, and a run over pixels 64
        // to 127 covers 32 to 64. The empty size is kept out because it would divide by zero.
        const double kx = rect.width() / tex.size.width(), ky = rect.height() / tex.size.height();
        for (const QRect& t : tex.runs)
            add_quad(v, float(rect.x() + t.left() * kx), float(rect.y() + t.top() * ky),
                     float(rect.x() + (t.right() + 1) * kx), float(rect.y() + (t.bottom() + 1) * ky));
    } else {
        add_quad(v, float(rect.left()), float(rect.top()), float(rect.right()), float(rect.bottom()));
    }
    draw_texture(c, tex.id, rect, true);
}

void MapGl::draw_texture(const MapCam& c, GLuint id, const QRectF& rect, bool blend) {
    const auto& v = image_verts_;
    // A sparse picture with nothing in it ends here, before any GL state is touched.
    if (v.empty()) return;
    begin_draw(c);
    if (blend) {
        glEnable(GL_BLEND);
        // One function serves colour and alpha, so the alpha gathers cover as the colours blend,
        // which the crests later depend on.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    auto& s = *image_;
    s.bind();
    s.setUniformValue("image", 0);
    s.setUniformValue("rect",
                      QVector4D(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height())));
    s.setUniformValue("view_size", QVector2D(float(c.size.width()), float(c.size.height())));
    glBindVertexArray(vao_image_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_image_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 2));
    glBindVertexArray(0);
    s.release();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void MapGl::show_sea(const MapCam& c, unsigned target, double sea_t, Slot slot, const MapPicture& p) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    sea_only_ = true; // every draw below keeps off the shires' land (the stencil kept with the frame)
    // The still layers copied as they stand (a picture from the framebuffer's texture, whose
    // first row is the bottom one), the crests over them, then the picture.
    const QSizeF sz = c.size;
    image_verts_.clear();
    add_quad(image_verts_, 0, 0, float(sz.width()), float(sz.height()));
    // The negative height turns the rectangle over: with a height h, the control's top at y 0 lies
    // at (0 - h) / -h = 1, the texture's last row, which is the top in GL. Without blending the
    // kept alpha is copied as well, ready for the crests drawn next.
    draw_texture(c, bg_->texture(), QRectF(0, sz.height(), sz.width(), -sz.height()), false);
    draw_sea(c, sea_t, true);
    draw_picture(c, slot, p, true);
    sea_only_ = false;
    glDisable(GL_STENCIL_TEST);
}

void MapGl::cut(const MapCam& c, const QRect& r) {
    if (r.isEmpty()) {
        clip_ = QRect();
        return;
    }
    const int h = c.device().height();
    // Turns a y from the top into GL's from the bottom: at a device height of 600, a rectangle at
    // y 100 and 50 high starts at 600 - 100 - 50 = 450.
    clip_ = QRect(r.x(), h - r.y() - r.height(), r.width(), r.height());
}

void MapGl::draw_routes(const MapCam& c, const std::vector<float>& verts,
                        const std::vector<MapRouteBatch>& batches) {
    if (verts.empty()) return;
    begin_draw(c);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    auto& s = *route_;
    s.bind();
    s.setUniformValue("view_size", QVector2D(float(c.size.width()), float(c.size.height())));
    glBindVertexArray(vao_route_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_route_);
    // All batches share one upload. Their `first` and `count` are in vertices of ROUTE_FLOATS
    // floats, not in floats, and must stay within verts.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    for (const auto& b : batches) {
        if (b.count == 0) continue;
        s.setUniformValue("colour", QVector4D(b.colour[0], b.colour[1], b.colour[2], b.colour[3]));
        s.setUniformValue("reach", b.reach);
        s.setUniformValue("on", b.on);
        s.setUniformValue("period", b.period);
        s.setUniformValue("phase", b.phase);
        s.setUniformValue("solid", b.solid ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glBindVertexArray(0);
    s.release();
}

// An empty size also means that shift_still() and show_still() may not be called yet, as both use
// the framebuffer unchecked.
QSize MapGl::still_size() const {
    return bg_ ? bg_->size() : QSize();
}

void MapGl::draw_layers(const MapCam& c, double sea_t, const MapPicture& surf, const MapPicture& lines) {
    if (!sea_only_) {
        // Within the cut, when there is one: the stencil starts with no land marked.
        begin_draw(c);
        // glClear obeys both the stencil mask and the scissor. A mask of 0 would leave the old
        // marks standing, and the scissor keeps shift_still() from wiping the marks outside the
        // strip being drawn.
        glStencilMask(0xff);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilMask(0);
    }
    // The order is from the bottom up. This sea is drawn without blending and covers the whole
    // cut, so the colours need no clearing first.
    draw_sea(c, sea_t);
    draw_picture(c, shore, surf, true);
    draw_land(c);
    draw_picture(c, Slot::lines, lines, true);
}

void MapGl::draw_still(const MapCam& c, double sea_t, const MapPicture& surf, const MapPicture& lines,
                       bool sea_only) {
    const QSize dev = c.device();
    // A new framebuffer holds no land marks, so a sea-only draw makes sense only at the size of an
    // earlier full one.
    if (!bg_ || bg_->size() != dev)
        bg_ = std::make_unique<QOpenGLFramebufferObject>(dev, QOpenGLFramebufferObject::CombinedDepthStencil);
    bg_->bind();
    sea_only_ = sea_only;
    draw_layers(c, sea_t, surf, lines);
    sea_only_ = false;
    glDisable(GL_STENCIL_TEST);
    // The mask also governs clearing: left at 0, it would keep later stencil clears from having
    // any effect.
    glStencilMask(0xff);
}

void MapGl::shift_still(const MapCam& c, QPoint d, double sea_t, const MapPicture& surf,
                        const MapPicture& lines) {
    const QSize dev = bg_->size();
    const int w = dev.width(), h = dev.height();
    const int dx = d.x(), dy = d.y();
    // Copying between overlapping areas of one framebuffer is undefined in GL, so the move goes
    // through a second one of the same size.
    if (!spare_ || spare_->size() != dev)
        spare_ =
            std::make_unique<QOpenGLFramebufferObject>(dev, QOpenGLFramebufferObject::CombinedDepthStencil);
    // What stays in view moves by the pan: right by dx, down by dy (GL counts rows upward).
    const int sx0 = std::max(0, -dx), sx1 = std::min(w, w - dx);
    // At 800 by 600 with a pan of 30 right and 20 down, x 0 to 770 and y 20 to 600 are copied to x
    // 30 to 800 and y 0 to 580.
    const int sy0 = std::max(0, dy), sy1 = std::min(h, h + dy);
    // A blit obeys the scissor, so a cut left on would copy only part of the layers.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, bg_->handle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, spare_->handle());
    glBlitFramebuffer(sx0, sy0, sx1, sy1, sx0 + dx, sy0 - dy, sx1 + dx, sy1 - dy,
                      GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    // The old framebuffer becomes the spare for the next move, so panning at one size makes no new
    // ones.
    std::swap(bg_, spare_);
    bg_->bind();
    // Only the strips the pan uncovered are drawn, with the sea at the time of the rest.
    std::vector<QRect> strips;
    if (dx > 0) strips.emplace_back(0, 0, dx, h);
    if (dx < 0) strips.emplace_back(w + dx, 0, -dx, h);
    // The level strips leave out the columns already taken by the upright one, so the corner is
    // not drawn twice. In the pan of 30 and 20 above, the strips are x 0 to 30 at full height, and
    // x 30 to 800 by y 580 to 600.
    const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
    if (dy > 0 && x1 > x0) strips.emplace_back(x0, h - dy, x1 - x0, dy);
    if (dy < 0 && x1 > x0) strips.emplace_back(x0, 0, x1 - x0, -dy);
    for (const QRect& r : strips) {
        // The strips are already counted from the bottom, so they go straight into clip_ without
        // the turn that cut() makes.
        clip_ = r;
        draw_layers(c, sea_t, surf, lines);
    }
    // This also ends any cut() set before the call.
    clip_ = QRect();
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(0xff);
}

void MapGl::show_still(const MapCam& c, unsigned target, double sea_t, bool crests) {
    const QSize dev = bg_->size();
    // Set by hand because a blit does not pass through begin_draw(); it confines the copy to the
    // cut.
    if (clip_.isEmpty()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip_.x(), clip_.y(), clip_.width(), clip_.height());
    }
    // A straight copy (the stencil of the shires' land with it, for the crests).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, bg_->handle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // GL accepts only GL_NEAREST when the stencil is copied. Source and destination are the same
    // size, so nothing is scaled either way.
    glBlitFramebuffer(0, 0, dev.width(), dev.height(), 0, 0, dev.width(), dev.height(),
                      GL_COLOR_BUFFER_BIT | (crests ? GL_STENCIL_BUFFER_BIT : 0), GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    if (crests) {
        draw_sea(c, sea_t, true);
        return;
    }
    // The kept alpha is the layers' cover of the sea (when the crests may be drawn over it): the
    // control's picture is opaque.
    if (!crests_possible(c)) return;
    if (!clip_.isEmpty()) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip_.x(), clip_.y(), clip_.width(), clip_.height());
    }
    // With only alpha writable, the clear sets it to 1 and leaves the copied colours alone. The
    // mask must be opened again afterwards, or later draws would change nothing but alpha.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace zz::gl

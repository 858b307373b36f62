#pragma once
// MapView: the world map of the game screen. Shows the isles with every shire, settlement, site,
// army, cart and scout; pans and zooms by mouse, keys, trackpad and fingers; turns clicks into
// selections and picks. The sea, land and roads are shaded on the graphics card (GL 3.3 core);
// without it everything is drawn flat with the painter. Reads the world as const (the Game is taken
// non-const only to connect to its signals) and changes it only through its orders, which the game
// screen gives on the map's signals.
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <QThreadPool>

#include "core/game_signals.h"
#include "core/map_data.h"
#include "three/gl/map_gl.h"
#include "ui/gesture_tracker.h"
#include "ui/gl_pane.h"
#include "ui/map_camera.h"
#include "ui/map_name_board.h"
#include "ui/map_pick.h"
#include "ui/map_port.h"
#include "ui/map_route_layer.h"
#include "ui/map_route_mesh.h"
#include "ui/map_sprites.h"

class QTimer;

namespace zz {

class Game;
struct Army;
struct Cart;
class MapLayers;
class KButton;
class MapTip;

using MapPickRecord = PickRec;

class MapView : public GlPane {
    Q_OBJECT
public:
    explicit MapView(Game& g, QWidget* parent = nullptr);
    ~MapView() override;

    // --- camera ---
    void center_on(QPointF world, std::optional<double> zoom = std::nullopt);
    void focus_place(const std::string& id, std::optional<double> zoom = std::nullopt);
    QPointF to_world(QPointF screen) const { return cam.to_world(screen); }
    QPointF to_screen(QPointF world) const { return cam.to_screen(world); }
    double min_zoom() const { return cam.min_zoom(); }
    void zoom_at(QPointF screen, double factor);
    double zoom() const { return cam.zoom; }
    QPointF offset() const { return cam.offset; }

    // --- selection and picks ---
    void set_selected(const std::string& id);
    void start_pick(const std::string& from, const std::vector<std::string>& targets,
                    const std::string& mode);
    void start_pick_any(const std::string& mode);
    void cancel_pick();
    // Long press of a finger at a point of the map; false when nothing is there. The touch layer
    // asks it by name.
    Q_INVOKABLE bool touch_hold(QPointF p);
    // A click at a screen point, as a left press and release there without moving.
    void click_at(QPointF p);
    // Forgets what the pointer was over, so no tooltip stands until it moves over the map again.
    void hide_tooltip();

    // --- places ---
    std::string icon_key(const std::string& id);
    int place_tier(const std::string& sid);
    double icon_px(const std::string& id);
    // The same for the icon of that key (at the camera's zoom, or at `zoom`).
    double icon_px(const std::string& id, const std::string& key) const;
    double icon_px_at(const std::string& id, const std::string& key, double zoom) const;
    // Every name the map draws at a zoom, laid out in one pass over the whole map, by rank: the
    // countries, the seas and lands beyond, the great towns (the player's seat, capitals, cities
    // and the shires' seats), the shires, then towns, villages and sites. Each stands where its
    // box (map units) meets neither a name placed before it nor a picture drawn over the map
    // there (icons, finds, trees, the player's village marks); a name with no such place is left
    // out at that zoom. Kept until the zoom or what the names are made from changes, or the view
    // leaves the part of the map laid out (the near map's places are laid out about the view).
    struct NameSpot {
        QRectF box; // map units, the halo's pixel included
        QPointF at; // the middle of the first line's baseline, map units
    };
    struct PlacedName {
        std::string id;
        QString text, second; // its name and, when it was renamed, the map's name under it
        int size = 13, rank = 0;
        double second_dy = 0; // the second line's baseline below the first, pixels
        NameSpot spot;
        // The other places beside its icon that were free when it was placed, tried in their
        // order when an army or the compass stands on it.
        std::vector<NameSpot> others;
    };
    struct NamePlan {
        double zoom = -1;
        std::uint64_t ver = 0, serial = 0;
        std::vector<PlacedName> places;
        std::unordered_map<std::string, std::size_t> by_id;
        std::vector<bool> seas;         // by the map's labels
        NameBoard board;                // the placed names and the pictures over the map
        NameBoard fixed;                // the same less the places' names
        double slack = 0;               // a box may touch another by this much (half a pixel) and be clear
        QRectF area;                    // where the places were laid out (map units)
        std::vector<std::string> camps; // the outlaw camps laid out (the waiting names point here)
    };
    const NamePlan& name_plan(double zoom);
    double find_px(const std::string& id) const;
    // Hit tests with the current reach (16 for a finger, else 0).
    std::string place_at(QPointF p) const { return MapPick::place_at(_markers, p, reach_); }
    std::string army_at(QPointF p) const;
    std::string cart_at(QPointF p) const;

    // --- frames ---
    // One frame of map time: the clock (still while the game is paused), held keys; then a
    // repaint is asked for when one is due.
    void step(double dt);
    // Whether the picture may have changed since the last pass: something of it moves with map
    // time, the world changed, or a stretched layer waits to be drawn at its rested zoom.
    bool frame_due() const { return due() != Due::none; }
    // What moves on the map steps at most this often (seconds of map time): the sea's crests,
    // waving flags and banners, and what moves on its own (armies, carts, routes, pulses).
    static constexpr double SEA_STEP = 0.25, MOTION_STEP = 0.25;
    static constexpr int WORLD_MS = 250; // the world's changes are shown at most this often
    // Draws the whole map with the painter (the path used without GL) into an image of the
    // control's size; the overlay pass runs too, so the markers are those of the image.
    QImage render_image();
    // One overlay pass (names, markers, tokens, tooltip) into a painter of the control's size.
    void paint_overlay(QPainter& p) { draw_overlay(p, size()); }
    // The overlay pass as the shaded map runs it: what lies under the armies' routes into
    // `below`, the routes into route_mesh() for the route shader, the armies and what follows
    // them into `above` (both painters of the control's size, `above` onto a clear picture).
    void paint_overlay_gl(QPainter& below, QPainter& above);
    const MapRouteMesh& route_mesh() const { return routes_; }
    // Whether the shaded map draws the armies' routes with the route shader (else with the
    // painter, as the flat map does). Turned off when GL is set up on a software rasterizer:
    // there the shader's thousands of thin triangles cost more than the painter's own dashes.
    bool gpu_routes = true;
    // Whether the painter's routes (the armies' and the player's carts') are drawn into pictures
    // of their own by helper threads, kept while they stand still; else straight into the overlay.
    bool route_pictures = true;
    // Draws a frame now and returns the picture: the shaded one, or the flat one without GL.
    QImage grabFramebuffer();
    // True while the sea, land and roads are shaded on the graphics card.
    bool gl_shading() const { return gl_ok_; }
    // The flat picture through the painter's layer caches, for a control that hosts this map
    // without showing it (where no GL control can be shown).
    void paint_flat(QPainter& p) { paint_cpu(p, true); }
    const Game& game() const { return g_; }

    // State the game screen, the run mode and tests read or set.
    MapCamera cam;
    std::string hovered, hovered_place, hovered_army, selected;
    MapPickRecord pick;
    double _t = 0.0;
    std::vector<MapMarker> _markers;
    bool _land_dirty = true;
    // What the land's tints and borders are drawn from: each region's owner with its colours.
    std::uint64_t land_signature() const;
    std::unordered_map<std::string, QImage> icons;
    std::unordered_map<std::string, double> icon_ortho;
    QPointF mouse_point;
    int overlay_passes = 0;
    QWidget* host = nullptr; // the control that shows this map in its place, if any
    // When set, the tooltip is handed to this control instead of being drawn on the map, so that
    // it stands over what lies over the map.
    MapTip* tip_layer = nullptr;
    // When set, each overlay pass records on it the boxes on the screen of the names it drew
    // (label) and of the pictures over the map (not label: the icons' opaque parts, trees, armies
    // and the compass), for tests of what meets a name.
    struct DrawnBox {
        QRectF box;
        bool label = false;
        QString what;
    };
    std::vector<DrawnBox>* drawn = nullptr;

Q_SIGNALS:
    void place_selected(const QString& id);
    void target_picked(const QString& from, const QString& to, const QString& mode);
    void pick_given_up(const QString& from, const QStringList& targets, const QString& mode);
    void army_clicked(const QString& aid);
    void cart_clicked(const QString& cid);

protected:
    void initializeGL() override;
    void paintGL() override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    struct LayerCache {
        QImage img;
        double zoom = -1;
        QPointF offset;
        bool valid = false;
        int serial = 0; // counts the times it was drawn
    };

    // Why a frame is due: none, only the sea's crests moved, or anything else.
    enum class Due { none, sea, all };
    Due due() const;
    // What the overlay's picture is drawn from besides the world and map time: the camera, the
    // control, the pointer and what it is over, the selection and the pick.
    std::uint64_t overlay_key() const;
    // The whole frame, or (with a cut) only the part inside it, put together from the kept
    // still layers, the sea's crests and the overlay's pictures as they stand.
    void compose(const gl::MapCam& c, const QRect& cut);
    void apply_camera();
    void sync_size();
    void on_zoom_changed();
    void load_icons();
    void load_wild_icons();
    void update_hover(QPointF p);
    void show_cancel(bool on);
    void drop_hold();
    void redraw_hl() { update(); }
    std::string selected_region() const;

    // Layers drawn with the painter: the world ones through caches at the camera's zoom.
    void paint_cpu(QPainter& p, bool cached);
    void paint_cached(QPainter& p, LayerCache& c, bool full_land);
    // Draws the cache anew when it no longer covers the view or its zoom is stale; returns where
    // its image stands now, in the control's pixels.
    QRectF refresh_cache(LayerCache& c, bool full_land);
    // The whole flat map: surf, land, roads and lines.
    void paint_world(QPainter& p);
    // The surf's or the lines' strokes into a picture of the view and its margin, in bands drawn
    // side by side.
    void draw_strokes(QImage& img, QPointF margin, bool shore_only);
    void paint_hl(QPainter& p);
    // With `above`, the armies' routes go into routes_ and the armies and what follows into above.
    void draw_overlay(QPainter& p, QSize size, QPainter* above = nullptr);
    void draw_place(QPainter& p, const std::string& id, QPointF at, const std::set<std::string>& threats);
    // The places' names gathered by draw_place, each where the plan put it unless something of
    // this pass (`avoid_`) stands there: then at the first of its other places clear of it, or
    // nowhere in this picture.
    void draw_place_names(QPainter& p);
    // The widths (pixels) of the places' names as the plan last measured them.
    struct MarkWidth {
        QString text;
        int size = 0;
        double w = 0;
    };
    std::unordered_map<std::string, MarkWidth> mark_w_, mark_w2_; // names, and the map's names under them
    // The opaque part of each icon's picture, as fractions of its square (the whole square when
    // not known).
    std::unordered_map<std::string, QRectF> icon_vis_;
    void measure_icon(const std::string& key);
    // Where an icon's opaque part stands when its square of side px is drawn about `at` (map units
    // or pixels, as `at` and `px` are).
    QRectF icon_box(const std::string& key, QPointF at, double px) const;
    // Whether trees stand on the map at a zoom (the names keep off them), and where the opaque
    // part of the i-th stands when drawn at `at` (pixels about it).
    bool trees_shown(double zoom) const;
    QRectF tree_box(int i, QPointF at, double zoom) const;
    const std::string tree_keys_[4] = {"tree_0", "tree_1", "tree_2", "tree_3"};
    // What stands on the screen over the map this pass besides the places: the compass and the
    // armies' tokens, which the names keep clear of as they are drawn.
    QRectF compass_box(QSize size) const;
    std::vector<QRectF> avoid_;
    NamePlan plan_;
    std::uint64_t names_ver_ = 1;
    // Per place, a hash of what its name and icon were last seen made from.
    std::unordered_map<std::string, std::uint64_t> name_sig_;
    std::uint64_t name_signature(const std::string& id);
    // A find of the wilds: its icon, its marker, the selection ring and its short description.
    void draw_find(QPainter& p, const std::string& id, QPointF at);
    void draw_tooltip(QPainter& p, const QStringList& lines, bool place);
    void marching_dashes(QPainter& p, QPointF a, QPointF b, const QColor& c, double w);
    // Polylines in screen points, kept flat so that a pass reuses their storage.
    struct Lines {
        std::vector<QPointF> pts_;
        std::vector<int> ends_; // one past each polyline's last point
        void add(const QPointF* pts, int n);
        void append(const Lines& o);
        void clear();
    };
    // Marching dashes along each polyline, w pixels wide; into the mesh when one is given.
    void stroke_dashes(QPainter& p, const Lines& lines, const QColor& c, double w,
                       MapRouteMesh* mesh = nullptr);
    // The carts on the view and the player's carts' routes, into the pass's scratch lists.
    void gather_carts(const QRectF& view);
    void draw_carts(QPainter& p);
    // Sorts the armies once a pass into the player's, hostile and others' (into Scratch::armies),
    // and gathers those on the view and the routes of those shown into the pass's scratch lists;
    // the places hostile armies march on are the threatened ones.
    void gather_armies(const QRectF& view, std::set<std::string>& threats);
    struct ArmyShare;
    // The same for a run of the armies, into the share's own lists.
    void gather_share(ArmyShare& share, const QRectF& view);
    // The routes into p (or routes_ when `mesh`), the armies themselves into top.
    void draw_armies(QPainter& p, QPainter& top, bool mesh);
    // The gathered routes into their pictures, begun on helper threads, when p draws into an
    // image directly (the armies' only when the route shader does not draw them: `mesh`).
    void start_route_layers(QPainter& p, bool mesh);
    // A route picture laid into p's kept drawings at this point of the order.
    void lay_route_layer(QPainter& p, MapRouteLayer& layer);
    void layer_dashes(MapRouteLayer& layer, const Lines& lines, const QColor& c, double w);
    // An arrowhead of a route style, turned by `step` 64ths.
    const MapSprites::Sprite& head_sprite(const QPainter& p, int style, int step);
    std::array<std::array<const MapSprites::Sprite*, 64>, 3> heads_{}; // as found in this pass
    void own_flag(QPainter& p, QPointF base, double h, const QColor& c1, const QColor& c2);
    // Outlined text through the sprite cache; `at` is the left end of the baseline, or its middle.
    const MapSprites::Sprite& text_picture(const QPainter& p, const QString& text, const char* kind, int size,
                                           const QColor& fill, const QColor& stroke, double sw, bool centred);
    void text_sprite(QPainter& p, const QString& text, QPointF at, const char* kind, int size,
                     const QColor& fill, const QColor& stroke, double sw, bool centred);

    // A faction's colours and arms, read once per overlay pass.
    struct FactionLook {
        QColor c1, c2;
        const std::vector<std::string>* arms = nullptr;
        std::string arms_key;
        // The banner's key up to its size, made once a pass (the size is the pass's).
        mutable MapSprites::Key banner;
        mutable double banner_k = -1;
    };
    const FactionLook& look_of(const std::string& fid);
    // The owner of a settlement or site without copying it; null for an unknown id.
    const std::string* owner_ref(const std::string& id) const;

    // GL (the renderer's map side): false when it could not be set up (the painter path is used then).
    bool gl_init();
    void gl_release();
    // The land's triangles for the land shader, the foreign coasts' first.
    gl::MapGl::Land land_triangles() const;
    // The camera and control as the renderer's map side takes them.
    gl::MapCam gl_cam() const;
    // A painter's layer brought up to the camera, as a picture for GL.
    gl::MapPicture cache_picture(LayerCache& c);
    // The routes of routes_ through the route shader.
    void gl_draw_routes();
    // How the framebuffer of the still layers is brought up to date: kept, shifted with a pan
    // (only the strips it uncovers drawn), or drawn anew (zoom, size, land or sea time).
    // `sea`: only the sea moved; it is drawn anew where no shire's land covers it (the stencil
    // the last full draw left), with what lies over it there.
    enum class BgUpdate { keep, shift, sea, full };
    BgUpdate bg_update() const;
    void draw_background(bool sea_only = false);
    void shift_background();
    // Sets GL up the first time it is asked; whether the map is shaded.
    bool gl_start();

    const Game& g_;
    std::unique_ptr<MapLayers> layers_;
    MapDrag drag_;
    double reach_ = 0.0;
    Fingers fingers_;
    CellGrid<int> trees_;
    std::unordered_map<std::string, std::pair<int, double>> tier_;
    std::unordered_map<std::string, double> wild_ortho_;
    bool wild_loaded_ = false;
    std::set<int> keys_;
    int holds_ = 0;
    KButton* cancel_ = nullptr;
    QTimer* frame_ = nullptr;
    QElapsedTimer clock_;
    LayerCache shore_cache_, lines_cache_;
    QImage overlay_img_, overlay_top_; // the overlay under and over the routes the shader draws
    MapRouteMesh routes_;
    MapRouteLayer cart_layer_, army_layer_;
    bool cart_layered_ = false, army_layered_ = false; // this pass's routes in those pictures
    QElapsedTimer zoom_moved_;
    std::vector<Connection> links_;
    std::uint64_t land_sig_ = 0; // land_signature() when the land was last marked dirty
    // The overlay's reused pictures and per-pass lists (kept to avoid allocating every frame).
    struct Item {
        double y;
        int tree; // tree index, or -1 for a place
        const std::string* id;
        QPointF at;
    };
    struct Token {
        const std::string* aid;
        const Army* army;
        QPointF at;
        bool mine, hostile, chasing;
        std::size_t index; // in Scratch::armies
        // Of a token on the view, read with the rest: its men, whether at sea, its time to arrive.
        int men = 0;
        bool at_sea = false;
        double eta = 0;
    };
    // An army's label as last made, with what it was made from: its mode and arrival time
    // (to the second its text shows), so that it is made again only when its text changes.
    struct ArmyLabel {
        const Army* army = nullptr;
        std::string mode;
        long long eta = -1; // -1: chasing
        QString text;
    };
    // What an army's token is drawn from, found once a pass.
    struct TokenLook {
        double x = 0, y = 0;
        MapSprites::Key banner; // the banner's key up to its step
        const FactionLook* look = nullptr;
        int step = 0, men = 0;
        bool mine = false, hostile = false, at_sea = false;
        QString label; // empty: none
        bool operator==(const TokenLook& o) const {
            return x == o.x && y == o.y && banner == o.banner && step == o.step && men == o.men &&
                   mine == o.mine && hostile == o.hostile && at_sea == o.at_sea && label == o.label;
        }
    };
    // A place's name, drawn after every icon so that no marker covers it; the greater the
    // place (its rank), the later, so that a great town's name lies above its neighbours'.
    struct PlaceName {
        const PlacedName* name;
        QColor col;
        // Where it stands in this picture (its box on the screen), or whether it gives way.
        const NameSpot* spot;
        QRectF box;
        bool hidden;
    };
    struct CartDraw {
        const Cart* cart;
        QPointF at;
    };
    struct Scratch {
        std::vector<Item> items;
        Lines lines[4]; // routes: hostile, the player's, others'; the player's carts
        std::vector<std::pair<QPointF, QPointF>> heads[3]; // arrowheads: tip and direction
        std::vector<Token> tokens;
        std::vector<Token> armies;          // every army, sorted by sort_armies()
        std::vector<TokenLook> token_looks; // by tokens
        std::vector<CartDraw> carts;
        std::vector<std::string> finds, camps;
        std::vector<PlaceName> names;
    };
    Scratch scratch_;
    // The armies in their order, and the runs of them gathered apart (on helpers when many).
    std::vector<std::pair<const std::string*, const Army*>> army_list_;
    struct ArmyShare {
        std::size_t first = 0, last = 0;
        Lines lines[3];
        std::vector<std::pair<QPointF, QPointF>> heads[3];
        std::vector<Token> tokens;
        std::vector<const std::string*> threats;
        QPolygonF way;
    };
    std::vector<ArmyShare> shares_;
    std::unique_ptr<QThreadPool> gather_pool_;
    // The armies' tokens as a picture of their own (as the routes are), as last drawn.
    MapRouteLayer token_layer_;
    std::vector<TokenLook> tokens_shown_, tokens_last_; // in the picture; in the last pass
    double tokens_k_ = -1;
    std::vector<ArmyLabel> labels_; // by the armies' order in Scratch::armies
    // An army token's sprites as last found, with what they were found for.
    struct KeptToken {
        MapSprites::Key banner; // up to its step and whether at sea
        int men = -1;
        bool hostile = false;
        QString label;
        const MapSprites::Sprite *banner_s = nullptr, *men_s = nullptr, *label_s = nullptr;
    };
    // By the armies' order in Scratch::armies; valid while no sprite was dropped and the size
    // and pixel ratio stay.
    std::vector<KeptToken> kept_;
    std::uint64_t kept_drops_ = 0;
    double kept_k_ = -1;
    qreal kept_dpr_ = 0;
    MapSprites sprites_;
    std::unordered_map<std::string, FactionLook> looks_;
    QRectF clip_;
    QPolygonF way_scratch_;
    // What the last overlay pass drew that moves with map time: nothing, only what steps a few
    // times a second (waving flags and banners), or what moves every frame (armies, carts,
    // scouts, routes, pulses); with the map time it was drawn at.
    enum class Motion { none, slow, fast };
    Motion motion_ = Motion::none;
    bool spinning_ = false, waving_ = false; // a busy queue's spinner, a flag drawn this pass
    double painted_t_ = -1;
    bool world_stale_ = true;     // the world reported a change since the last pass
    QElapsedTimer painted_clock_; // real time since the last pass
    std::unique_ptr<gl::MapGl> gl_;
    std::vector<gl::MapRouteBatch> route_batches_;
    int overlay_serial_ = 0;
    // What the shaded map's control holds: a whole frame (of this size in device pixels) since
    // GL was set up, the overlay key and the sea's crest time it was drawn with.
    bool composed_ = false;
    QSize composed_size_;
    std::uint64_t overlay_key_ = 0;
    double crest_t_ = -1;
    bool crests_shown_ = false; // the control's picture has the crests
    QElapsedTimer pan_clock_;   // since the last pan shifted the still layers
    bool panning() const { return pan_clock_.isValid() && pan_clock_.elapsed() < 250; }
    bool sea_tick_ = false; // the frame asked for is the sea's alone
    // The camera and map time the still layers were last drawn at; the map time of the last pan
    // that shifted them.
    struct StillState {
        double zoom = -1, t = 0, panned_t = -1;
        QPointF offset;
    };
    StillState still_;
    bool gl_ok_ = false;
    bool gl_tried_ = false;
};

} // namespace zz

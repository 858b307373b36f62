// map_shot: builds a new game on the packaged map and writes pictures of the world map at a few
// sizes and zooms, for looking the map over. Run under xvfb-run -a with QT_QPA_PLATFORM=xcb for
// the shaded map; on other platforms the flat painter's map is written.
//   map_shot [out_dir] [--flat] [place:zoom:WxH ...]
// Shots named on the command line (a settlement id or "isles", a zoom, 0 for the fit zoom, and a
// size) are taken instead of the usual list.
#include "zz_paths.h"
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>

#include "core/game.h"
#include "media/res.h"
#include "ui/kit.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string out = "map_shots";
    bool flat = false;
    struct Asked {
        std::string at;
        double zoom;
        int w, h;
    };
    std::vector<Asked> asked;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        char at[64];
        double zoom = 0;
        int w = 0, h = 0;
        if (a == "--flat")
            flat = true;
        else if (std::sscanf(a.c_str(), "%63[^:]:%lf:%dx%d", at, &zoom, &w, &h) == 4 && w > 0 && h > 0)
            asked.push_back({at, zoom, w, h});
        else
            out = a;
    }
    std::filesystem::create_directories(out);
    zz::Res::set_root(ZZ_SOURCE_DIR);
    zz::K::apply_theme();

    zz::GameSetup setup;
    setup.data_dir = ZZ_SOURCE_DIR;
    setup.seed = 11;
    zz::Game g(setup);
    if (const std::string why = g.new_game(zz::Var{{"nosave", true}}); !why.empty()) {
        std::fprintf(stderr, "new game: %s\n", why.c_str());
        return 1;
    }
    const std::string seat = g.P().seat;
    struct Shot {
        int w, h;
        double zoom;    // 0: the fit zoom
        const char* at; // "seat", "isles", or a settlement id
    };
    const std::vector<Shot> usual = {
        {1280, 720, 0, "isles"},         {1920, 1080, 0, "isles"},        {1280, 720, 1.2, "seat"},
        {1280, 720, 2.6, "seat"},        {1920, 1080, 5.0, "seat"},       {1280, 720, 9.0, "seat"},
        {1280, 720, 0.8, "dublin"},      {1280, 720, 0.3, "isles"},       {1280, 720, 0.8, "derbyshire"},
        {1280, 720, 0.8, "gwynedd"},     {1280, 720, 2.6, "wight"},       {1280, 720, 1.6, "tyrone"},
        {1280, 720, 2.6, "inverness"},   {1920, 1080, 1.6, "galway"},     {1280, 720, 2.6, "london"},
        {1920, 1080, 5.0, "london"},     {1280, 720, 0.8, "isles"},       {1280, 720, 1.2, "london"},
        {1280, 720, 3.0, "london"},      {1280, 720, 6.0, "london"},      {1280, 720, 12.0, "london"},
        {1280, 720, 1.2, "westmorland"}, {1280, 720, 3.0, "westmorland"}, {1280, 720, 6.0, "westmorland"},
        {1280, 720, 1.2, "guernsey"},    {1280, 720, 3.0, "guernsey"},    {1280, 720, 1.2, "orkney"},
        {1280, 720, 3.0, "orkney"},      {1280, 720, 1.2, "shetland"},    {1280, 720, 1.2, "cornwall"},
        {1280, 720, 1.2, "atholl"},      {1280, 720, 3.0, "devon"},       {1280, 720, 0.5, "isles"}};
    std::vector<Shot> shots = usual;
    if (!asked.empty()) {
        shots.clear();
        for (const auto& a : asked)
            shots.push_back({a.w, a.h, a.zoom, a.at.c_str()});
    }
    for (const auto& s : shots) {
        zz::MapView view(g);
        view.resize(s.w, s.h);
        view.show();
        app.processEvents();
        QPointF at(g.map_bounds.x + g.map_bounds.w / 2, g.map_bounds.y + g.map_bounds.h / 2);
        if (std::string(s.at) == "seat")
            at = zz::MapWorld::place_pos(g, seat);
        else if (g.SET.contains(s.at))
            at = zz::MapWorld::place_pos(g, s.at);
        view.center_on(at, s.zoom > 0 ? s.zoom : view.min_zoom());
        view.set_selected(seat);
        view.step(0.5);
        QElapsedTimer t;
        t.start();
        const QImage img = flat ? view.render_image() : view.grabFramebuffer();
        const double ms = t.nsecsElapsed() / 1e6;
        char name[128];
        std::snprintf(name, sizeof name, "%s/map_%dx%d_z%.1f_%s.png", out.c_str(), s.w, s.h, view.zoom(),
                      s.at);
        img.save(name);
        std::printf("%s  %.1f ms  %s\n", name, ms, view.gl_shading() ? "shaded" : "flat");
    }
    return 0;
}
